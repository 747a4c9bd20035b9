#pragma once

#include <QString>

#include "store/records.h"

namespace kovalta::server {

struct ServerContext;

struct SignInResult {
    QString token;
    QString expiresAt;
    UserRecord user;
};

// Checks a sign-in name (an e-mail address, or the part before '@' when only
// one user has it) and a password, and opens a session. Throws ApiError:
// 401 wrong credentials, 403 inactive user or suspended company, 429 locked.
SignInResult signIn(ServerContext& server, const QString& name, const QString& password, const QString& clientAddress);

}  // namespace kovalta::server
