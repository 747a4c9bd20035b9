#pragma once

#include "config/server_config.h"
#include "store/list_cache.h"
#include "store/companies_store.h"
#include "store/creation_keys_store.h"
#include "store/data_versions.h"
#include "store/database.h"
#include "store/deductibility_rules_store.h"
#include "store/expenses_store.h"
#include "store/files_store.h"
#include "store/sat_checks_store.h"
#include "sat/sat_wakeup.h"
#include "store/login_attempts_store.h"
#include "store/sessions_store.h"
#include "store/trips_store.h"
#include "store/users_store.h"

namespace kovalta::server {

class PasswordHasher;

// What every request handler reaches: settings, storage and password hashing.
struct ServerContext {
    ServerContext(const ServerConfig& config, Database& db, const PasswordHasher& passwords)
        : config(config), db(db), passwords(passwords), users(db), companies(db), sessions(db), files(db), settings(db),
          loginAttempts(db), trips(db), expenses(db), idempotency(db), creationKeys(db), versions(db), satChecks(db),
          deductibilityRules(db) {}

    const ServerConfig& config;
    Database& db;
    const PasswordHasher& passwords;
    UsersStore users;
    CompaniesStore companies;
    SessionsStore sessions;
    FilesStore files;
    SettingsStore settings;
    LoginAttemptsStore loginAttempts;
    TripsStore trips;
    ExpensesStore expenses;
    IdempotencyStore idempotency;
    CreationKeysStore creationKeys;
    DataVersions versions;
    ListCache lists;
    SatChecksStore satChecks;
    SatWakeup satWakeup;
    DeductibilityRulesStore deductibilityRules;
};

}  // namespace kovalta::server
