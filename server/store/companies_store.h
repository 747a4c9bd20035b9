#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

class CompaniesStore {
public:
    explicit CompaniesStore(Database& db) : _db(db) {}

    // With the number of active users counted now.
    std::vector<CompanyRecord> list();
    std::optional<CompanyRecord> findById(const QString& id);

    void insert(const CompanyRecord& company);
    void updateProfile(const CompanyRecord& company);  // nombre, rfc, telefono, email_contacto
    void setStatus(const QString& id, const QString& estatus, const QString& updatedAt);

private:
    Database& _db;
};

}  // namespace kovalta::server
