/*
 * Checks the fixed expense category list and its subcategory lookup, then runs the parser
 * singleton on small CFDI XML strings built from table rows and compares the suggested category
 * and subcategory with each row's expectation. Every inference case also checks that the suggested
 * subcategory appears in the lookup for the suggested category, so each suggestion is a pair the
 * drop-down can show. The last two tests cover provider display text and the text form of parser
 * exceptions.
 */
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace Qt::Literals::StringLiterals;

// The list is compared whole, so order counts as well as content, with Otros required last.
TEST(AppConstants, CategoriesInDropDownOrderWithTheCatchAllLast) {
    EXPECT_EQ(AppConstants::expenseCategories,
              QStringList({u"Alimentos"_s, u"Combustible"_s, u"Transporte"_s, u"Hospedaje"_s, u"Otros"_s}));
    // The subcategory map must have exactly as many keys as there are categories, and each
    // category must then give a non-empty list.
    EXPECT_EQ(AppConstants::expenseSubcategories.keys().size(), AppConstants::expenseCategories.size());
    for (const QString& category : AppConstants::expenseCategories)
        EXPECT_FALSE(AppConstants::getSubcategoriesFor(category).isEmpty()) << category.toStdString();
}

// Lookup matches the exact category text: only a listed name gets its own list, and anything else
// gets the single entry GENERAL.
TEST(AppConstants, SubcategoriesByExactCategoryElseGeneral) {
    EXPECT_EQ(AppConstants::getSubcategoriesFor(u"Transporte"_s),
              QStringList({u"CASETA IDA"_s, u"CASETA REGRESO"_s, u"CASETA LOCAL"_s, u"UBER / TAXI / DIDI"_s,
                           u"BOLETO (AUTOBÚS / AVIÓN)"_s, u"ESTACIONAMIENTO"_s}));
    EXPECT_EQ(AppConstants::getSubcategoriesFor(u"Alimentos"_s).first(), u"DESAYUNO"_s);
    EXPECT_EQ(AppConstants::getSubcategoriesFor(u"Otros"_s).at(3), u"LAVANDERÍA"_s);
    EXPECT_EQ(AppConstants::getSubcategoriesFor(u"Hospedaje"_s).last(), u"IMPUESTOS HOSPEDAJE (ISH)"_s);
    // "alimentos" differs only by case and " Alimentos" only by a leading space, so lookup neither
    // folds case nor trims; the empty name and an unlisted word fall back the same way.
    for (const QString& unknown : {u"alimentos"_s, u""_s, u" Alimentos"_s, u"Viáticos"_s})
        EXPECT_EQ(AppConstants::getSubcategoriesFor(unknown), QStringList({u"GENERAL"_s})) << unknown.toStdString();
}

// One row of the inference table: an issuer name, RFC, concept description and product key, then
// the category and subcategory the parser must suggest. The name field becomes the test name
// through the generator passed to INSTANTIATE_TEST_SUITE_P.
struct InferenceCase {
    const char* name;
    const char* nombre;       // issuer name, nullptr: none
    const char* rfc;          // issuer RFC, nullptr: none
    const char* descripcion;  // nullptr: attribute left out
    const char* clave;        // nullptr: attribute left out
    const char* categoria;
    const char* subcategoria;
};

class CfdiInference : public ::testing::TestWithParam<InferenceCase> {};

namespace {
// Builds ` Name="value"` with a leading space, so it can sit right after an element name. A null
// value gives an empty string, which leaves the attribute out. Values are inserted as written,
// without XML escaping, so table values are plain text.
QString attribute(const char* name, const char* value) {
    return value ? u" %1=\"%2\""_s.arg(QString::fromUtf8(name), QString::fromUtf8(value)) : QString();
}
}  // namespace

// Example: the volarisOnly row gives `<cfdi:Emisor Nombre="Volaris"/>` and `<cfdi:Concepto
// Descripcion="Tarifa base"/>` with no Rfc or ClaveProdServ, and the parser must answer Transporte
// with CASETA IDA.
TEST_P(CfdiInference, GuessesCategoryAndSubcategory) {
    const auto& c = GetParam();
    const QString xml =
        u"<cfdi:Comprobante Version=\"4.0\"><cfdi:Emisor%1%2/><cfdi:Conceptos>"
        u"<cfdi:Concepto%3%4/></cfdi:Conceptos></cfdi:Comprobante>"_s.arg(
            attribute("Nombre", c.nombre), attribute("Rfc", c.rfc), attribute("Descripcion", c.descripcion),
            attribute("ClaveProdServ", c.clave));
    // The XML is parsed from memory, so f.xml is only the name attached to the result, and no file
    // is read.
    const auto data = CfdiParserService::instance().parseXmlString(xml, u"f.xml"_s);
    EXPECT_EQ(data.categoriaSugerida(), QString::fromUtf8(c.categoria));
    EXPECT_EQ(data.subcategoriaSugerida(), QString::fromUtf8(c.subcategoria));
    // Ties each suggested pair to AppConstants: a subcategory outside its category's list fails
    // even when both strings match the row.
    EXPECT_TRUE(AppConstants::getSubcategoriesFor(data.categoriaSugerida()).contains(data.subcategoriaSugerida()));
}

