/*
 * Checks the CFDI reader end to end by parsing fixture invoices through CfdiParserService and
 * comparing the resulting CfdiInvoiceData field by field, including the readable found and missing
 * lists. Parameterized suites cover whole invoices, payment codes, spellings of element names,
 * refused documents and strict UTF-8 decoding. Each suite uses a table of cases whose name member
 * becomes the gtest name. Other tests pass XML strings straight to parseXmlString, exercise the
 * choice between a picked file's path and its in-memory content, and push hostile input such as
 * entities, deep nesting and huge values through the parser. Expected errors are caught through
 * expectCfdiError, which turns a missing throw into a recorded failure.
 */
#include "cfdi_test_support.h"

#include "support/widget_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace kovalta;
using namespace kovalta::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each call returns the service from CfdiParserService::instance(), so every test here parses
// through that same object.
const CfdiParserService& parser() { return CfdiParserService::instance(); }

// Resolves a fixture name to its path and parses it as a picked file with empty content bytes, so
// the reader has to open the path on disk. runTask yields the parsed invoice, and a parser
// exception still reaches the caller, which is what the refused-document cases rely on.
CfdiInvoiceData parseFixture(const QString& name) {
    const QString path = cfdiFixture(name);
    return runTask(parser().parsePickedFile(platform::PickedFile{path, name, {}}));
}

// Reads each C string as UTF-8, so accented labels such as "Versión CFDI" compare equal to what
// the parser produces. An empty vector gives an empty list.
QStringList toList(const std::vector<const char*>& lines) {
    QStringList list;
    for (const char* line : lines) list << QString::fromUtf8(line);
    return list;
}

// Runs parse and returns the CfdiParserException it throws, so a test can check code, message and
// details afterwards. An exception of any other type escapes and fails the test.
template <typename F>
CfdiParserException expectCfdiError(F&& parse) {
    try {
        parse();
    } catch (const CfdiParserException& e) {
        return e;
    }
    // Reached only when nothing was thrown. ADD_FAILURE marks the test failed without stopping it,
    // and the returned emptyFile exception with an empty message lets the caller's comparisons
    // still run. A matching code in those comparisons cannot undo the failure already recorded.
    ADD_FAILURE() << "no CfdiParserException";
    return CfdiParserException(CfdiErrorCode::emptyFile, QString());
}

}  // namespace

// --- Whole invoices -------------------------------------------------------

struct FixtureCase {
    // Becomes the gtest case name through the INSTANTIATE lambda, so it must be a unique
    // identifier made of letters, digits and underscores.
    const char* name;
    const char* file;
    const char* categoria;
    const char* subcategoria;
    const char* proveedor;
    // An empty string instead expects a description that exists but is empty, as in the
    // blankAttributes and allDescriptionsEmpty cases.
    const char* descripcion;  // nullptr: absent
    // The exact lines datosEncontrados must return, in order, mostly in the form "Label: value".
    std::vector<const char*> found;
    // The exact labels datosFaltantes must return, in order. The wording depends on the reason:
    // "Fecha (formato no reconocido)" for an unreadable date, plain "Fecha" for an absent one.
    std::vector<const char*> missing;
};

class CfdiFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(CfdiFixtures, ReportsWhatItFoundAndWhatIsMissing) {
    const auto& c = GetParam();
    const CfdiInvoiceData data = parseFixture(c.file);
    EXPECT_EQ(data.datosEncontrados(), toList(c.found));
    EXPECT_EQ(data.datosFaltantes(), toList(c.missing));
    EXPECT_EQ(data.categoriaSugerida(), QString::fromUtf8(c.categoria));
    EXPECT_EQ(data.subcategoriaSugerida(), QString::fromUtf8(c.subcategoria));
    EXPECT_EQ(data.proveedorDisplay(), QString::fromUtf8(c.proveedor));
    // The else branch streams *descripcion() only when EXPECT_FALSE fails, that is when a value
    // exists, so the message never dereferences an empty optional.
    if (c.descripcion)
        EXPECT_EQ(data.descripcion(), std::optional(QString::fromUtf8(c.descripcion)));
    else
        EXPECT_FALSE(data.descripcion().has_value()) << data.descripcion()->toStdString();
    // rutaArchivo is the full path handed in by parseFixture, not the bare fixture name.
    EXPECT_EQ(data.rutaArchivo(), cfdiFixture(c.file));
}

