/*
 * User endpoints: a cached list, plus create, update and delete. Each write checks the caller's
 * permission first, then reads the body, then writes inside a transaction. Creation goes through
 * CreateOnce and Accounts. Updates separate changes to oneself from changes to others and treat
 * superadmins specially. A duplicate email is caught by a check inside the transaction and again
 * by the database's unique violation.
 */
#include "auth/access_rules.h"
#include "auth/accounts.h"
#include "auth/passwords.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "http/create_once.h"
#include "http/json_forms.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// Accepted as another key for the emergency contact's name. When a body carries both keys, this
// one wins.
const QString kEmergencyNameAlias = QStringLiteral("contacto_emergencia");

// Personal fields present in the body replace the stored ones (null or blank
// clears them); absent ones stay.
void readProfile(const JsonBody& body, std::array<std::optional<QString>, kUserProfileColumns.size()>& profile) {
    // Index i matches the profile array to kUserProfileColumns.
    for (size_t i = 0; i < kUserProfileColumns.size(); ++i) {
        QString key = QLatin1String(kUserProfileColumns[i]);
        if (key == u"contacto_emergencia_nombre" && body.has(kEmergencyNameAlias)) key = kEmergencyNameAlias;
        if (body.has(key)) profile[i] = body.optionalText(key);
    }
}

std::optional<Role> readRole(const JsonBody& body) {
    const auto text = body.optionalText(QStringLiteral("rol"));
    if (!text) return std::nullopt;
    // Role names match case-insensitively, so "Contador" is read as "contador". The error quotes
    // the text as sent.
    const auto role = roleFromName(text->toLower());
    if (!role) throw badRequest(QStringLiteral("El rol \"%1\" no es válido.").arg(*text));
    return role;
}

bool includeInactive(const RequestContext& context) {
    const auto value = context.query("include_inactive");
    // Absent, empty, "false" or "0" mean false; "true" or "1" mean true. Anything else, such as
    // "yes", is a 400.
    if (!value || value->isEmpty() || *value == u"false" || *value == u"0") return false;
    if (*value == u"true" || *value == u"1") return true;
    throw badRequest(QStringLiteral("El parámetro include_inactive debe ser true o false."));
}

void requireCompanyExists(ServerContext& server, const QString& id) {
    // A 400, not a 404, because the company id came from the body.
    if (!server.companies.findById(id)) throw badRequest(QStringLiteral("No existe la empresa %1.").arg(id));
}

ApiError superadminOnlyRole() {
    return forbidden(QStringLiteral("Solo un superadministrador puede asignar el rol superadmin."));
}

// The user the caller names in the path: 404 when it does not exist or is not theirs to see.
UserRecord visibleUser(RequestContext& context) {
    const auto user = context.server.users.findById(context.pathParam(1));
    // An unknown user and one the caller may not see both get the same 404.
    if (!user || !canSeeUser(context.caller(), *user)) throw notFound(QStringLiteral("No se encontró el usuario."));
    return *user;
}

Reply createUser(RequestContext& context) {
    const Caller& caller = context.caller();
    // The permission is checked before CreateOnce, so a caller without it is refused even when
    // repeating an earlier request.
    if (!canManageUsers(caller)) throw forbidden(QStringLiteral("No tienes permiso para crear usuarios."));
    const CreateOnce once(context, QStringLiteral("usuario"));
    // Before the checks: a repeat finds its own address taken by the user it created.
    if (auto earlier = once.earlierAnswer()) return std::move(*earlier);
    const JsonBody body = context.json();

    NewUser input;
    input.nombre = body.requireText(QStringLiteral("nombre"));
    input.email = body.requireText(QStringLiteral("email"));
    const auto password = body.rawText(QStringLiteral("password"));
    if (!password) throw badRequest(QStringLiteral("La contraseña es obligatoria para un usuario nuevo."));
    input.password = *password;
    // With no rol the user is a colaborador, and with no activo the user is active.
    input.rol = readRole(body).value_or(Role::Colaborador);
    input.activo = body.optionalBool(QStringLiteral("activo")).value_or(true);
    input.empresaId = body.optionalText(QStringLiteral("empresa_id"));
    readProfile(body, input.profile);

    // A non-superadmin cannot grant superadmin, and the new user always lands in the caller's
    // company. A superadmin must name an existing company, except when creating another
    // superadmin.
    if (!caller.isSuperadmin()) {
        if (input.rol == Role::Superadmin) throw superadminOnlyRole();
        if (input.empresaId && input.empresaId != caller.empresaId)
            throw forbidden(QStringLiteral("No puedes crear usuarios en otra empresa."));
        input.empresaId = caller.empresaId;
    } else if (input.empresaId) {
        requireCompanyExists(context.server, *input.empresaId);
    } else if (input.rol != Role::Superadmin) {
        throw badRequest(QStringLiteral("Indica la empresa (empresa_id) del usuario."));
    }

    auto& server = context.server;
    Accounts accounts(server.db, server.users, server.companies, server.passwords);
    return once.answer([&] {
        std::string answer;
        // The callback gets the stored record, and the answer is claimed from it.
        accounts.createUser(input, kMinUserPasswordLength, [&](const UserRecord& stored) {
            answer = jsonOf(stored);
            once.claim(answer);
        });
        return answer;
    });
}

