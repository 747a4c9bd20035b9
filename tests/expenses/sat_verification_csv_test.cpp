// The package's record of each invoice's SAT status, beside the report and
// the workbook's specified sheets it leaves as they were.

#include "accounting_package_test_support.h"
#include "features/expenses/domain/services/deductibility_csv.h"
#include "features/expenses/domain/services/sat_verification_csv.h"
#include "support/zip_reader.h"

#include <QFile>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

using SatVerificationCsv = PackageTest;

// A workbook's parts but the one stamped with the time it was written.
QList<ZipEntry> workbookParts(const QByteArray& xlsx, const QString& path) {
    // readZip works on a path, so the workbook's bytes go to a file first; each caller passes its
    // own path, one per package, so the two workbooks being compared stay apart. A failed open
    // only marks the test failed, and the read still goes ahead.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xlsx);
    out.close();
    QList<ZipEntry> parts = readZip(path);
    // core.xml is stamped at write time, so two exports of the same data made moments apart differ
    // there; it is dropped from both lists alike, so the remaining names still pair up by index.
    parts.removeIf([](const ZipEntry& e) { return e.name == u"docProps/core.xml"; });
    return parts;
}

// The same expenses as the server would answer them before any check.
QList<Expense> withoutSatAnswers(QList<Expense> expenses) {
    // The list is taken by value, so the caller keeps its copies with their SAT answers; each
    // expense is rebuilt through makeExpense from its fields rather than changed in place.
    for (Expense& e : expenses) {
        ExpenseFields f = e.fields();
        // A default sat is the state of an invoice no one has checked.
        f.sat = {};
        e = makeExpense(f);
    }
    return expenses;
}

