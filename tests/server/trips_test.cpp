// Trips: codes, validation, listing by role, assignment, closing and reopening, cascade delete.

#include <QDate>
#include <QRegularExpression>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

// KOVALTA_ON_BOTH_ENGINES at the end of the file runs each TripsTest once per database engine.
class TripsTest : public EngineTest {};

// Gives the code expected for a trip: VIA, the current year and the number zero-padded to six
// digits, e.g. 42 gives VIA-<year>-000042.
QString yearCode(int number) {
    return QStringLiteral("VIA-%1-%2").arg(QDate::currentDate().year()).arg(number, 6, 10, QLatin1Char('0'));
}

TEST_P(TripsTest, CreationAnswersTheStoredTripWithACodePerCompany) {
    ServerProcess& s = server();
    // Two new companies are created, so each one starts its numbering at 1.
    const TestCompany a = s.createCompany(QStringLiteral("Códigos A"));
    const TestCompany b = s.createCompany(QStringLiteral("Códigos B"));
    const TestAccount worker = s.createUser(a, QStringLiteral("colaborador"));

    QJsonObject body = tripBody(QStringLiteral("Visita a planta"));
    body[QStringLiteral("notas")] = QStringLiteral("Llevar muestras");
    const ApiResponse created = s.post(QStringLiteral("/api/v1/trips"), worker.token, body);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const QJsonObject trip = created.object();
    // The first trip of company a gets number 1, and the trip is owned by its creator in the
    // creator's company, with status activo.
    EXPECT_EQ(trip[QStringLiteral("codigo")].toString(), yearCode(1));
    EXPECT_EQ(trip[QStringLiteral("usuario_id")].toString(), worker.id);
    EXPECT_EQ(trip[QStringLiteral("empresa_id")].toString(), a.id);
    EXPECT_EQ(trip[QStringLiteral("estatus")].toString(), QStringLiteral("activo"));
    EXPECT_EQ(trip[QStringLiteral("presupuesto_asignado")].toDouble(), 12500.5);
    EXPECT_EQ(trip[QStringLiteral("fecha_inicio")].toString(), QStringLiteral("2024-03-04"));
    EXPECT_EQ(trip[QStringLiteral("notas")].toString(), QStringLiteral("Llevar muestras"));
    EXPECT_EQ(trip[QStringLiteral("destino")].toString(), QStringLiteral("Monterrey"));
    EXPECT_TRUE(trip[QStringLiteral("cerrado_at")].isNull());
    // Reading the trip back must give exactly the object the creation answered.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/trips/") + idOf(trip), worker.token).object(), trip);

    // A second trip in a, made by its admin rather than the worker, gets 2, while b's first trip
    // gets 1, so the numbering counts per company, not per user or per server.
    EXPECT_EQ(createTrip(s, a.admin.token, QStringLiteral("Segundo"))[QStringLiteral("codigo")].toString(),
              yearCode(2));
    EXPECT_EQ(createTrip(s, b.admin.token, QStringLiteral("Primero de B"))[QStringLiteral("codigo")].toString(),
              yearCode(1));
    // A superadmin has no company: their trips are numbered apart, under "local".
    EXPECT_EQ(createTrip(s, s.superadmin().token, QStringLiteral("Sin empresa"))[QStringLiteral("codigo")].toString(),
              yearCode(1));
}

// One invalid body: key is the field changed, value replaces it or, when undefined, removes it,
// and message is a substring the error must contain.
struct BadTripCase {
    const char* name;
    const char* key;
    QJsonValue value;
    const char* message;
};

// Pairs each bad case with an engine; a missing engine skips the case, and the shared servers are
// reset once the suite finishes.
class TripValidation : public ::testing::TestWithParam<std::tuple<DatabaseEngine, BadTripCase>> {
protected:
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(std::get<0>(GetParam())); }
    static void TearDownTestSuite() { SharedServers::reset(); }
};

