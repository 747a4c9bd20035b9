// Every invoice checked with the SAT's status service (a fake on loopback): answers kept per expense,
// failures retried and never taken for cancellations, the rate held, restarts and instances sharing
// one queue, and closings that must acknowledge cancelled invoices.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "fake_sat.h"
#include "server_fixture.h"

namespace kovalta::testing {
namespace {

using namespace std::chrono_literals;

// Returns a fresh random UUID in uppercase without braces, so each invoice is checked under its
// own key.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

class SatChecksTest : public EngineTest {
protected:
    // Holds one company, a collaborator in it, and a trip created with that collaborator's token.
    struct Workspace {
        TestCompany company;
        TestAccount worker;
        QString trip;
    };
    // Points the server at the fake, allows 50 checks per second, and retries failed checks after
    // one second. Any extra options are appended after these.
    ServerOptions checkingWith(const FakeSat& sat, QStringList more = {}) const {
        return optionsWith(QStringList{QStringLiteral("--sat-status-url"), sat.url(), QStringLiteral("--sat-rate"),
                                       QStringLiteral("50"), QStringLiteral("--sat-retry-after"), QStringLiteral("1s")}
                           << more);
    }
    static Workspace workspace(ServerProcess& s, const QString& name) {
        Workspace w;
        w.company = s.createCompany(name);
        w.worker = s.createUser(w.company, QStringLiteral("colaborador"));
        w.trip = idOf(createTrip(s, w.worker.token, QStringLiteral("Viaje de ") + name));
        return w;
    }
};

// Passed to waitForSat. An expense counts as settled once its state is neither unchecked nor a
// query error, and the expense id is ignored.
bool settled(const QString&, const QString& estado) {
    return estado != u"sin_verificar" && estado != u"error_consulta";
}

TEST_P(SatChecksTest, EachAnswerIsKeptWithItsExpenseAsTheSatWroteIt) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const Workspace w = workspace(s, QStringLiteral("Respuestas S.A."));
    // expected maps each expense id to its state, while uuidOf holds only the expenses scripted in
    // the loop below.
    std::map<QString, QString> expected;  // expense id -> state
    std::map<QString, QString> uuidOf;
    // Each pair gives the fake's scripted answer and the state the server must store. The last two
    // pairs store a state that differs from their answer.
    for (const auto& [answer, estado] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("vigente"), QStringLiteral("vigente")},
                                                  {QStringLiteral("cancelado"), QStringLiteral("cancelado")},
                                                  {QStringLiteral("no_encontrado"), QStringLiteral("no_encontrado")},
                                                  {QStringLiteral("601"), QStringLiteral("no_verificable")},
                                                  {QStringLiteral("efos"), QStringLiteral("vigente")}}) {
        const QString uuid = newUuid();
        sat.script(uuid, {satAnswer(answer)});
        const QString id = addInvoice(s, w.worker.token, w.trip, cfdiXml(uuid), uuid);
        expected[id] = estado;
        uuidOf[id] = uuid;
    }
    // An expense with no XML at all must end as no_verificable without any request being sent for
    // it.
    const QString withoutXml = idOf(createExpense(s, w.worker.token, w.trip, expenseBody(80)));
    expected[withoutXml] = QStringLiteral("no_verificable");
    // XML that is not a CFDI must also end as no_verificable, and the fake must never see its
    // UUID.
    const QString notCfdi = addInvoice(s, w.worker.token, w.trip, "<Factura/>", QStringLiteral("NO-ES-CFDI"));
    expected[notCfdi] = QStringLiteral("no_verificable");
    // This UUID is not scripted, so the fake gives its default answer, expected here as vigente.
    // Its request is compared with a fixture further down.
    const QString golden =
        addInvoice(s, w.worker.token, w.trip, satFixture(QStringLiteral("../cfdi/gasolina_cfdi40.xml")),
                   QStringLiteral("0E4D7C1B-2A3F-4B5C-8D9E-112233445566"));
    expected[golden] = QStringLiteral("vigente");

    // Blocks until every expense of the trip is settled, then returns each expense's sat object
    // keyed by id.
    const auto sat1 = waitForSat(s, w.worker.token, w.trip, settled);
    for (const auto& [id, estado] : expected)
        EXPECT_EQ(sat1.at(id)[QStringLiteral("estado")].toString(), estado) << id.toStdString();
    // Returns the sat object of the first scripted expense with that state, or an empty object if
    // there is none. uuidOf leaves the unscripted expenses out.
    const auto byAnswer = [&](const QString& state) {
        for (const auto& [id, e] : expected)
            if (e == state && uuidOf.count(id)) return sat1.at(id);
        return QJsonObject();
    };
    const QJsonObject cancelled = byAnswer(QStringLiteral("cancelado"));
    // The SAT's answer fields must be kept exactly as the SAT wrote them.
    EXPECT_EQ(cancelled[QStringLiteral("codigo_estatus")].toString(),
              QStringLiteral("S - Comprobante obtenido satisfactoriamente."));
    EXPECT_EQ(cancelled[QStringLiteral("es_cancelable")].toString(), QStringLiteral("Cancelable con aceptación"));
    EXPECT_EQ(cancelled[QStringLiteral("estatus_cancelacion")].toString(), QStringLiteral("Cancelado con aceptación"));
    EXPECT_EQ(cancelled[QStringLiteral("validacion_efos")].toString(), QStringLiteral("200"));
    EXPECT_FALSE(cancelled[QStringLiteral("verificado_en")].toString().isEmpty());
    // This expense was never queried, so it has no check time.
    EXPECT_TRUE(sat1.at(withoutXml)[QStringLiteral("verificado_en")].isNull());

    // One request per CFDI, none for what has no expression; the request is the golden one.
    for (const auto& [id, uuid] : uuidOf) EXPECT_EQ(sat.requestsFor(uuid), 1) << uuid.toStdString();
    // The non-CFDI's UUID must never reach the fake.
    EXPECT_EQ(sat.requestsFor(QStringLiteral("NO-ES-CFDI")), 0);
    bool sawGolden = false;
    // Every request must share the same SOAP method, path and headers, and only the golden one is
    // compared byte for byte with its fixture.
    for (const ReceivedRequest& request : sat.received()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path(), "/ConsultaCFDIService.svc");
        EXPECT_EQ(request.header("SOAPAction"), "http://tempuri.org/IConsultaCFDIService/Consulta");
        EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
        if (request.body.contains("0E4D7C1B-2A3F-4B5C-8D9E-112233445566")) {
            sawGolden = true;
            EXPECT_EQ(request.body.toStdString(),
                      satFixture(QStringLiteral("consulta_gasolina_cfdi40.xml")).toStdString());
        }
    }
    // Fails if the golden request was never sent.
    EXPECT_TRUE(sawGolden);
}

