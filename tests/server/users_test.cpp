// Users: listing by role, creation rules, self-service limits, deactivation and deletion.

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

class UsersTest : public EngineTest {
protected:
    // Builds a complete creation body with the given email and role, collaborator by default.
    // empresa_id and rfc are sent as JSON null; the creation test expects the administrator's
    // company to be filled in and rfc to stay null.
    QJsonObject userBody(const QString& email, const QString& rol = QStringLiteral("colaborador")) {
        return {{QStringLiteral("nombre"), QStringLiteral("Persona de prueba")},
                {QStringLiteral("email"), email},
                {QStringLiteral("password"), QStringLiteral("clave-1234")},
                {QStringLiteral("rol"), rol},
                {QStringLiteral("empresa_id"), QJsonValue()},
                {QStringLiteral("rfc"), QJsonValue()},
                {QStringLiteral("contacto_emergencia"), QStringLiteral("Ana (madre)")}};
    }
    // Collects the "id" of each element of the response array, in the order the server returns
    // them.
    static QStringList ids(const ApiResponse& response) {
        QStringList out;
        for (const QJsonValue& user : response.array()) out << user[QStringLiteral("id")].toString();
        return out;
    }
};

TEST_P(UsersTest, ListingFollowsTheRoleAndTheInactiveFlag) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Listados S.A."));
    const TestCompany other = s.createCompany(QStringLiteral("Ajena S.A."));
    const TestAccount accountant = s.createUser(company, QStringLiteral("contador"));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const TestAccount retired = s.createUser(company, QStringLiteral("colaborador"));
    ASSERT_EQ(s.put(QStringLiteral("/api/v1/users/") + retired.id, company.admin.token,
                    QJsonObject{{QStringLiteral("activo"), false}})
                  .status,
              200);

    // The company holds its administrator plus the three created users. With the retired worker
    // filtered out, three remain: administrator, accountant and worker. The other company's
    // administrator never appears.
    const ApiResponse listed = s.get(QStringLiteral("/api/v1/users?include_inactive=false"), company.admin.token);
    EXPECT_EQ(listed.header("Cache-Control"), "no-store") << "personal data is never kept by a browser";
    const QStringList active = ids(listed);
    EXPECT_EQ(active.size(), 3);
    EXPECT_FALSE(active.contains(retired.id));
    EXPECT_FALSE(active.contains(other.admin.id));
    // The accountant gets all four users of the company, including the deactivated one, but not
    // those of the other company.
    const QStringList everyone = ids(s.get(QStringLiteral("/api/v1/users?include_inactive=true"), accountant.token));
    EXPECT_EQ(everyone.size(), 4);
    EXPECT_TRUE(everyone.contains(retired.id));
    // A collaborator sees only themselves, even when asking for inactive users.
    EXPECT_EQ(ids(s.get(QStringLiteral("/api/v1/users?include_inactive=true"), worker.token)), QStringList{worker.id});
    // The superadmin's listing crosses companies, so it contains both the retired worker and the
    // other company's administrator.
    const QStringList all = ids(s.get(QStringLiteral("/api/v1/users?include_inactive=true"), s.superadmin().token));
    EXPECT_TRUE(all.contains(retired.id));
    EXPECT_TRUE(all.contains(other.admin.id));
    // A flag that is neither true nor false gives 400, even for a collaborator whose listing would
    // only hold themselves.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users?include_inactive=quizas"), worker.token).status, 400);
}

