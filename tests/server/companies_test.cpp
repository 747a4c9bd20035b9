// Own company and the company administration endpoints.

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

class CompaniesTest : public EngineTest {
protected:
    // Scans the superadmin's company list. When the id is not there it returns an empty object, so
    // usuarios_activos would read as 0.
    QJsonObject findCompany(const QString& id) {
        for (const QJsonValue& c :
             server().get(QStringLiteral("/api/v1/superadmin/companies"), server().superadmin().token).array())
            if (c[QStringLiteral("id")].toString() == id) return c.toObject();
        return {};
    }
};

// Creation must answer the stored company: the RFC upper-cased, an empty telefono as null, and one
// active user, its administrator. That administrator can then sign in and sees the new company as
// their own.
TEST_P(CompaniesTest, CreationAnswersTheCompanyAndItsFirstAdministrator) {
    ServerProcess& s = server();
    const QJsonObject body{{QStringLiteral("nombre_empresa"), QStringLiteral("Grupo Industrial del Norte S.A.")},
                           {QStringLiteral("rfc"), QStringLiteral("gin190812ab1")},
                           {QStringLiteral("telefono"), QStringLiteral("")},
                           {QStringLiteral("nombre_admin"), QStringLiteral("Laura Pérez")},
                           {QStringLiteral("email_admin"), QStringLiteral("laura@gin.example")},
                           {QStringLiteral("email_contacto"), QStringLiteral("contacto@gin.example")},
                           {QStringLiteral("password"), QStringLiteral("temporal1")},
                           {QStringLiteral("estatus"), QStringLiteral("activo")}};
    const ApiResponse created = s.post(QStringLiteral("/api/v1/superadmin/companies"), s.superadmin().token, body);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const QJsonObject company = created.object()[QStringLiteral("empresa")].toObject();
    EXPECT_EQ(company[QStringLiteral("nombre")].toString(), QStringLiteral("Grupo Industrial del Norte S.A."));
    EXPECT_EQ(company[QStringLiteral("rfc")].toString(), QStringLiteral("GIN190812AB1"));
    EXPECT_TRUE(company[QStringLiteral("telefono")].isNull());
    EXPECT_EQ(company[QStringLiteral("estatus")].toString(), QStringLiteral("activo"));
    EXPECT_EQ(company[QStringLiteral("usuarios_activos")].toInt(), 1);
    const QString token = s.login(QStringLiteral("laura@gin.example"), QStringLiteral("temporal1"));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/companies/me"), token).object()[QStringLiteral("id")],
              company[QStringLiteral("id")]);

    // Same administrator address again: nothing is created, not even the company.
    QJsonObject again = body;
    // Only the company name changes, so the 409 comes from the repeated administrator address. The
    // list check then shows the company row was not left behind either.
    again[QStringLiteral("nombre_empresa")] = QStringLiteral("Duplicada S.A.");
    EXPECT_EQ(s.post(QStringLiteral("/api/v1/superadmin/companies"), s.superadmin().token, again).status, 409);
    for (const QJsonValue& c : s.get(QStringLiteral("/api/v1/superadmin/companies"), s.superadmin().token).array())
        EXPECT_NE(c[QStringLiteral("nombre")].toString(), QStringLiteral("Duplicada S.A."));

    QJsonObject weak = body;
    weak[QStringLiteral("email_admin")] = QStringLiteral("otra@gin.example");
    // A 5-character password is refused with 400, and the message contains "6".
    weak[QStringLiteral("password")] = QStringLiteral("12345");
    const ApiResponse refused = s.post(QStringLiteral("/api/v1/superadmin/companies"), s.superadmin().token, weak);
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("6")));
    QJsonObject badRfc = body;
    // "ABC" fails RFC validation, 400, even with every other field valid.
    badRfc[QStringLiteral("rfc")] = QStringLiteral("ABC");
    EXPECT_EQ(s.post(QStringLiteral("/api/v1/superadmin/companies"), s.superadmin().token, badRfc).status, 400);
}

TEST_P(CompaniesTest, ActiveUsersAreCountedLive) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Conteo S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    s.createUser(company, QStringLiteral("contador"));
    // 3 counts the administrator created with the company, the collaborator and the accountant.
    EXPECT_EQ(findCompany(company.id)[QStringLiteral("usuarios_activos")].toInt(), 3);
    s.put(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token,
          QJsonObject{{QStringLiteral("activo"), false}});
    // Deactivating the collaborator drops the count to 2 on the next read, so the figure is
    // computed when listed.
    EXPECT_EQ(findCompany(company.id)[QStringLiteral("usuarios_activos")].toInt(), 2);
}

