#pragma once

#include "records/company.h"
#include "records/deductibility_rules.h"

#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;

// The signed-in user's own company.
class CompanyRepository {
public:
    virtual ~CompanyRepository() = default;
    virtual QCoro::Task<Company> getMyCompany() = 0;
    // Answers the company as the server holds it after the change.
    virtual QCoro::Task<Company> updateMyCompany(QString nombre, QString rfc, std::optional<QString> telefono,
                                                 std::optional<QString> emailContacto) = 0;
    virtual QCoro::Task<DeductibilityRuleTable> getDeductibilityRules() = 0;
    // Replaces the company's whole table; answers it as the server holds it.
    virtual QCoro::Task<DeductibilityRuleTable> updateDeductibilityRules(DeductibilityRuleTable rules) = 0;
};

class HttpCompanyRepository : public CompanyRepository {
public:
    explicit HttpCompanyRepository(HttpApiClient* apiClient) : _api(apiClient) {}

    QCoro::Task<Company> getMyCompany() override;
    QCoro::Task<Company> updateMyCompany(QString nombre, QString rfc, std::optional<QString> telefono,
                                         std::optional<QString> emailContacto) override;
    QCoro::Task<DeductibilityRuleTable> getDeductibilityRules() override;
    QCoro::Task<DeductibilityRuleTable> updateDeductibilityRules(DeductibilityRuleTable rules) override;

private:
    HttpApiClient* _api;
};

}  // namespace kovalta
