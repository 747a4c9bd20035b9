// Each trip in the trips list carries how many of its invoices the SAT reports
// cancelled, and the count follows every change behind it although the list's
// answer is kept between changes to the trips.

#include <QUuid>

#include "fake_sat.h"
#include "server_fixture.h"

namespace kovalta::testing {
namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool settled(const QString&, const QString& estado) {
    return estado != u"sin_verificar" && estado != u"error_consulta";
}

class CancelledInvoicesCountTest : public EngineTest {
protected:
    // Failed checks wait for an explicit new check, so the test decides when an answer lands.
    ServerOptions checkingWith(const FakeSat& sat) const {
        return optionsWith({QStringLiteral("--sat-status-url"), sat.url(), QStringLiteral("--sat-rate"),
                            QStringLiteral("50"), QStringLiteral("--sat-retry-after"), QStringLiteral("1h")});
    }
};

// cfdi_cancelados of each listed trip by name, as `token` lists them.
std::map<QString, int> countsListed(const ServerProcess& s, const QString& token) {
    std::map<QString, int> counts;
    for (const QJsonValue& trip : s.get(QStringLiteral("/api/v1/trips"), token).array()) {
        const QJsonValue count = trip[QStringLiteral("cfdi_cancelados")];
        EXPECT_TRUE(count.isDouble()) << "every trip carries the count, 0 included";
        counts[trip[QStringLiteral("nombre")].toString()] = count.toInt(-1);
    }
    return counts;
}

TEST_P(CancelledInvoicesCountTest, TheTripsListCountsCancelledInvoicesAndFollowsEveryChangeToThem) {
    FakeSat sat;
    ServerProcess s(checkingWith(sat));
    const TestCompany company = s.createCompany(QStringLiteral("Conteos S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    const QString flagged = idOf(createTrip(s, worker.token, QStringLiteral("Con cancelados")));
    const QString clean = idOf(createTrip(s, worker.token, QStringLiteral("Limpio")));
    createTrip(s, worker.token, QStringLiteral("Sin gastos"));
    // Another company's cancellation counts for its own trip only.
    const TestCompany other = s.createCompany(QStringLiteral("Ajena S.A."));
    const TestAccount stranger = s.createUser(other, QStringLiteral("colaborador"));
    const QString foreign = idOf(createTrip(s, stranger.token, QStringLiteral("Ajeno")));
    const QString foreignUuid = newUuid();
    sat.script(foreignUuid, {satAnswer(QStringLiteral("cancelado"))});
    addInvoice(s, stranger.token, foreign, cfdiXml(foreignUuid), foreignUuid);

    // Two invoices the SAT fails to answer at first and then reports cancelled, beside a valid one.
    std::vector<QString> cancelledIds;
    for (int i = 0; i < 2; ++i) {
        const QString uuid = newUuid();
        sat.script(uuid, {satAnswer(QStringLiteral("fault"), 503), satAnswer(QStringLiteral("cancelado"))});
        cancelledIds.push_back(addInvoice(s, worker.token, flagged, cfdiXml(uuid), uuid));
    }
    const QString valid = newUuid();
    addInvoice(s, worker.token, flagged, cfdiXml(valid), valid);
    // Unknown to the SAT is not cancelled.
    const QString unknown = newUuid();
    sat.script(unknown, {satAnswer(QStringLiteral("no_encontrado"))});
    addInvoice(s, worker.token, clean, cfdiXml(unknown), unknown);

    waitForSat(s, worker.token, flagged,
               [](const QString&, const QString& estado) { return estado != u"sin_verificar"; });
    waitForSat(s, worker.token, clean, settled);
    waitForSat(s, stranger.token, foreign, settled);
    const std::map<QString, int> beforeAnswers{{"Con cancelados", 0}, {"Limpio", 0}, {"Sin gastos", 0}};
    EXPECT_EQ(countsListed(s, company.admin.token), beforeAnswers);
    EXPECT_EQ(countsListed(s, stranger.token), (std::map<QString, int>{{"Ajeno", 1}}));

    // The SAT's cancellations reach the lists that were already answered.
    ASSERT_EQ(s.post(QStringLiteral("/api/v1/trips/%1/sat-check").arg(flagged), worker.token).status, 202);
    waitForSat(s, worker.token, flagged, settled);
    const std::map<QString, int> afterAnswers{{"Con cancelados", 2}, {"Limpio", 0}, {"Sin gastos", 0}};
    EXPECT_EQ(countsListed(s, company.admin.token), afterAnswers);
    EXPECT_EQ(countsListed(s, worker.token), afterAnswers);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/trips/") + flagged, worker.token).object()["cfdi_cancelados"].toInt(), 2);

    // A new XML is not known as cancelled any more; a deleted expense takes its cancellation with it.
    QJsonObject body = expenseBody(1160);
    body[QStringLiteral("ruta_archivo_xml")] =
        s.upload(worker.token, cfdiXml(newUuid()), QStringLiteral("nuevo.xml")).object()[QStringLiteral("url")];
    ASSERT_EQ(s.put(QStringLiteral("/api/v1/expenses/") + cancelledIds[0], worker.token, body).status, 200);
    EXPECT_EQ(countsListed(s, company.admin.token)["Con cancelados"], 1);
    ASSERT_EQ(s.del(QStringLiteral("/api/v1/expenses/") + cancelledIds[1], worker.token).status, 204);
    EXPECT_EQ(countsListed(s, company.admin.token)["Con cancelados"], 0);
}

KOVALTA_ON_BOTH_ENGINES(CancelledInvoicesCountTest);

}  // namespace
}  // namespace kovalta::testing
