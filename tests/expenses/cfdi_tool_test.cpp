/*
 * Runs the kovalta-cfdi command-line tool as a child process and checks what it prints. runTool
 * starts the binary from KOVALTA_BIN_DIR, and the environment variable wins over the compiled-in
 * path. It waits up to 30 seconds and returns the exit code, stdout and stderr. parseOutput then
 * expects stdout to hold a single JSON array. The tests cover the field names of parsed invoices,
 * one error entry per refused file with exit code 1, and bad usage with exit code 2.
 */
#include "cfdi_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kovalta::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The result of one run. exitCode stays -1 when the tool timed out, so every exit-code expectation
// fails in that case too.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess process;
    process.start(qEnvironmentVariable("KOVALTA_BIN_DIR", QStringLiteral(KOVALTA_BIN_DIR)) + u"/kovalta-cfdi"_s,
                  arguments);
    // On a timeout the process is killed and waited on before returning, so the child does not
    // outlive the test. The empty ToolRun then carries exitCode -1.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "kovalta-cfdi did not finish: " << process.errorString().toStdString();
        return {};
    }
    // exitCode only has meaning for a normal exit, so this expectation is what tells a crash apart
    // from a deliberate nonzero exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QJsonArray parseOutput(const ToolRun& run) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    // The raw stdout goes into the failure message, so output that is not valid JSON can be seen
    // as it was printed.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_TRUE(doc.isArray());
    return doc.array();
}

}  // namespace

// The hotel fixture has every field. The stamp fixture lacks the emitter and the description, so
// the second object shows how missing values are serialized.
TEST(CfdiTool, PrintsEachInvoiceWithTheParsersFieldNames) {
    const QString hotel = cfdiFixture(u"hotel_cfdi33_prefixed.xml"_s);
    const QString stamp = cfdiFixture(u"deep_stamp.xml"_s);
    const ToolRun run = runTool({hotel, stamp});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray results = parseOutput(run);
    ASSERT_EQ(results.size(), 2);

    const QJsonObject first = results.at(0).toObject();
    EXPECT_EQ(first.value(u"uuid"), u"5F3C2A1E-8B7D-4C6A-9E21-0A1B2C3D4E5F"_s);
    EXPECT_EQ(first.value(u"fecha"), u"2024-03-05T14:30:00.000"_s);
    EXPECT_EQ(first.value(u"total").toDouble(), 1160.0);
    EXPECT_EQ(first.value(u"rfcEmisor"), u"HBC010203AB1"_s);
    EXPECT_EQ(first.value(u"nombreEmisor"), u"Hotel Bahía Colorada"_s);
    EXPECT_EQ(first.value(u"version"), u"3.3"_s);
    EXPECT_EQ(first.value(u"descripcion"), u"Habitación sencilla, 1 noche; Desayuno buffet"_s);
    EXPECT_EQ(first.value(u"categoriaSugerida"), u"Hospedaje"_s);
    EXPECT_EQ(first.value(u"subcategoriaSugerida"), u"NOCHE DE HOTEL"_s);
    EXPECT_EQ(first.value(u"rutaArchivo"), hotel);
    EXPECT_EQ(first.value(u"proveedorDisplay"), u"Hotel Bahía Colorada"_s);
    EXPECT_EQ(first.value(u"datosEncontrados").toArray().size(), 6);
    EXPECT_EQ(first.value(u"datosFaltantes"), QJsonArray());

    // Absent fields are there, as null.
    const QJsonObject second = results.at(1).toObject();
    // Both objects must have the same key set. Missing data comes out as a JSON null, not as an
    // omitted key.
    EXPECT_EQ(second.keys(), first.keys());
    for (const char* key : {"rfcEmisor", "nombreEmisor", "descripcion"})
        EXPECT_TRUE(second.value(QLatin1String(key)).isNull()) << key;
    EXPECT_EQ(second.value(u"proveedorDisplay"), u"Proveedor no especificado"_s);
    EXPECT_EQ(second.value(u"datosFaltantes"), QJsonArray({u"Emisor"_s}));
}

// One run mixes five unusable files with one good fuel invoice. Results keep the order of the
// arguments, the good file still prints in full, and the refusals make the exit code 1.
TEST(CfdiTool, ReportsRefusedFilesInOrderAndFails) {
    const QStringList files = {cfdiFixture(u"wrapped_root.xml"_s),    cfdiFixture(u"gasolina_cfdi40.xml"_s),
                               cfdiFixture(u"latin1.xml"_s),          cfdiFixture(u"no_existe.xml"_s),
                               cfdiFixture(u"whitespace_only.xml"_s), cfdiFixture(u"malformed.xml"_s)};
    const ToolRun run = runTool(files);
    EXPECT_EQ(run.exitCode, 1);
    const QJsonArray results = parseOutput(run);
    ASSERT_EQ(results.size(), files.size());

    struct Expected {
        const char* code;
        const char* detailsStart;  // nullptr: null details
    };
    // A null code marks the good file, which is checked only by its suggested category. For the
    // other files, detailsStart is a prefix of the details text; when it is null, the details key
    // must be present and hold a JSON null.
    const Expected expected[] = {{"notCfdi", nullptr},
                                 {nullptr, nullptr},
                                 {"malformedXml", "FormatException: Invalid UTF-8 byte"},
                                 {"malformedXml", "FileSystemException: "},
                                 {"emptyFile", nullptr},
                                 {"malformedXml", "Start-end tags mismatch"}};
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QJsonObject entry = results.at(i).toObject();
        if (!expected[i].code) {
            EXPECT_EQ(entry.value(u"categoriaSugerida"), u"Combustible"_s);
            continue;
        }
        EXPECT_EQ(entry.value(u"file"), files.at(i));
        const QJsonObject error = entry.value(u"error").toObject();
        EXPECT_EQ(error.value(u"code"), QString::fromUtf8(expected[i].code)) << i;
        EXPECT_FALSE(error.value(u"message").toString().isEmpty()) << i;
        if (expected[i].detailsStart)
            EXPECT_TRUE(error.value(u"details").toString().startsWith(QString::fromUtf8(expected[i].detailsStart)))
                << error.value(u"details").toString().toStdString();
        else
            EXPECT_TRUE(error.contains(u"details") && error.value(u"details").isNull()) << i;
    }
    // Only the notCfdi message is checked word for word; the other messages only need to be
    // non-empty.
    EXPECT_EQ(results.at(0).toObject().value(u"error").toObject().value(u"message"),
              u"El archivo no contiene el elemento raíz <Comprobante> del SAT."_s);
}

// Each parameter is one argument list that the tool must reject as bad usage.
class CfdiToolUsage : public ::testing::TestWithParam<std::vector<const char*>> {};

// Bad usage writes the usage text to stderr and leaves stdout empty, so no JSON array is started.
TEST_P(CfdiToolUsage, BadUsageExitsWithTwo) {
    QStringList arguments;
    for (const char* a : GetParam()) arguments << QString::fromUtf8(a);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("Uso: kovalta-cfdi")) << run.err.toStdString();
}

// The three cases are no arguments at all, a lone --json and a lone --, none of which names a
// file.
INSTANTIATE_TEST_SUITE_P(Cases, CfdiToolUsage,
                         ::testing::Values(std::vector<const char*>{}, std::vector<const char*>{"--json"},
                                           std::vector<const char*>{"--"}));