TEST_F(SatVerificationCsv, ListsEveryInvoiceAndLeavesTheReportAndTheSpecifiedSheetsAsTheyWere) {
    // 1160 comes out in the CSV as 1160.00, and the comma in the provider's name makes that field
    // quoted.
    ExpenseFields cancelled = expenseFields(1160, QStringLiteral("Hospedaje"));
    cancelled.id = QStringLiteral("g-1");
    cancelled.proveedor = QStringLiteral("Hotel Real, S.A.");
    cancelled.uuidFactura = QStringLiteral("6F1E2D3C-0000-4000-8000-123456789ABC");
    cancelled.rutaArchivoXml = receipt(QStringLiteral("hotel.xml"), "<cfdi:Comprobante/>");
    cancelled.sat = {.estado = SatState::cancelado,
                     .codigoEstatus = "S - Comprobante obtenido satisfactoriamente.",
                     .esCancelable = "Cancelable con aceptación",
                     .estatusCancelacion = "Cancelado con aceptación",
                     .validacionEfos = "200",
                     .verificadoEn = QDateTime(QDate(2024, 3, 7), QTime(6, 30), Qt::UTC)};
    // An invoice known only by a typed UUID, with no XML file. Its provider begins with '=', and
    // the expected row shows that field prefixed with a single quote, its inner quotes doubled,
    // and the whole field quoted.
    ExpenseFields typedOnly = expenseFields(99.5);
    typedOnly.id = QStringLiteral("g-2");
    typedOnly.proveedor = QStringLiteral("=HIPERVINCULO(\"x\")");
    typedOnly.uuidFactura = QStringLiteral("0B7C55A1-93D4-4E1F-9A22-0F3E6D7C8B90");
    typedOnly.sat = {.estado = SatState::noVerificable};
    // No UUID at all, so this ticket gets no row: three expenses give two data lines.
    ExpenseFields ticket = expenseFields(45);
    ticket.id = QStringLiteral("g-3");
    ticket.proveedor = QStringLiteral("Oxxo");
    const QList<Expense> expenses{makeExpense(cancelled), makeExpense(typedOnly), makeExpense(ticket)};

    // The same three expenses are exported twice, with and without SAT answers, so every
    // difference between the two packages comes from those answers alone.
    exportPackage(expenses, dir.filePath("con_sat.zip"));
    exportPackage(withoutSatAnswers(expenses), dir.filePath("sin_sat.zip"));
    const auto entries = readZip(dir.filePath("con_sat.zip"));
    const auto before = readZip(dir.filePath("sin_sat.zip"));

    // The SAT file comes after every other entry, which is why the package with answers has
    // exactly one entry more and the rest can be paired by index.
    ASSERT_EQ(entryNames(entries).last(), kSatVerificationCsvName);
    // The content starts with a UTF-8 byte order mark; 99.5 is written as 99.50, the check time as
    // UTC with milliseconds, and the unverifiable invoice leaves its four answer columns empty.
    EXPECT_EQ(
        entries.last().content,
        "\xEF\xBB\xBFUUID,proveedor,monto,estado,es_cancelable,estatus_cancelacion,validacion_efos,verificado_en\n"
        "6F1E2D3C-0000-4000-8000-123456789ABC,\"Hotel Real, S.A.\",1160.00,cancelado,Cancelable con aceptación,"
        "Cancelado con aceptación,200,2024-03-07T06:30:00.000Z\n"
        "0B7C55A1-93D4-4E1F-9A22-0F3E6D7C8B90,\"'=HIPERVINCULO(\"\"x\"\")\",99.50,no_verificable,,,,\n");
    // What the SAT said changes the report and the workbook's two first sheets in nothing;
    // the deductibility sheet and file now count the cancelled invoice out.
    ASSERT_EQ(entries.size(), before.size() + 1);
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(entries[i].name, before[i].name);
        // The deductibility file is the one entry besides the workbook that may change: only with
        // the SAT answer does it name g-1 as a cancelled CFDI.
        if (entries[i].name == DeductibilityCsv::kFileName) {
            EXPECT_FALSE(before[i].content.contains("CFDI cancelado ante el SAT"));
            EXPECT_TRUE(entries[i].content.contains("g-1,") &&
                        entries[i].content.contains("CFDI cancelado ante el SAT"));
        } else if (!entries[i].name.endsWith(u".xlsx")) {
            EXPECT_EQ(entries[i].content, before[i].content) << entries[i].name.toStdString();
        } else {
            // Each workbook is unzipped through its own file. Only sheet1 and sheet2 must match,
            // so other sheets, such as the deductibility one, may change.
            const auto parts = workbookParts(entries[i].content, dir.filePath("con_sat.xlsx"));
            const auto partsBefore = workbookParts(before[i].content, dir.filePath("sin_sat.xlsx"));
            // Equal name lists make index p point at the same part in both workbooks.
            ASSERT_EQ(entryNames(parts), entryNames(partsBefore));
            for (qsizetype p = 0; p < parts.size(); ++p) {
                const bool specified =
                    parts[p].name == u"xl/worksheets/sheet1.xml" || parts[p].name == u"xl/worksheets/sheet2.xml";
                if (specified) {
                    EXPECT_EQ(parts[p].content, partsBefore[p].content) << parts[p].name.toStdString();
                }
            }
        }
    }
}

// Neither expense yields a row: the invoice has a UUID and an XML file on the server but no SAT
// answer, and the ticket has an answer but no CFDI.
TEST_F(SatVerificationCsv, NoneWhileNoInvoiceWasEverChecked) {
    ExpenseFields invoice = expenseFields(99.5);
    invoice.uuidFactura = QStringLiteral("0B7C55A1-93D4-4E1F-9A22-0F3E6D7C8B90");
    invoice.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/f.xml");
    ExpenseFields ticket = expenseFields(10);
    ticket.sat = {.estado = SatState::cancelado};  // no CFDI: nothing the server checked
    // With no row to write, the result is an empty string rather than a header alone.
    EXPECT_EQ(satVerificationCsv({makeExpense(invoice), makeExpense(ticket)}), QString());
}

}  // namespace
