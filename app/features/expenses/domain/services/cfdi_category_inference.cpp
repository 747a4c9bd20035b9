// Category and subcategory guessed from the issuer and the line items of an
// invoice. Plain substring tests on lower-cased text, each piece on its own:
// accents are kept, so "habitacion" does not match "habitación", and the
// product keys are taken as written.
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/cfdi_text.h"

#include <algorithm>
#include <array>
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
const Words kFood = {"90101501", "90101500",  "alimento", "restaurante", "consumo",
                     "comida",   "cafeteria", "desayuno", "cena",        "platillo"};
const Words kTransport = {"78111800", "78111802",    "78111804", "taxi",  "uber",           "didi",
                          "autobus",  "boleto",      "vuelo",    "avion", "pasaje",         "aeromexico",
                          "volaris",  "vivaaerobus", "caseta",   "peaje", "estacionamiento"};

// Subcategory clues.
const Words kBreakfast = {"desayun"};
const Words kDinner = {"cena"};
const Words kToll = {"caseta", "peaje", "autopista", "concesionaria", "95111602"};
const Words kReturn = {"regreso"};
const Words kRide = {"uber", "taxi", "didi"};
const Words kTicket = {"boleto", "autobus", "vuelo", "avion"};
const Words kParking = {"estacionamiento", "pension"};

// Finds every word of the rules in one pass over the text: an automaton
// over bytes (Aho-Corasick), one table step per byte whatever the number of
// words.
class WordFinder {
public:
    using Mask = std::uint64_t;

    WordFinder() {
        _byteClass.fill(0);
        // The words are lower-case ASCII letters and digits; every other byte
        // ends a match. Lower-cased text reads A-Z as a-z.
        for (char c = 'a'; c <= 'z'; ++c) _byteClass[static_cast<unsigned char>(c)] = std::uint8_t(1 + (c - 'a'));
        for (char c = '0'; c <= '9'; ++c) _byteClass[static_cast<unsigned char>(c)] = std::uint8_t(27 + (c - '0'));
        _lowerCasedClass = _byteClass;
        for (char c = 'A'; c <= 'Z'; ++c)
            _lowerCasedClass[static_cast<unsigned char>(c)] = _byteClass[static_cast<unsigned char>(c + ('a' - 'A'))];
        addState();
        for (const Words* list : {&kLodging, &kFuel, &kFood, &kTransport, &kBreakfast, &kDinner, &kToll, &kReturn,
                                  &kRide, &kTicket, &kParking})
            for (const std::string_view word : *list)
                if (std::find(_words.begin(), _words.end(), word) == _words.end()) addWord(word);
        Q_ASSERT(_words.size() <= 64);
        link();
        // Steps name the row of the next state rather than the state: one
        // multiplication less in the chain of dependent loads.
        Q_ASSERT(_output.size() * kClasses <= 0xFFFF);
        for (std::uint16_t& step : _next) step = std::uint16_t(step * kClasses);
    }

    Mask maskOf(const Words& words) const {
        Mask mask = 0;
        for (const std::string_view word : words)
            mask |= Mask(1) << (std::find(_words.begin(), _words.end(), word) - _words.begin());
        return mask;
    }

    // The words found in a piece of text, taken as written or lower-cased.
    // No word holds a byte outside a-z and 0-9, so a piece never continues a
    // match of the piece before it.
    Mask find(std::string_view piece, bool lowerCased) const {
        const std::array<std::uint8_t, 256>& classOf = lowerCased ? _lowerCasedClass : _byteClass;
        Mask found = 0;
        std::size_t row = 0;
        for (const char c : piece) {
            row = _next[row + classOf[static_cast<unsigned char>(c)]];
            found |= _output[row / kClasses];
        }
        return found;
    }

private:
    static constexpr std::size_t kClasses = 37;  // other, a-z, 0-9
    static constexpr std::uint16_t kNone = 0xFFFF;

    std::size_t addState() {
        _next.insert(_next.end(), kClasses, kNone);
        _output.push_back(0);
        return _output.size() - 1;
    }

    void addWord(std::string_view word) {
        std::size_t state = 0;
        for (const char c : word) {
            const std::size_t cls = _byteClass[static_cast<unsigned char>(c)];
            Q_ASSERT(cls != 0);
            if (_next[state * kClasses + cls] == kNone) {
                const std::size_t added = addState();
                _next[state * kClasses + cls] = std::uint16_t(added);
            }
            state = _next[state * kClasses + cls];
        }
        _output[state] |= Mask(1) << _words.size();
        _words.push_back(word);
    }

    // Turns the trie into the automaton: a missing step follows the longest
    // suffix that is also a prefix of some word, whose words count as found.
    void link() {
        std::vector<std::uint16_t> fallback(_output.size(), 0);
        std::vector<std::size_t> queue;
        for (std::size_t cls = 0; cls < kClasses; ++cls) {
            std::uint16_t& step = _next[cls];
            if (step == kNone)
                step = 0;
            else
                queue.push_back(step);
        }
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t state = queue[head];
            _output[state] |= _output[fallback[state]];
            for (std::size_t cls = 0; cls < kClasses; ++cls) {
                std::uint16_t& step = _next[state * kClasses + cls];
                const std::uint16_t viaFallback = _next[fallback[state] * kClasses + cls];
                if (step == kNone) {
                    step = viaFallback;
                } else {
                    fallback[step] = viaFallback;
                    queue.push_back(step);
                }
            }
        }
    }

    std::vector<std::string_view> _words;
    std::array<std::uint8_t, 256> _byteClass;
    std::array<std::uint8_t, 256> _lowerCasedClass;  // A-Z as a-z
    std::vector<std::uint16_t> _next;                // per state and byte class: the next state's row
    std::vector<Mask> _output;                       // words that end at each state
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
                                                                  std::optional<std::string_view> nombreEmisor,
                                                                  std::optional<std::string_view> rfcEmisor) {
    const WordFinder& finder = rules().finder;
    // Below U+0100 lower-casing maps ASCII to ASCII and the rest outside it,
    // which ends a match either way, so the bytes serve as they are. Other
    // scripts take the full mapping, which turns a few letters into ASCII
    // ones (U+0130 İ gives "i" and a combining dot).
    const auto findLowerCased = [&finder](std::string_view piece) {
        const bool beyondLatin1 =
            std::any_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
        return beyondLatin1 ? finder.find(cfdi_text::toLowerCase(piece), true) : finder.find(piece, true);
    };
    WordFinder::Mask words = 0;
    if (nombreEmisor) words |= findLowerCased(*nombreEmisor);
    if (rfcEmisor) words |= findLowerCased(*rfcEmisor);
    for (const CfdiConcept& concept_ : concepts) {
        words |= findLowerCased(concept_.descripcion);
        if (concept_.claveProdServ) words |= finder.find(*concept_.claveProdServ, false);
    }
    return {words};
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
