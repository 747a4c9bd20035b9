#pragma once

#include "core/theme/app_theme.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <memory>

class QStackedLayout;
class QVariantAnimation;

namespace kovalta {

class HttpApiClient;
class HttpExpensesRepository;
class HttpTripsRepository;
class HttpUsersRepository;
class ReceiptFileService;
class ServerConfigService;
class SessionService;
class SyncService;

// The root of the application: applies the theme and shows the sign-in screen
// while nobody is signed in, a fresh main screen otherwise, rebuilt on every
// notification of the session.
class KovaltaApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Kovalta - Gestor de Viáticos y Facturación");

    KovaltaApp(QWidget* parent = nullptr);
    ~KovaltaApp() override;

    QWidget* currentScreen() const { return _screen; }
    const AppTheme& theme() const { return _theme; }
    HttpApiClient* apiClient() const { return _apiClient.get(); }
    SessionService* sessionService() const { return _sessionService.get(); }
    SyncService* syncService() const { return _syncService.get(); }
    // Done once the stored address is loaded and the restore has finished.
    bool isSessionInitialized() const { return _sessionInitialized; }

protected:
    bool event(QEvent* e) override;

private:
    void _rebuild();
    // Hands the outbox to whoever is signed in, and sends it when someone has just signed in.
    void _onSessionChanged();
    QCoro::Task<> _sendOutbox();
    void _applyTheme(bool dark, bool animate);
    QCoro::Task<> _initAppSession();
    QCoro::Task<> _loadConfiguredServerUrl();
    QCoro::Task<> _onServerConfigChanged();

    // Created once, in this order, and kept for the life of the process.
    std::unique_ptr<ServerConfigService> _serverConfig;
    std::unique_ptr<ReceiptFileService> _fileService;
    std::unique_ptr<HttpApiClient> _apiClient;
    // Shared by the trips and expenses repositories; held here only to own it.
    std::unique_ptr<SyncService> _syncService;
    std::unique_ptr<HttpUsersRepository> _usersRepository;
    std::unique_ptr<HttpTripsRepository> _tripsRepository;
    std::unique_ptr<HttpExpensesRepository> _expensesRepository;
    std::unique_ptr<SessionService> _sessionService;
    bool _sessionInitialized = false;
    bool _wasSignedIn = false;

    QStackedLayout* _stack;
    QPointer<QWidget> _screen;
    AppTheme _theme;
    QVariantAnimation* _themeAnimation;
};

}  // namespace kovalta