TEST_P(TripValidation, RefusesWithTheRecordsMessage) {
    const auto& [engine, c] = GetParam();
    ServerProcess& s = SharedServers::get(engine);
    const QString token = s.superadmin().token;
    QJsonObject body = tripBody(QStringLiteral("Válido"));
    // An undefined value stands for leaving the key out entirely.
    if (c.value.isUndefined())
        body.remove(QLatin1String(c.key));
    else
        body[QLatin1String(c.key)] = c.value;
    const ApiResponse response = s.post(QStringLiteral("/api/v1/trips"), token, body);
    EXPECT_EQ(response.status, 400);
    EXPECT_TRUE(response.error().contains(QString::fromUtf8(c.message))) << response.error().toStdString();
    // The same rules hold for edits.
    const QJsonObject trip = createTrip(s, token, QStringLiteral("Editable"));
    // The same invalid body sent as an edit of a valid trip must also be refused.
    EXPECT_EQ(s.put(QStringLiteral("/api/v1/trips/") + idOf(trip), token, body).status, 400);
}

// Ten bad cases, each on both engines: blank or missing name, negative or textual budget, dates
// out of order, impossible or not in YYYY-MM-DD form, an unknown or capitalised scope, and the
// near flag sent as text; "Extranjero" failing shows that the scope must match in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripValidation,
    ::testing::Combine(
        ::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
        ::testing::Values(BadTripCase{"blank_name", "nombre", QStringLiteral("  "),
                                      "El nombre del viaje no puede estar vacío."},
                          BadTripCase{"missing_name", "nombre", QJsonValue(QJsonValue::Undefined), "\"nombre\""},
                          BadTripCase{"negative_budget", "presupuesto_asignado", -0.01,
                                      "El presupuesto asignado no puede ser negativo."},
                          BadTripCase{"budget_as_text", "presupuesto_asignado", QStringLiteral("100"), "número"},
                          BadTripCase{"end_before_start", "fecha_fin", QStringLiteral("2024-03-03"),
                                      "La fecha de fin no puede ser anterior a la fecha de inicio."},
                          BadTripCase{"impossible_date", "fecha_inicio", QStringLiteral("2024-02-30"), "fecha"},
                          BadTripCase{"day_first_date", "fecha_inicio", QStringLiteral("04/03/2024"), "AAAA-MM-DD"},
                          BadTripCase{"unknown_scope", "ambito", QStringLiteral("internacional"),
                                      "El destino del viaje debe ser \"nacional\" o \"extranjero\"."},
                          BadTripCase{"scope_in_capitals", "ambito", QStringLiteral("Extranjero"), "\"extranjero\""},
                          BadTripCase{"near_flag_as_text", "dentro_50km", QStringLiteral("si"), "true o false"})),
    [](const auto& info) { return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

TEST_P(TripsTest, EdgesOfValidationAreAccepted) {
    ServerProcess& s = server();
    QJsonObject body = tripBody(QStringLiteral("Un día"));
    // These limits must pass: a zero budget and an end date equal to the start date.
    body[QStringLiteral("presupuesto_asignado")] = 0;
    // The end date is copied before the start gains a time part, so fecha_fin stays the plain date
    // 2024-03-04.
    body[QStringLiteral("fecha_fin")] = body[QStringLiteral("fecha_inicio")];
    body[QStringLiteral("fecha_inicio")] = QStringLiteral("2024-03-04T00:00:00.000");
    const ApiResponse response = s.post(QStringLiteral("/api/v1/trips"), s.superadmin().token, body);
    ASSERT_EQ(response.status, 201) << response.body.toStdString();
    // The start, sent as 2024-03-04T00:00:00.000, comes back as the bare date 2024-03-04.
    EXPECT_EQ(response.object()[QStringLiteral("fecha_inicio")].toString(), QStringLiteral("2024-03-04"));
}

TEST_P(TripsTest, ListingFollowsTheRoleAndTheOwnerFilter) {
    ServerProcess& s = server();
    const TestCompany a = s.createCompany(QStringLiteral("Listas A"));
    const TestCompany b = s.createCompany(QStringLiteral("Listas B"));
    const TestAccount ana = s.createUser(a, QStringLiteral("colaborador"));
    const TestAccount beto = s.createUser(a, QStringLiteral("colaborador"));
    const TestAccount accountant = s.createUser(a, QStringLiteral("contador"));
    const QString anaTrip = idOf(createTrip(s, ana.token, QStringLiteral("De Ana")));
    const QString betoTrip = idOf(createTrip(s, beto.token, QStringLiteral("De Beto")));
    const QString otherTrip = idOf(createTrip(s, b.admin.token, QStringLiteral("De B")));
    // ids returns the ids of the trips a request lists, in the order the server gives them.
    auto ids = [&](const QString& query, const QString& token) {
        QStringList out;
        for (const QJsonValue& t : s.get(QStringLiteral("/api/v1/trips") + query, token).array())
            out << t[QStringLiteral("id")].toString();
        return out;
    };
    // A collaborator sees only their own trip.
    EXPECT_EQ(ids({}, ana.token), QStringList{anaTrip});
    // Filtering by a colleague's id gives a collaborator an empty list, not an error.
    EXPECT_EQ(ids(QStringLiteral("?usuario_id=") + beto.id, ana.token), QStringList());
    EXPECT_EQ(ids(QStringLiteral("?usuario_id=") + ana.id, ana.token), QStringList{anaTrip});
    // The accountant sees both of the company's trips and none of b's; Beto's trip was created
    // second, so it comes first.
    EXPECT_EQ(ids({}, accountant.token), (QStringList{betoTrip, anaTrip}));  // newest first
    EXPECT_EQ(ids(QStringLiteral("?usuario_id=") + beto.id, a.admin.token), QStringList{betoTrip});
    // An admin filtering by a user of another company gets an empty list.
    EXPECT_EQ(ids(QStringLiteral("?usuario_id=") + b.admin.id, a.admin.token), QStringList());
    // The superadmin's listing spans both companies.
    const QStringList all = ids({}, s.superadmin().token);
    EXPECT_TRUE(all.contains(anaTrip) && all.contains(otherTrip));
}

TEST_P(TripsTest, AccountantsAndAdministratorsAssignTripsWithinTheirCompany) {
    ServerProcess& s = server();
    const TestCompany a = s.createCompany(QStringLiteral("Asignaciones A"));
    const TestCompany b = s.createCompany(QStringLiteral("Asignaciones B"));
    const TestAccount accountant = s.createUser(a, QStringLiteral("contador"));
    const TestAccount worker = s.createUser(a, QStringLiteral("colaborador"));
    const TestAccount retired = s.createUser(a, QStringLiteral("colaborador"));
    // Setting activo to false makes this collaborator the inactive owner tried below.
    s.put(QStringLiteral("/api/v1/users/") + retired.id, a.admin.token, QJsonObject{{QStringLiteral("activo"), false}});

    // An accountant and an administrator may each name the owner, and the trip lands in the
    // owner's company, not the creator's.
    for (const QString& token : {accountant.token, a.admin.token}) {
        const QJsonObject trip = createTrip(s, token, QStringLiteral("Asignado"), worker.id);
        EXPECT_EQ(trip[QStringLiteral("usuario_id")].toString(), worker.id);
        EXPECT_EQ(trip[QStringLiteral("empresa_id")].toString(), a.id);
    }
    auto attempt = [&](const QString& token, const QString& owner) {
        return s.post(QStringLiteral("/api/v1/trips"), token, tripBody(QStringLiteral("Intento"), owner));
    };
    // An inactive owner and an owner from another company are refused with 400; a collaborator
    // naming someone else, or a superadmin naming anyone, gets 403; a collaborator naming themself
    // is accepted.
    EXPECT_EQ(attempt(a.admin.token, retired.id).status, 400);
    EXPECT_EQ(attempt(a.admin.token, b.admin.id).status, 400);
    EXPECT_EQ(attempt(worker.token, accountant.id).status, 403);
    EXPECT_EQ(attempt(s.superadmin().token, worker.id).status, 403);
    EXPECT_EQ(attempt(worker.token, worker.id).status, 201);
}

TEST_P(TripsTest, EditsKeepNotesTheClientDoesNotSend) {
    ServerProcess& s = server();
    const QString token = s.superadmin().token;
    QJsonObject body = tripBody(QStringLiteral("Con notas"));
    body[QStringLiteral("notas")] = QStringLiteral("Reservar sala");
    const QString id = idOf(s.post(QStringLiteral("/api/v1/trips"), token, body).object());
    // The edit leaves out notas and sends destino as null: an absent key keeps the stored value,
    // while an explicit null clears it.
    QJsonObject edit = tripBody(QStringLiteral("Renombrado"));
    edit[QStringLiteral("destino")] = QJsonValue();
    const ApiResponse updated = s.put(QStringLiteral("/api/v1/trips/") + id, token, edit);
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.object()[QStringLiteral("nombre")].toString(), QStringLiteral("Renombrado"));
    EXPECT_EQ(updated.object()[QStringLiteral("notas")].toString(), QStringLiteral("Reservar sala"));
    EXPECT_TRUE(updated.object()[QStringLiteral("destino")].isNull());
}

