#pragma once

#include "features/trips/presentation/screens/trip_detail_screen.h"
#include "features/expenses/presentation/widgets/trip_expenses_card.h"
#include "core/widgets/snack_bar.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "features/expenses/data/sync/sync_service.h"
#include "trips/main_screen_harness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

namespace kovalta::testing {

// The detail screen over the real client services, signed in as one account.
struct DetailHarness : MainScreenHarness {
    using MainScreenHarness::MainScreenHarness;

    Trip fetchTrip(const QString& id) {
        const auto trip = runTask(trips.getTripById(id));
        if (!trip) throw std::runtime_error("trip not found");
        return *trip;
    }
    // Built for `tripId` and loaded; the caller owns it.
    TripDetailScreen* build(const QString& tripId, QSize size = {1280, 720}, bool show = true) {
        auto* detail = new TripDetailScreen(fetchTrip(tripId), &trips, &session, &expenses, &files);
        detail->resize(size);
        if (show) detail->show();
        if (!waitFor([&] { return !detail->isLoading(); })) throw std::runtime_error("the expenses did not load");
        return detail;
    }
    TripDetailScreen* openDetail(const QString& tripId, QSize size = {1280, 720}) {
        detail.reset(build(tripId, size));
        return detail.get();
    }
    std::unique_ptr<TripDetailScreen> detail;
};

// A colaborador of a new company, signed in over the real server, with one trip of theirs.
class SignedInWithATrip : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Viajes del Bajío"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        tripId = createTripOnServer(server, ana, company.admin.token, QStringLiteral("Visita a cliente"));
        h = std::make_unique<DetailHarness>(server.baseUrl());
        h->signIn(ana);
    }

    // The trip's expenses as the server holds them.
    QJsonArray onServer() {
        return server.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), ana.token).array();
    }
    static QString snackOf(QWidget* screen) {
        return SnackBar::of(screen)->isShowing() ? SnackBar::of(screen)->currentText() : QString();
    }
    static bool waitForSnack(QWidget* screen, const QString& text) {
        return waitFor([&] { return snackOf(screen) == text; }, std::chrono::seconds(30));
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana;
    QString tripId;
    std::unique_ptr<DetailHarness> h;
};

// The same, with changes this computer holds: queued ones, and the trip closed
// or reopened on the server so that they are refused or taken.
class SignedInWithUnsentChanges : public SignedInWithATrip {
protected:
    // What the repository leaves when the server cannot be reached: the pending copy and its queued item.
    Expense queue(SyncAction action, Expense expense) {
        expense = expense.copyWith({.isPendingSync = true});
        runTask(h->sync.updateExpenseInCache(expense));
        EXPECT_TRUE(runTask(h->sync.enqueueExpense(action, expense, LocalReceipts::upload)));
        return expense;
    }
    Expense newExpense(double monto, const QString& proveedor) {
        ExpenseFields f = sampleExpenseFields(QUuid::createUuid().toString(QUuid::WithoutBraces), monto, tripId);
        f.proveedor = proveedor;
        return Expense::create(f);
    }
    void setClosed(bool closed) {
        const ApiResponse r = closed ? server.post(QStringLiteral("/api/v1/trips/%1/close").arg(tripId), ana.token)
                                     : server.post(QStringLiteral("/api/v1/trips/%1/reopen").arg(tripId),
                                                   company.admin.token, QJsonObject{{"motivo", "Faltaba un gasto"}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }
};

struct ExpenseSeed {
    double monto = 100;
    QString proveedor = QStringLiteral("Hotel Sol");
    QString categoria = QStringLiteral("Hospedaje");
    QString fecha = QStringLiteral("2026-06-02");
    QString descripcion = {};
    QString uuid = {};
    QString pdf = {};
    QString xml = {};
    QString foto = {};
};

// Records an expense on the server; answers its id.
inline QString seedExpense(ServerProcess& server, const QString& token, const QString& tripId, const ExpenseSeed& e) {
    QJsonObject body{{"monto", e.monto}, {"fecha", e.fecha}, {"proveedor", e.proveedor}, {"categoria", e.categoria}};
    if (!e.descripcion.isEmpty()) body.insert("descripcion", e.descripcion);
    if (!e.uuid.isEmpty()) body.insert("uuid_cfdi", e.uuid);
    if (!e.pdf.isEmpty()) body.insert("ruta_archivo_pdf", e.pdf);
    if (!e.xml.isEmpty()) body.insert("ruta_archivo_xml", e.xml);
    if (!e.foto.isEmpty()) body.insert("ruta_archivo_foto", e.foto);
    const auto answer = server.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), token, body);
    if (answer.status != 201) throw std::runtime_error("expense not created: " + answer.body.toStdString());
    return answer.object().value("id").toString();
}

}  // namespace kovalta::testing