// The label datosFaltantes carries when no fiscal UUID is read. Most cases below expect it.
const char* const kNoStamp = "UUID Fiscal (sin Timbre Fiscal Digital)";

// Each case checks the whole found and missing lists in order. "Conceptos (N partida/s)" appears
// only when concepts were read, and the description joins their texts with "; ", as in the hotel
// case with two partidas. Without an issuer name the supplier falls back to the RFC
// (rfcWithoutName) or to "Proveedor no especificado". The missing issuer label also varies by
// case: "Emisor", "Datos del Emisor", or "Nombre / Razón Social del Emisor". An invoice with
// nothing to classify gets Otros / IMPREVISTOS / EMERGENCIAS.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfdiFixtures,
    ::testing::Values(
        FixtureCase{"hotelCfdi33",
                    "hotel_cfdi33_prefixed.xml",
                    "Hospedaje",
                    "NOCHE DE HOTEL",
                    "Hotel Bahía Colorada",
                    "Habitación sencilla, 1 noche; Desayuno buffet",
                    {"Versión CFDI: 3.3", "Fecha: 2024-03-05", "Total: $1160.00", "Emisor: Hotel Bahía Colorada",
                     "UUID Fiscal: 5F3C2A1E-8B7D-4C6A-9E21-0A1B2C3D4E5F", "Conceptos (2 partida/s)"},
                    {}},
        FixtureCase{"gasolinaCfdi40",
                    "gasolina_cfdi40.xml",
                    "Combustible",
                    "IDA Y REGRESO",
                    "Gasolinera Ruta Norte",
                    "Magna",
                    {"Versión CFDI: 4.0", "Fecha: 2024-11-20", "Total: $1000.00", "Emisor: Gasolinera Ruta Norte",
                     "UUID Fiscal: 0E4D7C1B-2A3F-4B5C-8D9E-112233445566", "Conceptos (1 partida/s)"},
                    {}},
        // The first stamp in document order, however deep; no issuer at all.
        FixtureCase{"deepStamp",
                    "deep_stamp.xml",
                    "Otros",
                    "IMPREVISTOS / EMERGENCIAS",
                    "Proveedor no especificado",
                    nullptr,
                    {"Versión CFDI: 4.0", "Fecha: 2024-06-01", "Total: $250.50",
                     "UUID Fiscal: ABCDEF01-2345-6789-ABCD-EF0123456789"},
                    {"Emisor"}},
        // Emisor and Conceptos count only as direct children of Comprobante.
        FixtureCase{"nestedEmisorAndConceptos",
                    "nested_emisor_conceptos.xml",
                    "Otros",
                    "IMPREVISTOS / EMERGENCIAS",
                    "Proveedor no especificado",
                    nullptr,
                    {"Versión CFDI: 4.0", "Fecha: 2024-06-01", "Total: $80.00"},
                    {"Emisor", kNoStamp}},
        // Blank values are missing values, even with a filled twin further on.
        FixtureCase{"blankAttributes",
                    "blank_attributes.xml",
                    "Otros",
                    "IMPREVISTOS / EMERGENCIAS",
                    "Proveedor no especificado",
                    "",
                    {},
                    {"Versión CFDI", "Fecha", "Total", "Datos del Emisor", kNoStamp}},
        FixtureCase{"unreadableDateAndTotal",
                    "bad_formats.xml",
                    "Transporte",
                    "ESTACIONAMIENTO",
                    "Estacionamientos Plaza",
                    "Estacionamiento por hora",
                    {"Versión CFDI: 4.0", "Emisor: Estacionamientos Plaza", "Conceptos (1 partida/s)"},
                    {"Fecha (formato no reconocido)", "Total (formato numérico inválido)", kNoStamp}},
        FixtureCase{"rfcWithoutName",
                    "rfc_without_name.xml",
                    "Alimentos",
                    "COMIDA",
                    "XAXX010101000",
                    "Comida de trabajo; Propina",
                    {"Versión CFDI: 4.0", "Fecha: 2024-02-29", "Total: $450.50", "RFC Emisor: XAXX010101000",
                     "Conceptos (2 partida/s)"},
                    {"Nombre / Razón Social del Emisor", kNoStamp}},
        // The toll key alone decides nothing: it only takes part in subcategories.
        FixtureCase{"allDescriptionsEmpty",
                    "empty_descriptions.xml",
                    "Otros",
                    "IMPREVISTOS / EMERGENCIAS",
                    "Servicios Varios del Bajío",
                    "",
                    {"Versión CFDI: 4.0", "Fecha: 2024-04-15", "Total: $95.00", "Emisor: Servicios Varios del Bajío"},
                    {kNoStamp}},
        FixtureCase{"noConceptos",
                    "no_conceptos.xml",
                    "Transporte",
                    "CASETA IDA",
                    "Volaris Aerolínea",
                    nullptr,
                    {"Versión CFDI: 4.0", "Fecha: 2024-04-15", "Total: $1000.00", "Emisor: Volaris Aerolínea"},
                    {kNoStamp}},
        FixtureCase{"emptyConceptos",
                    "no_emisor_no_version.xml",
                    "Otros",
                    "IMPREVISTOS / EMERGENCIAS",
                    "Proveedor no especificado",
                    nullptr,
                    {"Total: $12.00"},
                    {"Versión CFDI", "Fecha", "Emisor", kNoStamp}},
        FixtureCase{"byteOrderMark",
                    "with_bom.xml",
                    "Alimentos",
                    "DESAYUNO",
                    "Cafetería Olé",
                    "Desayuno",
                    {"Versión CFDI: 4.0", "Fecha: 2024-01-01", "Total: $75.00", "Emisor: Cafetería Olé",
                     "Conceptos (1 partida/s)"},
                    {kNoStamp}}),
    [](const auto& i) { return std::string(i.param.name); });

