/*
 * Implements the PackageTest helpers. They provide report settings with the company and authorizer
 * names the packed workbook shows, store a server address in the fake platform's preferences under
 * the server configuration key, write receipt files below the temporary folder's recibos
 * subfolder, build expenses from the default fields with their receipt paths, and run a blocking
 * export with a 60-second limit.
 */
#include "accounting_package_test_support.h"

#include "support/test_files.h"
#include "support/widget_driver.h"

namespace kovalta::testing {

ExcelReportSettings packageReportSettings() {
    ExcelReportSettings s;
    s.companyName = QStringLiteral("ZELVANTE DE MEXICO SA DE CV");
    s.authorizerName = QStringLiteral("Laura Méndez");
    return s;
}

void PackageTest::useServer(const QString& address) {
    platform.prefs().values.insert(ServerConfigService::kPreferenceKey, address);
}

QString PackageTest::receipt(const QString& name, const QByteArray& content) {
    return writeTestFile(dir.filePath(QStringLiteral("recibos/") + name), content);
}

Expense PackageTest::expense(const QString& id, const QString& supplier, QDate day, std::optional<QString> pdf,
                             std::optional<QString> xml, std::optional<QString> photo, double monto) {
    ExpenseFields f = expenseFields(monto);
    f.id = id;
    f.proveedor = supplier;
    f.fecha = at(day);
    f.rutaArchivoPdf = std::move(pdf);
    f.rutaArchivoXml = std::move(xml);
    f.rutaArchivoFoto = std::move(photo);
    return makeExpense(f);
}

ExportPackageResult PackageTest::exportPackage(const QList<Expense>& expenses, const QString& zipPath,
                                               const Trip& trip) {
    // No progress control is passed, and one made user is given for both user arguments.
    return runTask(service.exportZipPackage(expenses, zipPath, trip, makeUser(), makeUser()), std::chrono::seconds(60));
}

}  // namespace kovalta::testing
