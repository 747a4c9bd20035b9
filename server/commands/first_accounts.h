#pragma once

#include <QString>

namespace kovalta::server {

struct ServerContext;

inline constexpr int kMinSuperadminPasswordLength = 8;

// `kovalta-server bootstrap-superadmin`: creates a system administrator once.
// The password comes from KOVALTA_BOOTSTRAP_PASSWORD or the first line of the
// standard input. Answers the exit code.
int runBootstrapSuperadmin(ServerContext& server, const QString& email, const QString& nombre);

// KOVALTA_SUPERADMIN_EMAIL/_PASSWORD: creates that account when it is absent.
// Throws std::runtime_error when the settings are incomplete or refused.
void ensureConfiguredSuperadmin(ServerContext& server);

}  // namespace kovalta::server