// Beyond the display strings, the typed accessors keep parsed values. A date without an offset
// becomes a local QDateTime, the total becomes a double, and the text fields keep their strings.
TEST(CfdiParser, KeepsTypedValuesOfTheInvoice) {
    const CfdiInvoiceData hotel = parseFixture("hotel_cfdi33_prefixed.xml");
    EXPECT_EQ(hotel.uuid(), std::optional(u"5F3C2A1E-8B7D-4C6A-9E21-0A1B2C3D4E5F"_s));
    EXPECT_EQ(hotel.fecha(), std::optional(QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::LocalTime)));
    EXPECT_EQ(hotel.total(), std::optional(1160.0));
    EXPECT_EQ(hotel.rfcEmisor(), std::optional(u"HBC010203AB1"_s));
    EXPECT_EQ(hotel.nombreEmisor(), std::optional(u"Hotel Bahía Colorada"_s));
    EXPECT_EQ(hotel.version(), std::optional(u"3.3"_s));

    // A date with an offset is kept as the same instant in UTC.
    const CfdiInvoiceData volaris = parseFixture("no_conceptos.xml");
    EXPECT_EQ(volaris.fecha(), std::optional(QDateTime(QDate(2024, 4, 15), QTime(18, 0), Qt::UTC)));
    EXPECT_EQ(volaris.total(), std::optional(1000.0));

    // Every typed accessor of the blank fixture is empty, which matches its missing list above. A
    // blank attribute yields no value rather than an empty string.
    const CfdiInvoiceData blank = parseFixture("blank_attributes.xml");
    EXPECT_FALSE(blank.version() || blank.fecha() || blank.total() || blank.rfcEmisor() || blank.nombreEmisor() ||
                 blank.uuid());
}

struct PaymentCase {
    const char* name;
    const char* attributes;  // on the Comprobante
    // What formaPagoSugerida must return for those attributes.
    FormaPago::Value expected;
};

class CfdiPayment : public ::testing::TestWithParam<PaymentCase> {};

TEST_P(CfdiPayment, ProposesThePaymentMethodOfTheSatCatalogue) {
    // Builds a minimal 4.0 Comprobante whose only varying part is the payment attributes
    // substituted for %1. With the empty "absent" case, a trailing space is left before the
    // self-closing tag, and the parser must accept it.
    const QString xml = QStringLiteral(R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" )"
                                       R"(Total="100.00" %1/>)")
                            .arg(QString::fromUtf8(GetParam().attributes));
    // parseXmlString takes the text and a file name and returns the invoice directly, without a
    // task.
    EXPECT_EQ(parser().parseXmlString(xml, u"f.xml"_s).formaPagoSugerida(), GetParam().expected);
}

