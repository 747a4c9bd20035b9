/*
 * Tests the expense workbook export end to end. Each test writes a report through
 * ExcelExportService into a temporary folder, reads it back with WorkbookContents, and checks
 * cells on the request and settlement form sheet and on the fiscal reconciliation sheet. The
 * fixture's build helper is the usual path, and spent makes one expense on a chosen day with an
 * optional subcategory and description. Fixed settings supply the company and authoriser names.
 * Form rows shift as sections grow, so many expected addresses are worked out from the number of
 * rows each section takes.
 */
#include "report_test_support.h"
#include "support/workbook_reader.h"

#include "features/expenses/domain/services/excel_export_service.h"
#include "features/expenses/domain/services/excel_report_layout.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Sheet titles the workbook is expected to use, with the form first; every cell lookup names one
// of them.
const QString kForm = QStringLiteral("Solicitud y Liquidación");
const QString kAudit = QStringLiteral("Conciliación Fiscal y CFDI");

// Built directly rather than through fromEnvironment, so the heading, receipt and signature texts
// stay fixed whatever variables the test run has; the last test covers the environment path.
ExcelReportSettings testSettings() {
    ExcelReportSettings s;
    s.companyName = QStringLiteral("ZELVANTE DE MEXICO SA DE CV");
    s.authorizerName = QStringLiteral("Laura Méndez");
    return s;
}

// Writes the report of a trip through exportExcelToFile and reads it back.
class ExcelReport : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and so its own temporary folder, which is why one fixed file
    // name is enough. The workbook is parsed back from disk, so every assertion checks the saved
    // file.
    WorkbookContents build(const QList<Expense>& expenses, const Trip& trip, const User& user = makeUser()) {
        const QString path = dir.filePath(QStringLiteral("reporte.xlsx"));
        ExcelExportService(testSettings()).exportExcelToFile(expenses, path, trip, user);
        return WorkbookContents::read(path);
    }

    // Passing nullptr leaves subcategory or description as expenseFields set them, while an empty
    // or blank string is stored as given; the filing checks below depend on that difference.
    Expense spent(double monto, QDate day, const char* categoria, const char* sub = nullptr,
                  const char* desc = nullptr) {
        ExpenseFields f = expenseFields(monto, QString::fromUtf8(categoria));
        f.fecha = at(day);
        if (sub) f.subcategoria = QString::fromUtf8(sub);
        if (desc) f.descripcion = QString::fromUtf8(desc);
        return makeExpense(f);
    }

    // The heading's date cell is expected to show this fixed day, not the machine's clock.
    FakePlatform platform;  // today is 2026-06-15
    // Deleted, with the reports in it, when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ExcelReport, ThreeDayTripHasSixDayColumnsAndTotalInJ) {
    TripFields t = tripFields();
    t.origen = QStringLiteral("León");
    t.destino = QStringLiteral("Celaya");
    t.notas = QStringLiteral("180 KM");
    const auto book = build({}, makeTrip(t));

    EXPECT_EQ(book.sheetNames(), (QStringList{kForm, kAudit}));
    EXPECT_EQ(book.activeSheet(), kForm);
    const QStringList days{"D", "E", "F", "G", "H", "I"};
    for (int i = 0; i < days.size(); ++i)
        EXPECT_EQ(book.text(kForm, days[i] + "14"), QStringLiteral("DIA %1").arg(i + 1));
    EXPECT_EQ(book.text(kForm, "J14"), "TOTAL");
    // An empty K14 shows the columns stop at six rather than growing past the minimum.
    EXPECT_EQ(book.value(kForm, "K14"), QJsonValue());
    EXPECT_EQ(book.text(kForm, "D15"), "2024-03-01");
    EXPECT_EQ(book.text(kForm, "E15"), "2024-03-02");
    EXPECT_EQ(book.text(kForm, "F15"), "2024-03-03");
    // Columns beyond the trip's last day carry a DIA header but no date.
    EXPECT_EQ(book.value(kForm, "G15"), QJsonValue());

    // The heading, with the second-to-last and last day columns H and I.
    const std::pair<const char*, const char*> heading[] = {{"A1", "ZELVANTE DE MEXICO SA DE CV"},
                                                           {"A2", "FORMATO SOLICITUD DE VIATICOS."},
                                                           {"H2", "FECHA:"},
                                                           {"I2", "2026-06-15"},
                                                           {"A4", "SUCURSAL:"},
                                                           {"B4", "QUERÉTARO"},
                                                           {"C4", "MOTIVO:"},
                                                           {"D4", "Visita Bajío"},
                                                           {"H4", "Cargo Suc"},
                                                           {"I4", "LEÓN"},
                                                           {"A6", "NOMBRE:"},
                                                           {"B6", "Ana Ruiz"},
                                                           {"E6", "PUESTO:"},
                                                           {"H6", "Ingeniera de campo"},
                                                           {"A8", "VIAJA"},
                                                           {"B8", "DEL"},
                                                           {"C8", "2024-03-01"},
                                                           {"D8", "AL"},
                                                           {"E8", "2024-03-03"},
                                                           {"A10", "DE"},
                                                           {"B10", "León"},
                                                           {"D10", "A"},
                                                           {"E10", "Celaya"},
                                                           {"H10", "DISTANCIA"},
                                                           {"I10", "180 KM"},
                                                           {"A12", "HORA SALIDA"},
                                                           {"C12", "KILOMETRAJE A RECORRER (CON AUTOMOVIL)"},
                                                           {"B15", "FECHA:"}};
    for (const auto& [cell, text] : heading) EXPECT_EQ(book.text(kForm, cell), QString::fromUtf8(text)) << cell;
}

