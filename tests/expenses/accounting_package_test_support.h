#pragma once

#include "report_test_support.h"

#include "core/services/server_config_service.h"
#include "features/expenses/domain/services/accounting_package_service.h"
#include "support/fake_platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovalta::testing {

ExcelReportSettings packageReportSettings();

// A package service over the fake platform (today 2026-06-15) with a temporary folder for receipts and packages.
class PackageTest : public ::testing::Test {
protected:
    explicit PackageTest(std::chrono::milliseconds downloadLimit = AccountingPackageService::kDownloadLimit)
        : service(config, ExcelExportService(packageReportSettings()), downloadLimit) {}

    void useServer(const QString& address);
    // A receipt file under the test folder; answers its path.
    QString receipt(const QString& name, const QByteArray& content);
    Expense expense(const QString& id, const QString& supplier, QDate day, std::optional<QString> pdf = {},
                    std::optional<QString> xml = {}, std::optional<QString> photo = {}, double monto = 100);
    ExportPackageResult exportPackage(const QList<Expense>& expenses, const QString& zipPath,
                                      const Trip& trip = makeTrip(1000));

    FakePlatform platform;
    QTemporaryDir dir;
    ServerConfigService config;
    AccountingPackageService service;
};

}  // namespace kovalta::testing