TEST_P(TripsTest, ScopeAndNearFlagAreStoredAndKeptWhenAClientLeavesThemOut) {
    ServerProcess& s = server();
    const QString token = s.superadmin().token;
    const QJsonObject plain = createTrip(s, token, QStringLiteral("Sin campos nuevos"));
    // A body without ambito and dentro_50km stores the defaults, nacional and false.
    EXPECT_EQ(plain[QStringLiteral("ambito")].toString(), QStringLiteral("nacional"));
    EXPECT_EQ(plain[QStringLiteral("dentro_50km")], QJsonValue(false));

    QJsonObject abroad = tripBody(QStringLiteral("Houston"));
    abroad[QStringLiteral("ambito")] = QStringLiteral("extranjero");
    abroad[QStringLiteral("dentro_50km")] = true;
    const QString id = idOf(s.post(QStringLiteral("/api/v1/trips"), token, abroad).object());
    const QString path = QStringLiteral("/api/v1/trips/") + id;
    // An edit from a client that knows nothing of them keeps both.
    ASSERT_EQ(s.put(path, token, tripBody(QStringLiteral("Houston y Dallas"))).status, 200);
    const QJsonObject kept = s.get(path, token).object();
    EXPECT_EQ(kept[QStringLiteral("ambito")].toString(), QStringLiteral("extranjero"));
    EXPECT_EQ(kept[QStringLiteral("dentro_50km")], QJsonValue(true));
    // Sending the two keys explicitly does change them, here back to the defaults.
    QJsonObject back = tripBody(QStringLiteral("Houston y Dallas"));
    back[QStringLiteral("ambito")] = QStringLiteral("nacional");
    back[QStringLiteral("dentro_50km")] = false;
    const QJsonObject changed = s.put(path, token, back).object();
    EXPECT_EQ(changed[QStringLiteral("ambito")].toString(), QStringLiteral("nacional"));
    EXPECT_EQ(changed[QStringLiteral("dentro_50km")], QJsonValue(false));
    // The listing, newest first, must show the same stored scope for the edited trip.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/trips"), token).array().first()[QStringLiteral("ambito")].toString(),
              QStringLiteral("nacional"));
}

