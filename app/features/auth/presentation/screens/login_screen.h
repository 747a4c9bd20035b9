#pragma once

#include <QWidget>
#include <QCoroTask>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QAction;

namespace kovalta {

class SessionService;

// The sign-in screen shown while nobody is signed in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kWrongCredentials =
        QStringLiteral("Credenciales incorrectas. Verifica tu usuario y contraseña.");

    LoginScreen(SessionService* sessionService, std::function<void()> onServerConfigChanged, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    QString errorMessage() const { return _errorMessage; }

    // The error's text without the leading words screens do not show.
    static QString cleanErrorText(QString text);

private:
    QWidget* _buildTitleBar();
    QWidget* _buildCard();
    QCoro::Task<> _submit();
    QCoro::Task<> _openServerConfig();
    // Says the session expired, when it did.
    void _showExpiry();
    void _setError(const QString& message);
    void _setLoading(bool loading);

    SessionService* _sessionService;
    std::function<void()> _onServerConfigChanged;
    QLineEdit* _username = nullptr;
    QLineEdit* _password = nullptr;
    QPushButton* _submitButton = nullptr;
    QFrame* _errorBanner = nullptr;
    QLabel* _errorLabel = nullptr;
    bool _loading = false;
    QString _errorMessage;
};

}  // namespace kovalta