Reply updateUser(RequestContext& context) {
    const Caller& caller = context.caller();
    UserRecord user = visibleUser(context);
    const bool self = user.id == caller.userId;
    if (!self && !canManageUser(caller, user))
        throw forbidden(QStringLiteral("No tienes permiso para modificar este usuario."));
    const JsonBody body = context.json();
    auto& server = context.server;

    const auto role = readRole(body);
    const auto active = body.optionalBool(QStringLiteral("activo"));
    const auto company = body.optionalText(QStringLiteral("empresa_id"));
    // For oneself, role, activo and company are refused only when they differ, so a client that
    // echoes the current values back still passes.
    if (self) {
        if (role && *role != user.rol) throw forbidden(QStringLiteral("No puedes cambiar tu propio rol."));
        if (active && *active != user.activo)
            throw forbidden(QStringLiteral("No puedes desactivar tu propio usuario."));
        if (company && company != user.empresaId)
            throw forbidden(QStringLiteral("No puedes cambiar tu propia empresa."));
    } else if (!caller.isSuperadmin()) {
        // A non-superadmin may not make someone a superadmin, but may send "superadmin" again for
        // a user who already has that role.
        if (role == Role::Superadmin && user.rol != Role::Superadmin) throw superadminOnlyRole();
        if (company && company != user.empresaId)
            throw forbidden(QStringLiteral("No puedes mover usuarios a otra empresa."));
    } else if (company && company != user.empresaId) {
        requireCompanyExists(server, *company);
    }

    // nombre and email change only when their keys are present. The email is checked only when it
    // changes.
    if (body.has(QStringLiteral("nombre"))) user.nombre = body.requireText(QStringLiteral("nombre"));
    const bool newEmail = body.has(QStringLiteral("email"));
    if (newEmail) {
        user.email = body.requireText(QStringLiteral("email"));
        Accounts::checkEmail(user.email);
    }
    if (role) user.rol = *role;
    if (active) user.activo = *active;
    if (company) user.empresaId = company;
    // Checked after the changes are applied, so demoting a company-less superadmin needs an
    // empresa_id in the same request.
    if (user.rol != Role::Superadmin && !user.empresaId)
        throw badRequest(QStringLiteral("Indica la empresa (empresa_id) del usuario."));
    readProfile(body, user.profile);

    const auto password = body.rawText(QStringLiteral("password"));
    // A password that normalises to empty leaves the stored hash as it is. A real one is checked
    // and hashed before the transaction opens.
    const bool newPassword = password && !Accounts::normalisePassword(*password).isEmpty();
    QString newHash;
    if (newPassword) {
        Accounts::checkPassword(*password, kMinUserPasswordLength);
        newHash = server.passwords.hash(Accounts::normalisePassword(*password));
    }
    user.updatedAt = nowIso();

    UserRecord updated;
    try {
        server.db.inTransaction([&] {
            // emailTaken leaves out this user's own id, so keeping one's own address passes.
            if (newEmail && server.users.emailTaken(user.email, user.id)) throw Accounts::duplicateEmail(user.email);
            server.users.update(user);
            if (newPassword) server.users.setPasswordHash(user.id, newHash);
            // Someone else reset the password or switched the user off: their sessions end now.
            if (!user.activo || (newPassword && !self)) server.sessions.endForUser(user.id);
            // Deleted meanwhile: nothing was written.
            updated = orNotFound(server.users.findById(user.id), QStringLiteral("No se encontró el usuario."));
        });
    } catch (const DatabaseError& error) {
        // Two requests can both pass emailTaken for the same address; the unique constraint stops
        // the second, and it gets the same duplicate-email answer.
        if (error.isUniqueViolation()) throw Accounts::duplicateEmail(user.email);  // taken at the same moment
        throw;
    }
    return Reply::jsonText(jsonOf(updated));
}

Reply deleteUser(RequestContext& context) {
    const Caller& caller = context.caller();
    const UserRecord user = visibleUser(context);
    if (!canManageUser(caller, user)) throw forbidden(QStringLiteral("No tienes permiso para eliminar este usuario."));
    // Deleting oneself is a 409, checked only after the permission.
    if (user.id == caller.userId) throw conflict(QStringLiteral("No puedes eliminar tu propio usuario."));
    auto& server = context.server;
    server.db.inTransaction([&] {
        // The trip check and the removal share one transaction, so the check and the delete see
        // the same state.
        if (server.users.ownsTrips(user.id))
            throw conflict(QStringLiteral("El usuario %1 tiene viajes registrados; desactívalo en lugar de eliminarlo.")
                               .arg(user.nombre));
        server.users.remove(user.id);
    });
    return Reply::noContent();
}

}  // namespace

void registerUserRoutes(Router& router) {
    router.get(R"(/api/v1/users)", [](RequestContext& context) {
        const Reach reach = reachOf(context.caller());
        UserScope scope{reach.empresaId, reach.usuarioId};
        scope.includeInactive = includeInactive(context);
        auto& server = context.server;
        // The key holds the scope and the inactive flag. All user lists share the users data
        // version, so any change to a user drops every one of them.
        const std::string key = "usuarios|" + scope.empresaId.value_or(QString()).toStdString() + "|" +
                                scope.userId.value_or(QString()).toStdString() +
                                (scope.includeInactive ? "|todos" : "|activos");
        return Reply::jsonText(cachedList(server.lists, server.versions, DataVersions::users(), key,
                                          [&] { return jsonListOf(server.users.list(scope)); }));
    });
    router.post(R"(/api/v1/users)", createUser);
    router.put(R"(/api/v1/users/([^/]+))", updateUser);
    router.del(R"(/api/v1/users/([^/]+))", deleteUser);
}

}  // namespace kovalta::server