// With no job title, no branch, and a trip built from its budget alone, the form falls back to
// fixed texts. The destination repeats the trip name, the same text as the motive cell D4.
TEST_F(ExcelReport, MissingTripAndUserDetailsGetTheFormDefaults) {
    UserFields u = userFields();
    u.puesto = QString();
    u.sucursal.reset();
    const auto book = build({}, makeTrip(1000), makeUser(u));
    EXPECT_EQ(book.text(kForm, "B4"), "SAN ESTEBAN");
    EXPECT_EQ(book.text(kForm, "H6"), "ING. SOPORTE TÉCNICO");
    EXPECT_EQ(book.text(kForm, "B10"), "MÉXICO");
    EXPECT_EQ(book.text(kForm, "E10"), "Visita Bajío");
    EXPECT_EQ(book.text(kForm, "I10"), "350 KM POR TRAYECTO");
}

// With no expenses, each of the five sections takes two rows: a header at 17, 19, 21, 23 or 25 and
// its default row below. The loop derives both addresses from the header number, e.g. 21 gives
// header row 21 and row 22. The footer then starts at 28 after one blank row.
TEST_F(ExcelReport, NoExpensesShowsEveryDefaultRowAndTheFooterFormulas) {
    const auto book = build({}, makeTrip(2500.5));
    const std::pair<int, const char*> sections[] = {
        {17, "COMIDAS:"}, {19, "HOSPEDAJE:"}, {21, "Gasolina"}, {23, "Casetas"}, {25, "Otros"}};
    const char* defaults[] = {"DESAYUNO", "HOTEL", "IDA Y REGRESO", "CASETA IDA", "EMERGENCIA"};
    for (int i = 0; i < 5; ++i) {
        const auto [h, title] = sections[i];
        const QString header = QString::number(h), row = QString::number(h + 1);
        EXPECT_EQ(book.text(kForm, "A" + header), QString::fromUtf8(title));
        EXPECT_EQ(book.text(kForm, "A" + row), QString::fromUtf8(defaults[i]));
        // A one-row section totals by plain reference, e.g. =E22 for Gasolina; sections with more
        // rows use SUM, as the breakfast test shows.
        EXPECT_EQ(book.text(kForm, "E" + header), "=E" + row);
        // The -1 fallback makes an empty or text cell fail, so this proves an explicit zero is
        // written for the day.
        EXPECT_EQ(book.value(kForm, "E" + row).toDouble(-1), 0);
        EXPECT_EQ(book.text(kForm, "J" + row), "=SUM(D" + row + ":I" + row + ")");
        EXPECT_EQ(book.text(kForm, "J" + header), "=SUM(D" + header + ":I" + header + ")");
    }
    EXPECT_EQ(book.value(kForm, "A27"), QJsonValue());
    EXPECT_EQ(book.text(kForm, "I28"), "Total Comprobado con Verificador de Gastos");
    // Adds only the section header rows, which already total their own rows, so detail rows are
    // not counted twice.
    EXPECT_EQ(book.text(kForm, "J28"), "=J17+J19+J21+J23+J25");
    EXPECT_EQ(book.text(kForm, "A30"), "OTROS (IMPREVISTOS)");
    EXPECT_EQ(book.text(kForm, "I32"), "TOTAL PREVISTO:");
    EXPECT_EQ(book.value(kForm, "J32").toDouble(), 2500.5);
    // The budget 2500.5 is written with a thousands separator and two decimals: $2,500.50.
    EXPECT_EQ(book.text(kForm, "A35"), "Recibí de ZELVANTE DE MEXICO SA DE CV, la cantidad de $2,500.50 M.N. )");
    EXPECT_EQ(book.text(kForm, "A36"), "Viáticos Visita Bajío");
    EXPECT_EQ(book.text(kForm, "I36"), "Saldo a pagar");
    EXPECT_EQ(book.text(kForm, "J36"), "=J28-J32");
    // cached reads the result stored with the formula, so a viewer that doesn't recalculate still
    // sees 0 - 2500.5 = -2500.5.
    EXPECT_EQ(book.cached(kForm, "J36").toDouble(), -2500.5);
    EXPECT_EQ(book.text(kForm, "A40"), "Ana Ruiz");
    EXPECT_EQ(book.text(kForm, "I40"), "Autoriza Laura Méndez");

    // On the audit sheet the data rows start at 8, and the total row follows one blank row after
    // them: row 9 with no rows, 10 with one, 15 with six.
    EXPECT_EQ(book.value(kAudit, "B5").toDouble(-1), 0);
    EXPECT_EQ(book.text(kAudit, "K9"), "TOTAL GENERAL:");
    EXPECT_EQ(book.value(kAudit, "L9").toDouble(-1), 0);
    EXPECT_EQ(book.value(kAudit, "A8"), QJsonValue());
}

