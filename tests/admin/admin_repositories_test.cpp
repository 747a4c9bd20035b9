// The company and company-administration repositories against the real server,
// and their handling of answers the server does not give.

#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "support/fake_platform.h"
#include "support/loopback_proxy.h"
#include "support/scripted_server.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// A body that is not a JSON object, or is not JSON at all, yields an empty object, so a comparison
// with it fails plainly.
QJsonObject bodyOf(const ReceivedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Tests against the real server. A LoopbackProxy sits between the client and the server and
// records every request the repositories send. The server has to start first, because the proxy is
// built from its port.
class AdminRepositoriesAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Viajes del Norte"));
        proxy = std::make_unique<LoopbackProxy>(server.port());
        client.updateConfig(proxy->baseUrl());
    }

    // Needs a system-administrator token on the client. It reads the full list and gives nullopt
    // when no company has that id.
    std::optional<Company> listed(const QString& id) {
        for (const Company& c : runTask(superAdmin.getCompanies()))
            if (c.id() == id) return c;
        return std::nullopt;
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    std::unique_ptr<LoopbackProxy> proxy;
    // Both repositories share this one client, so changing client.token switches the identity of
    // every call that follows.
    HttpApiClient client;
    HttpCompanyRepository companies{&client};
    HttpSuperAdminRepository superAdmin{&client};
};

TEST_F(AdminRepositoriesAgainstServer, AnAdministratorReadsAndEditsTheirOwnCompany) {
    client.token = company.admin.token;
    const Company mine = runTask(companies.getMyCompany());
    EXPECT_EQ(mine.id(), company.id);
    EXPECT_EQ(mine.nombre(), "Viajes del Norte");
    EXPECT_TRUE(mine.isActive());

    // Counts the requests sent before the update, so that requestLines(mark) and requests()[mark]
    // cover only this call. The update is a PUT followed by a GET that reads the company back.
    const qsizetype mark = proxy->requests().size();
    const Company saved =
        runTask(companies.updateMyCompany(QStringLiteral("Viajes del Norte S.A."), QStringLiteral("VNO010101AB1"),
                                          std::nullopt, QStringLiteral("hola@norte.example")));
    EXPECT_EQ(proxy->requestLines(mark), (QStringList{"PUT /api/v1/companies/me", "GET /api/v1/companies/me"}));
    // A phone left as nullopt is still sent, as an empty string.
    EXPECT_EQ(bodyOf(proxy->requests()[mark]), (QJsonObject{{"nombre", "Viajes del Norte S.A."},
                                                            {"rfc", "VNO010101AB1"},
                                                            {"telefono", ""},
                                                            {"email_contacto", "hola@norte.example"}}));
    EXPECT_EQ(saved.nombre(), "Viajes del Norte S.A.");
    EXPECT_EQ(saved.rfc(), "VNO010101AB1");
    EXPECT_EQ(saved.emailContacto(), "hola@norte.example");
    EXPECT_EQ(runTask(companies.getMyCompany()).nombre(), "Viajes del Norte S.A.");
}

// A 400 from the server surfaces as an HttpApiException with the server's text after a "Bad state:
// " prefix, and nothing is saved. Role limits are checked too: an administrator cannot list
// companies, and a collaborator can read their company but cannot change it.
TEST_F(AdminRepositoriesAgainstServer, RefusalsReachTheCallerWithTheServersMessage) {
    client.token = company.admin.token;
    try {
        runTask(
            companies.updateMyCompany(QStringLiteral("Viajes"), QStringLiteral("CORTO"), std::nullopt, std::nullopt));
        FAIL() << "a short RFC was accepted";
    } catch (const HttpApiException& e) {
        EXPECT_EQ(e.statusCode(), 400);
        EXPECT_EQ(e.toString(), "Bad state: El RFC debe tener 12 o 13 caracteres.");
    }
    EXPECT_EQ(runTask(companies.getMyCompany()).nombre(), "Viajes del Norte") << "nothing changed";

    EXPECT_THROW(runTask(superAdmin.getCompanies()), HttpApiException)
        << "an administrator is not the system administrator";
    const TestAccount collaborator = server.createUser(company, QStringLiteral("colaborador"));
    client.token = collaborator.token;
    EXPECT_EQ(runTask(companies.getMyCompany()).id(), company.id);
    EXPECT_THROW(runTask(companies.updateMyCompany(QStringLiteral("Otra"), QStringLiteral("VNO010101AB1"), std::nullopt,
                                                   std::nullopt)),
                 HttpApiException);
}