TEST_P(CompaniesTest, AdministratorEditsTheirOwnCompany) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Perfil S.A."));
    const QJsonObject edit{{QStringLiteral("nombre"), QStringLiteral("Perfil Renovado S.A. de C.V.")},
                           {QStringLiteral("rfc"), QStringLiteral("PRE010101AB1")},
                           {QStringLiteral("telefono"), QStringLiteral("477 123 4567")},
                           {QStringLiteral("email_contacto"), QStringLiteral("")}};
    const ApiResponse updated = s.put(QStringLiteral("/api/v1/companies/me"), company.admin.token, edit);
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    EXPECT_EQ(updated.object()[QStringLiteral("nombre")].toString(), QStringLiteral("Perfil Renovado S.A. de C.V."));
    // An empty email_contacto is stored as null, as telefono is on creation.
    EXPECT_TRUE(updated.object()[QStringLiteral("email_contacto")].isNull());
    const ApiResponse read = s.get(QStringLiteral("/api/v1/companies/me"), company.admin.token);
    EXPECT_EQ(read.object()[QStringLiteral("telefono")].toString(), QStringLiteral("477 123 4567"));

    QJsonObject badEmail = edit;
    // An address whose domain has no dot is refused with 400.
    badEmail[QStringLiteral("email_contacto")] = QStringLiteral("correo@sinpunto");
    EXPECT_EQ(s.put(QStringLiteral("/api/v1/companies/me"), company.admin.token, badEmail).status, 400);
    // The superadmin belongs to no company, so companies/me is 404.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/companies/me"), s.superadmin().token).status, 404);
}

TEST_P(CompaniesTest, SuspensionEndsSessionsAndSignInUntilReactivated) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Suspendida S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const QString statusPath = QStringLiteral("/api/v1/superadmin/companies/%1/status").arg(company.id);

    const ApiResponse suspended =
        s.put(statusPath, s.superadmin().token, QJsonObject{{QStringLiteral("estatus"), QStringLiteral("suspendido")}});
    ASSERT_EQ(suspended.status, 200);
    EXPECT_EQ(suspended.object()[QStringLiteral("estatus")].toString(), QStringLiteral("suspendido"));
    // Suspension ends open sessions at once: existing tokens of both the collaborator and the
    // administrator get 401.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), worker.token).status, 401);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/companies/me"), company.admin.token).status, 401);
    const ApiResponse refused = s.post(QStringLiteral("/api/v1/auth/login"), {},
                                       QJsonObject{{QStringLiteral("username_or_email"), worker.email},
                                                   {QStringLiteral("password"), worker.password}});
    // Signing in while suspended is 403, not 401, and the message contains "suspendida".
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("suspendida")));

    // "cerrado" is not an accepted status and gives 400.
    EXPECT_EQ(
        s.put(statusPath, s.superadmin().token, QJsonObject{{QStringLiteral("estatus"), QStringLiteral("cerrado")}})
            .status,
        400);
    ASSERT_EQ(
        s.put(statusPath, s.superadmin().token, QJsonObject{{QStringLiteral("estatus"), QStringLiteral("activo")}})
            .status,
        200);
    // After reactivation the same credentials sign in again.
    EXPECT_FALSE(s.login(worker.email, worker.password).isEmpty());
}

TEST_P(CompaniesTest, SuperadminEditsAnyCompanyAndUnknownIdsAre404) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Editable S.A."));
    // A JSON null telefono is accepted here, alongside an empty string in the other edits.
    const QJsonObject edit{{QStringLiteral("nombre"), QStringLiteral("Editada S.A.")},
                           {QStringLiteral("rfc"), QStringLiteral("EDI010101AB1")},
                           {QStringLiteral("telefono"), QJsonValue()},
                           {QStringLiteral("email_contacto"), QStringLiteral("nuevo@editada.example")}};
    const ApiResponse updated =
        s.put(QStringLiteral("/api/v1/superadmin/companies/") + company.id, s.superadmin().token, edit);
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.object()[QStringLiteral("email_contacto")].toString(), QStringLiteral("nuevo@editada.example"));
    // The superadmin's edit is visible to the company's own administrator through companies/me.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/companies/me"), company.admin.token)
                  .object()[QStringLiteral("nombre")]
                  .toString(),
              QStringLiteral("Editada S.A."));
    // An unknown company id gives 404 on both the edit route and the status route.
    EXPECT_EQ(s.put(QStringLiteral("/api/v1/superadmin/companies/no-existe"), s.superadmin().token, edit).status, 404);
    EXPECT_EQ(s.put(QStringLiteral("/api/v1/superadmin/companies/no-existe/status"), s.superadmin().token,
                    QJsonObject{{QStringLiteral("estatus"), QStringLiteral("activo")}})
                  .status,
              404);
}

KOVALTA_ON_BOTH_ENGINES(CompaniesTest);

}  // namespace
}  // namespace kovalta::testing