TEST_P(SatChecksTest, FailedQueriesAreRetriedAndNeverTakenForCancellations) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const Workspace w = workspace(s, QStringLiteral("Reintentos S.A."));
    const QString uuid = newUuid();
    // Scripts four answers, given in turn: a 503 fault, a dropped connection, a cancellation sent
    // with status 500, and finally vigente.
    sat.script(uuid, {satAnswer(QStringLiteral("fault"), 503), ScriptedAnswer::close(),
                      satAnswer(QStringLiteral("cancelado"), 500), satAnswer(QStringLiteral("vigente"))});
    const QString id = addInvoice(s, w.worker.token, w.trip, cfdiXml(uuid), uuid);

    bool sawQueryError = false;
    // The predicate sees every state the server passes through. cancelado must never appear,
    // because the only cancellation arrived with a 500.
    const auto last = waitForSat(s, w.worker.token, w.trip, [&](const QString&, const QString& estado) {
        EXPECT_NE(estado, u"cancelado");
        sawQueryError = sawQueryError || estado == u"error_consulta";
        return estado == u"vigente";
    });
    EXPECT_TRUE(sawQueryError);
    EXPECT_EQ(last.at(id)[QStringLiteral("estado")].toString(), QStringLiteral("vigente"));
    // One request per scripted answer, with the retries counted.
    EXPECT_EQ(sat.requestsFor(uuid), 4);
}

