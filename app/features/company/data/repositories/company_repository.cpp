#include "features/company/data/repositories/company_repository.h"

#include "core/common/errors.h"
#include "core/network/http_api_client.h"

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
    co_await _api->put(QStringLiteral("/api/v1/companies/me"), body);
    co_return co_await getMyCompany();
}

}  // namespace kovalta
