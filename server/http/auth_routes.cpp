/*
 * Registers login and logout. Login reads a user name or e-mail and a password from the JSON body,
 * hands them with the client address to signIn, and answers the token, its expiry and the user.
 * Logout ends the caller's bearer token, found by its hash.
 */
#include "auth/sign_in.h"
#include "core/api_error.h"
#include "core/random_ids.h"
#include "http/json_forms.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"

namespace kovalta::server {

void registerAuthRoutes(Router& router) {
    router.post(R"(/api/v1/auth/login)", [](RequestContext& context) {
        const JsonBody body = context.json();
        // "username_or_email" wins when present; otherwise "email" is used, and if both are absent
        // an empty name goes to signIn.
        const QString name = body.has(QStringLiteral("username_or_email"))
                                 ? body.rawText(QStringLiteral("username_or_email")).value_or(QString())
                                 : body.rawText(QStringLiteral("email")).value_or(QString());
        const auto password = body.rawText(QStringLiteral("password"));
        // Only a missing password is refused here; a wrong name or password is left to signIn.
        if (!password) throw badRequest(QStringLiteral("Falta el campo \"password\"."));
        const SignInResult result = signIn(context.server, name, *password, context.clientAddress());
        JsonWriter json;
        json.beginObject().field("token", result.token).field("expires_at", result.expiresAt).key("user");
        write(json, result.user);
        return Reply::jsonText(json.endObject().take());
    });

    router.post(R"(/api/v1/auth/logout)", [](RequestContext& context) {
        // Resolved before the bearer token is dereferenced below; its result is not used here.
        context.caller();
        // Sessions are ended by the token's hash, not the token text.
        context.server.sessions.endToken(hashToken(*context.bearerToken()));
        return Reply::noContent();
    });
}

}  // namespace kovalta::server