TEST_P(TripsTest, ClosedTripsRefuseChangesUntilAnAdministratorReopensThem) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Cierres S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const TestAccount accountant = s.createUser(company, QStringLiteral("contador"));
    const QString id = idOf(createTrip(s, worker.token, QStringLiteral("Por cerrar")));
    const QString expense = idOf(createExpense(s, worker.token, id, expenseBody(100)));
    const QString trip = QStringLiteral("/api/v1/trips/") + id;

    // Reopening a trip that is still open is a conflict, 409, not a permission error.
    const ApiResponse reopenOpen = s.post(trip + QStringLiteral("/reopen"), company.admin.token,
                                          QJsonObject{{QStringLiteral("motivo"), QStringLiteral("Sin razón real")}});
    EXPECT_EQ(reopenOpen.status, 409);
    const ApiResponse closed = s.post(trip + QStringLiteral("/close"), worker.token);
    ASSERT_EQ(closed.status, 200);
    EXPECT_EQ(closed.object()[QStringLiteral("estatus")].toString(), QStringLiteral("cerrado"));
    EXPECT_FALSE(closed.object()[QStringLiteral("cerrado_at")].toString().isEmpty());
    // Closing a trip that is already closed is also 409.
    EXPECT_EQ(s.post(trip + QStringLiteral("/close"), worker.token).status, 409);

    // All five requests run while the vector is built, in this order, and each must be refused
    // with 409 and a message mentioning cerrado; the delete uses the admin token, so its 409 comes
    // from the closed state and not from the role.
    const std::vector<std::pair<const char*, ApiResponse>> refusals = {
        {"edit", s.put(trip, worker.token, tripBody(QStringLiteral("Cambio")))},
        {"delete", s.del(trip, company.admin.token)},
        {"add expense", s.post(trip + QStringLiteral("/expenses"), worker.token, expenseBody(50))},
        {"edit expense", s.put(QStringLiteral("/api/v1/expenses/") + expense, worker.token, expenseBody(60))},
        {"delete expense", s.del(QStringLiteral("/api/v1/expenses/") + expense, worker.token)},
    };
    for (const auto& [what, response] : refusals) {
        EXPECT_EQ(response.status, 409) << what;
        EXPECT_TRUE(response.error().contains(QStringLiteral("cerrado")))
            << what << ": " << response.error().toStdString();
    }

    const QJsonObject reason{{QStringLiteral("motivo"), QStringLiteral("Falta la factura del hotel")}};
    // Neither the owner nor the accountant may reopen, even with a valid reason.
    EXPECT_EQ(s.post(trip + QStringLiteral("/reopen"), worker.token, reason).status, 403);
    EXPECT_EQ(s.post(trip + QStringLiteral("/reopen"), accountant.token, reason).status, 403);
    // " abc " has five characters with its spaces but three without, so the 400 whose message
    // names 5 shows that the reason is counted after trimming.
    const ApiResponse tooShort = s.post(trip + QStringLiteral("/reopen"), company.admin.token,
                                        QJsonObject{{QStringLiteral("motivo"), QStringLiteral(" abc ")}});
    EXPECT_EQ(tooShort.status, 400);
    EXPECT_TRUE(tooShort.error().contains(QStringLiteral("5")));
    // A valid reason reopens the trip: the status returns to activo, the reason is kept and
    // cerrado_at is cleared.
    const ApiResponse reopened = s.post(trip + QStringLiteral("/reopen"), company.admin.token, reason);
    ASSERT_EQ(reopened.status, 200);
    EXPECT_EQ(reopened.object()[QStringLiteral("estatus")].toString(), QStringLiteral("activo"));
    EXPECT_EQ(reopened.object()[QStringLiteral("motivo_reapertura")].toString(),
              QStringLiteral("Falta la factura del hotel"));
    EXPECT_TRUE(reopened.object()[QStringLiteral("cerrado_at")].isNull());
    // Expenses can be added again once the trip is reopened.
    EXPECT_EQ(s.post(trip + QStringLiteral("/expenses"), worker.token, expenseBody(50)).status, 201);
}

