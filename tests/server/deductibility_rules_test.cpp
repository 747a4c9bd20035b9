// Each company's deductibility rules: read by all its users, written by its administrador only.

#include "server_fixture.h"

#include <QJsonArray>

#include <functional>

namespace kovalta::testing {
namespace {

class DeductibilityRulesTest : public EngineTest {};

const QString kRules = QStringLiteral("/api/v1/companies/me/deductibility-rules");

// One rule entry where only the start date and the domestic food cap vary. "hospedaje_nacional" is
// JSON null in every entry, so each comparison below also checks that a null cap comes back as
// null.
QJsonObject rulesFrom(const char* since, double food) {
    return {{QStringLiteral("vigente_desde"), QString::fromLatin1(since)},
            {QStringLiteral("alimentos_nacional"), food},
            {QStringLiteral("alimentos_extranjero"), 1500},
            {QStringLiteral("hospedaje_nacional"), QJsonValue()},
            {QStringLiteral("hospedaje_extranjero"), 3850},
            {QStringLiteral("renta_auto"), 850},
            {QStringLiteral("pago_efectivo_maximo"), 2000}};
}

// Wraps a list of rules under "reglas", the shape every PUT here sends.
QJsonObject body(const QJsonArray& rules) { return {{QStringLiteral("reglas"), rules}}; }

TEST_P(DeductibilityRulesTest, TheAdministratorReplacesTheTableAndEveryColleagueReadsIt) {
    ServerProcess& s = server();
    const TestCompany a = s.createCompany(QStringLiteral("Reglas A"));
    const TestCompany b = s.createCompany(QStringLiteral("Reglas B"));
    const TestAccount worker = s.createUser(a, QStringLiteral("colaborador"));
    // With no rules stored, the read gives an empty list rather than any defaults.
    EXPECT_EQ(s.get(kRules, worker.token).array(), QJsonArray()) << "none stored: the defaults apply";

    // Sent newest first; the answer and every later read list the rules oldest first.
    const QJsonArray table{rulesFrom("2026-07-01", 800.5), rulesFrom("2026-01-01", 750)};
    const ApiResponse saved = s.put(kRules, a.admin.token, body(table));
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const QJsonArray oldestFirst{rulesFrom("2026-01-01", 750), rulesFrom("2026-07-01", 800.5)};
    EXPECT_EQ(saved.array(), oldestFirst);
    EXPECT_EQ(s.get(kRules, worker.token).array(), oldestFirst);
    // Company B's list stays empty after A's change.
    EXPECT_EQ(s.get(kRules, b.admin.token).array(), QJsonArray()) << "another company keeps its own";

    // A colaborador's PUT is refused with 403; the admin's PUT of an empty list then empties the
    // table.
    const ApiResponse refused = s.put(kRules, worker.token, body({}));
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("Solo un administrador")));
    ASSERT_EQ(s.put(kRules, a.admin.token, body({})).status, 200);
    EXPECT_EQ(s.get(kRules, worker.token).array(), QJsonArray()) << "emptied: back to the defaults";
}

// `body` is a function, so each instantiation builds its own bad request when the test runs.
struct BadRulesCase {
    const char* name;
    std::function<QJsonObject()> body;
    const char* message;
};

class BadRules : public ::testing::TestWithParam<std::tuple<DatabaseEngine, BadRulesCase>> {
protected:
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(std::get<0>(GetParam())); }
    static void TearDownTestSuite() { SharedServers::reset(); }
};

// An undefined `value` removes the key; any other value replaces it. For example,
// withValue("renta_auto", -1) is one 2026-01-01 rule whose renta_auto is -1.
QJsonObject withValue(const char* key, const QJsonValue& value) {
    QJsonObject rules = rulesFrom("2026-01-01", 750);
    if (value.isUndefined())
        rules.remove(QLatin1String(key));
    else
        rules[QLatin1String(key)] = value;
    return body({rules});
}

// A known table is stored first, so the last check shows that a refused PUT leaves it exactly as
// it was.
TEST_P(BadRules, AreRefusedAndTheTableKept) {
    const auto& [engine, c] = GetParam();
    ServerProcess& s = SharedServers::get(engine);
    const TestCompany company = s.createCompany(QStringLiteral("Reglas malas"));
    ASSERT_EQ(s.put(kRules, company.admin.token, body({rulesFrom("2025-01-01", 700)})).status, 200);
    const ApiResponse response = s.put(kRules, company.admin.token, c.body());
    EXPECT_EQ(response.status, 400);
    EXPECT_TRUE(response.error().contains(QString::fromUtf8(c.message))) << response.error().toStdString();
    EXPECT_EQ(s.get(kRules, company.admin.token).array(), QJsonArray{rulesFrom("2025-01-01", 700)});
}

// Two engines times seven bad bodies give fourteen cases; each message is matched as a substring
// of the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRules,
    ::testing::Combine(
        ::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
        ::testing::Values(
            BadRulesCase{"no_list", [] { return QJsonObject{}; }, "Falta la lista de reglas"},
            BadRulesCase{"negative_cap", [] { return withValue("renta_auto", -1); },
                         "El tope \"renta_auto\" no puede ser negativo."},
            BadRulesCase{"cap_as_text", [] { return withValue("alimentos_nacional", QStringLiteral("750")); },
                         "debe ser un número"},
            BadRulesCase{"missing_cap", [] { return withValue("pago_efectivo_maximo", QJsonValue::Undefined); },
                         "Falta el campo \"pago_efectivo_maximo\""},
            BadRulesCase{"bad_date", [] { return withValue("vigente_desde", QStringLiteral("01/07/2026")); },
                         "AAAA-MM-DD"},
            BadRulesCase{"same_date_twice",
                         [] {
                             // Two rules with the same start date, refused even though their food
                             // caps differ.
                             return body({rulesFrom("2026-01-01", 750), rulesFrom("2026-01-01", 800)});
                         },
                         "Hay dos reglas vigentes desde el 2026-01-01."},
            BadRulesCase{"entry_not_an_object", [] { return body({QJsonValue(3)}); }, "debe ser un objeto"})),
    [](const auto& info) { return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

KOVALTA_ON_BOTH_ENGINES(DeductibilityRulesTest);

}  // namespace
}  // namespace kovalta::testing
