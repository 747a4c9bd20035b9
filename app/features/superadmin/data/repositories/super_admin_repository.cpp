/*
 * Talks to the server's superadmin companies endpoint through the HTTP client: listing, creating,
 * editing and changing the status of companies. Each method awaits one request and either turns
 * the JSON answer into Company records or ignores it.
 */
#include "features/superadmin/data/repositories/super_admin_repository.h"

#include "core/common/errors.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovalta {

namespace {
const QString kCompaniesPath = QStringLiteral("/api/v1/superadmin/companies");
}

QCoro::Task<QList<Company>> HttpSuperAdminRepository::getCompanies() {
    const QJsonValue answer = co_await _api->get(kCompaniesPath);
    QList<Company> companies;
    // A non-array answer gives an empty list rather than an error, but any element that is not an
    // object fails the whole call with FormatError.
    if (!answer.isArray()) co_return companies;
    for (const QJsonValue& element : answer.toArray()) {
        if (!element.isObject()) throw FormatError(QStringLiteral("Empresa con formato inesperado"));
        companies.append(Company::fromMap(element.toObject()));
    }
    co_return companies;
}

QCoro::Task<Company> HttpSuperAdminRepository::createCompany(NewCompany c) {
    // Every field is sent as given, including empty strings.
    const QJsonObject body{{QStringLiteral("nombre_empresa"), c.nombreEmpresa},
                           {QStringLiteral("rfc"), c.rfc},
                           {QStringLiteral("telefono"), c.telefono},
                           {QStringLiteral("nombre_admin"), c.nombreAdmin},
                           {QStringLiteral("email_admin"), c.emailAdmin},
                           {QStringLiteral("email_contacto"), c.emailContacto},
                           {QStringLiteral("password"), c.password},
                           {QStringLiteral("estatus"), c.estatus}};
    const QJsonValue answer = co_await _api->post(kCompaniesPath, body);
    if (!answer.isObject()) throw GenericException(QStringLiteral("Respuesta inesperada al crear empresa"));
    const QJsonObject object = answer.toObject();
    // The created company may come wrapped under "empresa" or as the answer object itself; both
    // are read.
    const QJsonValue inner = object.value(QStringLiteral("empresa"));
    co_return Company::fromMap(inner.isObject() ? inner.toObject() : object);
}

QCoro::Task<> HttpSuperAdminRepository::updateCompany(QString id, QString nombre, QString rfc,
                                                      std::optional<QString> telefono,
                                                      std::optional<QString> emailContacto) {
    // companyBody builds the body from the name, RFC and the optional phone and contact email.
    const QJsonObject body = companyBody(nombre, rfc, telefono, emailContacto);
    // The id passes through urlPathSegment before it is joined to the path; the answer is ignored.
    co_await _api->put(kCompaniesPath + u'/' + urlPathSegment(id), body);
}

QCoro::Task<> HttpSuperAdminRepository::updateStatus(QString id, QString estatus) {
    const QJsonObject body{{QStringLiteral("estatus"), estatus}};
    // Status changes go to the company's own "/status" sub-path with only the "estatus" field.
    co_await _api->put(kCompaniesPath + u'/' + urlPathSegment(id) + QStringLiteral("/status"), body);
}

}  // namespace kovalta