TEST_P(TripsTest, DeletingATripDeletesItsExpensesAndFreesItsOwner) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Cascada S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const QString id = idOf(createTrip(s, worker.token, QStringLiteral("Efímero")));
    QJsonObject withUuid = expenseBody(300);
    // The expense carries a uuid_cfdi so that its removal can be checked through the uuid search
    // afterwards.
    withUuid[QStringLiteral("uuid_cfdi")] = QStringLiteral("6f1c2a7e-0000-4000-8000-00000000cafe");
    const QString expense = idOf(createExpense(s, worker.token, id, withUuid));

    // A user who still owns a trip cannot be deleted; the 409 message points to deactivation
    // instead.
    const ApiResponse refused = s.del(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("desactívalo")));

    // Deleting the trip as its owner removes its expense too: afterwards both the trip and the
    // expense answer 404.
    ASSERT_EQ(s.del(QStringLiteral("/api/v1/trips/") + id, worker.token).status, 204);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/trips/") + id, worker.token).status, 404);
    EXPECT_EQ(s.put(QStringLiteral("/api/v1/expenses/") + expense, worker.token, expenseBody(10)).status, 404);
    // The search uses the stored UUID in upper case and must find nothing.
    EXPECT_TRUE(s.get(QStringLiteral("/api/v1/expenses?uuid_cfdi=6F1C2A7E-0000-4000-8000-00000000CAFE"), worker.token)
                    .array()
                    .isEmpty());
    // With its only trip gone, the user can now be deleted.
    EXPECT_EQ(s.del(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token).status, 204);
}

KOVALTA_ON_BOTH_ENGINES(TripsTest);

}  // namespace
}  // namespace kovalta::testing
