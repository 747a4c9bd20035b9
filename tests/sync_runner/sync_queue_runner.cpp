// Sends the outbox kept in a preferences file, as the desktop client does when
// a trip's expenses are loaded; tests kill it halfway through and start it again.
//
//   sync-queue-runner PREFERENCES_FILE SERVER_URL TOKEN [TRIP_ID COUNT]
//
// With TRIP_ID and COUNT it first queues COUNT expenses for the trip
// (ids gasto-0001…, amounts 1…COUNT). Prints "sent N" when the run ends.

#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "core/platform/qt_facilities.h"
#include "features/expenses/data/sync/sync_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QCoroTask>

#include <cstdio>

using namespace kovalta;

namespace {

Expense numberedExpense(const QString& tripId, int number) {
    ExpenseFields f;
    f.id = QStringLiteral("gasto-%1").arg(number, 4, 10, QLatin1Char('0'));
    f.viajeId = tripId;
    f.monto = number;
    f.fecha = QDateTime(QDate(2026, 6, 2), QTime(0, 0));
    f.proveedor = QStringLiteral("Proveedor %1").arg(number);
    f.categoria = QStringLiteral("Alimentos");
    f.createdAt = f.updatedAt = QDateTime::currentDateTime();
    f.isPendingSync = true;
    return Expense::create(f);
}

QCoro::Task<int> send(QStringList args) {
    HttpApiClient client;
    client.updateConfig(args[1]);
    client.token = args[2];
    SyncService sync;
    if (args.size() >= 5) {
        const int count = args[4].toInt();
        for (int i = 1; i <= count; ++i)
            if (!co_await sync.enqueueExpense(SyncAction::create, numberedExpense(args[3], i), LocalReceipts::upload))
                throw StateError(QStringLiteral("sin almacén de preferencias"));
        std::printf("queued %d\n", count);
        std::fflush(stdout);
    }
    co_return co_await sync.processQueue(&client);
}

// The number sent, or -1 after printing the failure.
QCoro::Task<int> work(QStringList args) {
    try {
        co_return co_await send(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", errorText(e).toUtf8().constData());
    }
    co_return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 && args.size() != 5) {
        std::fprintf(stderr, "uso: sync-queue-runner PREFERENCIAS URL TOKEN [VIAJE CANTIDAD]\n");
        return 2;
    }
    platform::Facilities facilities;
    facilities.preferences = std::make_shared<platform::SqlitePreferencesProvider>(args[0]);
    facilities.clock = std::make_shared<platform::SystemClock>();
    platform::Platform::Override use(std::move(facilities));
    const int sent = QCoro::waitFor(work(args));
    if (sent < 0) return 1;
    std::printf("sent %d\n", sent);
    return 0;
}
