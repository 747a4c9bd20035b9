// The daily recheck, run in-process against a real SQLite file with "now" moved by the test.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

#include "fake_sat.h"
#include "core/clock.h"
#include "sat/sat_checker.h"
#include "sat/sat_wakeup.h"
#include "store/database.h"
#include "store/schema.h"

namespace kovalta::testing {
namespace {

using server::Database;
using server::DatabaseLocation;

// Gives each test a fresh, migrated SQLite file in a temporary directory with a single user 'u'
// that every inserted trip belongs to, and a clock the test moves by assigning `now`.
class SatRecheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        db = std::make_unique<Database>(DatabaseLocation::parse(_dir.filePath(QStringLiteral("k.db"))));
        server::migrate(*db);
        db->execute(QStringLiteral(
                        "INSERT INTO usuarios (id, nombre, email, email_clave, nombre_usuario, rol, password_hash, "
                        "created_at, updated_at) VALUES ('u', 'Ana', 'a@x', 'a@x', 'ana', 'colaborador', 'x', ?, ?)"),
                    {server::toIsoUtc(start), server::toIsoUtc(start)});
    }
    // Closes the database in TearDown, ahead of the fixture's destruction, which removes the
    // temporary directory.
    void TearDown() override { db.reset(); }

    // A trip (closed `closedDaysAgo` days before the start, or open) with one invoice; answers its UUID.
    QString tripWithInvoice(const QString& name, std::optional<int> closedDaysAgo) {
        // The invoice UUID is upper case without braces, the same shape as the UUIDs in the CFDI
        // fixtures.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString fileId = QUuid::createUuid().toString(QUuid::Id128);
        // An open trip gets a NULL cerrado_at with estatus "activo"; a closed one gets its close
        // time counted back from `start`, with estatus "cerrado".
        const QVariant closedAt = closedDaysAgo ? QVariant(server::toIsoUtc(start.addDays(-*closedDaysAgo)))
                                                : QVariant(QMetaType::fromType<QString>());
        const QString at = server::toIsoUtc(start);
        db->execute(
            QStringLiteral("INSERT INTO viajes (id, usuario_id, nombre, presupuesto_asignado, fecha_inicio, fecha_fin, "
                           "estatus, codigo, cerrado_at, created_at, updated_at) VALUES (?, 'u', ?, 1, '2024-01-01', "
                           "'2024-01-02', ?, ?, ?, ?, ?)"),
            {name, name, closedDaysAgo ? QStringLiteral("cerrado") : QStringLiteral("activo"), name, closedAt, at, at});
        // Stores the CFDI XML as a file row; the expense below links to it only through the
        // /api/v1/files/<id>/f.xml path in ruta_archivo_xml.
        db->execute(
            QStringLiteral(
                "INSERT INTO archivos (id, nombre, tamano, contenido, created_at) VALUES (?, 'f.xml', 1, ?, ?)"),
            {fileId, cfdiXml(uuid), at});
        db->execute(
            QStringLiteral("INSERT INTO gastos (id, viaje_id, monto, fecha, proveedor, categoria, ruta_archivo_xml, "
                           "created_at, updated_at) VALUES (?, ?, 1160, '2024-01-01', 'Hotel', 'Hospedaje', ?, ?, ?)"),
            {name + QStringLiteral("-gasto"), name, QStringLiteral("/api/v1/files/%1/f.xml").arg(fileId), at, at});
        return uuid;
    }

    // The checker's clock returns the fixture's `now`, so the tests move time by assigning to
    // `now` and never sleep.
    std::unique_ptr<server::SatChecker> checker(const FakeSat& sat) {
        server::SatCheckerSettings settings;
        settings.url = sat.url();
        settings.rate = 1000;
        return std::make_unique<server::SatChecker>(*db, wakeup, settings, [this] { return now; });
    }
    // Runs checkNext until it reports nothing left to check and returns how many checks it made.
    int checkAllDue(server::SatChecker& c) {
        int checked = 0;
        while (c.checkNext()) ++checked;
        return checked;
    }

    QTemporaryDir _dir;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QDateTime now = start;
    std::unique_ptr<Database> db;
    server::SatWakeup wakeup;
};