// The rows fix the matching rules. Categories are tried in the order lodging, fuel, food,
// transport, so "Hotel y gasolina" is Hospedaje. Name, RFC, description and key are searched
// separately: "Ho" plus "tel" matches nothing. Text is lower-cased, including Ω and İ, which
// becomes ASCII i in "TAXİ", but accents stay, so "Habitación doble" falls to Otros. A key such as
// "HOTEL" is not lower-cased. Unmatched input gives Otros with IMPREVISTOS / EMERGENCIAS. Names
// become test names, so each must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfdiInference,
    ::testing::Values(
        // Groups are tried in order: lodging, fuel, food, transport.
        InferenceCase{"hotelBeatsGasolina", nullptr, nullptr, "Hotel y gasolina", nullptr, "Hospedaje",
                      "NOCHE DE HOTEL"},
        InferenceCase{"premiumIsFuel", "Autoservicio Central", nullptr, "Servicio premium", nullptr, "Combustible",
                      "IDA Y REGRESO"},
        InferenceCase{"premiumMotelIsLodging", nullptr, nullptr, "Suite premium en motel", nullptr, "Hospedaje",
                      "NOCHE DE HOTEL"},
        InferenceCase{"escenaContainsCena", "Producciones Teatrales", nullptr, "Montaje de escena", nullptr,
                      "Alimentos", "CENA"},
        InferenceCase{"lodgingKey", nullptr, nullptr, "Servicio", "90111500", "Hospedaje", "NOCHE DE HOTEL"},
        InferenceCase{"fuelKey", nullptr, nullptr, "Servicio", "15101515", "Combustible", "IDA Y REGRESO"},
        InferenceCase{"pemexInUpperCaseName", "PEMEX ESTACIÓN 1234", nullptr, nullptr, nullptr, "Combustible",
                      "IDA Y REGRESO"},
        InferenceCase{"rfcIsSearchedToo", nullptr, "CENA800101AB1", "Servicio", nullptr, "Alimentos", "CENA"},
        // Food subcategories.
        InferenceCase{"desayunos", nullptr, nullptr, "Desayunos ejecutivos", nullptr, "Alimentos", "DESAYUNO"},
        InferenceCase{"desayunoBeforeCena", nullptr, nullptr, "Desayuno y cena", nullptr, "Alimentos", "DESAYUNO"},
        InferenceCase{"cena", nullptr, nullptr, "Cena de negocios", nullptr, "Alimentos", "CENA"},
        InferenceCase{"restaurante", nullptr, nullptr, "Consumo en restaurante", nullptr, "Alimentos", "COMIDA"},
        InferenceCase{"foodKey", nullptr, nullptr, "Servicio", "90101500", "Alimentos", "COMIDA"},
        // Transport subcategories, first matching rule.
        InferenceCase{"casetaRegreso", nullptr, nullptr, "Caseta de regreso", nullptr, "Transporte", "CASETA REGRESO"},
        InferenceCase{"caseta", nullptr, nullptr, "Caseta Palmillas", nullptr, "Transporte", "CASETA IDA"},
        InferenceCase{"peajeAutopista", nullptr, nullptr, "Peaje autopista", nullptr, "Transporte", "CASETA IDA"},
        InferenceCase{"concesionariaBeforeTaxi", nullptr, nullptr, "Taxi a la concesionaria", nullptr, "Transporte",
                      "CASETA IDA"},
        InferenceCase{"uberBeforeParking", nullptr, nullptr, "Uber al estacionamiento", nullptr, "Transporte",
                      "UBER / TAXI / DIDI"},
        InferenceCase{"didi", nullptr, nullptr, "Viaje DiDi", nullptr, "Transporte", "UBER / TAXI / DIDI"},
        InferenceCase{"boletoAutobus", nullptr, nullptr, "Boleto de autobus", nullptr, "Transporte",
                      "BOLETO (AUTOBÚS / AVIÓN)"},
        InferenceCase{"vuelo", nullptr, nullptr, "Vuelo MEX-GDL", nullptr, "Transporte", "BOLETO (AUTOBÚS / AVIÓN)"},
        InferenceCase{"estacionamiento", nullptr, nullptr, "Estacionamiento por hora", nullptr, "Transporte",
                      "ESTACIONAMIENTO"},
        InferenceCase{"pension", nullptr, nullptr, "Pasaje y pension", nullptr, "Transporte", "ESTACIONAMIENTO"},
        InferenceCase{"pasajeFallsBackToCasetaIda", nullptr, nullptr, "Pasaje", nullptr, "Transporte", "CASETA IDA"},
        InferenceCase{"transportKey", nullptr, nullptr, "Servicio", "78111802", "Transporte", "CASETA IDA"},
        InferenceCase{"volarisOnly", "Volaris", nullptr, "Tarifa base", nullptr, "Transporte", "CASETA IDA"},
        // Words that take part only in subcategory rules decide nothing.
        InferenceCase{"autopistaAlone", nullptr, nullptr, "Cuota de autopista", nullptr, "Otros",
                      "IMPREVISTOS / EMERGENCIAS"},
        InferenceCase{"tollKeyAlone", nullptr, nullptr, "Cuota", "95111602", "Otros", "IMPREVISTOS / EMERGENCIAS"},
        // Accents stay, keys are not lower-cased, pieces never run together.
        InferenceCase{"accentedWordMissesKeyword", nullptr, nullptr, "Habitación doble", nullptr, "Otros",
                      "IMPREVISTOS / EMERGENCIAS"},
        InferenceCase{"accentedUpperCaseName", "ÁGUILA HOTEL", nullptr, nullptr, nullptr, "Hospedaje",
                      "NOCHE DE HOTEL"},
        InferenceCase{"accentedCapitalLowered", nullptr, nullptr, "CAFETERÍA Y DESAYUNOS", nullptr, "Alimentos",
                      "DESAYUNO"},
        InferenceCase{"beyondLatin1Lowered", "ΩMEGA MOTEL", nullptr, nullptr, nullptr, "Hospedaje", "NOCHE DE HOTEL"},
        InferenceCase{"capitalDottedIBecomesAsciiWhenLowered", nullptr, nullptr, "TAXİ", nullptr, "Transporte",
                      "UBER / TAXI / DIDI"},
        InferenceCase{"keyKeptAsWritten", nullptr, nullptr, "Servicio", "HOTEL", "Otros", "IMPREVISTOS / EMERGENCIAS"},
        InferenceCase{"wordsRightAfterPartialOnes", nullptr, nullptr, "Cacaseta de regreregreso", nullptr, "Transporte",
                      "CASETA REGRESO"},
        InferenceCase{"piecesStaySeparate", "Ho", nullptr, "tel", nullptr, "Otros", "IMPREVISTOS / EMERGENCIAS"},
        InferenceCase{"nothingMatches", "Papelería Central", nullptr, "Hojas y plumas", nullptr, "Otros",
                      "IMPREVISTOS / EMERGENCIAS"}),
    [](const auto& i) { return std::string(i.param.name); });

