// Listing order: records made within one tick of the clock keep the order they were made in.

#include <QTemporaryDir>

#include "server_fixture.h"
#include "store/database.h"
#include "store/expenses_store.h"
#include "store/schema.h"
#include "store/trips_store.h"
#include "store/users_store.h"

namespace kovalta::testing {
namespace {

using server::Database;
using server::DatabaseLocation;
using server::ExpenseRecord;
using server::ExpensesStore;
using server::TripRecord;
using server::TripsStore;

// Every record below gets this same creation and update instant, so creation time alone can never
// tell them apart.
const QString kInstant = QStringLiteral("2024-05-01T10:00:00.000Z");

// Ids run against creation order, so an order that falls back on them shows.
QString descendingId(int i) {
    // The last twelve digits are 999 - i, zero-padded to twelve: i = 0 gives ...000000000999 and i
    // = 4 gives ...000000000995, so each later record gets a smaller id.
    return QStringLiteral("ffffffff-0000-4000-8000-%1").arg(999 - i, 12, 10, QLatin1Char('0'));
}

// Only the id and the name depend on i. Dates and timestamps are shared, so the store has only its
// own creation order to tell these trips apart.
TripRecord tripAt(int i, const QString& owner, const std::optional<QString>& company) {
    TripRecord t;
    t.id = descendingId(i);
    t.usuarioId = owner;
    t.empresaId = company;
    t.nombre = QStringLiteral("Viaje %1").arg(i);
    t.fechaInicio = t.fechaFin = QStringLiteral("2024-05-01");
    t.createdAt = t.updatedAt = kInstant;
    return t;
}

ExpenseRecord expenseAt(int i, const QString& trip, const QString& fecha) {
    ExpenseRecord e;
    // Offsetting by 100 gives expense ids of 899 - i, which keeps them apart from the trip ids of
    // 999 - i for the small i used here.
    e.id = descendingId(100 + i);
    e.viajeId = trip;
    e.monto = 10 + i;
    e.fecha = fecha;
    e.proveedor = QStringLiteral("Proveedor %1").arg(i);
    e.categoria = QStringLiteral("Alimentos");
    e.createdAt = e.updatedAt = kInstant;
    return e;
}

// Keeps the order in which the store returned the records, because that order is what the
// assertions compare.
template <typename Record>
QStringList idsOf(const std::vector<Record>& records) {
    QStringList ids;
    for (const Record& r : records) ids << r.id;
    return ids;
}

class ListingOrderTest : public EngineTest {};

TEST_P(ListingOrderTest, RecordsMadeInOneMillisecondKeepTheirCreationOrder) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Mismo Instante"));
    Database db(DatabaseLocation::parse(s.databaseLocation()));
    TripsStore trips(db);
    ExpensesStore expenses(db);

    // Built newest first by prepending, so after five inserts it reads trip 4, 3, 2, 1, 0.
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        TripRecord t = tripAt(i, company.admin.id, company.id);
        trips.insertWithNewCode(t, 2024);
        made.prepend(t.id);  // newest first
    }
    // Listed once by the company id and once by the admin's user id. Both filters must give the
    // same newest-first order.
    EXPECT_EQ(idsOf(trips.list({company.id, std::nullopt})), made);
    EXPECT_EQ(idsOf(trips.list({std::nullopt, company.admin.id})), made);

    QStringList expected;
    // Expenses on one date are expected oldest first, which runs against their ids 899, 898, and
    // so on down to 894.
    for (int i = 0; i < 6; ++i) {
        const ExpenseRecord e = expenseAt(i, made.back(), QStringLiteral("2024-05-02"));
        expenses.insert(e);
        expected << e.id;
    }
    // Made last but dated a day earlier, so the date outranks creation order and this expense must
    // head the list.
    const ExpenseRecord earlierDay = expenseAt(6, made.back(), QStringLiteral("2024-05-01"));
    expenses.insert(earlierDay);
    expected.prepend(earlierDay.id);
    EXPECT_EQ(idsOf(expenses.listForTrip(made.back())), expected);
}

KOVALTA_ON_BOTH_ENGINES(ListingOrderTest);