// Registration sends all eight fields under the server's names and makes a company with one active
// user, its first administrator. That administrator can sign in with the password given at
// registration.
TEST_F(AdminRepositoriesAgainstServer, TheSystemAdministratorRegistersEditsAndSuspendsCompanies) {
    client.token = server.superadmin().token;
    NewCompany input{QStringLiteral("Grupo Industrial del Norte S.A."),
                     QStringLiteral("GIN190812AB1"),
                     QStringLiteral("33 1111 2222"),
                     QStringLiteral("Laura Gómez"),
                     QStringLiteral("laura@gin.example"),
                     QStringLiteral("contacto@gin.example"),
                     QStringLiteral("temporal1"),
                     QStringLiteral("activo")};
    // Marks the request count so that requests()[mark] is the registration POST itself.
    const qsizetype mark = proxy->requests().size();
    const Company created = runTask(superAdmin.createCompany(input));
    EXPECT_EQ(bodyOf(proxy->requests()[mark]), (QJsonObject{{"nombre_empresa", "Grupo Industrial del Norte S.A."},
                                                            {"rfc", "GIN190812AB1"},
                                                            {"telefono", "33 1111 2222"},
                                                            {"nombre_admin", "Laura Gómez"},
                                                            {"email_admin", "laura@gin.example"},
                                                            {"email_contacto", "contacto@gin.example"},
                                                            {"password", "temporal1"},
                                                            {"estatus", "activo"}}));
    EXPECT_FALSE(created.id().isEmpty());
    EXPECT_EQ(created.nombre(), "Grupo Industrial del Norte S.A.");
    EXPECT_EQ(listed(created.id())->usuariosActivos(), 1) << "its first administrator";
    const QString adminToken = server.login(QStringLiteral("laura@gin.example"), QStringLiteral("temporal1"));

    // Phone and contact email are passed as nullopt; only the name and RFC are checked afterwards.
    runTask(superAdmin.updateCompany(created.id(), QStringLiteral("GIN Norte"), QStringLiteral("GIN190812AB2"),
                                     std::nullopt, std::nullopt));
    const auto edited = listed(created.id());
    EXPECT_EQ(edited->nombre(), "GIN Norte");
    EXPECT_EQ(edited->rfc(), "GIN190812AB2");

    // Suspension ends existing sessions, so the administrator's earlier token now gets 401, and it
    // refuses new sign-ins with an error text. Reactivation brings sign-in back.
    runTask(superAdmin.updateStatus(created.id(), QStringLiteral("suspendido")));
    EXPECT_TRUE(listed(created.id())->isSuspended());
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/companies/me"), adminToken).status, 401) << "its sessions ended";
    const ApiResponse refused =
        server.post(QStringLiteral("/api/v1/auth/login"), {},
                    QJsonObject{{"username_or_email", "laura@gin.example"}, {"password", "temporal1"}});
    EXPECT_NE(refused.status, 200);
    EXPECT_FALSE(refused.error().isEmpty());

    runTask(superAdmin.updateStatus(created.id(), QStringLiteral("activo")));
    EXPECT_TRUE(listed(created.id())->isActive());
    server.login(QStringLiteral("laura@gin.example"), QStringLiteral("temporal1"));
}

// An administrator email that another account already uses makes the registration fail, and the
// company count stays what it was before.
TEST_F(AdminRepositoriesAgainstServer, ARegistrationTheServerRefusesCreatesNothing) {
    client.token = server.superadmin().token;
    const qsizetype before = runTask(superAdmin.getCompanies()).size();
    // The empty braces leave phone and contact email empty.
    NewCompany taken{QStringLiteral("Duplicada"),
                     QStringLiteral("DUP190812AB1"),
                     {},
                     QStringLiteral("Otro Admin"),
                     company.admin.email,
                     {},
                     QStringLiteral("temporal1"),
                     QStringLiteral("activo")};
    EXPECT_THROW(runTask(superAdmin.createCompany(taken)), HttpApiException) << "the administrator's e-mail is taken";
    EXPECT_EQ(runTask(superAdmin.getCompanies()).size(), before);
}