// Open, 89-day and 10-day trips are due while the 91-day one is past the window, so the first pass
// checks three. A second recheckIfDue at the same instant, or 23 hours later, starts nothing. At
// one day plus a minute, the 89-day trip has passed 90 days and the cancelled invoice isn't asked
// again, so only the open trip is checked.
TEST_F(SatRecheck, ChecksOpenAndRecentlyClosedTripsDailyAndLeavesCancellationsBe) {
    FakeSat sat;
    const QString open = tripWithInvoice(QStringLiteral("abierto"), std::nullopt);
    const QString recent = tripWithInvoice(QStringLiteral("reciente"), 89);
    const QString old = tripWithInvoice(QStringLiteral("antiguo"), 91);
    const QString cancelled = tripWithInvoice(QStringLiteral("cancelado"), 10);
    sat.script(cancelled, {satAnswer(QStringLiteral("cancelado"))});
    auto c = checker(sat);

    EXPECT_TRUE(c->recheckIfDue());
    EXPECT_FALSE(c->recheckIfDue()) << "once per interval";
    EXPECT_EQ(checkAllDue(*c), 3);
    for (const QString& uuid : {open, recent, cancelled}) EXPECT_EQ(sat.requestsFor(uuid), 1);
    EXPECT_EQ(sat.requestsFor(old), 0);

    now = start.addSecs(23 * 3600);
    EXPECT_FALSE(c->recheckIfDue());
    EXPECT_EQ(checkAllDue(*c), 0);

    // A day later the recently closed trip has passed 90 days; the cancellation is final.
    now = start.addDays(1).addSecs(60);
    EXPECT_TRUE(c->recheckIfDue());
    EXPECT_EQ(checkAllDue(*c), 1);
    EXPECT_EQ(sat.requestsFor(open), 2);
    EXPECT_EQ(sat.requestsFor(recent), 1);
    EXPECT_EQ(sat.requestsFor(cancelled), 1);
}

// The SAT answers cancelado, then two 503 faults, then vigente. Setting proxima_consulta to `now`
// makes the stored check due at once. The first failure keeps cancelado and waits 60 s, so nothing
// is due at 59 s and one check runs at 61 s. The second waits 120 s: nothing at 61+119 = 180 s,
// and at 182 s the vigente answer replaces the cancellation, four requests in all.
TEST_F(SatRecheck, AFailedQueryWaitsLongerEachTimeAndKeepsAnEarlierAnswer) {
    FakeSat sat;
    const QString uuid = tripWithInvoice(QStringLiteral("abierto"), std::nullopt);
    sat.script(uuid, {satAnswer(QStringLiteral("cancelado")), satAnswer(QStringLiteral("fault"), 503),
                      satAnswer(QStringLiteral("fault"), 503), satAnswer(QStringLiteral("vigente"))});
    auto c = checker(sat);
    const auto estado = [&] {
        return db->selectOne(QStringLiteral("SELECT estado FROM verificaciones_sat"))->text("estado");
    };
    ASSERT_TRUE(c->recheckIfDue());
    ASSERT_EQ(checkAllDue(*c), 1);
    EXPECT_EQ(estado(), QStringLiteral("cancelado"));

    // Checked again on request: the failures leave the cancellation standing.
    db->execute(QStringLiteral("UPDATE verificaciones_sat SET proxima_consulta = ?"), {server::toIsoUtc(now)});
    EXPECT_EQ(checkAllDue(*c), 1);
    EXPECT_EQ(estado(), QStringLiteral("cancelado"));
    now = now.addSecs(59);
    EXPECT_EQ(checkAllDue(*c), 0) << "the first retry waits a minute";
    now = now.addSecs(2);
    EXPECT_EQ(checkAllDue(*c), 1);
    now = now.addSecs(119);
    EXPECT_EQ(checkAllDue(*c), 0) << "the second waits two";
    now = now.addSecs(2);
    EXPECT_EQ(checkAllDue(*c), 1);
    EXPECT_EQ(estado(), QStringLiteral("vigente"));
    EXPECT_EQ(sat.requestsFor(uuid), 4);
}

}  // namespace
}  // namespace kovalta::testing
