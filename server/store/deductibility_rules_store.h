#pragma once

#include <QString>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

// Each company's deductibility rules over time.
class DeductibilityRulesStore {
public:
    explicit DeductibilityRulesStore(Database& db) : _db(db) {}

    // Oldest first; empty when the company keeps the defaults.
    std::vector<DeductibilityRulesRecord> list(const QString& empresaId);
    // The company's whole table becomes `rules`.
    void replace(const QString& empresaId, const std::vector<DeductibilityRulesRecord>& rules);

private:
    Database& _db;
};

}  // namespace kovalta::server