TEST_P(UsersTest, AdministratorCreatesUsersInTheirOwnCompany) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Altas S.A."));
    // The email is sent in mixed case. The lowercase login below succeeds, and the differently
    // cased duplicate gets 409, so emails are compared without regard to case.
    const ApiResponse created = s.post(QStringLiteral("/api/v1/users"), company.admin.token,
                                       userBody(QStringLiteral("Nueva.Persona@Altas.example")));
    ASSERT_EQ(created.status, 201);
    const QJsonObject user = created.object();
    EXPECT_EQ(user[QStringLiteral("empresa_id")].toString(), company.id);
    EXPECT_EQ(user[QStringLiteral("empresa_nombre")].toString(), QStringLiteral("Altas S.A."));
    EXPECT_EQ(user[QStringLiteral("contacto_emergencia")].toString(), QStringLiteral("Ana (madre)"));
    // contacto_emergencia_nombre is expected to repeat the given contact text exactly.
    EXPECT_EQ(user[QStringLiteral("contacto_emergencia_nombre")].toString(), QStringLiteral("Ana (madre)"));
    EXPECT_TRUE(user[QStringLiteral("rfc")].isNull());
    EXPECT_FALSE(s.login(QStringLiteral("nueva.persona@altas.example"), QStringLiteral("clave-1234")).isEmpty());

    const ApiResponse duplicate = s.post(QStringLiteral("/api/v1/users"), company.admin.token,
                                         userBody(QStringLiteral("NUEVA.persona@altas.example")));
    EXPECT_EQ(duplicate.status, 409);
    EXPECT_TRUE(duplicate.error().contains(QStringLiteral("Ya existe")));
}

// Describes one refused creation. name labels the test instance and is put into the email so each
// case uses a different address. key is the field that is changed. value replaces that field, or
// removes it when undefined. status and messagePart are the expected code and a piece of the error
// text.
struct BadUserCase {
    const char* name;
    const char* key;
    QJsonValue value;
    int status;
    const char* messagePart;
};

// Parameterised over engine and case together, so it cannot reuse the EngineTest fixture. SetUp
// skips when the engine is not available, and TearDownTestSuite resets the shared servers once the
// whole suite has run.
class UserValidation : public ::testing::TestWithParam<std::tuple<DatabaseEngine, BadUserCase>> {
protected:
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(std::get<0>(GetParam())); }
    static void TearDownTestSuite() { SharedServers::reset(); }
};

TEST_P(UserValidation, RefusesWithAMessageNamingTheProblem) {
    const auto& [engine, c] = GetParam();
    ServerProcess& s = SharedServers::get(engine);
    // One company per engine is kept across all cases. It is created again when none exists yet,
    // when its administrator token is empty, or when the shared server is not running.
    static std::map<DatabaseEngine, TestCompany> companies;
    if (!companies.count(engine) || companies[engine].admin.token.isEmpty() || !s.isRunning())
        companies[engine] = s.createCompany(QStringLiteral("Validaciones S.A."));
    // The base body is valid. Only the field named by the case is then removed or replaced, so
    // each refusal can be tied to that one field.
    QJsonObject body{{QStringLiteral("nombre"), QStringLiteral("Válido")},
                     {QStringLiteral("email"), QStringLiteral("valido.%1@pruebas.example").arg(QLatin1String(c.name))},
                     {QStringLiteral("password"), QStringLiteral("clave-1234")},
                     {QStringLiteral("rol"), QStringLiteral("colaborador")}};
    if (c.value.isUndefined())
        body.remove(QLatin1String(c.key));
    else
        body[QLatin1String(c.key)] = c.value;
    const ApiResponse response = s.post(QStringLiteral("/api/v1/users"), companies[engine].admin.token, body);
    EXPECT_EQ(response.status, c.status) << response.body.toStdString();
    EXPECT_TRUE(response.error().contains(QString::fromUtf8(c.messagePart))) << response.error().toStdString();
}