// FormaPago is matched after trimming (" 04 ") and also under the lowercase-initial name
// formaPago. MetodoPago="PPD" gives sin_especificar whatever the code, as do code 99 and a missing
// attribute. Code 29, which has no mapping of its own, falls to otro.
INSTANTIATE_TEST_SUITE_P(
    Codes, CfdiPayment,
    ::testing::Values(PaymentCase{"cash", R"(FormaPago="01" MetodoPago="PUE")", FormaPago::efectivo},
                      PaymentCase{"cheque", R"(FormaPago="02")", FormaPago::cheque},
                      PaymentCase{"transfer", R"(FormaPago="03")", FormaPago::transferencia},
                      PaymentCase{"credit_card", R"(FormaPago=" 04 ")", FormaPago::tarjeta_credito},
                      PaymentCase{"e_wallet", R"(FormaPago="05")", FormaPago::monedero},
                      PaymentCase{"debit_card", R"(formaPago="28")", FormaPago::tarjeta_debito},
                      PaymentCase{"to_be_defined", R"(FormaPago="99" MetodoPago="PPD")", FormaPago::sin_especificar},
                      PaymentCase{"deferred_whatever_the_code", R"(FormaPago="03" MetodoPago="PPD")",
                                  FormaPago::sin_especificar},
                      PaymentCase{"service_card", R"(FormaPago="29")", FormaPago::otro},
                      PaymentCase{"absent", "", FormaPago::sin_especificar}),
    [](const auto& i) { return std::string(i.param.name); });

class CfdiSpellings : public ::testing::TestWithParam<const char*> {};

// Parses each spelling variant of the hotel invoice and compares its describeInvoice output with
// the prefixed reference, so no reported field may change with the spelling.
TEST_P(CfdiSpellings, GiveTheSameResultAsThePrefixedInvoice) {
    const QStringList reference = describeInvoice(parseFixture("hotel_cfdi33_prefixed.xml"));
    EXPECT_EQ(describeInvoice(parseFixture(GetParam())), reference);
}

INSTANTIATE_TEST_SUITE_P(Variants, CfdiSpellings,
                         ::testing::Values("hotel_cfdi33_unprefixed.xml", "hotel_cfdi33_upper.xml",
                                           "hotel_cfdi33_lower.xml"),
                         [](const auto& i) {
                             // Cuts the shared "hotel_cfdi33_" prefix (13 characters) and the
                             // ".xml" suffix. For "hotel_cfdi33_upper.xml" (22 characters),
                             // substr(13, 22 - 17) gives "upper".
                             std::string name = i.param;
                             return name.substr(13, name.size() - 17);
                         });

// --- Refused documents ----------------------------------------------------

struct ErrorCase {
    const char* name;
    const char* file;
    CfdiErrorCode code;
    // Compared exactly with message(); the details are only checked for containing detailsContain.
    const char* message;
    const char* detailsContain;  // nullptr: no details
};

class CfdiRefused : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CfdiRefused, RaisesTheCodeAndMessage) {
    const auto& c = GetParam();
    const auto error = expectCfdiError([&] { parseFixture(c.file); });
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    if (!c.detailsContain) {
        EXPECT_FALSE(error.details().has_value());
        EXPECT_EQ(error.toString(), error.message());
        return;
    }
    // ASSERT stops the test here if the details are missing, so the dereferences below always read
    // a value.
    ASSERT_TRUE(error.details().has_value());
    EXPECT_TRUE(error.details()->contains(QString::fromUtf8(c.detailsContain))) << error.details()->toStdString();
    // With details, toString appends them in parentheses after a space: message + " (" + details +
    // ")".
    EXPECT_EQ(error.toString(), error.message() + u" ("_s + *error.details() + u')');
}

// Message for text that fails to parse as XML. The parser's line and column go into the details.
const char* const kSyntax = "El archivo XML contiene errores de sintaxis o está mal formado.";
// Message for bytes that cannot be decoded, also reported under malformedXml. The details carry
// the FormatException text with the byte offset.
const char* const kUnreadable = "No se pudo leer el archivo XML (error de acceso o codificación).";

