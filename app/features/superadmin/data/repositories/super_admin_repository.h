/*
 * Declares the interface the system administrator's console uses for companies, with an
 * implementation over HttpApiClient. Every call returns a QCoro task to be awaited, and the HTTP
 * version can throw on an unexpected answer.
 */
#pragma once

#include "records/company.h"

#include <QList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;

// What the system administrator's console registers for a new tenant.
struct NewCompany {
    QString nombreEmpresa;
    QString rfc;
    QString telefono;
    QString nombreAdmin;
    QString emailAdmin;
    QString emailContacto;
    QString password;  // the first administrator's temporary password
    // Sent as given in the "estatus" field when the company is created.
    QString estatus;
};

// The tenants of the server, for the system administrator.
class SuperAdminRepository {
public:
    // The virtual destructor makes deleting through a SuperAdminRepository pointer run the
    // implementation's destructor.
    virtual ~SuperAdminRepository() = default;
    virtual QCoro::Task<QList<Company>> getCompanies() = 0;
    virtual QCoro::Task<Company> createCompany(NewCompany company) = 0;
    virtual QCoro::Task<> updateCompany(QString id, QString nombre, QString rfc, std::optional<QString> telefono,
                                        std::optional<QString> emailContacto) = 0;
    virtual QCoro::Task<> updateStatus(QString id, QString estatus) = 0;
};

class HttpSuperAdminRepository : public SuperAdminRepository {
public:
    // Only stores the pointer, so the client must stay valid for as long as requests are made.
    explicit HttpSuperAdminRepository(HttpApiClient* apiClient) : _api(apiClient) {}

    QCoro::Task<QList<Company>> getCompanies() override;
    QCoro::Task<Company> createCompany(NewCompany company) override;
    QCoro::Task<> updateCompany(QString id, QString nombre, QString rfc, std::optional<QString> telefono,
                                std::optional<QString> emailContacto) override;
    QCoro::Task<> updateStatus(QString id, QString estatus) override;

private:
    HttpApiClient* _api;
};

}  // namespace kovalta
