/*
 * Validates and creates users and companies. prepare checks the address and password, fills the
 * record and hashes the password outside any transaction; insert stores the record inside one and
 * checks the address again. createCompany puts the company and its administrator in a single
 * transaction.
 */
#include "auth/accounts.h"

#include <QRegularExpression>

#include "auth/passwords.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "store/companies_store.h"
#include "store/database.h"
#include "store/users_store.h"

namespace kovalta::server {

ApiError Accounts::duplicateEmail(const QString& email) {
    return conflict(QStringLiteral("Ya existe un usuario con el correo %1.").arg(email));
}

void Accounts::checkPassword(const QString& password, int minLength) {
    if (normalisePassword(password).size() < minLength)
        throw badRequest(QStringLiteral("La contraseña debe tener al menos %1 caracteres.").arg(minLength));
}

void Accounts::checkEmail(const QString& email) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!pattern.match(email).hasMatch())
        throw badRequest(QStringLiteral("El correo electrónico \"%1\" no es válido.").arg(email));
}

UserRecord Accounts::prepare(const NewUser& input, int minPasswordLength) const {
    checkEmail(input.email);
    checkPassword(input.password, minPasswordLength);
    UserRecord user;
    user.id = newId();
    user.empresaId = input.empresaId;
    user.nombre = input.nombre;
    user.email = input.email.trimmed();
    user.rol = input.rol;
    user.activo = input.activo;
    user.profile = input.profile;
    user.createdAt = user.updatedAt = nowIso();
    // An early check, so a taken address fails before the costly hash; insert repeats it because
    // another request may take the address in between.
    if (_users.emailTaken(user.email)) throw duplicateEmail(user.email);
    // The hash is made from the trimmed password, the same form used when passwords are compared.
    user.passwordHash = _passwords.hash(normalisePassword(input.password));
    return user;
}

void Accounts::insert(const UserRecord& user, const Alongside& alongside) {
    try {
        _db.inTransaction([&] {
            if (_users.emailTaken(user.email)) throw duplicateEmail(user.email);
            _users.insert(user);
            if (alongside)
                alongside(orNotFound(_users.findById(user.id), QStringLiteral("No se encontró el usuario.")));
        });
    } catch (const DatabaseError& error) {
        if (error.isUniqueViolation()) throw duplicateEmail(user.email);  // registered at the same moment
        // Any other database error propagates unchanged.
        throw;
    }
}

UserRecord Accounts::createUser(const NewUser& input, int minPasswordLength, const Alongside& alongside) {
    // Hashing, the slow part, happens before any write lock is taken.
    const UserRecord user = prepare(input, minPasswordLength);
    insert(user, alongside);
    // Reads back the stored row, so the result shows what the store saved rather than the prepared
    // record.
    return orNotFound(_users.findById(user.id), QStringLiteral("No se encontró el usuario."));
}

std::pair<CompanyRecord, UserRecord> Accounts::createCompany(CompanyRecord company, NewUser admin) {
    company.id = newId();
    company.createdAt = company.updatedAt = nowIso();
    // The administrator is placed in the new company as administrador, whatever the input said,
    // and must meet the longer company-admin password minimum.
    admin.empresaId = company.id;
    admin.rol = Role::Administrador;
    const UserRecord user = prepare(admin, kMinCompanyAdminPasswordLength);
    _db.inTransaction([&] {
        _companies.insert(company);
        insert(user);
    });
    return {orNotFound(_companies.findById(company.id), QStringLiteral("No se encontró la empresa.")),
            orNotFound(_users.findById(user.id), QStringLiteral("No se encontró el usuario."))};
}

}  // namespace kovalta::server
