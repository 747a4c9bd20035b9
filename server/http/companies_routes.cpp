#include "auth/access_rules.h"
#include "auth/accounts.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "http/json_forms.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

QString readRfc(const JsonBody& body) {
    const QString rfc = body.requireText(QStringLiteral("rfc")).toUpper();
    if (rfc.size() < 12 || rfc.size() > 13) throw badRequest(QStringLiteral("El RFC debe tener 12 o 13 caracteres."));
    return rfc;
}

std::optional<QString> readContactEmail(const JsonBody& body) {
    const auto email = body.optionalText(QStringLiteral("email_contacto"));
    if (email) Accounts::checkEmail(*email);
    return email;
}

// Name, RFC, phone and contact e-mail, as both edit forms send them.
void readProfile(const JsonBody& body, CompanyRecord& company, const QString& nameKey) {
    company.nombre = body.requireText(nameKey);
    company.rfc = readRfc(body);
    company.telefono = body.optionalText(QStringLiteral("telefono"));
    company.emailContacto = readContactEmail(body);
}

QString readStatus(const JsonBody& body, const QString& fallback) {
    const QString status = body.optionalText(QStringLiteral("estatus")).value_or(fallback).toLower();
    if (status != QLatin1String(kCompanyActive) && status != QLatin1String(kCompanySuspended))
        throw badRequest(QStringLiteral("El estatus debe ser \"activo\" o \"suspendido\"."));
    return status;
}

void requireSuperadmin(RequestContext& context) {
    if (!canManageCompanies(context.caller()))
        throw forbidden(QStringLiteral("Solo un superadministrador puede administrar empresas."));
}

CompanyRecord companyInPath(RequestContext& context) {
    const auto company = context.server.companies.findById(context.pathParam(1));
    if (!company) throw notFound(QStringLiteral("No se encontró la empresa."));
    return *company;
}

CompanyRecord readBack(RequestContext& context, const QString& id) {
    return orNotFound(context.server.companies.findById(id), QStringLiteral("No se encontró la empresa."));
}

CompanyRecord ownCompany(RequestContext& context) {
    const Caller& caller = context.caller();
    const auto company = caller.empresaId ? context.server.companies.findById(*caller.empresaId) : std::nullopt;
    if (!company) throw notFound(QStringLiteral("Tu usuario no pertenece a ninguna empresa."));
    return *company;
}

Reply updateOwnCompany(RequestContext& context) {
    CompanyRecord company = ownCompany(context);
    const Caller& caller = context.caller();
    if (caller.role != Role::Administrador && !caller.isSuperadmin())
        throw forbidden(QStringLiteral("Solo un administrador puede modificar los datos de la empresa."));
    readProfile(context.json(), company, QStringLiteral("nombre"));
    company.updatedAt = nowIso();
    context.server.companies.updateProfile(company);
    return Reply::jsonText(jsonOf(readBack(context, company.id)));
}

Reply createCompany(RequestContext& context) {
    requireSuperadmin(context);
    const JsonBody body = context.json();
    CompanyRecord company;
    readProfile(body, company, QStringLiteral("nombre_empresa"));
    company.estatus = readStatus(body, QString::fromLatin1(kCompanyActive));

    NewUser admin;
    admin.nombre = body.requireText(QStringLiteral("nombre_admin"));
    admin.email = body.requireText(QStringLiteral("email_admin"));
    const auto password = body.rawText(QStringLiteral("password"));
    if (!password) throw badRequest(QStringLiteral("Falta la contraseña del administrador (campo \"password\")."));
    admin.password = *password;

    auto& server = context.server;
    Accounts accounts(server.db, server.users, server.companies, server.passwords);
    const auto [created, user] = accounts.createCompany(company, admin);
    JsonWriter json;
    json.beginObject().key("empresa");
    write(json, created);
    json.key("administrador");
    write(json, user);
    return Reply::jsonText(json.endObject().take(), 201);
}

Reply updateCompany(RequestContext& context) {
    requireSuperadmin(context);
    CompanyRecord company = companyInPath(context);
    readProfile(context.json(), company, QStringLiteral("nombre"));
    company.updatedAt = nowIso();
    context.server.companies.updateProfile(company);
    return Reply::jsonText(jsonOf(readBack(context, company.id)));
}

Reply updateCompanyStatus(RequestContext& context) {
    requireSuperadmin(context);
    const CompanyRecord company = companyInPath(context);
    const JsonBody body = context.json();
    if (body.isNull(QStringLiteral("estatus"))) throw badRequest(QStringLiteral("Falta el campo \"estatus\"."));
    const QString status = readStatus(body, company.estatus);
    auto& server = context.server;
    server.db.inTransaction([&] {
        server.companies.setStatus(company.id, status, nowIso());
        if (status == QLatin1String(kCompanySuspended)) server.sessions.endForCompany(company.id);
    });
    return Reply::jsonText(jsonOf(readBack(context, company.id)));
}

}  // namespace

void registerCompanyRoutes(Router& router) {
    router.get(R"(/api/v1/companies/me)",
               [](RequestContext& context) { return Reply::jsonText(jsonOf(ownCompany(context))); });
    router.put(R"(/api/v1/companies/me)", updateOwnCompany);
    router.get(R"(/api/v1/superadmin/companies)", [](RequestContext& context) {
        requireSuperadmin(context);
        auto& server = context.server;
        return Reply::jsonText(cachedList(server.lists, server.versions, DataVersions::users(), "empresas",
                                          [&] { return jsonListOf(server.companies.list()); }));
    });
    router.post(R"(/api/v1/superadmin/companies)", createCompany);
    router.put(R"(/api/v1/superadmin/companies/([^/]+))", updateCompany);
    router.put(R"(/api/v1/superadmin/companies/([^/]+)/status)", updateCompanyStatus);
}

}  // namespace kovalta::server