// Whitespace alone counts as an empty file, not as malformed XML. An unclosed element and two
// roots are both syntax errors whose details name the line and column. A Comprobante that is not
// the root is refused as notCfdi.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfdiRefused,
    ::testing::Values(
        ErrorCase{"whitespaceOnly", "whitespace_only.xml", CfdiErrorCode::emptyFile,
                  "El archivo XML está completamente vacío.", nullptr},
        ErrorCase{"unclosedElement", "malformed.xml", CfdiErrorCode::malformedXml, kSyntax, "at line 4, column 3"},
        ErrorCase{"twoRootElements", "two_roots.xml", CfdiErrorCode::malformedXml, kSyntax, "at line 2, column 2"},
        ErrorCase{"wrappedComprobante", "wrapped_root.xml", CfdiErrorCode::notCfdi,
                  "El archivo no contiene el elemento raíz <Comprobante> del SAT.", nullptr},
        // "í" of "Cafetería" in Latin-1, at byte 139.
        ErrorCase{"latin1Bytes", "latin1.xml", CfdiErrorCode::malformedXml, kUnreadable,
                  "FormatException: Invalid UTF-8 byte (at offset 139)"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CfdiParser, RefusesEmptyTextAndNonCfdiRootsFromStrings) {
    // Empty text, whitespace only, and a BOM followed by spaces all count as empty, so the BOM is
    // set aside before the blank check.
    for (const QString& blank : {u""_s, u" \n\t"_s, u"\uFEFF  "_s})
        EXPECT_EQ(expectCfdiError([&] { parser().parseXmlString(blank, u"x.xml"_s); }).code(),
                  CfdiErrorCode::emptyFile);
    // A lone comment is not blank but has no root element, so it is a syntax error rather than an
    // empty file.
    EXPECT_EQ(expectCfdiError([&] { parser().parseXmlString(u"<!-- solo un comentario -->"_s, u"x.xml"_s); }).code(),
              CfdiErrorCode::malformedXml);
    // A well-formed root with another local name is notCfdi.
    EXPECT_EQ(expectCfdiError([&] { parser().parseXmlString(u"<Factura Version=\"4.0\"/>"_s, u"x.xml"_s); }).code(),
              CfdiErrorCode::notCfdi);
}

TEST(CfdiParser, QualifiedNamesSplitAtTheFirstColon) {
    // Each name keeps everything after its first colon as its local name. p:q:Version has the
    // local name q:Version and xVersion is just another name, so no Version is read. Likewise
    // q:r:Emisor is not Emisor and a:b:TimbreFiscalDigital is not the stamp, which leaves only
    // Fecha found.
    const auto data = parser().parseXmlString(
        uR"(<p:Comprobante p:q:Version="4.0" xVersion="3.3" Fecha="2024-01-01"><q:r:Emisor Nombre="Oculto"/>)"
        uR"(<Complemento><a:b:TimbreFiscalDigital UUID="x"/></Complemento></p:Comprobante>)"_s,
        u"x.xml"_s);
    EXPECT_EQ(data.datosEncontrados(), QStringList({u"Fecha: 2024-01-01"_s}));
    EXPECT_EQ(data.datosFaltantes(),
              QStringList({u"Versión CFDI"_s, u"Total"_s, u"Emisor"_s, u"UUID Fiscal (sin Timbre Fiscal Digital)"_s}));
    // The same split applied to the root gives b:Comprobante, so the document is not a CFDI.
    EXPECT_EQ(expectCfdiError([&] { parser().parseXmlString(u"<a:b:Comprobante/>"_s, u"x.xml"_s); }).code(),
              CfdiErrorCode::notCfdi);
}

// --- Reading picked files -------------------------------------------------

TEST(CfdiPickedFile, ReadsThePathWhenItExistsElseThePickedContent) {
    // This content names a different issuer than the on-disk fixture, so each result shows which
    // source was read.
    const QByteArray content = R"(<Comprobante Total="5"><Emisor Nombre="Desde memoria"/></Comprobante>)";
    const QString onDisk = cfdiFixture(u"gasolina_cfdi40.xml"_s);

    // An existing path wins over the content given with it.
    const auto fromPath = runTask(parser().parsePickedFile({onDisk, u"gasolina_cfdi40.xml"_s, content}));
    EXPECT_EQ(fromPath.nombreEmisor(), std::optional(u"Gasolinera Ruta Norte"_s));
    EXPECT_EQ(fromPath.rutaArchivo(), onDisk);

    // With no path the content is parsed, and rutaArchivo falls back to the picked name.
    const auto withoutPath = runTask(parser().parsePickedFile({QString(), u"factura.xml"_s, content}));
    EXPECT_EQ(withoutPath.nombreEmisor(), std::optional(u"Desde memoria"_s));
    EXPECT_EQ(withoutPath.rutaArchivo(), u"factura.xml"_s);

    const QString gone = cfdiFixture(u"ya_no_existe.xml"_s);
    // A path that no longer exists also falls back to the content, yet rutaArchivo keeps the path
    // rather than the name.
    const auto vanished = runTask(parser().parsePickedFile({gone, u"ya_no_existe.xml"_s, content}));
    EXPECT_EQ(vanished.nombreEmisor(), std::optional(u"Desde memoria"_s));
    EXPECT_EQ(vanished.rutaArchivo(), gone);
}

TEST(CfdiPickedFile, ReadFailuresAreMalformedXml) {
    QTemporaryDir dir;
    // A folder exists as a path, so it is read rather than skipped, and the read error comes back
    // as malformedXml with the FileSystemError text as details.
    const auto folder = expectCfdiError([&] { runTask(parser().parsePickedFile({dir.path(), u"carpeta"_s, {}})); });
    EXPECT_EQ(folder.code(), CfdiErrorCode::malformedXml);
    EXPECT_EQ(folder.details(), std::optional(FileSystemError(u"Is a directory"_s, dir.path()).toString()));

    // A sparse file: nothing is written, the size alone refuses it.
    QFile huge(dir.filePath(u"enorme.xml"_s));
    // 64 * 1024 * 1024 + 1 = 67108865 bytes, exactly one byte over the 67108864 limit named in the
    // expected details.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64 * 1024 * 1024 + 1));
    huge.close();
    const auto tooLarge = expectCfdiError([&] {
        runTask(parser().parsePickedFile({huge.fileName(), u"enorme.xml"_s, {}}));
    });
    EXPECT_EQ(tooLarge.code(), CfdiErrorCode::malformedXml);
    EXPECT_EQ(tooLarge.details(),
              std::optional(FileSystemError(u"File too large (over 67108864 bytes)"_s, huge.fileName()).toString()));

    // The byte after "Caf" sits at offset 32, counted from zero: "<Comprobante>" is 13 bytes,
    // "<Emisor Nombre=" is 15, then the quote and "Caf" add 4, and 13 + 15 + 4 = 32.
    const QByteArray latin1 = "<Comprobante><Emisor Nombre=\"Caf\xE9\"/></Comprobante>";
    const auto bytes = expectCfdiError([&] { runTask(parser().parsePickedFile({QString(), u"f.xml"_s, latin1})); });
    EXPECT_EQ(bytes.code(), CfdiErrorCode::malformedXml);
    // Decode errors from content alone carry the FormatException text with no file path.
    EXPECT_EQ(bytes.details(), std::optional(u"FormatException: Invalid UTF-8 byte (at offset 32)"_s));
}

struct Utf8Case {
    const char* name;
    QByteArray bytes;
    qsizetype badOffset;  // -1: valid
};

class CfdiUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(CfdiUtf8, DecodesOnlyStrictUtf8) {
    const auto& c = GetParam();
    // Valid input must round-trip byte for byte through QString and toUtf8, with a leading BOM
    // removed from the result.
    if (c.badOffset < 0) {
        EXPECT_EQ(CfdiParserService::decodeXmlBytes(c.bytes).toUtf8(),
                  c.bytes.startsWith("\xEF\xBB\xBF") ? c.bytes.mid(3) : c.bytes);
        return;
    }
    // Invalid input must throw, and the details must hold the first bad offset.
    const auto error = expectCfdiError([&] { CfdiParserService::decodeXmlBytes(c.bytes); });
    EXPECT_EQ(error.details(), std::optional(u"FormatException: Invalid UTF-8 byte (at offset %1)"_s.arg(c.badOffset)));
}

// Offsets are byte indexes into the raw input, BOM included, so offsetCountsTheBom reports 3,
// right after the three BOM bytes. A rejected sequence is reported at its first byte: truncated
// gives 3, just after "abc", and badSecondContinuation gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfdiUtf8,
    ::testing::Values(Utf8Case{"ascii", "<a/>", -1}, Utf8Case{"accents", "<a n=\"\xC3\xA9\xE2\x82\xAC\"/>", -1},
                      Utf8Case{"fourBytes", "x\xF0\x9F\x98\x80", -1}, Utf8Case{"bomDropped", "\xEF\xBB\xBFok", -1},
                      Utf8Case{"overlongSlash", "ab\xC0\xAF", 2}, Utf8Case{"overlongThreeBytes", "\xE0\x80\xAF", 0},
                      Utf8Case{"surrogate", "a\xED\xA0\x80", 1}, Utf8Case{"beyondUnicode", "\xF4\x90\x80\x80", 0},
                      Utf8Case{"truncated", "abc\xE2\x82", 3}, Utf8Case{"strayContinuation", "a\x80", 1},
                      Utf8Case{"badSecondContinuation", "\xE2\x82\x41", 0},
                      Utf8Case{"offsetCountsTheBom", "\xEF\xBB\xBF\xFF", 3}),
    [](const auto& i) { return std::string(i.param.name); });

