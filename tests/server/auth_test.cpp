// Sign-in, sessions and lock-out.

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

// Login body: username_or_email takes either the full address or the part before the at sign.
QJsonObject credentials(const QString& name, const QString& password) {
    return {{QStringLiteral("username_or_email"), name}, {QStringLiteral("password"), password}};
}

class AuthTest : public EngineTest {
protected:
    // Signs in without a token, exactly as a signed-out client would.
    ApiResponse signIn(const QString& name, const QString& password) {
        return server().post(QStringLiteral("/api/v1/auth/login"), {}, credentials(name, password));
    }
};

TEST_P(AuthTest, SignInAnswersTokenAndTheUserWithCompanyData) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Viajes del Norte"));
    // The address is sent upper-cased and still matches, so address lookup ignores case.
    const ApiResponse response = signIn(company.admin.email.toUpper(), company.admin.password);
    ASSERT_EQ(response.status, 200);
    const QJsonObject user = response.object()[QStringLiteral("user")].toObject();
    // A token of 256 random bits needs at least ceil(256/6)=43 characters at 6 bits each.
    EXPECT_GE(response.object()[QStringLiteral("token")].toString().size(), 43);  // 256 bits
    EXPECT_EQ(user[QStringLiteral("id")].toString(), company.admin.id);
    EXPECT_EQ(user[QStringLiteral("rol")].toString(), QStringLiteral("administrador"));
    EXPECT_EQ(user[QStringLiteral("activo")].toBool(), true);
    EXPECT_EQ(user[QStringLiteral("empresa_id")].toString(), company.id);
    EXPECT_EQ(user[QStringLiteral("empresa_nombre")].toString(), QStringLiteral("Viajes del Norte"));
    EXPECT_EQ(user[QStringLiteral("empresa_estatus")].toString(), QStringLiteral("activo"));
    EXPECT_FALSE(user[QStringLiteral("empresa_rfc")].toString().isEmpty());
    // Neither the stored hash nor the password may leak into the user object.
    EXPECT_FALSE(user.contains(QStringLiteral("password_hash")));
    EXPECT_FALSE(user.contains(QStringLiteral("password")));
}

TEST_P(AuthTest, NameBeforeTheAtSignWorksOnlyWhenUnambiguous) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Alias S.A."));
    auto create = [&](const QString& email) {
        return s.post(QStringLiteral("/api/v1/users"), company.admin.token,
                      QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Marta")},
                                  {QStringLiteral("email"), email},
                                  {QStringLiteral("password"), QStringLiteral("clave-marta")}});
    };
    ASSERT_EQ(create(QStringLiteral("marta.unica@uno.example")).status, 201);
    // Surrounding blanks and a different case in the short name are ignored while "marta.unica"
    // matches one account.
    EXPECT_EQ(signIn(QStringLiteral("  Marta.Unica "), QStringLiteral("clave-marta")).status, 200);

    ASSERT_EQ(create(QStringLiteral("marta.doble@uno.example")).status, 201);
    ASSERT_EQ(create(QStringLiteral("marta.doble@dos.example")).status, 201);
    // Two accounts share the part before the at sign, so the short name picks no one and is
    // refused with 401. The full address still signs in.
    const ApiResponse ambiguous = signIn(QStringLiteral("marta.doble"), QStringLiteral("clave-marta"));
    EXPECT_EQ(ambiguous.status, 401);
    EXPECT_EQ(signIn(QStringLiteral("marta.doble@dos.example"), QStringLiteral("clave-marta")).status, 200);
}

TEST_P(AuthTest, WrongCredentialsAnswer401WithTheKnownMessage) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Errores S.A."));
    // An unknown name and a wrong password give the same status and message, so the answer does
    // not tell which one was wrong.
    for (const auto& [name, password] : {std::pair{company.admin.email, QStringLiteral("equivocada")},
                                         std::pair{QStringLiteral("nadie@pruebas.example"), company.admin.password}}) {
        const ApiResponse response = signIn(name, password);
        EXPECT_EQ(response.status, 401);
        EXPECT_EQ(response.error(), QStringLiteral("Credenciales incorrectas"));
    }
    // The client trims what it sends; surrounding blanks never matter.
    EXPECT_EQ(signIn(company.admin.email, QStringLiteral("  ") + company.admin.password + QStringLiteral(" ")).status,
              200);
    // A non-string username_or_email is a malformed request, 400, not a failed sign-in.
    EXPECT_EQ(
        s.post(QStringLiteral("/api/v1/auth/login"), {}, QJsonObject{{QStringLiteral("username_or_email"), 5}}).status,
        400);
}

// After five failed attempts, even the right password is answered with 429, a "Demasiados
// intentos" message and a Retry-After header.
TEST_P(AuthTest, RepeatedFailuresLockTheNameEvenForTheRightPassword) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Candado S.A."));
    const TestAccount other = s.createUser(company, QStringLiteral("colaborador"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(company.admin.email, QStringLiteral("mal-%1").arg(i)).status, 401);
    const ApiResponse locked = signIn(company.admin.email, company.admin.password);
    EXPECT_EQ(locked.status, 429);
    EXPECT_TRUE(locked.error().contains(QStringLiteral("Demasiados intentos")));
    EXPECT_FALSE(locked.header("Retry-After").isEmpty());
    // The short name is the same account.
    EXPECT_EQ(signIn(company.admin.email.section(u'@', 0, 0), company.admin.password).status, 429);
    // Other accounts are untouched, and sessions already open keep working.
    EXPECT_EQ(signIn(other.email, other.password).status, 200);
    // The lock only blocks new sign-ins: a token issued before the failures still works.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), company.admin.token).status, 200);
}

TEST_P(AuthTest, TokensAreCheckedOnEveryRequest) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Tokens S.A."));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users")).status, 401);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), QStringLiteral("inventado")).status, 401);
    // The "bearer" scheme in lower case is accepted.
    const ApiResponse lowercaseScheme =
        s.request("GET", QStringLiteral("/api/v1/users"), {}, QJsonValue(QJsonValue::Undefined),
                  {{"Authorization", "bearer " + company.admin.token.toUtf8()}});
    EXPECT_EQ(lowercaseScheme.status, 200);

    // A second session for the same account. Logging it out ends only that token, with 401 and a
    // message, while the first token keeps working.
    const QString second = s.login(company.admin.email, company.admin.password);
    EXPECT_EQ(s.post(QStringLiteral("/api/v1/auth/logout"), second).status, 204);
    const ApiResponse ended = s.get(QStringLiteral("/api/v1/users"), second);
    EXPECT_EQ(ended.status, 401);
    EXPECT_FALSE(ended.error().isEmpty());
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), company.admin.token).status, 200);
}

KOVALTA_ON_BOTH_ENGINES(AuthTest);

}  // namespace
}  // namespace kovalta::testing
