/*
 * Builds the sign-in screen and runs one sign-in attempt at a time. A title bar holds the about
 * and server-configuration buttons. Below it, a centred, scrollable column has a card with the
 * error banner, the two fields and the submit button. _submit checks the fields, locks the form
 * through _setLoading and awaits SessionService::authenticate. The banner then reports wrong
 * credentials or the exception's cleaned text. It also shows the session-expired message, both at
 * construction and whenever the session reports a change.
 */
#include "features/auth/presentation/screens/login_screen.h"

#include "core/common/errors.h"
#include "core/common/text_formatters.h"
#include "core/theme/app_theme.h"
#include "core/widgets/about_kovalta_dialog.h"
#include "core/widgets/field_button.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/server_config_dialog.h"
#include "session/session_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
const AppTheme& theme() { return AppTheme::current(); }

// The field's visible label, which also names it for screen readers.
QLabel* fieldLabel(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(QStringLiteral(" *")));
    return label;
}
}  // namespace

LoginScreen::LoginScreen(SessionService* sessionService, std::function<void()> onServerConfigChanged, QWidget* parent)
    : QWidget(parent), _sessionService(sessionService), _onServerConfigChanged(std::move(onServerConfigChanged)) {
    setObjectName(QStringLiteral("login_screen"));
    const auto t = theme();
    const auto& c = t.scheme();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_buildTitleBar());

    // Scrolls when the window is too short. Stretches on both sides and above and below keep the
    // column centred, and it never grows wider than 440 px.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("role", QStringLiteral("plain"));
    auto* body = new QWidget(scroll);
    auto* center = new QHBoxLayout(body);
    auto* column = new QWidget(body);
    column->setMaximumWidth(440);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(10);
    col->addStretch();

    auto* badge = plainLabel(column);
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(
        MaterialIcons::pixmap(QStringLiteral("account_balance_wallet"), c.onPrimaryContainer, 40, devicePixelRatioF()));
    badge->setProperty("role", QStringLiteral("brandBadge"));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = plainLabel(QStringLiteral("Kovalta"), column);
    title->setProperty("role", QStringLiteral("brandTitle"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = plainLabel(QStringLiteral("Gestor de Viáticos y Facturación"), column);
    subtitle->setProperty("role", QStringLiteral("muted"));
    col->addWidget(subtitle, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    col->addWidget(_buildCard());
    col->addSpacing(12);

    auto* footer =
        plainLabel(QStringLiteral("Kovalta • Conexión Corporativa en la Nube (API REST + PostgreSQL)"), column);
    footer->setProperty("role", QStringLiteral("muted"));
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignCenter);
    col->addWidget(footer);
    col->addStretch();

    center->addStretch();
    center->addWidget(column, 1);
    center->addStretch();
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
}

QWidget* LoginScreen::_buildTitleBar() {
    const auto t = theme();
    auto* titleBar = new QWidget(this);
    auto* bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addStretch();
    // Captures by reference and is used only while this function runs; the leading stretch pushes
    // the buttons to the right edge.
    auto makeButton = [&](const QString& name, const QString& icon, const QString& tip) {
        auto* b = new QToolButton(titleBar);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, t.scheme().onSurfaceVariant));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setCursor(Qt::PointingHandCursor);
        bar->addWidget(b);
        return b;
    };
    auto* about = makeButton(QStringLiteral("open_about_dialog_button"), QStringLiteral("info_outline"),
                             QStringLiteral("Acerca de Kovalta"));
    connect(about, &QToolButton::clicked, this, [this] { AboutKovaltaDialog::show(this); });
    auto* server = makeButton(QStringLiteral("open_server_config_button"), QStringLiteral("dns"),
                              QStringLiteral("Configuración del servidor API (Docker / Nube)"));
    // When the configuration is saved, _openServerConfig reports it through the constructor's
    // callback.
    connect(server, &QToolButton::clicked, this, [this] { _openServerConfig(); });
    return titleBar;
}