// Display text is the trimmed issuer name if it is not blank, else the trimmed RFC, else
// "Proveedor no especificado". A name of spaces counts as missing, so "   " with " ACM010101AB1 "
// shows the RFC without its spaces.
TEST(CfdiInvoiceData, ProveedorDisplayPrefersNameThenRfc) {
    auto display = [](std::optional<QString> nombre, std::optional<QString> rfc) {
        CfdiInvoiceFields f;
        f.nombreEmisor = std::move(nombre);
        f.rfcEmisor = std::move(rfc);
        return CfdiInvoiceData(std::move(f)).proveedorDisplay();
    };
    EXPECT_EQ(display(u"  ACME Viajes "_s, u"ACM010101AB1"_s), u"ACME Viajes"_s);
    EXPECT_EQ(display(u"   "_s, u" ACM010101AB1 "_s), u"ACM010101AB1"_s);
    EXPECT_EQ(display(std::nullopt, u"ACM010101AB1"_s), u"ACM010101AB1"_s);
    EXPECT_EQ(display(u""_s, u"  "_s), u"Proveedor no especificado"_s);
    EXPECT_EQ(display(std::nullopt, std::nullopt), u"Proveedor no especificado"_s);
}

// The text form appends " (details)" only when details are non-empty, so an empty details string
// gives the same text as none: "Mensaje." plus "detalle" gives "Mensaje. (detalle)". errorText
// gives the same text for an exception without details.
TEST(CfdiParserException, TextFormAddsDetailsWhenPresent) {
    EXPECT_EQ(CfdiParserException(CfdiErrorCode::notCfdi, u"Mensaje."_s).toString(), u"Mensaje."_s);
    EXPECT_EQ(CfdiParserException(CfdiErrorCode::malformedXml, u"Mensaje."_s, u""_s).toString(), u"Mensaje."_s);
    EXPECT_EQ(CfdiParserException(CfdiErrorCode::malformedXml, u"Mensaje."_s, u"detalle"_s).toString(),
              u"Mensaje. (detalle)"_s);
    EXPECT_EQ(errorText(CfdiParserException(CfdiErrorCode::emptyFile, u"Vacío."_s)), u"Vacío."_s);
}