// Any meal spending expands COMIDAS to its three fixed rows, whether or not each is spent. The
// expense on the trip's second day goes to column E.
TEST_F(ExcelReport, BreakfastOnTheSecondDayFillsTheFixedMealRows) {
    const auto book = build({spent(150, QDate(2024, 3, 2), "Alimentos", "DESAYUNO")}, makeTrip(1000));
    EXPECT_EQ(book.text(kForm, "A18"), "DESAYUNO");
    EXPECT_EQ(book.text(kForm, "A19"), "COMIDA");
    EXPECT_EQ(book.text(kForm, "A20"), "CENA");
    EXPECT_EQ(book.value(kForm, "E18").toDouble(), 150);
    EXPECT_EQ(book.value(kForm, "D18").toDouble(-1), 0);
    // Zero cells are written both for the other days of the same row and for the unspent fixed
    // rows.
    EXPECT_EQ(book.value(kForm, "E19").toDouble(-1), 0);
    EXPECT_EQ(book.text(kForm, "E17"), "=SUM(E18:E20)");
    EXPECT_EQ(book.cached(kForm, "E17").toDouble(), 150);
    EXPECT_EQ(book.text(kForm, "J18"), "=SUM(D18:I18)");
    EXPECT_EQ(book.cached(kForm, "J18").toDouble(), 150);
    EXPECT_EQ(book.text(kForm, "A21"), "HOSPEDAJE:");
    // Sections now start two rows later: 17, 21, 23, 25, 27; the footer follows.
    EXPECT_EQ(book.text(kForm, "J30"), "=J17+J21+J23+J25+J27");
    // Only the 150 breakfast is spent, so the total is 150 and the balance is 150 - 1000 = -850.
    EXPECT_EQ(book.cached(kForm, "J30").toDouble(), 150);
    EXPECT_EQ(book.text(kForm, "J38"), "=J30-J34");
    EXPECT_EQ(book.cached(kForm, "J38").toDouble(), -850);

    // Audit rows are numbered from 1 in column A, and column C names the day column the expense
    // falls in.
    EXPECT_EQ(book.value(kAudit, "A8").toDouble(), 1);
    EXPECT_EQ(book.text(kAudit, "B8"), "2024-03-02");
    EXPECT_EQ(book.text(kAudit, "C8"), "Día 2");
    EXPECT_EQ(book.text(kAudit, "E8"), "DESAYUNO");
    EXPECT_EQ(book.text(kAudit, "K10"), "TOTAL GENERAL:");
    // The total's range covers exactly the data rows, even when there is only one.
    EXPECT_EQ(book.text(kAudit, "L10"), "=SUM(L8:L8)");
}

