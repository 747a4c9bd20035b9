/*
 * Tests the accounting package service without a server. It covers the pure helpers that escape
 * CSV fields, guard formula-like text and build file names, the preview that counts reachable
 * receipts and lists missing local ones, and full ZIP exports read back entry by entry.
 * Parameterised suites pair each input with its expected output, and the PackageTest fixture
 * supplies the service, a temporary folder and helpers that write receipt files and run an export
 * to completion. Exports are checked down to the bytes of each CSV, the names and compression of
 * the archive entries, and chosen cells of the packed workbook, which is written to a file before
 * it is read.
 */
#include "accounting_package_test_support.h"
#include "support/workbook_reader.h"
#include "support/zip_reader.h"

#include "support/widget_driver.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The packed workbook, written out to `path` and read back.
WorkbookContents readPackedWorkbook(const QByteArray& content, const QString& path) {
    // WorkbookContents::read takes a path, so the packed bytes go to a scratch file first; a
    // failed open only records a failure, and the read still runs.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    return WorkbookContents::read(path);
}

// --- Names and fields ------------------------------------------------------

class CsvField : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CsvField, IsTrimmedAndQuotedOnlyWhenNeeded) {
    const auto [value, expected] = GetParam();
    // A null pointer in the table stands for an absent field, which escapes to an empty string.
    const auto input = value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    EXPECT_EQ(AccountingPackageService::escapeCsvField(input), QString::fromUtf8(expected));
}

// " Noche "doble" " is trimmed, its inner quotes are doubled and the whole is wrapped in quotes. A
// comma, a quote, a line feed or a carriage return forces quoting, while a semicolon, accented
// letters or a leading equals sign leave the field as it is.
INSTANTIATE_TEST_SUITE_P(Cases, CsvField,
                         ::testing::Values(std::pair{nullptr, ""}, std::pair{"", ""}, std::pair{"  Oxxo  ", "Oxxo"},
                                           std::pair{"Hotel Real, S.A.", "\"Hotel Real, S.A.\""},
                                           std::pair{" Noche \"doble\" ", "\"Noche \"\"doble\"\"\""},
                                           std::pair{"uno\ndos", "\"uno\ndos\""}, std::pair{"uno\rdos", "\"uno\rdos\""},
                                           std::pair{"=SUMA(1;2)", "=SUMA(1;2)"},
                                           std::pair{"Ñandú; café", "Ñandú; café"}));

// Text that a spreadsheet would run as a formula gets an apostrophe in front; the rest is escaped as usual.
class CsvTextCell : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CsvTextCell, NeverStartsWithAFormula) {
    const auto [value, expected] = GetParam();
    EXPECT_EQ(AccountingPackageService::csvTextCell(QString::fromUtf8(value)), QString::fromUtf8(expected));
}

// Leading whitespace, tabs and carriage returns included, is dropped before the check, so "\t=1+1"
// becomes "'=1+1". When the text also needs quoting, the apostrophe goes inside the quotes, as in
// the HYPERLINK case; an equals sign that is not first, as in a=b, is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTextCell,
    ::testing::Values(std::pair{"=SUMA(1;2)", "'=SUMA(1;2)"}, std::pair{"+52 477 123", "'+52 477 123"},
                      std::pair{"-2+3", "'-2+3"}, std::pair{"@SUM(A1)", "'@SUM(A1)"}, std::pair{"\t=1+1", "'=1+1"},
                      std::pair{" \r=1+1", "'=1+1"},
                      std::pair{"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
                      std::pair{"Oxxo", "Oxxo"}, std::pair{"a=b", "a=b"}, std::pair{"", ""}));

