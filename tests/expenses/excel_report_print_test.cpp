// The workbook's deductibility sheet leaves the other two as they were, and
// the whole workbook prints as the paper form: checked by converting it with
// LibreOffice, as a person opening and printing it would.

#include "report_test_support.h"

#include "features/expenses/domain/services/deductibility_service.h"
#include "features/expenses/domain/services/excel_export_service.h"
#include "support/fake_platform.h"
#include "support/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// A five-day trip with fourteen expenses of every kind, some over the caps.
QList<Expense> fiveDayExpenses() {
    // The category cycles with i % 5 and so does the day, so each of the five trip days gets a
    // mix. Amounts run from 180.5 up to 180.5 + 97 * 13 = 1441.5.
    const char* const categories[] = {"Alimentos", "Hospedaje", "Transporte", "Combustible", "Otros"};
    QList<Expense> expenses;
    for (int i = 0; i < 14; ++i) {
        ExpenseFields f = expenseFields(180.5 + 97 * i, QString::fromUtf8(categories[i % 5]));
        f.fecha = at(QDate(2024, 3, 1).addDays(i % 5));
        f.proveedor = QStringLiteral("Proveedor de servicios número %1, S.A. de C.V.").arg(i + 1);
        f.descripcion = QStringLiteral("Consumo del día %1 durante la visita").arg(i % 5 + 1);
        // Expenses 0, 3, 6, 9 and 12 get no UUID, leaving five tickets and nine invoices; the
        // zero-padded index makes each UUID distinct.
        if (i % 3) f.uuidFactura = QStringLiteral("6F1E2D3C-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Expenses 0, 4, 8 and 12 are paid in cash, the rest by credit card.
        f.formaPago = i % 4 ? FormaPago::tarjeta_credito : FormaPago::efectivo;
        expenses << makeExpense(f);
    }
    return expenses;
}

class WorkbookPrint : public ::testing::Test {
protected:
    QString write(const QString& name, const QList<Expense>& expenses, const Trip& trip, bool withDeductibility) {
        // The result is computed either way but passed only when asked for; a null pointer exports
        // without the third sheet.
        const TripDeductibility d = DeductibilityService::calculate(trip, expenses, {});
        const QString path = dir.filePath(name);
        ExcelExportService().exportExcelToFile(expenses, path, trip, makeUser(), withDeductibility ? &d : nullptr);
        return path;
    }

    FakePlatform platform;
    QTemporaryDir dir;
};

// Both files come from the same trip and expenses, so any difference in the first two sheets' XML
// could only come from adding the third sheet.
TEST_F(WorkbookPrint, TheDeductibilitySheetLeavesTheFirstTwoByteForByte) {
    const Trip trip = makeTrip(5000, QDate(2024, 3, 1), QDate(2024, 3, 5));
    const auto without = readZip(write("sin.xlsx", fiveDayExpenses(), trip, false));
    const auto with = readZip(write("con.xlsx", fiveDayExpenses(), trip, true));
    for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        const QByteArray before = entryContent(without, QString::fromLatin1(sheet));
        // Guards against both entries being missing, which would compare equal.
        EXPECT_FALSE(before.isEmpty()) << sheet;
        EXPECT_EQ(entryContent(with, QString::fromLatin1(sheet)), before) << sheet;
    }
    EXPECT_FALSE(entryNames(without).contains("xl/worksheets/sheet3.xml"));
    EXPECT_TRUE(entryNames(with).contains("xl/worksheets/sheet3.xml"));
}

// Pages of a PDF: its page objects, which LibreOffice writes uncompressed.
int pageCount(const QByteArray& pdf) {
    // The lookahead keeps the page tree's /Pages from being counted.
    static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page(?![a-zA-Z]))"));
    int pages = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++pages;
    return pages;
}

struct PrintCase {
    const char* name;
    QDate start;
    QDate end;
    bool fiveDays;
};

class PrintedPages : public WorkbookPrint, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintedPages, FormListAndDeductibilityOnOnePageEach) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // The test is skipped, not failed, where the converter is not on the PATH.
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) no está instalado: no se comprueba cómo se imprime el libro";
    const PrintCase& c = GetParam();
    const Trip trip = makeTrip(5000, c.start, c.end);
    QList<Expense> expenses = fiveDayExpenses();
    // The one-day case keeps only the first expense.
    if (!c.fiveDays) expenses = expenses.mid(0, 1);
    const QString workbook = write(QStringLiteral("reporte.xlsx"), expenses, trip, true);
    // A profile of its own: as a new user, and never locked by another LibreOffice.
    QProcess convert;
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("perfil")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                            QStringLiteral("--outdir"), dir.path(), workbook});
    // Waits up to 240000 ms, four minutes, for the conversion.
    ASSERT_TRUE(convert.waitForFinished(240000)) << "LibreOffice no terminó";
    QFile pdf(dir.filePath(QStringLiteral("reporte.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    // Three pages: each sheet prints on one page, for the five-day trip and the one-day trip
    // alike.
    EXPECT_EQ(pageCount(pdf.readAll()), 3);
}

INSTANTIATE_TEST_SUITE_P(Trips, PrintedPages,
                         ::testing::Values(PrintCase{"five_days", QDate(2024, 3, 1), QDate(2024, 3, 5), true},
                                           PrintCase{"one_day", QDate(2024, 3, 1), QDate(2024, 3, 1), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