TEST_P(SatChecksTest, TimeOutsAndRefusedConnectionsAreQueryErrors) {
    FakeSat sat;
    // Adds --sat-retry-after 1h after the one-second value that checkingWith already passes.
    ServerProcess s(checkingWith(sat, {QStringLiteral("--sat-retry-after"), QStringLiteral("1h")}));
    const Workspace w = workspace(s, QStringLiteral("Sin respuesta S.A."));
    const QString uuid = newUuid();
    // The fake holds this request open and never answers it.
    sat.script(uuid, {ScriptedAnswer::hang()});
    const QString hung = addInvoice(s, w.worker.token, w.trip, cfdiXml(uuid), uuid);
    // The 10 s limit per request ends the wait.
    const auto answered =
        waitForSat(s, w.worker.token, w.trip, [](const QString&, const QString& e) { return e != u"sin_verificar"; });
    EXPECT_EQ(answered.at(hung)[QStringLiteral("estado")].toString(), QStringLiteral("error_consulta"));
    // Frees the request the fake was holding before the next server starts.
    sat.releaseHangs();

    // No one listens on this port, so every connection is refused. This server is not given
    // checkingWith's rate and retry options.
    ServerProcess refused(
        optionsWith({QStringLiteral("--sat-status-url"),
                     QStringLiteral("http://127.0.0.1:%1/ConsultaCFDIService.svc").arg(unusedLoopbackPort())}));
    const Workspace r = workspace(refused, QStringLiteral("Rechazo S.A."));
    const QString uuid2 = newUuid();
    const QString id = addInvoice(refused, r.worker.token, r.trip, cfdiXml(uuid2), uuid2);
    const auto after = waitForSat(refused, r.worker.token, r.trip,
                                  [](const QString&, const QString& e) { return e != u"sin_verificar"; });
    EXPECT_EQ(after.at(id)[QStringLiteral("estado")].toString(), QStringLiteral("error_consulta"));
    // The log must say that the check will be retried.
    EXPECT_TRUE(refused.log().contains(QStringLiteral("se reintentará"))) << refused.log().toStdString();
}

TEST_P(SatChecksTest, PendingChecksSurviveARestartAndKeepTheRate) {
    // Queued while checks were off, then the server starts again with them on.
    ServerProcess first(optionsWith({QStringLiteral("--sat-status-url"), QStringLiteral("off")}));
    const Workspace w = workspace(first, QStringLiteral("Pendientes S.A."));
    std::vector<QString> uuids;
    for (int i = 0; i < 6; ++i) {
        uuids.push_back(newUuid());
        addInvoice(first, w.worker.token, w.trip, cfdiXml(uuids.back()), uuids.back());
    }
    // With checks off, every invoice stays unchecked.
    for (const auto& [id, status] : satOfTrip(first, w.worker.token, w.trip))
        EXPECT_EQ(status[QStringLiteral("estado")].toString(), QStringLiteral("sin_verificar"));
    // Asking for a check while checks are off is answered with 503.
    EXPECT_EQ(first.post(QStringLiteral("/api/v1/trips/%1/sat-check").arg(w.trip), w.worker.token).status, 503);
    first.stop();

    FakeSat sat;
    constexpr double kRate = 4;
    ServerOptions again = optionsWith(
        {QStringLiteral("--sat-status-url"), sat.url(), QStringLiteral("--sat-rate"), QString::number(kRate)});
    // Reuses the first server's database, so the checks it queued carry over.
    again.sharedDatabaseUrl = first.databaseLocation();
    ServerProcess second(again);
    // The second server must work through the six queued checks without any new request to prompt
    // it.
    const auto done = waitForSat(second, w.worker.token, w.trip, settled);
    for (const auto& [id, status] : done)
        EXPECT_EQ(status[QStringLiteral("estado")].toString(), QStringLiteral("vigente"));
    for (const QString& uuid : uuids) EXPECT_EQ(sat.requestsFor(uuid), 1);
    const auto arrivals = sat.arrivals();
    // There must be exactly one arrival per invoice.
    ASSERT_EQ(arrivals.size(), uuids.size());
    // N checks take at least (N - 1) / rate from the first to the last.
    const double spanSeconds = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
    // Six arrivals at 4 per second span at least (6 - 1) / 4 = 1.25 s, less 0.02 s allowed for
    // timing slack.
    EXPECT_GE(spanSeconds, (static_cast<double>(arrivals.size()) - 1) / kRate - 0.02);
}

