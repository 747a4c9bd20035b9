#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "store/records.h"

namespace kovalta::server {

class ApiError;
class Database;
class PasswordHasher;
class UsersStore;
class CompaniesStore;

inline constexpr int kMinUserPasswordLength = 4;  // what the user form asks
inline constexpr int kMinCompanyAdminPasswordLength = 6;

struct NewUser {
    QString nombre;
    QString email;
    QString password;
    Role rol = Role::Colaborador;
    std::optional<QString> empresaId;
    bool activo = true;
    std::array<std::optional<QString>, kUserProfileColumns.size()> profile;
};

// Creating accounts and companies, with the same checks wherever they come
// from (the API, the bootstrap command, settings, the demo).
class Accounts {
public:
    Accounts(Database& db, UsersStore& users, CompaniesStore& companies, const PasswordHasher& passwords)
        : _db(db), _users(users), _companies(companies), _passwords(passwords) {}

    // Passwords are compared without surrounding blanks, as clients send them.
    static QString normalisePassword(const QString& password) { return password.trimmed(); }
    // 400 when the password is shorter than minLength once normalised.
    static void checkPassword(const QString& password, int minLength);
    // 400 when the text is not an e-mail address.
    static void checkEmail(const QString& email);
    // 409: the address belongs to another user.
    static ApiError duplicateEmail(const QString& email);

    // `alongside` runs in the transaction that inserts the user, once it is stored.
    using Alongside = std::function<void(const UserRecord& stored)>;
    UserRecord createUser(const NewUser& input, int minPasswordLength = kMinUserPasswordLength,
                          const Alongside& alongside = {});
    // The company and its first administrator, in one transaction.
    std::pair<CompanyRecord, UserRecord> createCompany(CompanyRecord company, NewUser admin);

private:
    UserRecord prepare(const NewUser& input, int minPasswordLength) const;
    void insert(const UserRecord& user, const Alongside& alongside = {});

    Database& _db;
    UsersStore& _users;
    CompaniesStore& _companies;
    const PasswordHasher& _passwords;
};

}  // namespace kovalta::server