// --- Hostile documents ----------------------------------------------------

TEST(CfdiUntrustedInput, EntitiesAreNeitherExpandedNorFetched) {
    // Both fixtures declare entities, and their references stay as literal text in the parsed
    // values, neither expanded nor replaced by anything fetched.
    const CfdiInvoiceData bomb = parseFixture("entity_bomb.xml");
    EXPECT_EQ(bomb.nombreEmisor(), std::optional(u"&lol9;"_s));
    EXPECT_EQ(bomb.descripcion(), std::optional(u"Cena &lol9; & postre"_s));

    const CfdiInvoiceData external = parseFixture("external_entity.xml");
    EXPECT_EQ(external.nombreEmisor(), std::optional(u"&xxe;"_s));
    // The external-entity document still parses otherwise, starting with its version.
    EXPECT_EQ(external.datosEncontrados().first(), u"Versión CFDI: 4.0"_s);
}

TEST(CfdiUntrustedInput, DeepNestingAndHugeValuesParseWithoutCrashing) {
    // The stamp sits beneath 200000 levels of <n> and must still be found, since the stamp counts
    // however deep it is nested.
    constexpr int depth = 200000;
    QString deep = u"<Comprobante Version=\"4.0\"><Complemento>"_s;
    // Each level adds "<n>" and "</n>", which is 7 characters, so 8 per level plus 200 for the
    // fixed parts covers the whole string.
    deep.reserve(depth * 8 + 200);
    for (int i = 0; i < depth; ++i) deep += u"<n>"_s;
    deep += u"<TimbreFiscalDigital UUID=\"abc\"/>"_s;
    for (int i = 0; i < depth; ++i) deep += u"</n>"_s;
    deep += u"</Complemento></Comprobante>"_s;
    // The UUID "abc" comes back as "ABC", so the parser returns it upper-cased.
    EXPECT_EQ(parser().parseXmlString(deep, u"deep.xml"_s).uuid(), std::optional(u"ABC"_s));

    // The same depth with nothing closed must end as malformedXml, not a crash.
    QString unclosed = u"<Comprobante>"_s + u"<n>"_s.repeated(depth);
    EXPECT_EQ(expectCfdiError([&] { parser().parseXmlString(unclosed, u"x.xml"_s); }).code(),
              CfdiErrorCode::malformedXml);

    // A description of 8 Mi characters is kept whole, and text with no known words leaves the
    // category at Otros.
    const QString longText = u"a"_s.repeated(8 * 1024 * 1024);
    const QString huge =
        u"<Comprobante><Conceptos><Concepto Descripcion=\"%1\"/></Conceptos></Comprobante>"_s.arg(longText);
    const auto data = parser().parseXmlString(huge, u"huge.xml"_s);
    EXPECT_EQ(data.descripcion()->size(), longText.size());
    EXPECT_EQ(data.categoriaSugerida(), u"Otros"_s);

    // Character references to NUL and to lone surrogates.
    const auto odd = parser().parseXmlString(
        u"<Comprobante><Emisor Nombre=\"a&#0;b\" Rfc=\"&#xD800;\"/></Comprobante>"_s, u"x.xml"_s);
    // Only parsing without a throw is checked here; with no concepts the category stays Otros.
    EXPECT_EQ(odd.categoriaSugerida(), u"Otros"_s);
}