// The acknowledgements stored for a trip, read from the database itself.
QStringList acknowledgements(const ServerProcess& s, const QString& trip) {
    // Reads the server's database directly, so the check does not rest on what the API reports.
    const QString location = s.databaseLocation();
    // A fresh connection name on each call keeps separate calls from clashing in Qt's registry of
    // named connections.
    const QString name = QStringLiteral("ack-") + QUuid::createUuid().toString(QUuid::Id128);
    QStringList rows;
    {
        // A location that starts with postgres is read as a URL, and anything else is treated as a
        // SQLite file path.
        const bool pg = location.startsWith(u"postgres");
        QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (pg) {
            const QUrl url(location);
            db.setHostName(url.host());
            // Falls back to 5432 when the URL names no port.
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setPassword(url.password());
            // The URL path without its leading slash is the database name.
            db.setDatabaseName(url.path().mid(1));
        } else {
            db.setDatabaseName(location);
        }
        // If the connection does not open, no rows are read and the returned list is empty.
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "SELECT usuario_id, reconocido_at, comprobantes FROM reconocimientos_cfdi WHERE viaje_id = ?"));
            q.addBindValue(trip);
            q.exec();
            // Each row is joined into usuario_id|reconocido_at|comprobantes.
            while (q.next())
                rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        }
    }
    // Runs only after the scope above has destroyed the QSqlDatabase handle, which Qt needs before
    // a connection can be removed.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

TEST_P(SatChecksTest, ClosingAsksToAcknowledgeCancelledAndUnknownInvoices) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const Workspace w = workspace(s, QStringLiteral("Cierre S.A."));
    // The third UUID is not scripted, so it settles as vigente and must not be listed among the
    // invalid invoices.
    const QString cancelledUuid = newUuid(), unknownUuid = newUuid(), validUuid = newUuid();
    sat.script(cancelledUuid, {satAnswer(QStringLiteral("cancelado"))});
    sat.script(unknownUuid, {satAnswer(QStringLiteral("no_encontrado"))});
    addInvoice(s, w.worker.token, w.trip, cfdiXml(cancelledUuid), cancelledUuid, QStringLiteral("Hotel Cancelado"));
    addInvoice(s, w.worker.token, w.trip, cfdiXml(unknownUuid), unknownUuid, QStringLiteral("Taxi Fantasma"));
    addInvoice(s, w.worker.token, w.trip, cfdiXml(validUuid), validUuid);
    waitForSat(s, w.worker.token, w.trip, settled);

    const QString closePath = QStringLiteral("/api/v1/trips/%1/close").arg(w.trip);
    // Sends three bodies that do not acknowledge: undefined, an empty object, and an explicit
    // false.
    for (const QJsonValue& body : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonObject{}),
                                   QJsonValue(QJsonObject{{QStringLiteral("reconoce_cfdi_invalidos"), false}})}) {
        const ApiResponse refused = s.request("POST", closePath, w.worker.token, body);
        // Each must be refused, listing the two invalid invoices by UUID along with their supplier
        // and state.
        ASSERT_EQ(refused.status, 409) << refused.body.toStdString();
        EXPECT_TRUE(refused.error().contains(QStringLiteral("no son deducibles"))) << refused.error().toStdString();
        const QJsonArray listed = refused.object()[QStringLiteral("cfdi_invalidos")].toArray();
        ASSERT_EQ(listed.size(), 2);
        std::map<QString, std::pair<QString, QString>> got;
        for (const QJsonValue& v : listed)
            got[v[QStringLiteral("uuid")].toString()] = {v[QStringLiteral("proveedor")].toString(),
                                                         v[QStringLiteral("estado")].toString()};
        EXPECT_EQ(got[cancelledUuid], std::make_pair(QStringLiteral("Hotel Cancelado"), QStringLiteral("cancelado")));
        EXPECT_EQ(got[unknownUuid], std::make_pair(QStringLiteral("Taxi Fantasma"), QStringLiteral("no_encontrado")));
    }
    // The refused attempts must leave the trip active and store no acknowledgement.
    EXPECT_EQ(
        s.get(QStringLiteral("/api/v1/trips/") + w.trip, w.worker.token).object()[QStringLiteral("estatus")].toString(),
        QStringLiteral("activo"));
    EXPECT_TRUE(acknowledgements(s, w.trip).isEmpty());

    // With the flag set to true, the close goes through.
    const ApiResponse closed =
        s.post(closePath, w.worker.token, QJsonObject{{QStringLiteral("reconoce_cfdi_invalidos"), true}});
    ASSERT_EQ(closed.status, 200) << closed.body.toStdString();
    EXPECT_EQ(closed.object()[QStringLiteral("estatus")].toString(), QStringLiteral("cerrado"));
    const QStringList stored = acknowledgements(s, w.trip);
    ASSERT_EQ(stored.size(), 1);
    // The stored row must start with the worker's id and a time equal to the trip's cerrado_at,
    // and it must name both invalid UUIDs.
    EXPECT_TRUE(stored[0].startsWith(w.worker.id + u'|' + closed.object()[QStringLiteral("cerrado_at")].toString()))
        << stored[0].toStdString();
    EXPECT_TRUE(stored[0].contains(cancelledUuid) && stored[0].contains(unknownUuid)) << stored[0].toStdString();

    // A trip whose invoices are all valid closes as before, without a body.
    const QString clean = idOf(createTrip(s, w.worker.token, QStringLiteral("Viaje limpio")));
    const QString fine = newUuid();
    addInvoice(s, w.worker.token, clean, cfdiXml(fine), fine);
    waitForSat(s, w.worker.token, clean, settled);
    // All invoices on this trip are valid, so a close sent without a body is accepted.
    EXPECT_EQ(s.post(QStringLiteral("/api/v1/trips/%1/close").arg(clean), w.worker.token).status, 200);
}

