/*
 * Builds, for one server address, the services the application shell hands the trips screen, then
 * signs in and opens that screen for a test. All repositories and the session share one API
 * client, and the trips and expenses repositories also share one sync service. Members are
 * declared so each one is constructed after the members it is given, and the screen is declared
 * last, so it is destroyed before the services it uses. Tests call signIn before open; open waits
 * for the trip list to finish loading and throws if it never does. createTripOnServer seeds trips
 * straight through the server for tests that need existing data.
 */
#pragma once

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "support/signed_in_screen_driver.h"
#include "support/qt_printers.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QJsonObject>

#include <memory>

namespace kovalta::testing {

// The services the shell would give the main screen, over one API client,
// and the screen itself once signed in.
struct MainScreenHarness {
    // The base URL goes into the shared API client, so every repository built over it talks to
    // that server.
    explicit MainScreenHarness(const QString& baseUrl) { api.updateConfig(baseUrl); }

    void signIn(const TestAccount& account) {
        // runTask drives the sign-in to completion; a refusal throws and stops the test during
        // setup.
        if (!runTask(session.authenticate(account.email, account.password)))
            throw std::runtime_error("sign-in refused");
    }
    TripsScreen* open(QSize size = {1280, 720}) {
        // Each call builds a fresh screen; reassigning the pointer destroys any screen built
        // earlier.
        screen = std::unique_ptr<TripsScreen>(buildTripsScreen({&trips, &expenses, &users, &session, &files, &sync}));
        screen->resize(size);
        screen->show();
        // Loading is judged by the my-trips view's state; a timeout throws instead of returning a
        // screen with an empty list.
        if (!waitFor([&] { return !myTrips(screen.get()).isLoading(); }))
            throw std::runtime_error("the trips did not load");
        return screen.get();
    }

    HttpApiClient api;
    SyncService sync;
    HttpUsersRepository users{&api};
    HttpTripsRepository trips{&api, &sync};
    HttpExpensesRepository expenses{&api, &sync};
    SessionService session{&users, &api};
    ReceiptFileService files;
    std::unique_ptr<TripsScreen> screen;
};

// Creates a trip on the server for the owner, as its company's administrator.
inline QString createTripOnServer(ServerProcess& server, const TestAccount& owner, const QString& adminToken,
                                  const QString& nombre, const QString& notas = {}) {
    // Budget and dates are fixed; only the name, the owner and the optional notes vary. usuario_id
    // assigns the trip to the owner, while the admin token authorizes the request.
    QJsonObject body{{"nombre", nombre},
                     {"presupuesto_asignado", 2500.0},
                     {"fecha_inicio", "2026-06-01"},
                     {"fecha_fin", "2026-06-04"},
                     {"usuario_id", owner.id}};
    if (!notas.isEmpty()) body.insert("notas", notas);
    const auto answer = server.post("/api/v1/trips", adminToken, body);
    // Both 201 and 200 count as created; the new trip's id is read from the JSON answer.
    if (answer.status != 201 && answer.status != 200)
        throw std::runtime_error("trip not created: " + answer.body.toStdString());
    return answer.object().value("id").toString();
}

}  // namespace kovalta::testing
