// Category and subcategory guessed from the issuer and the line items of an
// invoice. Plain substring tests on lower-cased text: accents are kept, so
// "habitacion" does not match "habitación".
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/cfdi_text.h"

#include <array>

namespace kovalta {

using namespace Qt::Literals::StringLiterals;

namespace {

struct CategoryKeywords {
    QString category;
    std::initializer_list<std::string_view> keywords;
};

// Tried in this order; the first group with a keyword in the text wins.
const std::array<CategoryKeywords, 4>& categoryRules() {
    static const std::array<CategoryKeywords, 4> rules = {{
        {u"Hospedaje"_s, {"90111800", "90111500", "hospedaje", "hotel", "habitacion", "alojamiento", "motel"}},
        {u"Combustible"_s,
         {"15101514", "15101515", "15101500", "gasolina", "combustible", "diesel", "magna", "premium", "pemex",
          "oxxogas", "hidrocarburo"}},
        {u"Alimentos"_s,
         {"90101501", "90101500", "alimento", "restaurante", "consumo", "comida", "cafeteria", "desayuno", "cena",
          "platillo"}},
        {u"Transporte"_s,
         {"78111800", "78111802", "78111804", "taxi", "uber", "didi", "autobus", "boleto", "vuelo", "avion", "pasaje",
          "aeromexico", "volaris", "vivaaerobus", "caseta", "peaje", "estacionamiento"}},
    }};
    return rules;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

QString transportSubcategory(std::string_view text) {
    if (containsAny(text, {"caseta", "peaje", "autopista", "concesionaria", "95111602"}))
        return containsAny(text, {"regreso"}) ? u"CASETA REGRESO"_s : u"CASETA IDA"_s;
    if (containsAny(text, {"uber", "taxi", "didi"})) return u"UBER / TAXI / DIDI"_s;
    if (containsAny(text, {"boleto", "autobus", "vuelo", "avion"})) return u"BOLETO (AUTOBÚS / AVIÓN)"_s;
    if (containsAny(text, {"estacionamiento", "pension"})) return u"ESTACIONAMIENTO"_s;
    return u"CASETA IDA"_s;
}

}  // namespace

std::string CfdiParserService::_buildSearchText(const std::vector<CfdiConcept>& concepts,
                                                const std::optional<QString>& nombreEmisor,
                                                const std::optional<QString>& rfcEmisor) {
    // Each piece is preceded by a space, so no keyword spans two pieces.
    std::string text;
    auto append = [&text](const QString& piece, bool lowerCase) {
        text.push_back(' ');
        if (lowerCase) cfdi_text::appendLowerCase(text, piece);
        else text += piece.toStdString();
    };
    if (nombreEmisor) append(*nombreEmisor, true);
    if (rfcEmisor) append(*rfcEmisor, true);
    for (const CfdiConcept& concept_ : concepts) {
        append(concept_.descripcion, true);
        if (concept_.claveProdServ) append(*concept_.claveProdServ, false);
    }
    return text;
}

QString CfdiParserService::_inferCategoryFromText(std::string_view searchText) {
    for (const CategoryKeywords& rule : categoryRules())
        if (containsAny(searchText, rule.keywords)) return rule.category;
    return AppConstants::expenseCategories.last();
}

QString CfdiParserService::_inferSubcategory(const QString& category, std::string_view searchText) {
    if (category == u"Alimentos") {
        if (containsAny(searchText, {"desayun"})) return u"DESAYUNO"_s;
        return containsAny(searchText, {"cena"}) ? u"CENA"_s : u"COMIDA"_s;
    }
    if (category == u"Combustible") return u"IDA Y REGRESO"_s;
    if (category == u"Hospedaje") return u"NOCHE DE HOTEL"_s;
    if (category == u"Transporte") return transportSubcategory(searchText);
    return u"IMPREVISTOS / EMERGENCIAS"_s;
}

}  // namespace kovalta
