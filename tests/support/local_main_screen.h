#pragma once

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "support/signed_in_screen_driver.h"
#include "support/local_repositories.h"
#include "support/widget_driver.h"

#include <memory>

namespace kovalta::testing {

// The main screen over the given trips repository, signed in as the local
// user, without a server.
struct LocalMainScreen {
    explicit LocalMainScreen(TripsRepository* repository) : trips(repository) {
        runTask(session.authenticate(QStringLiteral("ana"), QStringLiteral("x")));
    }
    // A new screen, shown and (unless told otherwise) loaded; the caller owns it.
    TripsScreen* build(QSize size = {1280, 720}, bool waitUntilLoaded = true) {
        auto* built = buildTripsScreen({trips, &expenses, &users, &session, &files, &sync});
        built->resize(size);
        built->show();
        if (waitUntilLoaded) waitFor([&] { return !myTrips(built).isLoading(); });
        return built;
    }
    // The screen this holder keeps.
    TripsScreen* open(QSize size = {1280, 720}) {
        screen.reset(build(size));
        return screen.get();
    }

    TripsRepository* trips;
    HttpApiClient api;
    SyncService sync;
    LocalUsersRepository users;
    HttpExpensesRepository expenses{&api, &sync};
    SessionService session{&users, &api};
    ReceiptFileService files;
    std::unique_ptr<TripsScreen> screen;
};

}  // namespace kovalta::testing