TEST_P(SatChecksTest, OnDemandCheckHasTheRightsOfReadingTheTrip) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const Workspace w = workspace(s, QStringLiteral("A pedido S.A."));
    const QString uuid = newUuid();
    // The first check of this UUID sees vigente and the second sees cancelado.
    sat.script(uuid, {satAnswer(QStringLiteral("vigente")), satAnswer(QStringLiteral("cancelado"))});
    const QString id = addInvoice(s, w.worker.token, w.trip, cfdiXml(uuid), uuid);
    // An expense with no XML, which the on-demand check must not queue.
    idOf(createExpense(s, w.worker.token, w.trip, expenseBody(50)));
    waitForSat(s, w.worker.token, w.trip, settled);
    ASSERT_EQ(sat.requestsFor(uuid), 1);

    const QString path = QStringLiteral("/api/v1/trips/%1/sat-check").arg(w.trip);
    const Workspace other = workspace(s, QStringLiteral("Ajena S.A."));
    // A user of another company gets 404 rather than 403, and a request with no token gets 401.
    EXPECT_EQ(s.post(path, other.worker.token).status, 404);
    EXPECT_EQ(s.post(path, {}).status, 401);
    // The company admin may read the trip, so the check is accepted with only the one CFDI queued.
    const ApiResponse accepted = s.post(path, w.company.admin.token);
    ASSERT_EQ(accepted.status, 202) << accepted.body.toStdString();
    EXPECT_EQ(accepted.object()[QStringLiteral("en_cola")].toInt(), 1);
    // Waits only for the scripted invoice to turn cancelado, while every other expense passes at
    // once.
    const auto after = waitForSat(s, w.worker.token, w.trip, [&](const QString& e, const QString& estado) {
        return e != id || estado == u"cancelado";
    });
    EXPECT_EQ(after.at(id)[QStringLiteral("estado")].toString(), QStringLiteral("cancelado"));
    // The second request is the one made by the on-demand check.
    EXPECT_EQ(sat.requestsFor(uuid), 2);
}