TEST(ListingOrderMigration, NumbersExistingRecordsInTheOrderTheyWereListedIn) {
    QTemporaryDir dir;
    Database db(DatabaseLocation::parse(dir.filePath(QStringLiteral("antigua.db"))));
    // Stops at schema version 3, so the rows written below look like rows of an older database.
    server::migrateTo(db, 3);
    server::UserRecord owner;
    owner.id = QStringLiteral("usuario-1");
    owner.nombre = QStringLiteral("Ana");
    owner.email = QStringLiteral("ana@example.com");
    owner.passwordHash = QStringLiteral("x");
    owner.createdAt = owner.updatedAt = kInstant;
    // The trips written below name this user as their owner.
    server::UsersStore(db).insert(owner);

    // Before the sequence existed, ties in creation time fell back on the id.
    QStringList tripsBefore, expensesBefore;
    for (int i = 0; i < 4; ++i) {
        TripRecord t = tripAt(i, owner.id, std::nullopt);
        // An earlier created_at puts trip 3 last when trips are sorted by created_at descending,
        // even though it is inserted last.
        if (i == 3) t.createdAt = QStringLiteral("2024-04-30T10:00:00.000Z");
        // Raw SQL that fills only the columns named here. Each trip gets its own code VIA-2024-i
        // and a budget of 0.
        db.execute(QStringLiteral("INSERT INTO viajes (id, usuario_id, nombre, presupuesto_asignado, fecha_inicio, "
                                  "fecha_fin, codigo, created_at, updated_at) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?)"),
                   {t.id, t.usuarioId, t.nombre, t.fechaInicio, t.fechaFin, QStringLiteral("VIA-2024-%1").arg(i),
                    t.createdAt, t.updatedAt});
    }
    // Rebuilt only for its id, descendingId(0), which is the trip every expense below belongs to.
    const TripRecord anyTrip = tripAt(0, owner.id, std::nullopt);
    // Written as the schema of then had them: the store speaks the newest one.
    for (int i = 0; i < 4; ++i) {
        const ExpenseRecord e = expenseAt(i, anyTrip.id, QStringLiteral("2024-05-02"));
        db.execute(QStringLiteral("INSERT INTO gastos (id, viaje_id, monto, fecha, proveedor, categoria, created_at, "
                                  "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {e.id, e.viajeId, e.monto, e.fecha, e.proveedor, e.categoria, e.createdAt, e.updatedAt});
    }
    // Listed as before: created_at descending, then id; expenses by created_at, then id.
    tripsBefore = {descendingId(2), descendingId(1), descendingId(0), descendingId(3)};
    // All four share a created_at, so the old order falls back on id ascending: ...896, ...897,
    // ...898, ...899, which is i = 3 down to 0.
    for (int i = 3; i >= 0; --i) expensesBefore << descendingId(100 + i);

    // Brings the schema to the newest version, and the listings that follow must keep the order
    // they had before.
    server::migrate(db);
    TripsStore trips(db);
    EXPECT_EQ(idsOf(trips.list({})), tripsBefore);
    EXPECT_EQ(idsOf(ExpensesStore(db).listForTrip(anyTrip.id)), expensesBefore);
    // Records from before the deductibility fields read as trips in Mexico paid in an unknown way.
    EXPECT_EQ(trips.findById(anyTrip.id)->ambito, QStringLiteral("nacional"));
    EXPECT_FALSE(trips.findById(anyTrip.id)->dentro50km);
    EXPECT_EQ(ExpensesStore(db).listForTrip(anyTrip.id).front().formaPago, QStringLiteral("sin_especificar"));

    // New records come after every numbered one, whatever their id.
    TripRecord newest = tripAt(10, owner.id, std::nullopt);
    // Its id ...989 is smaller than every migrated trip's id, yet it must be listed first, above
    // all of them.
    trips.insertWithNewCode(newest, 2024);
    tripsBefore.prepend(newest.id);
    EXPECT_EQ(idsOf(trips.list({})), tripsBefore);
    // Its id ...889 is the smallest expense id, yet it must come last, after the four migrated
    // expenses.
    const ExpenseRecord later = expenseAt(10, anyTrip.id, QStringLiteral("2024-05-02"));
    ExpensesStore(db).insert(later);
    expensesBefore << later.id;
    EXPECT_EQ(idsOf(ExpensesStore(db).listForTrip(anyTrip.id)), expensesBefore);
}

}  // namespace
}  // namespace kovalta::testing
