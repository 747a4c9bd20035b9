/*
 * Reads and updates the signed-in user's company and its deductibility rule table over the HTTP
 * API, turning the JSON answers into records. A reply of the wrong JSON shape throws, and errors
 * from the API client reach the caller unchanged.
 */
#include "features/company/data/repositories/company_repository.h"

#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "records/deductibility_rules_source.h"

#include <QJsonArray>

namespace kovalta {

QCoro::Task<Company> HttpCompanyRepository::getMyCompany() {
    const QJsonValue answer = co_await _api->get(QStringLiteral("/api/v1/companies/me"));
    if (!answer.isObject()) throw StateError(QStringLiteral("Respuesta inesperada al consultar los datos de empresa"));
    co_return Company::fromMap(answer.toObject());
}

QCoro::Task<Company> HttpCompanyRepository::updateMyCompany(QString nombre, QString rfc,
                                                            std::optional<QString> telefono,
                                                            std::optional<QString> emailContacto) {
    const QJsonObject body = companyBody(nombre, rfc, telefono, emailContacto);
    // The PUT's answer is ignored; the company is fetched again so the caller gets the server's
    // version. That second request can fail on its own after the PUT has gone through.
    co_await _api->put(QStringLiteral("/api/v1/companies/me"), body);
    co_return co_await getMyCompany();
}

QCoro::Task<DeductibilityRuleTable> HttpCompanyRepository::getDeductibilityRules() {
    co_return co_await DeductibilityRulesSource::fetch(_api);
}

QCoro::Task<DeductibilityRuleTable> HttpCompanyRepository::updateDeductibilityRules(DeductibilityRuleTable rules) {
    // The whole table is sent under "reglas". The server's answer must be a JSON array.
    const QJsonObject body{{QStringLiteral("reglas"), rules.toJson()}};
    const QJsonValue answer = co_await _api->put(DeductibilityRulesSource::kPath, body);
    if (!answer.isArray())
        throw FormatError(QStringLiteral("La respuesta del servidor no contiene las reglas de deducibilidad."));
    co_return DeductibilityRuleTable::fromJson(answer.toArray());
}

}  // namespace kovalta
