// Reading a bulk CFDI import: statuses, XML/PDF pairing, ZIP limits and cancelling.

#include "features/expenses/domain/services/cfdi_import_table.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "support/cfdi_import_files.h"
#include "support/sample_records.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Each test gets a new temporary folder: files the user picks go under picked/, and readCfdiImport
// extracts into work/. QTemporaryDir removes the whole folder when the fixture is destroyed.
class CfdiImport : public ::testing::Test {
protected:
    // Writes one picked file and returns the path that writeTestFile reports, which tests then
    // pass to read or compare with expense paths.
    QString file(const QString& name, const QByteArray& content) {
        return writeTestFile(folder.filePath(QStringLiteral("picked/") + name), content);
    }
    // Runs a scan with a new progress counter that no test reads. Default limits apply unless a
    // test passes tighter ones, as the refusal test does.
    CfdiImportScan read(const QStringList& inputs, const CfdiImportLimits& limits = {}) {
        CfdiImportProgress progress;
        return readCfdiImport(inputs, work(), progress, limits);
    }
    QString work() const { return folder.filePath(QStringLiteral("work")); }
    QString picked() const { return folder.filePath(QStringLiteral("picked")); }

    // The trip runs from 2026-06-01 to 2026-06-05, so an invoice dated 2026-05-20 is out of dates.
    // An invoice whose receptor RFC is not KOV200101XY9 gets the RFC status. The trip name, code
    // and user fill in the duplicate message when a recorded match carries none of its own.
    CfdiImportContext context() const {
        CfdiImportContext c;
        c.tripId = QStringLiteral("viaje-1");
        c.tripName = QStringLiteral("Visita Monterrey");
        c.tripCode = QStringLiteral("VJ-0007");
        c.tripStart = QDate(2026, 6, 1);
        c.tripEnd = QDate(2026, 6, 5);
        c.userName = QStringLiteral("Ana López");
        c.companyRfc = QStringLiteral("KOV200101XY9");
        return c;
    }

    QTemporaryDir folder;
};

// expected is matched as a prefix of the status text, so "Error al leer: " accepts any parser
// detail. ticked is the row's default check mark, and importable is what isImportable must return.
struct StatusCase {
    const char* name;
    QByteArray content;
    QString expected;
    bool ticked;
    bool importable;
};

