#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

// Fiscal UUIDs are compared trimmed and in upper case.
QString fiscalUuidKey(const QString& uuid);

class ExpensesStore {
public:
    explicit ExpensesStore(Database& db) : _db(db) {}

    std::vector<ExpenseRecord> listForTrip(const QString& tripId);  // by date, then creation
    std::optional<ExpenseRecord> findById(const QString& id);
    // Expenses recorded with a fiscal UUID, within one company, or everywhere
    // when no company is given.
    std::vector<ExpenseRecord> findByFiscalUuid(const QString& uuid, const std::optional<QString>& empresaId,
                                                bool everywhere);
    // The same for many UUIDs at once, in order of creation within each chunk of them.
    std::vector<ExpenseRecord> findByFiscalUuids(const QStringList& uuids, const std::optional<QString>& empresaId,
                                                 bool everywhere);

    void insert(const ExpenseRecord& expense);
    // False when the expense is gone.
    bool update(const ExpenseRecord& expense);
    void remove(const QString& id);

private:
    std::vector<ExpenseRecord> query(const QString& whereAndOrder, const QVariantList& params);
    Database& _db;
};

// What a first POST with an Idempotency-Key answered, per company and key.
struct IdempotentAnswer {
    QString viajeId;
    QString respuesta;
};

class IdempotencyStore {
public:
    explicit IdempotencyStore(Database& db) : _db(db) {}

    std::optional<IdempotentAnswer> find(const QString& companyKey, const QString& key);
    // False when the key was taken already (a concurrent holder is waited for).
    bool claim(const QString& companyKey, const QString& key, const IdempotentAnswer& answer);

private:
    Database& _db;
};

}  // namespace kovalta::server