class PackageFileName : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(PackageFileName, KeepsSpacesButNotReservedCharacters) {
    EXPECT_EQ(AccountingPackageService::sanitizeFileName(QString::fromUtf8(GetParam().first)),
              QString::fromUtf8(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageFileName,
                         ::testing::Values(std::pair{"Gas: Norte/Sur", "Gas_ Norte_Sur"},
                                           std::pair{"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
                                           std::pair{"  Oxxo  ", "Oxxo"}, std::pair{"   ", "comprobante"},
                                           std::pair{"", "comprobante"}, std::pair{"Café Ñandú", "Café Ñandú"}));

TEST(PackageNames, CsvNameJoinsTheTripNameWithUnderscores) {
    TripFields t = tripFields();
    t.nombre = QStringLiteral("  Visita    Norte: Sur  ");
    t.fechaInicio = at(QDate(2024, 3, 1));
    t.fechaFin = at(QDate(2024, 3, 5));
    // The trip name is trimmed, each run of spaces becomes one underscore and the colon another,
    // so ": " gives a double underscore; the start and end dates follow, joined by _al_.
    EXPECT_EQ(AccountingPackageService::generateCsvFileName(makeTrip(t)),
              "reporte_Visita_Norte__Sur_2024-03-01_al_2024-03-05.csv");
}

// --- Preview -----------------------------------------------------------------

using PackagePreview = PackageTest;

TEST_F(PackagePreview, CountsReachableReceiptsAndListsMissingLocalOnes) {
    const QString pdf = receipt("a.pdf", "%PDF");
    const QString xml = receipt("a.xml", "<x/>");
    const QList<Expense> expenses{
        expense("g-1", "Oxxo", QDate(2024, 3, 1), " " + pdf + " ", xml, receipt("a.jpg", "jpg")),
        expense("g-2", "Hotel", QDate(2024, 3, 2), "/api/v1/files/abc/f.pdf", "C:\\no\\existe.xml", "/no/existe.jpg"),
        expense("g-3", "Pemex", QDate(2024, 3, 3), "https://cdn.example.com/f.pdf", "  ", "/api/v1/files/x/foto"),
        expense("g-4", "Uber", QDate(2024, 3, 3), dir.path(), std::nullopt, std::nullopt),
    };
    // Four expenses at the default 100 each give the 400 spent. Paths are trimmed before use,
    // server paths and URLs count as reachable without being checked, a blank XML path counts as
    // none, and a path naming a folder is treated as a missing file.
    const auto preview = service.generatePreview(expenses, makeTrip(1000));
    // The reachable PDFs are g-1's local file, g-2's server path and g-3's URL; g-4's folder is
    // not one of them.
    EXPECT_EQ(preview.pdfCount, 3);
    EXPECT_EQ(preview.xmlCount, 1);
    EXPECT_EQ(preview.csvFileName, "reporte_Visita_Bajío_2024-03-01_al_2024-03-03.csv");
    EXPECT_EQ(preview.excelFileName, "reporte_Visita_Bajío_2024-03-01_al_2024-03-03.xlsx");
    EXPECT_EQ(preview.budgetSummary.totalSpent(), 400);
    // The budget counts every expense that has a PDF path, g-4's included, whether or not the file
    // can be read.
    EXPECT_EQ(preview.budgetSummary.pdfReceiptCount(), 4);
    const QList<OmittedReceiptInfo> expected{
        {"Hotel", "XML", "C:\\no\\existe.xml", "El archivo XML no fue encontrado en el disco."},
        {"Hotel", "FOTO", "/no/existe.jpg", "La fotografía de evidencia no fue encontrada en el disco."},
        {"Uber", "PDF", dir.path(), "El archivo PDF no fue encontrado en el disco."},
    };
    // Only local paths that fail are listed, in expense order with the XML before the photo; g-3's
    // server photo is not listed.
    EXPECT_EQ(preview.omittedFiles, expected);
    EXPECT_TRUE(preview.hasOmittedFiles());
}

// --- Export from the local disk ---------------------------------------------

using PackageExport = PackageTest;

TEST_F(PackageExport, WithoutReceiptsHoldsExactlyTheCsvFilesAndTheWorkbook) {
    ExpenseFields a = expenseFields(1234.5, QStringLiteral("Hospedaje"));
    a.id = QStringLiteral("g-1");
    a.proveedor = QStringLiteral("Hotel Real, S.A.");
    a.uuidFactura = QStringLiteral("ABC");
    a.descripcion = QStringLiteral(" Noche \"doble\" ");
    ExpenseFields b = expenseFields(99.99);
    b.id = QStringLiteral("g-2");
    b.proveedor = QStringLiteral("Oxxo");
    b.fecha = at(QDate(2024, 3, 2));
    b.descripcion = QStringLiteral("línea1\nlínea2");
    // A blank PDF path counts as no receipt and is not logged as omitted.
    b.rutaArchivoPdf = QStringLiteral("   ");
    const QString zipPath = dir.filePath("paquete.zip");

    const auto result = exportPackage({makeExpense(a), makeExpense(b)}, zipPath);
    EXPECT_EQ(result.zipPath, zipPath);
    // Three entries: the report CSV, the workbook and the deductibility CSV, with no receipts
    // folder and no omissions log.
    EXPECT_EQ(result.totalFiles, 3);
    EXPECT_EQ(result.includedReceipts, 0);
    EXPECT_EQ(result.omittedCount, 0);
    EXPECT_EQ(result.zipSizeBytes, QFileInfo(zipPath).size());

    const auto entries = readZip(zipPath);
    EXPECT_EQ(entryNames(entries),
              (QStringList{"reporte_Visita_Bajío_2024-03-01_al_2024-03-03.csv",
                           "reporte_Visita_Bajío_2024-03-01_al_2024-03-03.xlsx", "deducibilidad.csv"}));
    for (const auto& e : entries) {
        // Method 8 is deflate in the ZIP format, so every entry is compressed.
        EXPECT_EQ(e.method, 8) << e.name.toStdString();
        // A plain ASCII name reads the same either way; the flag marks the others.
        const bool ascii = std::all_of(e.name.cbegin(), e.name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // Only the names containing Bajío carry the UTF-8 name flag; deducibilidad.csv does not.
        EXPECT_EQ(e.utf8Name, !ascii) << e.name.toStdString();
    }
    // The report starts with a UTF-8 byte order mark and commented header lines, amounts have two
    // decimals, a missing receipt reads Sin comprobante, and the total adds the amounts: 1234.50 +
    // 99.99 = 1334.49.
    EXPECT_EQ(entries[0].content,
              "\xEF\xBB\xBF# REPORTE DE GASTOS Y VIÁTICOS - KOVALTA\n"
              "# Viaje: Visita Bajío\n"
              "# Periodo: 2024-03-01 al 2024-03-03\n"
              "# Presupuesto Asignado MXN: 1000.00\n"
              "# Fecha de generación: 2026-06-15\n"
              "\n"
              "ID_Gasto,Fecha,Proveedor,Categoria,Importe_MXN,UUID_Fiscal,Archivo_PDF,Archivo_XML,Descripcion\n"
              "g-1,2024-03-01,\"Hotel Real, S.A.\",Hospedaje,1234.50,ABC,Sin comprobante,Sin comprobante,"
              "\"Noche \"\"doble\"\"\"\n"
              "g-2,2024-03-02,Oxxo,Alimentos,99.99,,Sin comprobante,Sin comprobante,\"línea1\nlínea2\"\n"
              "\n"
              "TOTAL REPORTE,,,,1334.49,,,,\n");

    // The lodging invoice is proof enough for the meal, which lacks its own.
    EXPECT_EQ(entries[2].content,
              "\xEF\xBB\xBFID_Gasto,Fecha,Proveedor,Categoria,Monto,Forma_Pago,Deducible,No_Deducible,Motivos\n"
              "g-1,2024-03-01,\"Hotel Real, S.A.\",Hospedaje,1234.50,sin_especificar,1234.50,0.00,\n"
              "g-2,2024-03-02,Oxxo,Alimentos,99.99,sin_especificar,0.00,99.99,Sin CFDI\n"
              "TOTAL,,,,1334.49,,1234.50,99.99,\n");

    // The workbook's form sheet heads with the company name set by packageReportSettings.
    const auto book = readPackedWorkbook(entries[1].content, dir.filePath("extraido.xlsx"));
    EXPECT_EQ(book.text("Solicitud y Liquidación", "A1"), "ZELVANTE DE MEXICO SA DE CV");
    // The reconciliation sheet holds the first expense on row 8, so the second amount is in L9.
    EXPECT_EQ(book.value("Conciliación Fiscal y CFDI", "L9").toDouble(), 99.99);
    // The third sheet says what the CSV says: per expense, then the totals.
    EXPECT_EQ(book.sheetNames().value(2), "Deducibilidad");
    // Rows 12 and 13 of Deducibilidad hold the two expenses in list order and split them as the
    // CSV does: deductible in G, not deductible in H, the reason in I.
    for (const auto& [cell, value] : {std::pair{"A12", QJsonValue("g-1")}, std::pair{"E12", QJsonValue(1234.5)},
                                      std::pair{"G12", QJsonValue(1234.5)}, std::pair{"H12", QJsonValue(0)},
                                      std::pair{"A13", QJsonValue("g-2")}, std::pair{"G13", QJsonValue(0)},
                                      std::pair{"H13", QJsonValue(99.99)}, std::pair{"I13", QJsonValue("Sin CFDI")}})
        EXPECT_EQ(book.value("Deducibilidad", cell), value) << cell;
    // The totals are checked through their cached results: G14 1234.5 and H14 99.99 add up to E14
    // 1334.49.
    for (const auto& [cell, value] : {std::pair{"E14", 1334.49}, std::pair{"G14", 1234.5}, std::pair{"H14", 99.99}})
        EXPECT_EQ(book.cached("Deducibilidad", cell).toDouble(), value) << cell;
}

TEST_F(PackageExport, PacksLocalReceiptsUnderTheirEntryNamesAndLogsTheMissingOnes) {
    const QString pdf = receipt("factura.pdf", "%PDF-1.4 uno");
    const QString xml = receipt("factura.xml", "<cfdi:Comprobante/>");
    // With no extension, the photo is packed under a .jpg name.
    const QString photo = receipt("IMG_0001", QByteArray(5000, '\xFF'));
    // The upper-case extension comes out lower-case in the entry name.
    const QString png = receipt("CAPTURA.PNG", "png bytes");
    // An empty file is still packed, as an empty entry, and counts as included.
    const QString empty = receipt("vacio.pdf", "");
    const QString missing = dir.filePath("no/existe.pdf");
    const QList<Expense> expenses{
        expense("g-1", "Gas: Norte/Sur", QDate(2024, 3, 2), pdf, " " + xml + " ", photo),
        expense("g-2", "Oxxo", QDate(2024, 3, 1), missing, std::nullopt, png),
        expense("g-3", "Cafetería Ñandú", QDate(2024, 3, 3), empty),
    };
    const QString zipPath = dir.filePath("salida/uno/dos/paquete.zip");  // folders do not exist yet

    const auto result = exportPackage(expenses, zipPath);
    // Nine entries: five receipts, the three reports and the omissions log, which appears because
    // g-2's PDF is missing.
    EXPECT_EQ(result.totalFiles, 9);
    EXPECT_EQ(result.includedReceipts, 5);
    EXPECT_EQ(result.omittedCount, 1);

    const auto entries = readZip(zipPath);
    // Receipts go under comprobantes/ as date, sanitised supplier and the expense's 1-based
    // position in the list, with _FOTO for photos. Positions follow the list, not the dates, so
    // g-2 is still 2 though it is dated earlier. Receipts come first in expense order, and the
    // omissions log comes last.
    EXPECT_EQ(
        entryNames(entries),
        (QStringList{
            "comprobantes/2024-03-02_Gas_ Norte_Sur_1.pdf", "comprobantes/2024-03-02_Gas_ Norte_Sur_1.xml",
            "comprobantes/2024-03-02_Gas_ Norte_Sur_1_FOTO.jpg", "comprobantes/2024-03-01_Oxxo_2_FOTO.png",
            "comprobantes/2024-03-03_Cafetería Ñandú_3.pdf", "reporte_Visita_Bajío_2024-03-01_al_2024-03-03.csv",
            "reporte_Visita_Bajío_2024-03-01_al_2024-03-03.xlsx", "deducibilidad.csv", "comprobantes_omitidos.txt"}));
    for (const auto& e : entries) EXPECT_EQ(e.method, 8) << e.name.toStdString();
    EXPECT_TRUE(entries[4].utf8Name);
    EXPECT_EQ(entries[0].content, "%PDF-1.4 uno");
    EXPECT_EQ(entries[1].content, "<cfdi:Comprobante/>");
    EXPECT_EQ(entries[2].content, QByteArray(5000, '\xFF'));
    EXPECT_EQ(entries[3].content, "png bytes");
    EXPECT_EQ(entries[4].content, "");

    // The CSV keeps the supplier as typed and names the packed PDF and XML by their entry paths;
    // photos have no column.
    const QString csv = QString::fromUtf8(entries[5].content);
    EXPECT_TRUE(
        csv.contains("\ng-1,2024-03-02,Gas: Norte/Sur,Alimentos,100.00,,comprobantes/2024-03-02_Gas_ Norte_Sur_1.pdf,"
                     "comprobantes/2024-03-02_Gas_ Norte_Sur_1.xml,\n"))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains("\ng-2,2024-03-01,Oxxo,Alimentos,100.00,,Sin comprobante,Sin comprobante,\n"));
    // Three expenses at 100 each give 300.00.
    EXPECT_TRUE(csv.endsWith("\nTOTAL REPORTE,,,,300.00,,,,\n"));

    // The log lists each omitted receipt with its type, supplier, recorded path and a cause that
    // carries the read error text.
    EXPECT_EQ(QString::fromUtf8(entries[8].content),
              "COMPROBANTES OMITIDOS DEL PAQUETE CONTABLE\n"
              "Viaje: Visita Bajío\n"
              "Fecha de reporte: 2026-06-15\n"
              "\n"
              "Los siguientes archivos estaban vinculados en la base de datos pero no se\n"
              "pudieron leer o descargar al momento de generar el paquete:\n"
              "\n"
              "• Tipo: PDF\n"
              "  Proveedor: Oxxo\n"
              "  Ruta registrada: " +
                  missing +
                  "\n"
                  "  Causa: No se pudo leer o descargar el comprobante: No such file or directory\n"
                  "\n");
    // Nothing is left beside the package.
    EXPECT_EQ(QDir(dir.filePath("salida/uno/dos")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"paquete.zip"});
}

TEST_F(PackageExport, FormulaLikeTextIsWrittenAsTextInTheCsvAndTheWorkbook) {
    ExpenseFields a = expenseFields(50, QStringLiteral("Otros"));
    a.id = QStringLiteral("g-1");
    a.proveedor = QStringLiteral("=HYPERLINK(\"http://evil.example\",\"Factura\")");
    a.descripcion = QStringLiteral("+cmd|' /C calc'!A0");
    a.subcategoria = QStringLiteral("");
    ExpenseFields b = expenseFields(20, QStringLiteral("Otros"));
    b.id = QStringLiteral("g-2");
    b.proveedor = QStringLiteral("@SUM(1+1)");
    b.descripcion = QStringLiteral("-2+3");
    // Formula-like suppliers and descriptions go through the whole export, and the CSV and
    // workbook are read back.
    const auto entries = readZip(exportPackage({makeExpense(a), makeExpense(b)}, dir.filePath("p.zip")).zipPath);
    const QString csv = QString::fromUtf8(entries[0].content);
    // Each value gets an apostrophe in front. The HYPERLINK supplier also holds a comma and
    // quotes, so it is quoted with its inner quotes doubled, while the description, which has only
    // apostrophes, is not quoted.
    EXPECT_TRUE(
        csv.contains(QStringLiteral("\ng-1,2024-03-01,\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"Factura\"\")\","
                                    "Otros,50.00,,Sin comprobante,Sin comprobante,'+cmd|' /C calc'!A0\n")))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains(
        QStringLiteral("\ng-2,2024-03-01,'@SUM(1+1),Otros,20.00,,Sin comprobante,Sin comprobante,'-2+3\n")))
        << csv.toStdString();

    const auto book = readPackedWorkbook(entries[1].content, dir.filePath("extraido.xlsx"));
    const QString audit = QStringLiteral("Conciliación Fiscal y CFDI");
    // Row 8 of the reconciliation: F description, G supplier; the first expense's description also names a form row.
    for (const auto& [sheet, cell, text] :
         {std::tuple{audit, "G8", a.proveedor}, std::tuple{audit, "F8", *a.descripcion},
          std::tuple{audit, "G9", b.proveedor}, std::tuple{audit, "F9", *b.descripcion}}) {
        // Type s marks a string cell, so the workbook keeps the exact text, without an apostrophe,
        // as text rather than as a formula.
        EXPECT_EQ(book.type(sheet, QString::fromLatin1(cell)), "s") << cell;
        EXPECT_EQ(book.text(sheet, QString::fromLatin1(cell)), text) << cell;
    }
    // The form names rows after descriptions, in capitals.
    const QString form = QStringLiteral("Solicitud y Liquidación");
    int rowNames = 0;
    for (const QString& cell : book.filledCells(form)) {
        const QString text = book.text(form, cell);
        // Only the two upper-cased descriptions are counted; together they must be found twice,
        // each as a string cell.
        if (text != QStringLiteral("+CMD|' /C CALC'!A0") && text != QStringLiteral("-2+3")) continue;
        ++rowNames;
        EXPECT_EQ(book.type(form, cell), "s") << cell.toStdString();
    }
    EXPECT_EQ(rowNames, 2);
}

// Local paths name files on the computer where they were recorded: only the
// exporting user's own trips have theirs read; other trips' are left out unopened.
TEST_F(PackageExport, LocalReceiptsOfAnotherUsersTripAreLeftOutUnread) {
    // The test searches every entry below for this file's text.
    const QString secret = receipt("secreto.pdf", "contenido del equipo del administrador");
    const QString photo = receipt("foto.jpg", "jpg");
    TripFields foreign = tripFields();
    // The trip owner is not the exporting user's id.
    foreign.usuarioId = QStringLiteral("u-otro");
    const QList<Expense> expenses{expense("g-1", "Hotel", QDate(2024, 3, 1), secret, std::nullopt, photo)};
    const QList<OmittedReceiptInfo> expected{
        {"Hotel", "PDF", secret, "Archivo local registrado en otro equipo"},
        {"Hotel", "FOTO", photo, "Archivo local registrado en otro equipo"},
    };
    // Both local paths are listed without being opened, and the PDF no longer counts as reachable.
    EXPECT_EQ(service.generatePreview(expenses, makeTrip(foreign), makeUser()).omittedFiles, expected);
    EXPECT_EQ(service.generatePreview(expenses, makeTrip(foreign), makeUser()).pdfCount, 0);

    const auto result = exportPackage(expenses, dir.filePath("ajeno.zip"), makeTrip(foreign));
    EXPECT_EQ(result.includedReceipts, 0);
    EXPECT_EQ(result.omittedCount, 2);
    const auto entries = readZip(dir.filePath("ajeno.zip"));
    // No entry, the workbook and CSVs included, holds the file's bytes.
    for (const auto& e : entries) EXPECT_FALSE(e.content.contains("contenido del equipo")) << e.name.toStdString();
    const QString log = QString::fromUtf8(entryContent(entries, AccountingPackageService::kOmittedLogName));
    EXPECT_TRUE(log.contains(QStringLiteral("  Ruta registrada: ") + secret +
                             QStringLiteral("\n  Causa: Archivo local registrado en otro equipo\n")))
        << log.toStdString();

    // The same expenses on the user's own trip are packed.
    EXPECT_EQ(exportPackage(expenses, dir.filePath("propio.zip")).includedReceipts, 2);
}

TEST_F(PackageExport, ReplacesAnExistingFileOnlyWhenTheNewPackageIsComplete) {
    const QString zipPath = dir.filePath("paquete.zip");
    QFile old(zipPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("paquete anterior");
    old.close();
    // The old bytes must be replaced; reading an entry name back shows the file is now a complete
    // archive.
    exportPackage({expense("g-1", "Oxxo", QDate(2024, 3, 1), receipt("a.pdf", "A"))}, zipPath);
    EXPECT_EQ(entryNames(readZip(zipPath)).first(), "comprobantes/2024-03-01_Oxxo_1.pdf");
}

TEST_F(PackageExport, StandaloneWorkbookCreatesItsFolders) {
    const QString path = dir.filePath("libros/2024/reporte.xlsx");
    // The returned path equals the requested one, and the missing libros/2024 folders are created.
    EXPECT_EQ(runTask(service.exportStandaloneExcel({makeExpense(42)}, path, makeTrip(1000), makeUser())), path);
    // L8 is the reconciliation's first expense row, which holds the single amount of 42.
    EXPECT_EQ(WorkbookContents::read(path).value("Conciliación Fiscal y CFDI", "L8").toDouble(), 42);
}

}  // namespace
