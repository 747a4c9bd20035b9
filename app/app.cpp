/*
 * Builds the application's root widget. It wires the server address, HTTP client, sync outbox,
 * repositories and session together, then keeps one screen in a stacked layout that matches
 * whether someone is signed in. Each session notification first hands the outbox to the current
 * user, then swaps the screen only if its kind is wrong. At start-up the stored server address is
 * loaded before the saved session is restored. Desktop switches between light and dark are
 * followed with a background fade.
 */
#include "app.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "core/services/server_config_service.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "shell/trips_screen.h"
#include "signed_in_screen.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace kovalta {

// Members are built in their declaration order in app.h. Each later member receives raw pointers
// to earlier ones, so reordering the declarations would hand out pointers to objects not yet
// built.
KovaltaApp::KovaltaApp(QWidget* parent)
    : QWidget(parent), _serverConfig(std::make_unique<ServerConfigService>()),
      _fileService(std::make_unique<ReceiptFileService>(*_serverConfig)), _apiClient(std::make_unique<HttpApiClient>()),
      _syncService(std::make_unique<SyncService>()),
      _usersRepository(std::make_unique<HttpUsersRepository>(_apiClient.get())),
      _tripsRepository(std::make_unique<HttpTripsRepository>(_apiClient.get(), _syncService.get())),
      _expensesRepository(std::make_unique<HttpExpensesRepository>(_apiClient.get(), _syncService.get())),
      _sessionService(std::make_unique<SessionService>(_usersRepository.get(), _apiClient.get())),
      _theme(systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme()) {
    setObjectName(QStringLiteral("app_root"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_StyledBackground);
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _themeAnimation = new QVariantAnimation(this);
    _themeAnimation->setDuration(AppTheme::kThemeChangeMs);
    // There is no earlier background to fade from, so the theme is applied at once.
    _applyTheme(_theme.isDark(), false);
    // Qt calls the slots of one signal in connection order, so the outbox owner is set before the
    // screen is rebuilt.
    connect(_sessionService.get(), &SessionService::changed, this, &KovaltaApp::_onSessionChanged);
    connect(_sessionService.get(), &SessionService::changed, this, &KovaltaApp::_rebuild);
    // Built at once from the session as it stands, so a screen exists before any asynchronous
    // start-up work finishes.
    _rebuild();
    // The empty callback is tied to this widget, so nothing runs for a widget that is already
    // gone.
    QCoro::connect(_initAppSession(), this, [] {});
}

void KovaltaApp::_onSessionChanged() {
    const bool signedIn = _sessionService->hasCurrentUser();
    // Only the step from signed out to signed in counts. For example, the notifications
    // signed-out, signed-in, signed-in send the outbox once.
    const bool justSignedIn = signedIn && !_wasSignedIn;
    _wasSignedIn = signedIn;
    // After a sign-out the owner stays: a save that was already under way still
    // lands in the outbox of the user who made it.
    if (!signedIn) return;
    _syncService->setOwner(_sessionService->currentUser().id());
    if (justSignedIn) QCoro::connect(_sendOutbox(), this, [] {});
}

// Failures are only logged, so nothing escapes into the callback that started this task.
QCoro::Task<> KovaltaApp::_sendOutbox() {
    try {
        co_await _syncService->processQueue(_apiClient.get());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo enviar la cola pendiente: %1").arg(errorText(e)));
    }
}

KovaltaApp::~KovaltaApp() = default;

QCoro::Task<> KovaltaApp::_initAppSession() {
    // The widget may be destroyed while the coroutine waits. The QPointer then reads null, and
    // each step after an await checks it.
    QPointer self(this);
    // Loading the address first makes the restore talk to the configured server rather than the
    // default one.
    co_await _loadConfiguredServerUrl();
    if (!self) co_return;
    co_await _sessionService->restorePersistedSession(_apiClient.get());
    // Only reached when the restore returns normally; if it throws, the flag stays false.
    if (self) _sessionInitialized = true;
}

QCoro::Task<> KovaltaApp::_loadConfiguredServerUrl() {
    try {
        const QString url = co_await _serverConfig->getServerUrl();
        // An empty address, or the one already in use, leaves the client untouched.
        if (!url.isEmpty() && url != _apiClient->baseUrl) _apiClient->updateConfig(url);
    } catch (const std::exception&) {
        // The default address stays.
    }
}

// Unlike the start-up load, this applies the stored address even when it is empty or unchanged,
// and a read error leaves the task.
QCoro::Task<> KovaltaApp::_onServerConfigChanged() {
    QPointer self(this);
    const QString url = co_await _serverConfig->getServerUrl();
    if (!self) co_return;
    _apiClient->updateConfig(url);
}

void KovaltaApp::_rebuild() {
    // A screen of the right kind stays as it is (what the user typed included);
    // it listens to the session itself for changes of the user.
    const bool signedIn = _sessionService->hasCurrentUser();
    // For example, when signed in with a TripsScreen shown, nothing happens. When signed in with a
    // LoginScreen shown, a trips screen is built.
    if (_screen &&
        (signedIn ? qobject_cast<TripsScreen*>(_screen) != nullptr : qobject_cast<LoginScreen*>(_screen) != nullptr))
        return;
    QWidget* next = nullptr;
    if (signedIn)
        next = buildTripsScreen({_tripsRepository.get(), _expensesRepository.get(), _usersRepository.get(),
                                 _sessionService.get(), _fileService.get(), _syncService.get()},
                                this);
    else
        next = new LoginScreen(
            _sessionService.get(), [this] { _onServerConfigChanged(); }, this);
    // The new screen is shown before the old one is removed, so the stack never shows nothing.
    _stack->addWidget(next);
    _stack->setCurrentWidget(next);
    // The new screen decides where typing goes (the sign-in screen: its name field).
    setFocusProxy(next);
    next->setFocus();
    if (_screen) {
        _stack->removeWidget(_screen);
        // Deleted from the event loop rather than at once, so any code of the old screen still on
        // the call stack can finish first.
        _screen->deleteLater();
    }
    _screen = next;
}

bool KovaltaApp::event(QEvent* e) {
    // The desktop switched between light and dark while we run.
    if (e->type() == QEvent::ThemeChange || e->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = systemPrefersDark();
        // Only a real change between dark and light starts a fade. A palette event with the same
        // preference does nothing.
        if (dark != _theme.isDark()) _applyTheme(dark, true);
    }
    return QWidget::event(e);
}

void KovaltaApp::_applyTheme(bool dark, bool animate) {
    // Read before _theme is replaced, because the old background is where the fade starts.
    const QColor from = _theme.windowBackground();
    _theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    auto apply = [dark] { AppTheme::applyToApplication(dark); };
    if (!animate) {
        apply();
        return;
    }
    // Fade the background across, then settle every colour.
    _themeAnimation->stop();
    // Drops this object's handlers from an earlier run. Without this, each switch would add
    // another valueChanged and finished pair.
    _themeAnimation->disconnect(this);
    _themeAnimation->setStartValue(from);
    _themeAnimation->setEndValue(_theme.windowBackground());
    connect(_themeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { AppTheme::setFadingBackground(this, v.value<QColor>()); });
    connect(_themeAnimation, &QVariantAnimation::finished, this, [this, apply] {
        // The fading background is cleared before the full palette is applied.
        AppTheme::setFadingBackground(this, {});
        apply();
    });
    _themeAnimation->start();
}

}  // namespace kovalta