// Answers the real server never gives, from a scripted one.
class AdminRepositoriesAnswers : public ::testing::Test {
protected:
    // The scripted server replies with the queued answers in order, one per request, so every test
    // queues exactly as many answers as the calls it makes.
    void SetUp() override { client.updateConfig(scripted.baseUrl()); }
    FakePlatform platform;
    ScriptedServer scripted;
    HttpApiClient client;
    HttpCompanyRepository companies{&client};
    HttpSuperAdminRepository superAdmin{&client};
    // A registration that passes the client's checks; only its shape matters here, because the
    // scripted server ignores it.
    NewCompany input{QStringLiteral("Nueva"),  QStringLiteral("NUE190812AB1"), {},
                     QStringLiteral("A"),      QStringLiteral("a@b.example"),  {},
                     QStringLiteral("123456"), QStringLiteral("activo")};
};

// When an "empresa" object is present, the company is read from it and the top-level fields are
// ignored; without it, the answer itself is the company. An answer that is not an object ends in a
// GenericException carrying the registration message.
TEST_F(AdminRepositoriesAnswers, ACreatedCompanyIsReadFromItsEnvelopeOrFromTheAnswerItself) {
    scripted.enqueue(
        ScriptedAnswer::json(201, R"({"empresa": {"id": "e1", "nombre": "Dentro"}, "id": "x", "nombre": "Fuera"})"));
    EXPECT_EQ(runTask(superAdmin.createCompany(input)).nombre(), "Dentro");
    scripted.enqueue(ScriptedAnswer::json(201, R"({"id": "e2", "nombre": "Directa", "estatus": "activo"})"));
    const Company direct = runTask(superAdmin.createCompany(input));
    EXPECT_EQ(direct.id(), "e2");
    EXPECT_EQ(direct.nombre(), "Directa");

    scripted.enqueue(ScriptedAnswer::json(201, R"(["no"])"));
    try {
        runTask(superAdmin.createCompany(input));
        FAIL();
    } catch (const GenericException& e) {
        EXPECT_EQ(e.toString(), "Exception: Respuesta inesperada al crear empresa");
    }
}

// Each call gets its own queued answer. A string instead of a company throws StateError. An object
// where a list was expected gives no companies. A list that holds one non-object element throws
// FormatError for the whole list.
TEST_F(AdminRepositoriesAnswers, UnexpectedShapes) {
    scripted.enqueue(ScriptedAnswer::json(200, R"("texto")"));
    try {
        runTask(companies.getMyCompany());
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.toString(), "Bad state: Respuesta inesperada al consultar los datos de empresa");
    }
    scripted.enqueue(ScriptedAnswer::json(200, R"({"empresas": []})"));
    EXPECT_TRUE(runTask(superAdmin.getCompanies()).isEmpty()) << "anything but a list is no companies";
    scripted.enqueue(ScriptedAnswer::json(200, R"([{"id": "e1"}, 7])"));
    EXPECT_THROW(runTask(superAdmin.getCompanies()), FormatError) << "one bad element fails the list";
}

// The id is percent-encoded as one path segment: "/" becomes %2F and "?" becomes %3F, so "a/b?c"
// cannot add path segments or a query. The status route then appends /status after the encoded id.
// A nullopt contact email goes out as an empty string.
TEST_F(AdminRepositoriesAnswers, IdsStayOnePathSegment) {
    scripted.enqueue(ScriptedAnswer::json(200, "{}"));
    scripted.enqueue(ScriptedAnswer::json(200, "{}"));
    runTask(superAdmin.updateCompany(QStringLiteral("a/b?c"), QStringLiteral("N"), QStringLiteral("NUE190812AB1"),
                                     QStringLiteral("33"), std::nullopt));
    runTask(superAdmin.updateStatus(QStringLiteral("a/b"), QStringLiteral("suspendido")));
    const auto requests = scripted.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].target, "/api/v1/superadmin/companies/a%2Fb%3Fc");
    EXPECT_EQ(bodyOf(requests[0]),
              (QJsonObject{{"nombre", "N"}, {"rfc", "NUE190812AB1"}, {"telefono", "33"}, {"email_contacto", ""}}));
    EXPECT_EQ(requests[1].target, "/api/v1/superadmin/companies/a%2Fb/status");
    EXPECT_EQ(bodyOf(requests[1]), (QJsonObject{{"estatus", "suspendido"}}));
}

}  // namespace