// The 14 files are read from one folder in a single scan, and each row is found by file name, so
// row order is not tested.
TEST_F(CfdiImport, EveryFileGetsTheStatusOfWhatItIs) {
    const auto invoice = [](auto change) {
        CfdiSample s;
        change(s);
        return cfdiXml(s);
    };
    const QList<StatusCase> cases{
        {"lista.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(1); }), "Listo", true, true},
        {"con_addenda.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(2), s.addenda = true; }), "Listo", true,
         true},
        {"repetida.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(1).toLower(); }),
         "Duplicado en esta importación", false, true},
        {"registrada_colega.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(3); }),
         "Duplicado: ya registrado en Congreso (VJ-0002) por Beatriz Ruiz", false, true},
        {"registrada_aqui.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(4); }),
         "Duplicado: ya registrado en Visita Monterrey (VJ-0007) por Ana López", false, true},
        {"otro_rfc.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(5), s.rfcReceptor = "XAXX010101000"; }),
         "RFC receptor XAXX010101000 distinto al de la empresa (KOV200101XY9)", false, true},
        {"fuera_de_fechas.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(6), s.fecha = "2026-05-20T09:00:00"; }),
         "Fuera de las fechas del viaje", true, true},
        {"pago.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(7), s.tipo = "P", s.total = "0"; }),
         "CFDI de pago: no es un gasto", false, false},
        {"nota_credito.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(8), s.tipo = "E"; }),
         "Nota de crédito (egreso): no se importa", false, false},
        {"sin_timbre.xml", invoice([](CfdiSample& s) { s.uuid = std::nullopt; }), "CFDI sin timbre fiscal", false,
         true},
        {"retenciones.xml", retentionCertificateXml(sampleUuid(9)), "No es un CFDI", false, false},
        {"otro_documento.xml", "<?xml version=\"1.0\"?><pedido numero=\"1\"/>", "No es un CFDI", false, false},
        {"rota.xml", "<cfdi:Comprobante Total=\"1\"", "Error al leer: ", false, false},
        {"sin_total.xml", invoice([](CfdiSample& s) { s.uuid = sampleUuid(10), s.total = "abc"; }),
         "Error al leer: el comprobante no indica un total mayor a cero", false, false},
    };
    // Every case file goes into picked/, and the folder itself is the only input to read.
    for (const StatusCase& c : cases) file(QString::fromLatin1(c.name), c.content);
    CfdiImportContext known = context();
    // UUID 3 is recorded with its own trip and user names, which appear in its status text. UUID 4
    // carries only the expense id and this trip's id, so its message takes name, code and user
    // from the context: "Visita Monterrey (VJ-0007) por Ana López".
    known.recorded.byUuid.insert(sampleUuid(3), {.expenseId = QStringLiteral("g-1"),
                                                 .viajeId = QStringLiteral("viaje-9"),
                                                 .viajeNombre = QStringLiteral("Congreso"),
                                                 .viajeCodigo = QStringLiteral("VJ-0002"),
                                                 .usuarioNombre = QStringLiteral("Beatriz Ruiz")});
    // Found among this computer's pending expenses: no names from the server.
    known.recorded.byUuid.insert(sampleUuid(4), {.expenseId = QStringLiteral("g-2"), .viajeId = known.tripId});

    const CfdiImportScan scan = read({picked()});
    ASSERT_FALSE(scan.refusal);
    const CfdiImportTable table = buildCfdiImportTable(scan, known);
    // Each XML gives one row, including unreadable and non-CFDI files.
    ASSERT_EQ(table.rows.size(), cases.size());
    for (const StatusCase& c : cases) {
        const auto row = std::find_if(table.rows.cbegin(), table.rows.cend(),
                                      [&](const CfdiImportRow& r) { return r.xml.name == QLatin1String(c.name); });
        ASSERT_NE(row, table.rows.cend()) << c.name;
        EXPECT_TRUE(row->statusText.startsWith(c.expected)) << c.name << ": " << row->statusText.toStdString();
        EXPECT_EQ(row->checked, c.ticked) << c.name;
        EXPECT_EQ(row->isImportable(), c.importable) << c.name;
    }
    // The counts follow the table: Listo has lista and con_addenda (2), out of dates 1, duplicates
    // repetida and both registered ones (3), RFC 1, no stamp 1, not imported pago, nota_credito,
    // retenciones and otro_documento (4), and errors rota and sin_total (2), which adds up to the
    // 14 rows.
    EXPECT_EQ(cfdiImportSummary(table.rows), QStringLiteral("2 listos • 1 fuera de fechas • 3 duplicados • 1 con RFC "
                                                            "distinto • 1 sin timbre • 4 no se importan • 2 errores"));
}

// The total 1160.456 becomes the amount 1160.46. The date comes from the invoice's fecha, not from
// the 2026-06-10 time passed in, and both picked paths are kept. The subcategory is set on the
// copied row first, the same way a user's choice would reach the expense.
TEST_F(CfdiImport, ARowBecomesTheExpenseTheSingleImportWouldMake) {
    CfdiSample s;
    s.total = QStringLiteral("1160.456");
    s.fecha = QStringLiteral("2026-06-03T22:15:00");
    const QString xml = file(QStringLiteral("hotel.xml"), cfdiXml(s));
    const QString pdf = file(QStringLiteral("hotel.pdf"), pdfWithText({QStringLiteral("Factura")}));
    const CfdiImportTable table = buildCfdiImportTable(read({xml, pdf}), context());
    ASSERT_EQ(table.rows.size(), 1);
    CfdiImportRow row = table.rows[0];
    row.subcategoria = QStringLiteral("NOCHE DE HOTEL");
    const Expense e = expenseForImportRow(row, QStringLiteral("viaje-1"), QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    EXPECT_EQ(e.monto(), 1160.46);
    EXPECT_EQ(e.fecha().date(), QDate(2026, 6, 3));
    EXPECT_EQ(e.proveedor(), QStringLiteral("Hotel Camino Real"));
    EXPECT_EQ(e.categoria(), QStringLiteral("Hospedaje"));
    EXPECT_EQ(e.uuidFactura(), s.uuid);
    EXPECT_EQ(e.rutaArchivoXml(), xml);
    EXPECT_EQ(e.rutaArchivoPdf(), pdf);
    EXPECT_EQ(e.descripcion(), s.concepto);
}

// One folder of XML and PDF files. Each XML gets sampleUuid of its number. expectedPdfs lists one
// PDF name per table row in row order, and expectedUnpaired lists the PDF names left in
// unpairedPdfs.
struct PairingCase {
    const char* what;
    QList<QPair<QString, int>> xmls;          // file name, UUID number
    QList<QPair<QString, QStringList>> pdfs;  // file name, its text
    QStringList expectedPdfs;                 // per XML, "" for none
    QStringList expectedUnpaired;
};

// Combines the fixture with parameters, so each pairing case gets its own temporary folder and the
// file, read and context helpers.
class CfdiPairing : public CfdiImport, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(CfdiPairing, PairsEachXmlWithOnePdf) {
    const PairingCase& c = GetParam();
    for (const auto& [name, n] : c.xmls) {
        CfdiSample s;
        s.uuid = sampleUuid(n);
        file(name, cfdiXml(s));
    }
    for (const auto& [name, lines] : c.pdfs) file(name, pdfWithText(lines));
    const CfdiImportTable table = buildCfdiImportTable(read({picked()}), context());
    QStringList paired;
    // A row without a PDF adds an empty string, which lines up with the "" entries in
    // expectedPdfs.
    for (const CfdiImportRow& row : table.rows) paired << (row.pdf ? row.pdf->name : QString());
    EXPECT_EQ(paired, c.expectedPdfs) << c.what;
    QStringList unpaired;
    for (const ImportFile& pdf : table.unpairedPdfs) unpaired << pdf.name;
    EXPECT_EQ(unpaired, c.expectedUnpaired) << c.what;
}

// Label printed before the UUID in test PDFs. The ZIP test shows a PDF's uuids list holding just
// the UUID after this label.
const QString kUuidLine = QStringLiteral("Folio fiscal: ");

// Cases: a printed UUID matches in any letter case whatever the file is called. Without a UUID,
// base names match ignoring case and the copy suffixes "_1" and " (2)". A UUID outranks a base
// name: A.pdf prints UUID 2, so it goes to B.xml and leaves A.xml without one. A PDF printing two
// UUIDs goes only to the first XML. A PDF that matches no XML ends up unpaired.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfdiPairing,
    ::testing::Values(PairingCase{"the UUID printed in a PDF of another name, in lower case",
                                  {{"A.xml", 1}, {"B.xml", 2}},
                                  {{"x9.pdf", {"FACTURA", kUuidLine + sampleUuid(2).toLower()}},
                                   {"x1.pdf", {kUuidLine + sampleUuid(1)}}},
                                  {"x1.pdf", "x9.pdf"},
                                  {}},
                      PairingCase{"the same base name, in other case and with copy numbers",
                                  {{"Hotel.xml", 1}, {"Taxi.xml", 2}, {"Cena.xml", 3}},
                                  {{"hotel.PDF", {"sin folio"}}, {"Taxi_1.pdf", {}}, {"Cena (2).pdf", {}}},
                                  {"Cena (2).pdf", "hotel.PDF", "Taxi_1.pdf"},
                                  {}},
                      PairingCase{"the UUID wins over the base name, and a PDF serves once",
                                  {{"A.xml", 1}, {"B.xml", 2}},
                                  {{"A.pdf", {kUuidLine + sampleUuid(2)}}},
                                  {"", "A.pdf"},
                                  {}},
                      PairingCase{"one PDF printing two UUIDs goes to the first",
                                  {{"A.xml", 1}, {"B.xml", 2}},
                                  {{"ambas.pdf", {kUuidLine + sampleUuid(1), kUuidLine + sampleUuid(2)}}},
                                  {"ambas.pdf", ""},
                                  {}},
                      PairingCase{"a PDF of no invoice is left over",
                                  {{"A.xml", 1}},
                                  {{"A.pdf", {kUuidLine + sampleUuid(1)}}, {"menu.pdf", {"Menú del día"}}},
                                  {"A.pdf"},
                                  {"menu.pdf"}}));

// Entries that climb out with "..", absolute paths and drive-letter paths are skipped, and the
// bare directory entry "marzo/" gives no file. Only marzo/buena.xml becomes an invoice, named
// "archive › entry" and extracted under work/.
TEST_F(CfdiImport, ZipEntriesOutsideTheFolderAreIgnored) {
    CfdiSample s;
    const QString zipPath = folder.filePath(QStringLiteral("facturas.zip"));
    writeZip(zipPath, {{QStringLiteral("../fuera.xml"), cfdiXml(s)},
                       {QStringLiteral("marzo/../../fuera2.xml"), cfdiXml(s)},
                       {QStringLiteral("/etc/absoluta.xml"), cfdiXml(s)},
                       {QStringLiteral("C:/Windows/unidad.xml"), cfdiXml(s)},
                       {QStringLiteral("marzo/buena.xml"), cfdiXml(s)},
                       {QStringLiteral("marzo/buena.pdf"), pdfWithText({kUuidLine + *s.uuid})},
                       {QStringLiteral("marzo/"), QByteArray()}});
    const CfdiImportScan scan = read({zipPath});
    ASSERT_EQ(scan.invoices.size(), 1);
    EXPECT_EQ(scan.invoices[0].file.name, QStringLiteral("facturas.zip › marzo/buena.xml"));
    EXPECT_TRUE(scan.invoices[0].invoice);
    EXPECT_TRUE(scan.invoices[0].file.path.startsWith(work())) << scan.invoices[0].file.path.toStdString();
    ASSERT_EQ(scan.pdfs.size(), 1);
    EXPECT_EQ(scan.pdfs[0].uuids, QStringList{*s.uuid});
    QStringList written;
    // Walks the whole temporary folder, not only work/, so a file written anywhere outside the
    // target is found by its "fuera" name.
    for (QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) written << it.next();
    for (const QString& path : written) EXPECT_FALSE(path.contains(QStringLiteral("fuera"))) << path.toStdString();
}

// One oversized ZIP: how many entries, how many padding bytes each one carries, the limits to
// apply and the refusal text expected.
struct RefusalCase {
    const char* what;
    int entries;
    qsizetype entryBytes;
    CfdiImportLimits limits;
    const char* message;
};

// A refused import gives only the message: no invoices, and work/ is gone afterwards.
TEST_F(CfdiImport, AnImportOverItsLimitsIsRefusedWhole) {
    const QList<RefusalCase> cases{
        {"a ZIP bomb: small on the disk, large unpacked",
         2,
         8 * 1024 * 1024,
         {.maxBytes = 4 * 1024 * 1024},
         "Los archivos de la importación suman más de 4 MB sin comprimir. Divídela en partes más pequeñas; no se "
         "guardó nada."},
        {"too many entries",
         6,
         10,
         {.maxFiles = 5},
         "La importación tiene más de 5 archivos. Divídela en partes más pequeñas; no se guardó nada."},
    };
    for (const RefusalCase& c : cases) {
        const QString zipPath = folder.filePath(QString::fromLatin1(c.what) + QStringLiteral(".zip"));
        QList<QPair<QString, QByteArray>> entries;
        CfdiSample s;
        // Padding with spaces packs well: two entries of 8 MiB unpack to 16 MiB against a 4 MiB
        // limit, yet the check below requires the ZIP file to be under 0.8 MiB. The second case
        // stays tiny and exceeds maxFiles with 6 entries against 5.
        const QByteArray padded = cfdiXml(s) + QByteArray(c.entryBytes, ' ');
        for (int i = 0; i < c.entries; ++i) entries.append({QStringLiteral("f%1.xml").arg(i), padded});
        writeZip(zipPath, entries);
        // The on-disk size is checked only for cases with entries over 1 MiB, which here is only
        // the ZIP bomb.
        if (c.entryBytes > 1024 * 1024) {
            EXPECT_LT(QFileInfo(zipPath).size(), c.entryBytes / 10) << c.what;
        }
        const CfdiImportScan scan = read({zipPath}, c.limits);
        EXPECT_EQ(scan.refusal, QString::fromUtf8(c.message)) << c.what;
        EXPECT_TRUE(scan.invoices.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(work())) << c.what << ": nothing extracted is kept";
    }
}

// The reader runs on another thread. This thread spins until at least one file is done, then sets
// cancelled. total of 2000 shows the entries were counted before the stop. The cancelled scan must
// hold no invoices and leave no work/ folder.
TEST_F(CfdiImport, CancellingWhileReadingOffersNothing) {
    QList<QPair<QString, QByteArray>> entries;
    for (int i = 0; i < 2000; ++i) {
        CfdiSample s;
        s.uuid = sampleUuid(i);
        entries.append({QStringLiteral("f%1.xml").arg(i), cfdiXml(s)});
    }
    const QString zipPath = folder.filePath(QStringLiteral("muchas.zip"));
    writeZip(zipPath, entries);
    CfdiImportProgress progress;
    CfdiImportScan scan;
    // The thread writes scan through a reference, and it is read only after join, so both threads
    // never touch it at the same time.
    std::thread reading([&] { scan = readCfdiImport({zipPath}, work(), progress); });
    while (progress.done.load() < 1) std::this_thread::yield();
    progress.cancelled = true;
    reading.join();
    EXPECT_EQ(progress.total.load(), 2000);
    EXPECT_TRUE(scan.cancelled);
    EXPECT_TRUE(scan.invoices.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work()));
}

}  // namespace