// Combine yields every engine and case pair, 2 × 10 = 20 instances, each named as the engine name,
// an underscore, and the case name. In short_password, " abc " has five characters but only three
// once trimmed, and it is refused with "al menos 4". Granting superadmin or another company's id
// gives 403 rather than 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserValidation,
    ::testing::Combine(
        ::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
        ::testing::Values(BadUserCase{"missing_name", "nombre", QJsonValue(QJsonValue::Undefined), 400, "\"nombre\""},
                          BadUserCase{"blank_name", "nombre", QStringLiteral("   "), 400, "\"nombre\""},
                          BadUserCase{"numeric_email", "email", 42, 400, "\"email\""},
                          BadUserCase{"bad_email", "email", QStringLiteral("sin-arroba"), 400, "no es válido"},
                          BadUserCase{"no_password", "password", QJsonValue(), 400, "contraseña"},
                          BadUserCase{"short_password", "password", QStringLiteral(" abc "), 400, "al menos 4"},
                          BadUserCase{"unknown_role", "rol", QStringLiteral("jefe"), 400, "jefe"},
                          BadUserCase{"grant_superadmin", "rol", QStringLiteral("superadmin"), 403, "superadmin"},
                          BadUserCase{"other_company", "empresa_id", QStringLiteral("otra-empresa"), 403,
                                      "otra empresa"},
                          BadUserCase{"active_as_text", "activo", QStringLiteral("si"), 400, "\"activo\""})),
    [](const auto& info) { return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

TEST_P(UsersTest, UsersEditTheirOwnPersonalDataButNotTheirAccess) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Perfiles S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const QString path = QStringLiteral("/api/v1/users/") + worker.id;

    // A full body that repeats the worker's current email, role, company and active flag, with a
    // null password. Only nombre and telefono change, and that is allowed.
    QJsonObject own{{QStringLiteral("nombre"), QStringLiteral("Nombre Nuevo")},
                    {QStringLiteral("email"), worker.email},
                    {QStringLiteral("password"), QJsonValue()},
                    {QStringLiteral("rol"), QStringLiteral("colaborador")},
                    {QStringLiteral("empresa_id"), company.id},
                    {QStringLiteral("telefono"), QStringLiteral("33 1111 2222")},
                    {QStringLiteral("activo"), true}};
    const ApiResponse updated = s.put(path, worker.token, own);
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    EXPECT_EQ(updated.object()[QStringLiteral("nombre")].toString(), QStringLiteral("Nombre Nuevo"));
    EXPECT_EQ(updated.object()[QStringLiteral("telefono")].toString(), QStringLiteral("33 1111 2222"));
    EXPECT_FALSE(s.login(worker.email, worker.password).isEmpty()) << "a null password keeps the old one";

    // Each attempt alters one access field of the accepted body, so the 403 can be traced to that
    // field alone.
    for (const auto& [key, value] : {std::pair{QStringLiteral("rol"), QJsonValue(QStringLiteral("administrador"))},
                                     std::pair{QStringLiteral("activo"), QJsonValue(false)},
                                     std::pair{QStringLiteral("empresa_id"), QJsonValue(QStringLiteral("otra"))}}) {
        QJsonObject escalation = own;
        escalation[key] = value;
        EXPECT_EQ(s.put(path, worker.token, escalation).status, 403) << key.toStdString();
    }

    // A non-null password replaces the old one. Unlike the administrator's reset in the
    // deactivation test, a user's own change leaves the current token valid.
    own[QStringLiteral("password")] = QStringLiteral("nueva-clave");
    ASSERT_EQ(s.put(path, worker.token, own).status, 200);
    EXPECT_FALSE(s.login(worker.email, QStringLiteral("nueva-clave")).isEmpty());
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), worker.token).status, 200)
        << "own password change keeps the session";
}

TEST_P(UsersTest, AdministratorCannotGrantSuperadminButSuperadminCan) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Escalada S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const QString path = QStringLiteral("/api/v1/users/") + worker.id;
    // A body holding only rol. The 200 for the contador change shows that partial updates are
    // accepted.
    const QJsonObject promote{{QStringLiteral("rol"), QStringLiteral("superadmin")}};
    EXPECT_EQ(s.put(path, company.admin.token, promote).status, 403);
    EXPECT_EQ(s.put(path, company.admin.token, QJsonObject{{QStringLiteral("rol"), QStringLiteral("contador")}}).status,
              200);
    // The superadmin can grant the role the administrator was refused. After that, the worker is
    // outside the administrator's control.
    const ApiResponse bySuperadmin = s.put(path, s.superadmin().token, promote);
    ASSERT_EQ(bySuperadmin.status, 200);
    EXPECT_EQ(bySuperadmin.object()[QStringLiteral("rol")].toString(), QStringLiteral("superadmin"));
    // Now out of the administrator's reach.
    EXPECT_EQ(s.put(path, company.admin.token, QJsonObject{{QStringLiteral("activo"), false}}).status, 403);
}

