// The main screen's notice of changes the server does not hold yet, and the
// list of them it opens.
#include "shell/trips_screen.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "features/expenses/data/sync/sync_service.h"
#include "session/session_service.h"
#include "features/trips/domain/models/change_counts.h"
#include "features/trips/presentation/dialogs/pending_changes_dialog.h"
#include "shell/trips_title_bar.h"

#include <QPointer>

namespace kovalta {

// The counter is bumped before the await, so each call can tell whether a newer refresh began
// while it waited. If counting throws, the error is logged and the title bar still receives the
// default-constructed counts.
QCoro::Task<> TripsScreen::_refreshChangesNotice() {
    // The QPointer turns null if the screen is destroyed during the await, so the check below
    // avoids touching a deleted widget.
    QPointer self(this);
    const quint64 refresh = ++_noticeRefreshes;
    ChangeCounts counts;
    try {
        counts = ChangeCounts::of(co_await _syncService->pendingChanges());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudieron contar los cambios sin enviar: %1").arg(errorText(e)));
    }
    // An older count that comes in late is dropped.
    if (!self || refresh != _noticeRefreshes) co_return;
    _titleBar->setChangesNotice(counts);
}

// Gives the dialog the screen's repositories, API client and current trip list. If the user picks
// a trip and the screen still exists, it opens that trip's detail.
QCoro::Task<> TripsScreen::_openPendingChanges() {
    QPointer self(this);
    PendingChangesDialogContext context{.sync = _syncService,
                                       .expenses = _expensesRepository,
                                       .trips = _repository,
                                       .api = _sessionService->apiClient(),
                                       .knownTrips = _trips,
                                       .messageHost = this};
    const std::optional<Trip> chosen = co_await PendingChangesDialog::show(this, std::move(context));
    // A null `self` means the screen was destroyed while the dialog was open; an empty optional
    // means no trip was picked.
    if (!self || !chosen) co_return;
    co_await _navigateToDetail(*chosen);
}

}  // namespace kovalta