TEST_F(ExcelReport, RowsFollowSubcategoriesAndDescriptions) {
    // The subcategory chooses the section before the category does: the first expense is a meal by
    // category but files under Casetas. Blank or space-only subcategories fall back to the
    // description, uppercased, and otherwise to EMERGENCIA.
    const QList<Expense> expenses{
        spent(120, QDate(2024, 3, 1), "Alimentos", "CASETA REGRESO"),
        spent(900, QDate(2024, 3, 2), "Combustible", "LOCAL / TRASLADOS"),
        spent(300, QDate(2024, 3, 1), "Combustible", "IDA Y REGRESO"),
        spent(80, QDate(2024, 3, 3), "Otros", "", "lavado de auto"),
        spent(40, QDate(2024, 3, 3), "Otros", " "),
        spent(60, QDate(2024, 2, 28), "Otros", "", "lavado de auto"),
    };
    const auto book = build(expenses, makeTrip(5000));
    // 17 COMIDAS (default row), 19 HOSPEDAJE, 21 Gasolina with two rows, 24 Casetas, 26 Otros with two rows.
    EXPECT_EQ(book.text(kForm, "A21"), "Gasolina");
    EXPECT_EQ(book.text(kForm, "A22"), "LOCAL / TRASLADOS");
    // LOCAL / TRASLADOS falls on the trip's second day, so its amount is in column E.
    EXPECT_EQ(book.value(kForm, "E22").toDouble(), 900);
    EXPECT_EQ(book.text(kForm, "A23"), "IDA Y REGRESO");
    EXPECT_EQ(book.text(kForm, "D21"), "=SUM(D22:D23)");
    EXPECT_EQ(book.text(kForm, "A24"), "Casetas");
    EXPECT_EQ(book.text(kForm, "A25"), "CASETA REGRESO");
    EXPECT_EQ(book.value(kForm, "D25").toDouble(), 120);
    // Casetas has spending, so its default CASETA IDA row is left out and the single row totals by
    // reference.
    EXPECT_EQ(book.text(kForm, "D24"), "=D25");
    EXPECT_EQ(book.text(kForm, "A26"), "Otros");
    // Both car-wash expenses share one row, keyed by the uppercased description.
    EXPECT_EQ(book.text(kForm, "A27"), "LAVADO DE AUTO");
    // The expense two days before the trip falls in the first day column.
    EXPECT_EQ(book.value(kForm, "D27").toDouble(), 60);
    // The car wash on day three goes to F in the same row.
    EXPECT_EQ(book.value(kForm, "F27").toDouble(), 80);
    EXPECT_EQ(book.text(kForm, "A28"), "EMERGENCIA");
    // The space-only subcategory with no description files as EMERGENCIA.
    EXPECT_EQ(book.value(kForm, "F28").toDouble(), 40);
    EXPECT_EQ(book.text(kForm, "J30"), "=J17+J19+J21+J24+J26");
    // Sections now sit at 17, 19, 21, 24 and 26; the total is 120 + 900 + 300 + 80 + 40 + 60 =
    // 1500.
    EXPECT_EQ(book.cached(kForm, "J30").toDouble(), 1500);

    // Audit rows follow the order of the expense list and keep the category as entered, with the
    // form's row name beside it.
    EXPECT_EQ(book.text(kAudit, "E8"), "CASETA REGRESO");
    EXPECT_EQ(book.text(kAudit, "D8"), "Alimentos");
    // The expense dated before the trip is the sixth in the list, so it is at row 13, and it is
    // labelled with the first day, as on the form.
    EXPECT_EQ(book.text(kAudit, "C13"), "Día 1");
    EXPECT_EQ(book.text(kAudit, "E13"), "LAVADO DE AUTO");
    EXPECT_EQ(book.cached(kAudit, "L15").toDouble(), 1500);
    // Six data rows, 8 to 13, put the total row at 15.
    EXPECT_EQ(book.text(kAudit, "L15"), "=SUM(L8:L13)");
}