TEST_P(UsersTest, DeactivationAndPasswordResetEndSessionsAtOnce) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Bajas S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const TestAccount accountant = s.createUser(company, QStringLiteral("contador"));
    const QString path = QStringLiteral("/api/v1/users/");

    ASSERT_EQ(s.put(path + worker.id, company.admin.token, QJsonObject{{QStringLiteral("activo"), false}}).status, 200);
    // Deactivation invalidates the existing token at once with 401. A fresh login is refused with
    // 403 and a message about deactivation, rather than a credentials error.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), worker.token).status, 401);
    // The empty second argument sends the login request without a token.
    const ApiResponse refused = s.post(QStringLiteral("/api/v1/auth/login"), {},
                                       QJsonObject{{QStringLiteral("username_or_email"), worker.email},
                                                   {QStringLiteral("password"), worker.password}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("desactivado")));

    // A password set by the administrator ends the accountant's session immediately, while the new
    // password still logs in.
    ASSERT_EQ(s.put(path + accountant.id, company.admin.token,
                    QJsonObject{{QStringLiteral("password"), QStringLiteral("reinicio-1")}})
                  .status,
              200);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), accountant.token).status, 401);
    EXPECT_FALSE(s.login(accountant.email, QStringLiteral("reinicio-1")).isEmpty());
}

TEST_P(UsersTest, DeletionRules) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Borrados S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    // Deleting one's own account is refused as a conflict (409) with a message about it being
    // one's own, not as a permission error.
    const ApiResponse self = s.del(QStringLiteral("/api/v1/users/") + company.admin.id, company.admin.token);
    EXPECT_EQ(self.status, 409);
    EXPECT_TRUE(self.error().contains(QStringLiteral("propio")));
    // Deletion gives 204 and invalidates the deleted user's token. A second delete of the same id
    // gives 404.
    EXPECT_EQ(s.del(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token).status, 204);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), worker.token).status, 401);
    EXPECT_EQ(s.del(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token).status, 404);
}

TEST_P(UsersTest, QuotesAndSqlLookingTextAreStoredVerbatim) {
    ServerProcess& s = server();
    // The company name, user name and address hold quotes, semicolons, SQL keywords, a backslash,
    // non-ASCII letters and the LIKE wildcards % and _. All of them must come back exactly as
    // sent.
    const TestCompany company = s.createCompany(QStringLiteral("O'Reilly \"Viajes\"; DROP TABLE usuarios; --"));
    const QString tricky = QStringLiteral("Robert'); DELETE FROM usuarios WHERE ('1'='1 \"Ñandú\" \\ %_");
    QJsonObject body = userBody(QStringLiteral("bobby@pruebas.example"));
    body[QStringLiteral("nombre")] = tricky;
    body[QStringLiteral("domicilio")] = QStringLiteral("Calle 5 #12' OR 1=1 --");
    const ApiResponse created = s.post(QStringLiteral("/api/v1/users"), company.admin.token, body);
    ASSERT_EQ(created.status, 201);
    const QJsonArray users = s.get(QStringLiteral("/api/v1/users"), company.admin.token).array();
    // The new company has only its administrator and the created user, so the list must hold
    // exactly two entries.
    ASSERT_EQ(users.size(), 2);
    bool found = false;
    for (const QJsonValue& user : users) {
        if (user[QStringLiteral("id")] != created.object()[QStringLiteral("id")]) continue;
        found = true;
        EXPECT_EQ(user[QStringLiteral("nombre")].toString(), tricky);
        EXPECT_EQ(user[QStringLiteral("domicilio")].toString(), QStringLiteral("Calle 5 #12' OR 1=1 --"));
        EXPECT_EQ(user[QStringLiteral("empresa_nombre")].toString(),
                  QStringLiteral("O'Reilly \"Viajes\"; DROP TABLE usuarios; --"));
    }
    // found ensures the loop actually matched the created user, since otherwise none of the field
    // checks would run and the test would pass unnoticed.
    EXPECT_TRUE(found);
}

KOVALTA_ON_BOTH_ENGINES(UsersTest);

}  // namespace
}  // namespace kovalta::testing
