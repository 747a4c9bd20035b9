// Category and subcategory guessed from the issuer and the line items of an
// invoice. Plain substring tests on lower-cased text: accents are kept, so
// "habitacion" does not match "habitación".
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/cfdi_text.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kovalta {

using namespace Qt::Literals::StringLiterals;

namespace {

using Words = std::initializer_list<std::string_view>;

// Tried in this order; the first group with a word in the text wins.
const Words kLodging = {"90111800", "90111500", "hospedaje", "hotel", "habitacion", "alojamiento", "motel"};
const Words kFuel = {"15101514", "15101515", "15101500", "gasolina", "combustible", "diesel",
                     "magna",    "premium",  "pemex",    "oxxogas",  "hidrocarburo"};
const Words kFood = {"90101501", "90101500", "alimento", "restaurante", "consumo",
                     "comida",   "cafeteria", "desayuno", "cena",        "platillo"};
const Words kTransport = {"78111800", "78111802", "78111804", "taxi",       "uber",        "didi",
                          "autobus",  "boleto",   "vuelo",    "avion",      "pasaje",      "aeromexico",
                          "volaris",  "vivaaerobus", "caseta", "peaje",     "estacionamiento"};

// Subcategory clues.
const Words kBreakfast = {"desayun"};
const Words kDinner = {"cena"};
const Words kToll = {"caseta", "peaje", "autopista", "concesionaria", "95111602"};
const Words kReturn = {"regreso"};
const Words kRide = {"uber", "taxi", "didi"};
const Words kTicket = {"boleto", "autobus", "vuelo", "avion"};
const Words kParking = {"estacionamiento", "pension"};

// Finds every word of the rules in one pass over the text (a handful of
// candidates per starting byte) instead of one search per word.
class WordFinder {
public:
    using Mask = std::uint64_t;

    WordFinder() {
        for (const Words* list : {&kLodging, &kFuel, &kFood, &kTransport, &kBreakfast, &kDinner, &kToll, &kReturn,
                                  &kRide, &kTicket, &kParking})
            for (const std::string_view word : *list)
                if (std::find(_words.begin(), _words.end(), word) == _words.end()) {
                    _starts[startKey(word[0], word[1])] = true;
                    _byFirstByte[static_cast<unsigned char>(word[0])].push_back(std::uint8_t(_words.size()));
                    _words.push_back(word);
                }
        Q_ASSERT(_words.size() <= 64);
    }

    Mask maskOf(const Words& words) const {
        Mask mask = 0;
        for (const std::string_view word : words)
            mask |= Mask(1) << (std::find(_words.begin(), _words.end(), word) - _words.begin());
        return mask;
    }

    Mask find(std::string_view text) const {
        Mask found = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (!_starts[startKey(text[i], text[i + 1])]) continue;
            for (const std::uint8_t index : _byFirstByte[static_cast<unsigned char>(text[i])]) {
                const std::string_view word = _words[index];
                if (word[1] == text[i + 1] && text.size() - i >= word.size() &&
                    std::memcmp(text.data() + i + 2, word.data() + 2, word.size() - 2) == 0)
                    found |= Mask(1) << index;
            }
        }
        return found;
    }

private:
    static std::size_t startKey(char first, char second) {
        return std::size_t(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
    }

    std::vector<std::string_view> _words;
    std::bitset<65536> _starts;  // the first two bytes of some word: most positions stop here
    std::array<std::vector<std::uint8_t>, 256> _byFirstByte;
};

struct Rules {
    WordFinder finder;
    std::array<std::pair<QString, WordFinder::Mask>, 4> categories = {{
        {u"Hospedaje"_s, finder.maskOf(kLodging)},
        {u"Combustible"_s, finder.maskOf(kFuel)},
        {u"Alimentos"_s, finder.maskOf(kFood)},
        {u"Transporte"_s, finder.maskOf(kTransport)},
    }};
    WordFinder::Mask breakfast = finder.maskOf(kBreakfast), dinner = finder.maskOf(kDinner),
                     toll = finder.maskOf(kToll), returnTrip = finder.maskOf(kReturn), ride = finder.maskOf(kRide),
                     ticket = finder.maskOf(kTicket), parking = finder.maskOf(kParking);
};

const Rules& rules() {
    static const Rules r;
    return r;
}

QString transportSubcategory(WordFinder::Mask found) {
    const Rules& r = rules();
    if (found & r.toll) return (found & r.returnTrip) ? u"CASETA REGRESO"_s : u"CASETA IDA"_s;
    if (found & r.ride) return u"UBER / TAXI / DIDI"_s;
    if (found & r.ticket) return u"BOLETO (AUTOBÚS / AVIÓN)"_s;
    if (found & r.parking) return u"ESTACIONAMIENTO"_s;
    return u"CASETA IDA"_s;
}

}  // namespace

CfdiParserService::SearchText CfdiParserService::_buildSearchText(const std::vector<CfdiConcept>& concepts,
                                                const std::optional<QString>& nombreEmisor,
                                                const std::optional<QString>& rfcEmisor) {
    // Each piece is preceded by a space, so no keyword spans two pieces.
    std::string text;
    text.reserve(256);
    auto append = [&text](const QString& piece, bool lowerCase) {
        text.push_back(' ');
        if (lowerCase) cfdi_text::appendLowerCase(text, piece);
        else cfdi_text::appendUtf8(text, piece);
    };
    if (nombreEmisor) append(*nombreEmisor, true);
    if (rfcEmisor) append(*rfcEmisor, true);
    for (const CfdiConcept& concept_ : concepts) {
        append(concept_.descripcion, true);
        if (concept_.claveProdServ) append(*concept_.claveProdServ, false);
    }
    const WordFinder::Mask words = rules().finder.find(text);
    return {std::move(text), words};
}

QString CfdiParserService::_inferCategoryFromText(const SearchText& searchText) {
    const WordFinder::Mask found = searchText.wordsFound;
    for (const auto& [category, words] : rules().categories)
        if (found & words) return category;
    return AppConstants::expenseCategories.last();
}

QString CfdiParserService::_inferSubcategory(const QString& category, const SearchText& searchText) {
    const WordFinder::Mask found = searchText.wordsFound;
    if (category == u"Alimentos") {
        if (found & rules().breakfast) return u"DESAYUNO"_s;
        return (found & rules().dinner) ? u"CENA"_s : u"COMIDA"_s;
    }
    if (category == u"Combustible") return u"IDA Y REGRESO"_s;
    if (category == u"Hospedaje") return u"NOCHE DE HOTEL"_s;
    if (category == u"Transporte") return transportSubcategory(found);
    return u"IMPREVISTOS / EMERGENCIAS"_s;
}

}  // namespace kovalta