// Three expenses: one with an invoice UUID and both files, one whose UUID is only spaces, and one
// with neither.
TEST_F(ExcelReport, ReconciliationListsEveryExpenseWithItsReceipts) {
    ExpenseFields invoiced = expenseFields(1234.5, QStringLiteral("Hospedaje"));
    invoiced.proveedor = QStringLiteral("Hotel Real, S.A.");
    invoiced.descripcion = QStringLiteral("Dos noches");
    invoiced.uuidFactura = QStringLiteral("5E2D6AFF-2DD7-43D1-83D3-14C1ACA396D9");
    invoiced.rutaArchivoPdf = QStringLiteral("/api/v1/files/abc/factura.pdf");
    invoiced.rutaArchivoXml = QStringLiteral("C:\\Facturas\\factura.xml");
    ExpenseFields ticket = expenseFields(99.99, QStringLiteral("Transporte"));
    ticket.uuidFactura = QStringLiteral("  ");
    const auto book =
        build({makeExpense(invoiced), makeExpense(ticket), makeExpense(expenseFields(1))}, makeTrip(3000));

    EXPECT_EQ(book.text(kAudit, "A1"), "CONCILIACIÓN FISCAL DE COMPROBANTES Y CFDI - Visita Bajío");
    EXPECT_EQ(book.text(kAudit, "A2"),
              "Empresa: ZELVANTE DE MEXICO SA DE CV | Período: 2024-03-01 al 2024-03-03 | "
              "Presupuesto: $3,000.00 MXN | Fecha de Registro en App");
    EXPECT_EQ(book.text(kAudit, "A4"), "RESUMEN DE AUDITORÍA:");
    // A UUID made of spaces counts as no invoice, giving 1 with and 2 without; the total is 1234.5
    // + 99.99 + 1 = 1335.49.
    const std::pair<const char*, QJsonValue> summary[] = {{"A5", "Total Comprobantes:"},
                                                          {"B5", 3},
                                                          {"C5", "Con Factura (CFDI SAT):"},
                                                          {"D5", 1},
                                                          {"E5", "Sin Factura (Tickets / No deducible):"},
                                                          {"F5", 2},
                                                          {"G5", "Total Comprobado:"},
                                                          {"H5", 1335.49}};
    for (const auto& [cell, v] : summary) EXPECT_EQ(book.value(kAudit, cell), v) << cell;
    EXPECT_EQ(book.text(kAudit, "A7"), "No.");
    EXPECT_EQ(book.text(kAudit, "L7"), "Total ($ MXN)");

    // Expected text for columns B to K of the first data row; index 0 stands for A, whose sequence
    // number is numeric and not checked here. Both file paths, one with forward slashes and one
    // with backslashes, reduce to their file names.
    const char* row8[] = {nullptr,
                          "2024-03-01",
                          "Día 1",
                          "Hospedaje",
                          "HOTEL",
                          "Dos noches",
                          "Hotel Real, S.A.",
                          "5E2D6AFF-2DD7-43D1-83D3-14C1ACA396D9",
                          "Factura Digital (CFDI)",
                          "factura.pdf",
                          "factura.xml"};
    // QChar(u'A' + c) turns index 1 into B and 10 into K.
    for (int c = 1; c < 11; ++c)
        EXPECT_EQ(book.text(kAudit, QChar(u'A' + c) + QStringLiteral("8")), QString::fromUtf8(row8[c])) << c;
    EXPECT_EQ(book.value(kAudit, "L8").toDouble(), 1234.5);
    // The blank UUID is written as given, yet the kind column treats the expense as a ticket.
    EXPECT_EQ(book.text(kAudit, "H9"), "  ");
    EXPECT_EQ(book.text(kAudit, "I9"), "Nota / Ticket");
    // With no UUID the folio cell gets a placeholder and the file column stays empty.
    EXPECT_EQ(book.text(kAudit, "H10"), "(Sin Folio Fiscal)");
    EXPECT_EQ(book.value(kAudit, "J10"), QJsonValue());
    EXPECT_EQ(book.value(kAudit, "A10").toDouble(), 3);
}

