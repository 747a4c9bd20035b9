// The main screen's update checks and about dialog.
#include "shell/trips_screen.h"

#include "core/common/errors.h"
#include "core/models/app_version_info.h"
#include "core/services/app_update_service.h"
#include "core/widgets/about_kovalta_dialog.h"
#include "core/widgets/app_update_dialog.h"
#include "core/widgets/snack_bar.h"

#include <QPointer>
#include <QTimer>

namespace kovalta {

// Only the first show schedules the silent check; every later show finds the flag already set and
// returns.
void TripsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_silentCheckScheduled) return;
    _silentCheckScheduled = true;
    // Queued behind the first frame's paint.
    QTimer::singleShot(0, this, [this] { _checkUpdatesSilently(); });
}

// Gives no feedback of its own: the update dialog appears only if the screen still exists, is
// still visible and the server reports an update that carries its details.
QCoro::Task<> TripsScreen::_checkUpdatesSilently() {
    QPointer self(this);
    const UpdateCheckResult result = co_await _updateService->checkForUpdates();
    if (!self || !isVisible() || !result.hasUpdate || !result.info) co_return;
    co_await AppUpdateDialog::show(this, *result.info, result.serverUrl);
}

// Shows a progress snack bar, then replaces it with one of three outcomes: the failure text, an
// up-to-date message naming the current version, or the update dialog. Only AppError is caught
// here.
QCoro::Task<> TripsScreen::_checkUpdatesManually() {
    QPointer self(this);
    SnackBar::show(this, QStringLiteral("Verificando actualizaciones en el servidor..."),
                   {.durationMs = 2000, .icon = QStringLiteral("sync")});
    std::optional<UpdateCheckResult> result;
    std::optional<QString> failure;
    try {
        result = co_await _updateService->checkForUpdates();
    } catch (const AppError& e) {
        failure = e.toString();
    }
    if (!self) co_return;
    // Hides the progress snack bar before any outcome message, so the two are never on screen
    // together.
    SnackBar::of(this)->hideCurrent();
    if (failure) {
        _showMessage(QStringLiteral("No se pudo verificar actualizaciones: %1").arg(*failure));
        co_return;
    }
    // This point is reached only when no failure was recorded, so `result` holds a value here.
    if (!result->hasUpdate || !result->info) {
        _showMessage(QStringLiteral("¡Estás al día! Tienes instalada la versión más reciente (v%1).")
                         .arg(AppVersionInfo::kCurrentVersion));
        co_return;
    }
    co_await AppUpdateDialog::show(this, *result->info, result->serverUrl);
}

void TripsScreen::_showAboutDialog() { AboutKovaltaDialog::show(this); }

}  // namespace kovalta
