// The SAT status check's pure pieces: the printed expression, the SOAP request and the reading of answers.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <pugixml.hpp>

#include "config/server_config.h"
#include "sat/cfdi_facts.h"
#include "sat/sat_expression.h"
#include "sat/sat_soap.h"

using namespace kovalta::server;

namespace {

// Reads a fixture file under KOVALTA_FIXTURES_DIR and throws std::runtime_error when it can't be
// opened, so a missing file fails the test instead of being compared as empty bytes.
QByteArray fixture(const QString& relative) {
    QFile file(QStringLiteral(KOVALTA_FIXTURES_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + relative.toStdString());
    return file.readAll();
}

// One expressionTotal case: the total text as found in the CFDI, the form to write it in, and the
// expected text, where a null `written` means the input must be refused.
struct TotalCase {
    const char* name;
    const char* total;
    TotalForm form;
    const char* written;  // nullptr: refused
};

class ExpressionTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(ExpressionTotal, WritesSixDecimalsTheWayTheSatReadsThem) {
    const auto written = expressionTotal(QString::fromUtf8(GetParam().total), GetParam().form);
    if (!GetParam().written) {
        // When a refused input still yields a value, that value is printed with the failure.
        EXPECT_FALSE(written.has_value()) << written.value_or(QString()).toStdString();
        return;
    }
    // ASSERT stops the test here so the dereference below never touches an empty optional.
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, QString::fromUtf8(GetParam().written));
}

// The lambda names each instantiated test after the case's `name`, so a failure reports which
// input broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionTotal,
    ::testing::Values(TotalCase{"two_zero_decimals", "1000.00", TotalForm::Trimmed, "1000.0"},
                      TotalCase{"no_decimals", "1160", TotalForm::Trimmed, "1160.0"},
                      TotalCase{"half_rounds_up", "0.1234565", TotalForm::Trimmed, "0.123457"},
                      TotalCase{"only_the_seventh_digit_rounds", "0.12345649999", TotalForm::Trimmed, "0.123456"},
                      TotalCase{"carry_into_the_integer", "999.9999995", TotalForm::Trimmed, "1000.0"},
                      TotalCase{"leading_zeros_and_trailing_zeros", "0071.50", TotalForm::Trimmed, "71.5"},
                      TotalCase{"zero", "0", TotalForm::Trimmed, "0.0"},
                      TotalCase{"padded", "1000.00", TotalForm::Padded, "0000001000.000000"},
                      TotalCase{"padded_rounded", "0.1234565", TotalForm::Padded, "0000000000.123457"},
                      TotalCase{"padded_too_large", "12345678901", TotalForm::Padded, nullptr},
                      TotalCase{"negative", "-5.00", TotalForm::Trimmed, nullptr},
                      TotalCase{"exponent", "1e3", TotalForm::Trimmed, nullptr},
                      TotalCase{"thousands_separator", "1,000.00", TotalForm::Trimmed, nullptr},
                      TotalCase{"empty", "", TotalForm::Trimmed, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One satExpression case: the facts of a CFDI and the expected printed expression, where null
// means no expression may be produced.
struct ExpressionCase {
    const char* name;
    CfdiFacts facts;
    const char* expression;  // nullptr: not verifiable
};

// Address that every 3.3 and 4.0 expression is expected to begin with; the 3.2 form has no
// address.
const char* kVerify = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx";

class SatExpression : public ::testing::TestWithParam<ExpressionCase> {};

// The cases show two shapes. 3.3 and 4.0 give the full address with id, re, rr, tt as a trimmed
// total, and fe as the seal's last eight characters. 3.2 gives a bare query starting "?re=", with
// a padded total, id last and no fe. "&" in an RFC is written as &amp; while Ñ stays as it is.
// Version 2.0, a three-character seal and a total of "diez" yield nothing.
TEST_P(SatExpression, IsWrittenForTheVersionOfTheCfdi) {
    const auto expression = satExpression(GetParam().facts);
    if (!GetParam().expression) {
        EXPECT_FALSE(expression.has_value());
        return;
    }
    ASSERT_TRUE(expression.has_value());
    EXPECT_EQ(expression->toStdString(), std::string(GetParam().expression));
}

// Builds CfdiFacts by aggregate order (version, UUID, emisor RFC, receptor RFC, total, then seal),
// with a fixed UUID and a default seal long enough to pass the seal check.
CfdiFacts facts(const char* version, const char* re, const char* rr, const char* total,
                const char* sello = "QWxndW5TZWxsb0RlUHJ1ZWJh==") {
    return {QString::fromUtf8(version), QStringLiteral("5A1B2C3D-0000-4E5F-8A9B-0123456789AB"),
            QString::fromUtf8(re),      QString::fromUtf8(rr),
            QString::fromUtf8(total),   QString::fromUtf8(sello)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatExpression,
    ::testing::Values(
        ExpressionCase{"cfdi40", facts("4.0", "GRN150505QX2", "KOV200101XY9", "1000.00"),
                       "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5A1B2C3D-0000-4E5F-8A9B-"
                       "0123456789AB&re=GRN150505QX2&rr=KOV200101XY9&tt=1000.0&fe=J1ZWJh=="},
        ExpressionCase{"cfdi33_rounded_total", facts("3.3", "GRN150505QX2", "KOV200101XY9", "0.1234565"),
                       "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5A1B2C3D-0000-4E5F-8A9B-"
                       "0123456789AB&re=GRN150505QX2&rr=KOV200101XY9&tt=0.123457&fe=J1ZWJh=="},
        ExpressionCase{"enie_stays_as_it_is", facts("4.0", "PEÑ9001013A1", "KOV200101XY9", "50"),
                       "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5A1B2C3D-0000-4E5F-8A9B-"
                       "0123456789AB&re=PEÑ9001013A1&rr=KOV200101XY9&tt=50.0&fe=J1ZWJh=="},
        ExpressionCase{"ampersand_written_as_entity", facts("4.0", "M&A0101013B2", "A&B&C010101AA", "50"),
                       "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5A1B2C3D-0000-4E5F-8A9B-"
                       "0123456789AB&re=M&amp;A0101013B2&rr=A&amp;B&amp;C010101AA&tt=50.0&fe=J1ZWJh=="},
        ExpressionCase{"cfdi32_short_query", facts("3.2", "M&A0101013B2", "KOV200101XY9", "1000.00"),
                       "?re=M&amp;A0101013B2&rr=KOV200101XY9&tt=0000001000.000000&id=5A1B2C3D-0000-4E5F-8A9B-"
                       "0123456789AB"},
        ExpressionCase{"unknown_version", facts("2.0", "GRN150505QX2", "KOV200101XY9", "10"), nullptr},
        ExpressionCase{"seal_too_short", facts("4.0", "GRN150505QX2", "KOV200101XY9", "10", "abc"), nullptr},
        ExpressionCase{"unreadable_total", facts("4.0", "GRN150505QX2", "KOV200101XY9", "diez"), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Even one-letter RFCs and a total of "1" give an expression that starts with the verification
// address.
TEST(SatExpression, VerificationAddressIsTheSats) {
    EXPECT_TRUE(satExpression(facts("4.0", "A", "B", "1"))->startsWith(QString::fromLatin1(kVerify)));
}

// The first CFDI is a 4.0 fixture read through its capitalised attribute names; its total "1000"
// is kept exactly as written, not reformatted.
TEST(CfdiFactsReading, ReadsEachVersionsNamesAndRefusesWhatIsNoCfdi) {
    const auto gasolina = readCfdiFacts(fixture(QStringLiteral("cfdi/gasolina_cfdi40.xml")));
    ASSERT_TRUE(gasolina.has_value());
    EXPECT_EQ(gasolina->version, QStringLiteral("4.0"));
    EXPECT_EQ(gasolina->uuid, QStringLiteral("0E4D7C1B-2A3F-4B5C-8D9E-112233445566"));
    EXPECT_EQ(gasolina->rfcEmisor, QStringLiteral("GRN150505QX2"));
    EXPECT_EQ(gasolina->rfcReceptor, QStringLiteral("KOV200101XY9"));
    EXPECT_EQ(gasolina->total, QStringLiteral("1000"));

    // 3.2 writes its attributes in lower case; an entity in an attribute is read as its character.
    const QByteArray v32 =
        R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" version="3.2" total="580.50" sello="c2VsbG8zMg==">)"
        R"(<cfdi:Emisor rfc="M&amp;A0101013B2"/><cfdi:Receptor rfc="KOV200101XY9"/><cfdi:Complemento>)"
        R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" UUID="AAAA-1"/>)"
        R"(</cfdi:Complemento></cfdi:Comprobante>)";
    // The inline 3.2 document uses lower-case attribute names and takes its UUID from the
    // TimbreFiscalDigital inside Complemento.
    const auto old = readCfdiFacts(v32);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->rfcEmisor, QStringLiteral("M&A0101013B2"));
    // The 3.2 short form: 580.50 is padded to 0000000580.500000, and the RFC read back as "M&A…"
    // is escaped again to &amp; in the expression.
    EXPECT_EQ(satExpression(*old)->toStdString(),
              "?re=M&amp;A0101013B2&rr=KOV200101XY9&tt=0000000580.500000&id=AAAA-1");

    // All four are refused: an unrelated root element, text that isn't XML, empty bytes, and a
    // Comprobante with no cfdi namespace declaration, no Receptor and no timbre UUID.
    for (const QByteArray& notCfdi :
         {QByteArray("<Factura/>"), QByteArray("no es XML"), QByteArray(),
          QByteArray(
              R"(<cfdi:Comprobante Version="4.0" Total="1" Sello="x"><cfdi:Emisor Rfc="A"/></cfdi:Comprobante>)")})
        EXPECT_FALSE(readCfdiFacts(notCfdi).has_value()) << notCfdi.toStdString();
}

// Compared byte for byte with the golden request, so any change in whitespace or namespace
// prefixes in consultaEnvelope breaks this check.
TEST(ConsultaEnvelope, MatchesTheGoldenRequestAndEscapesTheExpressionOnce) {
    const auto gasolina = readCfdiFacts(fixture(QStringLiteral("cfdi/gasolina_cfdi40.xml")));
    ASSERT_TRUE(gasolina.has_value());
    EXPECT_EQ(consultaEnvelope(*satExpression(*gasolina)).toStdString(),
              fixture(QStringLiteral("sat/consulta_gasolina_cfdi40.xml")).toStdString());

    // What the service reads back is the expression, entity and all.
    const QString expression = *satExpression(facts("4.0", "M&A0101013B2<x>", "PEÑ9001013A1", "1"));
    // The expression already holds "&amp;", so the envelope escapes it a second time: "&" becomes
    // &amp;, the existing &amp; becomes &amp;amp;, and "<" ">" become &lt; &gt;, while Ñ is
    // written raw.
    const QByteArray envelope = consultaEnvelope(expression);
    EXPECT_TRUE(envelope.contains("re=M&amp;amp;A0101013B2&lt;x&gt;&amp;rr=PEÑ9001013A1")) << envelope.toStdString();
    pugi::xml_document document;
    // Parsing with pugixml undoes exactly one level of escaping, so getting the expression back
    // unchanged from c:expresionImpresa shows the envelope escaped it once and only once.
    ASSERT_TRUE(document.load_buffer(envelope.constData(), static_cast<size_t>(envelope.size())));
    EXPECT_EQ(
        QString::fromUtf8(
            document.child("s:Envelope").child("s:Body").child("c:Consulta").child("c:expresionImpresa").child_value()),
        expression);
}

// One interpretAnswer case: the HTTP status, a body fixture under fixtures/sat (null for no body),
// the expected estado, and the three SAT texts expected to be kept verbatim, null meaning absent.
struct AnswerCase {
    const char* name;
    int status;
    const char* file;  // under fixtures/sat; nullptr: no body
    const char* estado;
    const char* codigo;  // nullptr: none
    const char* cancelable;
    const char* efos;
};

class SatAnswer : public ::testing::TestWithParam<AnswerCase> {};

// `text` turns a null expectation into nullopt, so a field the answer lacks must come back absent
// rather than as an empty string.
TEST_P(SatAnswer, MapsToItsStateKeepingTheSatsTexts) {
    const AnswerCase& c = GetParam();
    SatHttpAnswer answer;
    answer.status = c.status;
    // With status 0 and no body the case stands for a request that got no answer at all.
    if (c.file) answer.body = fixture(QStringLiteral("sat/") + QString::fromUtf8(c.file));
    const SatStatus status = interpretAnswer(answer);
    EXPECT_EQ(status.estado.toStdString(), c.estado);
    const auto text = [](const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; };
    EXPECT_EQ(status.codigoEstatus, text(c.codigo));
    EXPECT_EQ(status.esCancelable, text(c.cancelable));
    EXPECT_EQ(status.validacionEfos, text(c.efos));
}

// A 500 or 503 status gives error_consulta even when the body is a valid cancelado answer, and a
// SOAP fault gives it even under 200. Code 601 maps to no_verificable and 602 to no_encontrado,
// each keeping the SAT's text. An EFOS value of "100" still leaves the state vigente. A CFDI
// document served as the body is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SatAnswer,
    ::testing::Values(
        AnswerCase{"vigente", 200, "respuesta_vigente.xml", "vigente", "S - Comprobante obtenido satisfactoriamente.",
                   "Cancelable sin aceptación", "200"},
        AnswerCase{"cancelado", 200, "respuesta_cancelado.xml", "cancelado",
                   "S - Comprobante obtenido satisfactoriamente.", "Cancelable con aceptación", "200"},
        AnswerCase{"no_encontrado", 200, "respuesta_no_encontrado.xml", "no_encontrado",
                   "N - 602: Comprobante no encontrado", nullptr, nullptr},
        AnswerCase{"expression_refused_601", 200, "respuesta_601.xml", "no_verificable",
                   "N - 601: La expresión impresa proporcionada no es válida.", nullptr, nullptr},
        AnswerCase{"efos_listed", 200, "respuesta_efos.xml", "vigente", "S - Comprobante obtenido satisfactoriamente.",
                   "No cancelable", "100"},
        AnswerCase{"fault", 500, "respuesta_fault.xml", "error_consulta", nullptr, nullptr, nullptr},
        AnswerCase{"fault_with_200", 200, "respuesta_fault.xml", "error_consulta", nullptr, nullptr, nullptr},
        AnswerCase{"server_error_is_never_an_answer", 503, "respuesta_cancelado.xml", "error_consulta", nullptr,
                   nullptr, nullptr},
        AnswerCase{"no_answer", 0, nullptr, "error_consulta", nullptr, nullptr, nullptr},
        AnswerCase{"html_page", 200, "../cfdi/gasolina_cfdi40.xml", "error_consulta", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Parses a command line built from the given arguments and environment, then checks the resulting
// SAT settings.
TEST(SatSettings, DefaultToTheSatExceptInDemoAndRefuseBadValues) {
    const QProcessEnvironment none;
    // Prepends a program name as argv[0], because parseCommandLine reads the arguments after it,
    // and keeps only the config.
    const auto parse = [](QStringList args, const QProcessEnvironment& env) {
        args.prepend(QStringLiteral("kovalta-server"));
        return parseCommandLine(args, env).config;
    };
    // With nothing given the URL is kSatDefaultUrl. --demo turns it off unless a URL is passed
    // explicitly. "OFF" on the command line and "off" in the environment both disable it, so the
    // word is matched without regard to case.
    EXPECT_EQ(parse({}, none).effectiveSatStatusUrl(), QString::fromLatin1(kSatDefaultUrl));
    EXPECT_EQ(parse({QStringLiteral("--demo")}, none).effectiveSatStatusUrl(), QString());
    EXPECT_EQ(parse({QStringLiteral("--demo"), QStringLiteral("--sat-status-url=http://127.0.0.1:9/x")}, none)
                  .effectiveSatStatusUrl(),
              QStringLiteral("http://127.0.0.1:9/x"));
    EXPECT_EQ(parse({QStringLiteral("--sat-status-url"), QStringLiteral("OFF")}, none).effectiveSatStatusUrl(),
              QString());
    // With no flags, the KOVALTA_SAT_STATUS_URL and KOVALTA_SAT_RATE environment variables supply
    // the settings, and the rate is read as a fractional number.
    QProcessEnvironment env;
    env.insert(QStringLiteral("KOVALTA_SAT_STATUS_URL"), QStringLiteral("off"));
    env.insert(QStringLiteral("KOVALTA_SAT_RATE"), QStringLiteral("2.5"));
    const ServerConfig fromEnv = parse({}, env);
    EXPECT_EQ(fromEnv.effectiveSatStatusUrl(), QString());
    EXPECT_EQ(fromEnv.satRate, 2.5);
    // Each bad value must throw std::invalid_argument: a non-http scheme, an address with no
    // scheme, a zero rate, a rate that isn't a number, and a zero recheck interval.
    for (const QStringList& bad : {QStringList{QStringLiteral("--sat-status-url"), QStringLiteral("ftp://sat/x")},
                                   QStringList{QStringLiteral("--sat-status-url"), QStringLiteral("sat.gob.mx")},
                                   QStringList{QStringLiteral("--sat-rate"), QStringLiteral("0")},
                                   QStringList{QStringLiteral("--sat-rate"), QStringLiteral("rápido")},
                                   QStringList{QStringLiteral("--sat-recheck-interval"), QStringLiteral("0s")}})
        EXPECT_THROW(parse(bad, none), std::invalid_argument) << bad.join(u' ').toStdString();
}

}  // namespace