TEST_F(ExcelReport, StylesAndWidthsFollowThePaperForm) {
    const auto book = build({spent(150, QDate(2024, 3, 2), "Alimentos", "DESAYUNO")}, makeTrip(1000));
    // Each call compares one cell's bold flag, size, font colour, fill, horizontal and vertical
    // alignment and number format; the streamed address names the failing cell.
    auto expectStyle = [&](const QString& sheet, const char* cell, bool bold, double size, QJsonValue color,
                           QJsonValue fill, QJsonValue h, QJsonValue v, const char* format) {
        const QJsonObject s = book.style(sheet, QString::fromUtf8(cell));
        EXPECT_EQ(s.value(u"bold").toBool(), bold) << cell;
        EXPECT_EQ(s.value(u"size").toDouble(), size) << cell;
        EXPECT_EQ(s.value(u"color"), color) << cell;
        EXPECT_EQ(s.value(u"fill"), fill) << cell;
        EXPECT_EQ(s.value(u"h"), h) << cell;
        EXPECT_EQ(s.value(u"v"), v) << cell;
        EXPECT_EQ(s.value(u"format").toString(), QString::fromUtf8(format)) << cell;
    };
    // Marks an attribute the cell is expected not to set.
    const QJsonValue none;
    const char* money = R"("$"#,##0.00)";
    expectStyle(kForm, "A1", true, 14, "1B365D", none, none, none, "General");
    expectStyle(kForm, "A2", true, 12, "2C3E50", none, none, none, "General");
    expectStyle(kForm, "A4", true, 10, "34495E", none, none, none, "General");
    expectStyle(kForm, "I2", true, 10, "34495E", none, none, none, "General");
    expectStyle(kForm, "B4", false, 11, none, none, none, none, "General");
    // Day headers in row 14 and dates in row 15 are centred both ways.
    expectStyle(kForm, "D14", true, 11, none, "D5D8DC", "center", "center", "General");
    expectStyle(kForm, "D15", false, 10, none, none, "center", "center", "General");
    expectStyle(kForm, "A17", true, 11, none, "EAECEE", none, "center", "General");
    // Section totals and amounts use the money format; the meal header shares its fill with its
    // label cell A17.
    expectStyle(kForm, "E17", true, 11, "1F4E79", "EAECEE", "right", "center", money);
    expectStyle(kForm, "A18", true, 10, "34495E", none, none, none, "General");
    expectStyle(kForm, "E18", false, 10, none, none, "right", "center", money);
    expectStyle(kForm, "J18", true, 10, none, none, "right", "center", money);
    expectStyle(kForm, "I30", true, 11, none, "FEF9E7", none, "center", "General");
    expectStyle(kForm, "J30", true, 11, "7F6000", "FEF9E7", "right", "center", money);
    expectStyle(kForm, "J34", true, 11, none, none, "right", "center", money);
    expectStyle(kForm, "I38", true, 12, none, "E8F8F5", none, "center", "General");
    // The balance shows negatives in red parentheses, so -850 reads as ($850.00), and it shows
    // zero as $0.00.
    expectStyle(kForm, "J38", true, 12, "117A65", "E8F8F5", "right", "center",
                R"("$"#,##0.00;[Red]("$"#,##0.00);"$0.00")");
    expectStyle(kForm, "A42", true, 11, none, none, none, none, "General");
    expectStyle(kAudit, "A1", true, 13, "1B365D", none, none, none, "General");
    expectStyle(kAudit, "A2", false, 9, "5D6D7E", none, none, none, "General");
    expectStyle(kAudit, "B5", true, 10, none, "EAECEE", "center", "center", "General");
    expectStyle(kAudit, "H5", true, 10, none, "EAECEE", "center", "center", money);
    expectStyle(kAudit, "C7", true, 10, none, "D5D8DC", "center", "center", "General");
    expectStyle(kAudit, "A8", false, 11, none, none, "center", none, "General");
    expectStyle(kAudit, "D8", false, 11, none, none, none, none, "General");
    expectStyle(kAudit, "L8", false, 10, none, none, "right", "center", money);
    expectStyle(kAudit, "K10", true, 11, none, "FEF9E7", none, "center", "General");
    expectStyle(kAudit, "L10", true, 11, "7F6000", "FEF9E7", "right", "center", money);

    // Stored widths carry the writer's padding for the default font.
    auto expectWidth = [&](const QString& sheet, const char* column, double width) {
        // A set width of 26 is expected to read back as 26.71, within 0.01.
        EXPECT_NEAR(book.width(sheet, QString::fromUtf8(column)), width + 0.71, 0.01) << column;
    };
    const std::pair<const char*, double> form[] = {{"A", 26}, {"B", 16}, {"C", 6}, {"D", 14},
                                                   {"H", 14}, {"I", 28}, {"J", 16}};
    for (const auto& [column, width] : form) expectWidth(kForm, column, width);
    // Widths for the twelve audit columns A to L, in order.
    const double audit[] = {6, 20, 14, 18, 22, 30, 28, 38, 22, 25, 25, 16};
    for (int c = 0; c < 12; ++c) expectWidth(kAudit, QString(QChar(u'A' + c)).toUtf8().constData(), audit[c]);
}