TEST_P(SatChecksTest, AChangedXmlForgetsTheOldAnswerAndIsCheckedAgain) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const Workspace w = workspace(s, QStringLiteral("Cambio S.A."));
    const QString before = newUuid(), after = newUuid();
    sat.script(before, {satAnswer(QStringLiteral("cancelado"))});
    const QString id = addInvoice(s, w.worker.token, w.trip, cfdiXml(before), before);
    waitForSat(s, w.worker.token, w.trip, settled);

    // Sending the same XML url, read back from the trip's listing, keeps the stored answer.
    QJsonObject body = expenseBody(1160);
    body[QStringLiteral("descripcion")] = QStringLiteral("Sin cambiar el XML");
    body[QStringLiteral("ruta_archivo_xml")] =
        s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(w.trip), w.worker.token)
            .array()[0][QStringLiteral("ruta_archivo_xml")];
    const ApiResponse same = s.put(QStringLiteral("/api/v1/expenses/") + id, w.worker.token, body);
    EXPECT_EQ(same.object()[QStringLiteral("sat")][QStringLiteral("estado")].toString(), QStringLiteral("cancelado"));

    // Uploads a new XML with another UUID to replace the old one.
    body[QStringLiteral("ruta_archivo_xml")] = s.upload(w.worker.token, cfdiXml(after), QStringLiteral("nuevo.xml"))
                                                   .object()[QStringLiteral("url")]
                                                   .toString();
    const ApiResponse changed = s.put(QStringLiteral("/api/v1/expenses/") + id, w.worker.token, body);
    ASSERT_EQ(changed.status, 200);
    // The old answer is dropped at once. The new UUID is not scripted, so it later settles as
    // vigente.
    EXPECT_EQ(changed.object()[QStringLiteral("sat")][QStringLiteral("estado")].toString(),
              QStringLiteral("sin_verificar"));
    const auto checked = waitForSat(s, w.worker.token, w.trip, settled);
    EXPECT_EQ(checked.at(id)[QStringLiteral("estado")].toString(), QStringLiteral("vigente"));
    // Each UUID is queried only once, because the update that kept the XML sent no new check.
    EXPECT_EQ(sat.requestsFor(before), 1);
    EXPECT_EQ(sat.requestsFor(after), 1);
}

TEST_P(SatChecksTest, InstancesOnOneDatabaseCheckEachInvoiceOnce) {
    // Only PostgreSQL lets two server processes share a database here.
    if (GetParam() != DatabaseEngine::Postgres) GTEST_SKIP() << "several instances share PostgreSQL only";
    FakeSat sat;
    ServerProcess first(checkingWith(sat));
    ServerOptions sharing = checkingWith(sat);
    // Both instances use the first instance's database and the same fake.
    sharing.sharedDatabaseUrl = first.databaseUrl();
    ServerProcess second(sharing);
    const Workspace w = workspace(first, QStringLiteral("Dos instancias S.A."));
    std::vector<QString> uuids;
    for (int i = 0; i < 20; ++i) {
        uuids.push_back(newUuid());
        // Odd i go through the second instance and even i through the first, so both instances
        // queue checks.
        addInvoice(i % 2 ? second : first, w.worker.token, w.trip, cfdiXml(uuids.back()), uuids.back());
    }
    const auto done = waitForSat(first, w.worker.token, w.trip, settled);
    for (const auto& [id, status] : done)
        EXPECT_EQ(status[QStringLiteral("estado")].toString(), QStringLiteral("vigente"));
    std::this_thread::sleep_for(1s);  // room for a second check of one of them to show
    // One request per UUID means that no invoice was checked by both instances.
    for (const QString& uuid : uuids) EXPECT_EQ(sat.requestsFor(uuid), 1) << uuid.toStdString();
    // There must be no extra arrivals either, so exactly 20 in all.
    EXPECT_EQ(sat.arrivals().size(), uuids.size());
}

KOVALTA_ON_BOTH_ENGINES(SatChecksTest);

}  // namespace
}  // namespace kovalta::testing