QWidget* LoginScreen::_buildCard() {
    const auto t = theme();
    const auto& c = t.scheme();
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("login_card"));
    card->setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);

    auto* heading = plainLabel(QStringLiteral("Acceso Corporativo"), card);
    heading->setProperty("role", QStringLiteral("dialogTitle"));
    layout->addWidget(heading);
    auto* line = plainLabel(QStringLiteral("Ingresa tu usuario corporativo o correo para continuar"), card);
    line->setProperty("role", QStringLiteral("muted"));
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addSpacing(6);

    // Hidden until _setError gets a non-empty message. It must exist before the _showExpiry call
    // below, which writes into it.
    _errorBanner = new QFrame(card);
    _errorBanner->setObjectName(QStringLiteral("login_error_banner"));
    _errorBanner->setProperty("role", QStringLiteral("errorBanner"));
    auto* bannerRow = new QHBoxLayout(_errorBanner);
    bannerRow->setContentsMargins(12, 8, 4, 8);
    bannerRow->addWidget(MaterialIcons::label(QStringLiteral("error_outline"), c.onErrorContainer, 20, _errorBanner), 0,
                         Qt::AlignTop);
    _errorLabel = plainLabel(_errorBanner);
    _errorLabel->setObjectName(QStringLiteral("login_error_text"));
    _errorLabel->setWordWrap(true);
    bannerRow->addWidget(_errorLabel, 1);
    auto* closeBanner = new QToolButton(_errorBanner);
    closeBanner->setObjectName(QStringLiteral("login_error_close_button"));
    closeBanner->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onErrorContainer, 18));
    closeBanner->setToolTip(QStringLiteral("Cerrar mensaje"));
    closeBanner->setAccessibleName(closeBanner->toolTip());
    connect(closeBanner, &QToolButton::clicked, this, [this] { _setError({}); });
    bannerRow->addWidget(closeBanner, 0, Qt::AlignTop);
    _errorBanner->hide();
    layout->addWidget(_errorBanner);
    // Shows the expiry message if the session had already expired when the screen was built.
    _showExpiry();
    // A restore that finds no usable token ends while this screen is already shown.
    connect(_sessionService, &SessionService::changed, this, [this] { _showExpiry(); });

    // Created before its label, so that fieldLabel can set the buddy and the accessible name.
    _username = new QLineEdit(card);
    layout->addWidget(fieldLabel(QStringLiteral("Usuario o correo electrónico *"), _username, card));
    _username->setObjectName(QStringLiteral("login_username_input"));
    _username->setPlaceholderText(QStringLiteral("usuario@miempresa.com.mx"));
    _username->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _username->setValidator(new LowerCaseTextFormatter(_username));
    addFieldIcon(_username, QStringLiteral("person_outline"), QStringLiteral("Usuario"));
    // Enter in the name field moves to the password instead of submitting.
    connect(_username, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    layout->addWidget(_username);

    _password = new QLineEdit(card);
    layout->addWidget(fieldLabel(QStringLiteral("Contraseña *"), _password, card));
    _password->setObjectName(QStringLiteral("login_password_input"));
    _password->setEchoMode(QLineEdit::Password);
    addFieldIcon(_password, QStringLiteral("lock_outline"), QStringLiteral("Contraseña"));
    addPasswordToggle(_password, QStringLiteral("login_password_visibility_toggle"));
    connect(_password, &QLineEdit::returnPressed, this, [this] { _submit(); });
    layout->addWidget(_password);
    layout->addSpacing(10);

    _submitButton = new QPushButton(card);
    _submitButton->setObjectName(QStringLiteral("login_submit_button"));
    _submitButton->setProperty("variant", QStringLiteral("filled"));
    _submitButton->setMinimumHeight(44);
    _submitButton->setCursor(Qt::PointingHandCursor);
    connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
    layout->addWidget(_submitButton);
    // Sets the initial button text and icon. It touches both fields and the button, so it must
    // stay after all three are created.
    _setLoading(false);
    // Whoever gives this screen the focus gives it to the name field.
    setFocusProxy(_username);
    return card;
}

void LoginScreen::_showExpiry() {
    // Only ever sets the message; a change without expiry leaves the banner as it is.
    if (_sessionService->sessionExpired()) _setError(QStringLiteral("Tu sesión expiró. Inicia sesión de nuevo."));
}

// An empty message clears the text and hides the banner.
void LoginScreen::_setError(const QString& message) {
    _errorMessage = message;
    _errorLabel->setText(message);
    _errorBanner->setVisible(!message.isEmpty());
}

// While a request runs, disables both fields and the button and swaps the button's text and icon.
// _submit also checks _loading, to ignore Enter presses.
void LoginScreen::_setLoading(bool loading) {
    _loading = loading;
    _username->setEnabled(!loading);
    _password->setEnabled(!loading);
    _submitButton->setEnabled(!loading);
    const auto t = theme();
    _submitButton->setText(loading ? QStringLiteral("Iniciando sesión...") : QStringLiteral("Iniciar Sesión"));
    _submitButton->setIcon(MaterialIcons::icon(loading ? QStringLiteral("hourglass_top") : QStringLiteral("login"),
                                               t.scheme().onPrimary, 20));
}

// Removes the first occurrence of each prefix, in order. Example: "Exception: Bad state: sin red"
// loses "Exception: " and then "Bad state: ", leaving "sin red".
QString LoginScreen::cleanErrorText(QString text) {
    for (const char* prefix : {"Exception: ", "Bad state: ", "StateError: "}) {
        const int at = static_cast<int>(text.indexOf(QLatin1String(prefix)));
        if (at >= 0) text.remove(at, static_cast<int>(qstrlen(prefix)));
    }
    return text;
}

QCoro::Task<> LoginScreen::_submit() {
    // Ignores a second submission while one is running, such as Enter pressed after a click.
    if (_loading) co_return;
    QPointer self(this);
    // The name is trimmed and lower-cased; the password is sent exactly as typed.
    const QString name = _username->text().trimmed().toLower();
    if (name.isEmpty()) {
        _setError(QStringLiteral("Por favor ingresa tu usuario o correo electrónico."));
        _username->setFocus();
        co_return;
    }
    if (_password->text().isEmpty()) {
        _setError(QStringLiteral("Por favor ingresa tu contraseña de acceso."));
        _password->setFocus();
        co_return;
    }
    _setLoading(true);
    // Clears any earlier message, including the expiry notice, before the request.
    _setError({});
    try {
        const auto user = co_await _sessionService->authenticate(name, _password->text());
        // The screen may have been destroyed during the await, so nothing is touched without it.
        if (!self) co_return;
        _setLoading(false);
        // A missing user means wrong credentials; after a successful sign-in, this method only
        // ends loading.
        if (!user) {
            _setError(kWrongCredentials);
            _password->setFocus();
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        // The exception text is shown without the generic prefixes that cleanErrorText strips, and
        // the form is unlocked for another try.
        _setError(cleanErrorText(errorText(e)));
        _setLoading(false);
    }
}

QCoro::Task<> LoginScreen::_openServerConfig() {
    QPointer self(this);
    const auto saved = co_await ServerConfigDialog::show(this);
    // The callback runs only when the dialog answered true, this screen still exists and a
    // callback was given.
    if (self && saved.value_or(false) && _onServerConfigChanged) _onServerConfigChanged();
}

}  // namespace kovalta