TEST_F(ExcelReport, LongTripGetsOneColumnPerDayAndTheTotalAfterThem) {
    const auto book =
        build({spent(10, QDate(2024, 3, 9), "Alimentos", "CENA")}, makeTrip(100, QDate(2024, 3, 1), QDate(2024, 3, 8)));
    EXPECT_EQ(book.text(kForm, "K14"), "DIA 8");
    EXPECT_EQ(book.text(kForm, "L14"), "TOTAL");
    EXPECT_EQ(book.text(kForm, "K15"), "2024-03-08");
    EXPECT_EQ(book.text(kForm, "J2"), "FECHA:");
    EXPECT_EQ(book.value(kForm, "K20").toDouble(), 10);  // after the trip: last day column
    EXPECT_EQ(book.text(kForm, "L20"), "=SUM(D20:K20)");
    EXPECT_NEAR(book.width(kForm, "K"), 28.71, 0.01);
    EXPECT_EQ(book.text(kAudit, "C8"), "Día 8");
}

// The export creates the missing nested folders and returns the path it wrote. On a second run it
// replaces a larger existing file rather than appending to it: the 500000 junk bytes are gone, and
// the audit sheet shows the new expense of 5.
TEST_F(ExcelReport, ExportCreatesMissingFoldersAndReplacesTheFile) {
    const QString path = dir.filePath(QStringLiteral("a/b/c/reporte.xlsx"));
    const ExcelExportService service(testSettings());
    EXPECT_EQ(service.exportExcelToFile({}, path, makeTrip(10), makeUser()), path);
    EXPECT_EQ(WorkbookContents::read(path).text(kForm, "A2"), "FORMATO SOLICITUD DE VIATICOS.");

    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(500000, 'x'));
    junk.close();
    service.exportExcelToFile({makeExpense(5)}, path, makeTrip(10), makeUser());
    EXPECT_LT(QFileInfo(path).size(), 500000);
    EXPECT_EQ(WorkbookContents::read(path).value(kAudit, "L8").toDouble(), 5);
}

// A set company variable replaces the default. An authoriser made only of spaces is ignored,
// leaving the default name. Reading again once both variables are unset gives the defaults back.
TEST_F(ExcelReport, CompanyAndAuthoriserComeFromTheEnvironment) {
    qputenv(ExcelReportSettings::kCompanyVariable, "Comercial del Norte SA");
    qputenv(ExcelReportSettings::kAuthorizerVariable, "  ");
    const auto settings = ExcelReportSettings::fromEnvironment();
    // Unset before the checks run, so later tests in the same process never see these values.
    qunsetenv(ExcelReportSettings::kCompanyVariable);
    qunsetenv(ExcelReportSettings::kAuthorizerVariable);
    EXPECT_EQ(settings.companyName, "Comercial del Norte SA");
    EXPECT_EQ(settings.authorizerName, ExcelReportSettings().authorizerName);
    EXPECT_EQ(ExcelReportSettings::fromEnvironment().companyName, "ZELVANTE DE MEXICO SA DE CV");

    const QString path = dir.filePath(QStringLiteral("r.xlsx"));
    ExcelExportService(settings).exportExcelToFile({}, path, makeTrip(10), makeUser());
    const auto book = WorkbookContents::read(path);
    EXPECT_EQ(book.text(kForm, "A1"), "Comercial del Norte SA");
    EXPECT_EQ(book.text(kForm, "A35"), "Recibí de Comercial del Norte SA, la cantidad de $10.00 M.N. )");
    EXPECT_TRUE(book.text(kAudit, "A2").startsWith("Empresa: Comercial del Norte SA |"));
    // The default authoriser appears in the signature line.
    EXPECT_EQ(book.text(kForm, "I40"), "Autoriza Jefe inmediato");
}

}  // namespace
