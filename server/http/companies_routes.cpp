/*
 * Serves a company's own profile and deductibility rules under /companies/me, plus the
 * superadministrator's list, creation, edit and status change of companies. Each handler reads the
 * JSON body through the small read* helpers, which throw badRequest on bad input. It then checks
 * the caller's role, writes through the server's stores, and answers the record read back from the
 * store. Creating a company also creates its first administrator through Accounts. Suspending one
 * ends its sessions in the same transaction. Rules are replaced as a whole table of dated entries.
 */
#include "auth/access_rules.h"
#include "auth/accounts.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "http/json_forms.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"

#include <QJsonArray>
#include <QSet>

namespace kovalta::server {

namespace {

QString readRfc(const JsonBody& body) {
    const QString rfc = body.requireText(QStringLiteral("rfc")).toUpper();
    // Only the length is checked, after upper-casing: "abc010101ab1" has 12 characters and is kept
    // as "ABC010101AB1".
    if (rfc.size() < 12 || rfc.size() > 13) throw badRequest(QStringLiteral("El RFC debe tener 12 o 13 caracteres."));
    return rfc;
}

std::optional<QString> readContactEmail(const JsonBody& body) {
    const auto email = body.optionalText(QStringLiteral("email_contacto"));
    // An absent e-mail stays nullopt; a present one must pass Accounts::checkEmail or the request
    // fails.
    if (email) Accounts::checkEmail(*email);
    return email;
}

// Name, RFC, phone and contact e-mail, as both edit forms send them.
void readProfile(const JsonBody& body, CompanyRecord& company, const QString& nameKey) {
    // Every field is overwritten, so an edit that omits telefono or email_contacto leaves them
    // empty. nameKey is "nombre" in edits and "nombre_empresa" in creation.
    company.nombre = body.requireText(nameKey);
    company.rfc = readRfc(body);
    company.telefono = body.optionalText(QStringLiteral("telefono"));
    company.emailContacto = readContactEmail(body);
}

QString readStatus(const JsonBody& body, const QString& fallback) {
    // Checked after lower-casing, so "SUSPENDIDO" is accepted; an absent field takes the fallback.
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
    // pathParam(1) is the route's ([^/]+) capture, the company id.
    const auto company = context.server.companies.findById(context.pathParam(1));
    if (!company) throw notFound(QStringLiteral("No se encontró la empresa."));
    return *company;
}

CompanyRecord readBack(RequestContext& context, const QString& id) {
    // Read again after a write so the answer shows what the store actually kept.
    return orNotFound(context.server.companies.findById(id), QStringLiteral("No se encontró la empresa."));
}

CompanyRecord ownCompany(RequestContext& context) {
    const Caller& caller = context.caller();
    // A caller with no empresaId, or whose company no longer exists, gets 404.
    const auto company = caller.empresaId ? context.server.companies.findById(*caller.empresaId) : std::nullopt;
    if (!company) throw notFound(QStringLiteral("Tu usuario no pertenece a ninguna empresa."));
    return *company;
}

Reply updateOwnCompany(RequestContext& context) {
    // The company is loaded before the role check, so a caller without one gets 404, not 403.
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
    // A new company is active unless estatus says otherwise.
    company.estatus = readStatus(body, QString::fromLatin1(kCompanyActive));

    NewUser admin;
    admin.nombre = body.requireText(QStringLiteral("nombre_admin"));
    admin.email = body.requireText(QStringLiteral("email_admin"));
    const auto password = body.rawText(QStringLiteral("password"));
    if (!password) throw badRequest(QStringLiteral("Falta la contraseña del administrador (campo \"password\")."));
    admin.password = *password;

    auto& server = context.server;
    Accounts accounts(server.db, server.users, server.companies, server.passwords);
    // Both the stored company and its administrador come back to build the 201 answer.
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
    // Unlike creation, a null estatus is refused here rather than defaulted.
    if (body.isNull(QStringLiteral("estatus"))) throw badRequest(QStringLiteral("Falta el campo \"estatus\"."));
    const QString status = readStatus(body, company.estatus);
    auto& server = context.server;
    // The status change and the ending of sessions are written in one transaction, so they go
    // through together.
    server.db.inTransaction([&] {
        server.companies.setStatus(company.id, status, nowIso());
        // Only suspension ends sessions; reactivation does nothing to them.
        if (status == QLatin1String(kCompanySuspended)) server.sessions.endForCompany(company.id);
    });
    return Reply::jsonText(jsonOf(readBack(context, company.id)));
}

// Caps the entries per replacement; the size is checked before any entry is parsed.
constexpr int kMaxRuleVersions = 100;

void writeRules(JsonWriter& json, const std::vector<DeductibilityRulesRecord>& rules) {
    // The lodging caps may be absent and are then written as JSON null; the other caps are always
    // numbers.
    const auto capOrNull = [&json](std::string_view key, const std::optional<double>& cap) {
        json.key(key);
        if (cap)
            json.value(*cap);
        else
            json.value(nullptr);
    };
    json.beginArray();
    for (const DeductibilityRulesRecord& r : rules) {
        json.beginObject()
            .field("vigente_desde", r.vigenteDesde)
            .field("alimentos_nacional", r.alimentosNacional)
            .field("alimentos_extranjero", r.alimentosExtranjero);
        capOrNull("hospedaje_nacional", r.hospedajeNacional);
        capOrNull("hospedaje_extranjero", r.hospedajeExtranjero);
        json.field("renta_auto", r.rentaAuto).field("pago_efectivo_maximo", r.pagoEfectivoMaximo).endObject();
    }
    json.endArray();
}

Reply rulesAnswer(RequestContext& context, const QString& empresaId) {
    JsonWriter json;
    writeRules(json, context.server.deductibilityRules.list(empresaId));
    return Reply::jsonText(json.take());
}

double readCap(const JsonBody& entry, const QString& key) {
    const double value = entry.requireNumber(key);
    // Zero is allowed; a negative cap is refused with the field named.
    if (value < 0) throw badRequest(QStringLiteral("El tope \"%1\" no puede ser negativo.").arg(key));
    return value;
}

std::optional<double> readOptionalCap(const JsonBody& entry, const QString& key) {
    // A null lodging cap means no cap for that category.
    if (entry.isNull(key)) return std::nullopt;
    return readCap(entry, key);
}

// The whole table as the administrador left it: dated entries, one per date.
std::vector<DeductibilityRulesRecord> readRules(const JsonBody& body) {
    const QJsonValue list = body.object().value(QStringLiteral("reglas"));
    if (!list.isArray()) throw badRequest(QStringLiteral("Falta la lista de reglas (campo \"reglas\")."));
    // E.g. a list of 101 entries is refused outright.
    if (list.toArray().size() > kMaxRuleVersions)
        throw badRequest(QStringLiteral("No se admiten más de %1 vigencias de reglas.").arg(kMaxRuleVersions));
    std::vector<DeductibilityRulesRecord> rules;
    QSet<QString> dates;
    for (const QJsonValue& value : list.toArray()) {
        if (!value.isObject()) throw badRequest(QStringLiteral("Cada regla de deducibilidad debe ser un objeto."));
        const JsonBody entry(value.toObject());
        DeductibilityRulesRecord r;
        r.vigenteDesde = entry.requireDate(QStringLiteral("vigente_desde"));
        // Dates are compared as requireDate returns them; a repeated date is refused, so the table
        // has one entry per date.
        if (dates.contains(r.vigenteDesde))
            throw badRequest(QStringLiteral("Hay dos reglas vigentes desde el %1.").arg(r.vigenteDesde));
        dates.insert(r.vigenteDesde);
        r.alimentosNacional = readCap(entry, QStringLiteral("alimentos_nacional"));
        r.alimentosExtranjero = readCap(entry, QStringLiteral("alimentos_extranjero"));
        r.hospedajeNacional = readOptionalCap(entry, QStringLiteral("hospedaje_nacional"));
        r.hospedajeExtranjero = readOptionalCap(entry, QStringLiteral("hospedaje_extranjero"));
        r.rentaAuto = readCap(entry, QStringLiteral("renta_auto"));
        r.pagoEfectivoMaximo = readCap(entry, QStringLiteral("pago_efectivo_maximo"));
        rules.push_back(r);
    }
    return rules;
}

Reply updateOwnRules(RequestContext& context) {
    const CompanyRecord company = ownCompany(context);
    const Caller& caller = context.caller();
    if (caller.role != Role::Administrador && !caller.isSuperadmin())
        throw forbidden(QStringLiteral("Solo un administrador puede modificar las reglas de deducibilidad."));
    // The table sent replaces the stored one entirely, so entries left out are gone; the answer is
    // the table read back.
    context.server.deductibilityRules.replace(company.id, readRules(context.json()));
    return rulesAnswer(context, company.id);
}

}  // namespace

void registerCompanyRoutes(Router& router) {
    // Every user of the company reads them: each computes what of a trip is deductible.
    router.get(R"(/api/v1/companies/me/deductibility-rules)",
               [](RequestContext& context) { return rulesAnswer(context, ownCompany(context).id); });
    // Unlike the read above, changing the rules needs an administrador or superadmin.
    router.put(R"(/api/v1/companies/me/deductibility-rules)", updateOwnRules);
    router.get(R"(/api/v1/companies/me)",
               [](RequestContext& context) { return Reply::jsonText(jsonOf(ownCompany(context))); });
    router.put(R"(/api/v1/companies/me)", updateOwnCompany);
    router.get(R"(/api/v1/superadmin/companies)", [](RequestContext& context) {
        requireSuperadmin(context);
        auto& server = context.server;
        // The lambda builds the list JSON; cachedList decides when to run it, keyed "empresas" and
        // tied to DataVersions::users().
        return Reply::jsonText(cachedList(server.lists, server.versions, DataVersions::users(), "empresas",
                                          [&] { return jsonListOf(server.companies.list()); }));
    });
    router.post(R"(/api/v1/superadmin/companies)", createCompany);
    // The status route below is not caught here: httplib matches the regex against the whole path,
    // and ([^/]+) cannot span "/status".
    router.put(R"(/api/v1/superadmin/companies/([^/]+))", updateCompany);
    router.put(R"(/api/v1/superadmin/companies/([^/]+)/status)", updateCompanyStatus);
}

}  // namespace kovalta::server
