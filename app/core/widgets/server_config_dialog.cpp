/*
 * Builds and runs the modal dialog that edits the server address through one ServerConfigService.
 * It loads the stored URL and lets the user reset it to the default, test it and save it. The
 * static show() opens the dialog and turns its outcome into saved, not saved, or no answer when
 * dismissed. Test and save each start a coroutine that disables its button while the service
 * works, and both report in one shared result panel. Each coroutine holds a QPointer to the dialog
 * and stops after its await if the dialog has been deleted.
 */
#include "core/widgets/server_config_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// The theme is chosen from the system's dark preference at the time of the call, so each method
// that draws icons asks again.
AppTheme currentTheme() { return systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme(); }
}  // namespace

QCoro::Task<std::optional<bool>> ServerConfigDialog::show(QWidget* parent) {
    auto* dialog = new ServerConfigDialog(parent);
    QPointer guard(dialog);
    const int result = co_await openAndWait(dialog);
    // The guard is null if the dialog was deleted while waiting. _dismissed is read only while the
    // dialog lives, so a dismissed dialog yields nullopt and every other outcome is compared with
    // Accepted.
    if (guard && guard->_dismissed) co_return std::nullopt;
    co_return result == QDialog::Accepted;
}

ServerConfigDialog::ServerConfigDialog(QWidget* parent)
    : AppDialog(parent), _service(std::make_unique<ServerConfigService>()) {
    setObjectName(QStringLiteral("server_config_dialog"));
    setWindowTitle(QStringLiteral("Configuración de Servidor API"));
    setDismissible(true);
    const auto theme = currentTheme();
    const auto& c = theme.scheme();
    // The width class is fixed once, from the parent's window at construction. With no parent the
    // dialog is never narrow. For example, a 480-pixel window gives _narrow true and 16-pixel
    // margins.
    const QWidget* window = parent ? parent->window() : nullptr;
    _narrow = window && window->width() < kNarrowWidth;
    const int margin = _narrow ? 16 : 24;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("dns"), c.primary, _narrow ? 22 : 28));
    auto* title = plainLabel(QStringLiteral("Configuración de Servidor API"), this);
    title->setProperty("role", QStringLiteral("dialogTitle"));
    title->setProperty("narrow", _narrow);
    titleRow->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("server_config_close_button"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant));
    close->setToolTip(QStringLiteral("Cerrar"));
    close->setAccessibleName(QStringLiteral("Cerrar"));
    // The close button rejects without setting _dismissed, so show() reports false rather than
    // nullopt.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    root->addLayout(titleRow);

    auto* intro =
        plainLabel(QStringLiteral("Indica la dirección del servidor backend (Docker / VPS en la nube) al que se "
                                  "conectará Kovalta para sincronizar viajes, gastos y comprobantes."),
                   this);
    intro->setWordWrap(true);
    intro->setProperty("role", QStringLiteral("muted"));
    root->addWidget(intro);

    const QString defaultUrl = ServerConfigService::defaultServerUrl();
    _url = new QLineEdit(this);
    auto* urlLabel = plainLabel(QStringLiteral("URL del Servidor Corporativo *"), this);
    urlLabel->setBuddy(_url);
    _url->setAccessibleName(QStringLiteral("URL del Servidor Corporativo"));
    root->addWidget(urlLabel);
    _url->setObjectName(QStringLiteral("server_url_input"));
    _url->setPlaceholderText(QStringLiteral("%1 o https://api.miempresa.com.mx").arg(defaultUrl));
    _url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    addFieldIcon(_url, QStringLiteral("cloud"), QStringLiteral("Servidor"));
    auto* reset = _url->addAction(MaterialIcons::icon(QStringLiteral("restore"), c.onSurfaceVariant),
                                  QLineEdit::TrailingPosition);
    const QUrl parsedDefault(defaultUrl);
    // The tooltip shows the default URL's host and port. QUrl::port() gives -1 when that URL names
    // no port.
    reset->setToolTip(QStringLiteral("Restablecer %1:%2").arg(parsedDefault.host()).arg(parsedDefault.port()));
    reset->setText(reset->toolTip());
    reset->setObjectName(QStringLiteral("server_url_reset_button"));
    // defaultUrl is captured by value because the local ends when the constructor returns.
    connect(reset, &QAction::triggered, this, [this, defaultUrl] { _url->setText(defaultUrl); });
    root->addWidget(_url);
    auto* byDefault = plainLabel(QStringLiteral("Por defecto: ") + defaultUrl, this);
    byDefault->setProperty("role", QStringLiteral("muted"));
    root->addWidget(byDefault);

    auto* testRow = new QHBoxLayout;
    _testButton = new QPushButton(this);
    _testButton->setObjectName(QStringLiteral("test_server_connection_button"));
    _testButton->setProperty("variant", QStringLiteral("outlined"));
    // The task is started with this dialog as its context, and nothing is done with its
    // completion.
    connect(_testButton, &QPushButton::clicked, this, [this] { QCoro::connect(_test(), this, [] {}); });
    testRow->addWidget(_testButton);
    auto* note = plainLabel(QStringLiteral("Docker / PostgreSQL"), this);
    note->setProperty("role", QStringLiteral("note"));
    testRow->addWidget(note);
    testRow->addStretch();
    root->addLayout(testRow);

    _resultPanel = new QFrame(this);
    _resultPanel->setObjectName(QStringLiteral("server_test_result_panel"));
    auto* resultRow = new QHBoxLayout(_resultPanel);
    _resultIcon = plainLabel(_resultPanel);
    _resultText = plainLabel(_resultPanel);
    _resultText->setObjectName(QStringLiteral("server_test_result_text"));
    _resultText->setWordWrap(true);
    resultRow->addWidget(_resultIcon, 0, Qt::AlignTop);
    resultRow->addWidget(_resultText, 1);
    _resultPanel->hide();
    root->addWidget(_resultPanel);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cancel_server_config_button"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    _saveButton = new QPushButton(this);
    _saveButton->setObjectName(QStringLiteral("save_server_config_button"));
    _saveButton->setProperty("variant", QStringLiteral("filled"));
    _saveButton->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 18));
    connect(_saveButton, &QPushButton::clicked, this, [this] { QCoro::connect(_save(), this, [] {}); });
    actions->addWidget(_saveButton);
    root->addLayout(actions);

    // These are the idle text and icon, the same ones _test() restores after each run.
    _testing = false;
    _testButton->setText(QStringLiteral("Probar conexión"));
    _testButton->setIcon(MaterialIcons::icon(QStringLiteral("network_check"), c.primary, 18));
    _saveButton->setText(_saveLabel());
    _applyWidth();
    // The field is filled asynchronously, so anything typed before the stored URL arrives is
    // overwritten by it.
    QCoro::connect(_load(), this, [] {});
}

QString ServerConfigDialog::_saveLabel() const {
    // The shorter label is for narrow windows. _save() puts this label back after a failed write.
    return _narrow ? QStringLiteral("Guardar") : QStringLiteral("Guardar configuración");
}

void ServerConfigDialog::_applyWidth() {
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (_narrow && window) {
        // In a narrow window the dialog takes 85% of the window's width, for example 340 of 400
        // pixels. Otherwise it is held between 428 and 528 pixels wide.
        setFixedWidth(static_cast<int>(window->width() * 0.85));
    } else {
        setMinimumWidth(380 + 48);
        setMaximumWidth(480 + 48);
        fitToWindow(QSize(480 + 48, sizeHint().height()));
    }
}

QCoro::Task<> ServerConfigDialog::_load() {
    QPointer self(this);
    const QString url = co_await _service->getServerUrl();
    // self is checked after the await because the dialog may have been deleted meanwhile, and _url
    // would then be gone with it.
    if (!self) co_return;
    _url->setText(url);
}

QCoro::Task<> ServerConfigDialog::_test() {
    QPointer self(this);
    const auto theme = currentTheme();
    const auto& c = theme.scheme();
    // The disabled button keeps a second test from starting while one is pending.
    _testing = true;
    _resultPanel->hide();
    _testButton->setEnabled(false);
    _testButton->setText(QStringLiteral("Probando conexión..."));
    _testButton->setIcon(MaterialIcons::icon(QStringLiteral("hourglass_top"), c.primary, 18));
    // The raw field text is tested, whereas _save() trims it before storing.
    const auto result = co_await _service->testConnection(_url->text());
    if (!self) co_return;
    _testing = false;
    _testButton->setEnabled(true);
    _testButton->setText(QStringLiteral("Probar conexión"));
    _testButton->setIcon(MaterialIcons::icon(QStringLiteral("network_check"), c.primary, 18));
    _showResult(result.success, result.message);
}

QCoro::Task<> ServerConfigDialog::_save() {
    QPointer self(this);
    const QString url = _url->text().trimmed();
    // An empty or blank field never reaches the service. For example, "  " trims to empty and only
    // shows the error.
    if (url.isEmpty()) {
        _showResult(false, QStringLiteral("Ingresa una URL válida."));
        co_return;
    }
    _saving = true;
    _saveButton->setEnabled(false);
    _saveButton->setText(QStringLiteral("Guardando..."));
    // setServerUrl reports whether the address was stored. true accepts the dialog, so show()
    // returns true.
    const bool kept = co_await _service->setServerUrl(url);
    if (!self) co_return;
    if (kept) {
        accept();
        co_return;
    }
    // Closing as saved would leave the program talking to the old address.
    _saving = false;
    _saveButton->setEnabled(true);
    _saveButton->setText(_saveLabel());
    _showResult(false, QStringLiteral("No se pudo guardar la URL en este equipo. Revisa los permisos de la carpeta de "
                                      "datos de Kovalta e inténtalo de nuevo."));
}

void ServerConfigDialog::_showResult(bool success, const QString& message) {
    const auto theme = currentTheme();
    const auto& c = theme.scheme();
    const QColor fg = success ? StatusColors::of(theme).success : c.onErrorContainer;
    _resultPanel->setProperty("role", QStringLiteral("resultPanel"));
    _resultPanel->setProperty("tone", success ? QStringLiteral("success") : QStringLiteral("error"));
    // Unpolishing and then polishing makes the style sheet apply the changed role and tone.
    // Without it, the panel keeps its previous look.
    _resultPanel->style()->unpolish(_resultPanel);
    _resultPanel->style()->polish(_resultPanel);
    _resultIcon->setPixmap(MaterialIcons::pixmap(success ? QStringLiteral("check_circle") : QStringLiteral("error"), fg,
                                                 20, devicePixelRatioF()));
    _resultPanel->setProperty("success", success);
    _resultText->setText(message);
    _resultPanel->show();
}

void ServerConfigDialog::dismiss() {
    // Escape dismisses without an answer, like a tap outside the dialog.
    _dismissed = true;
    // reject() gives Rejected like Cancel does. The flag set just before it is what lets show()
    // tell the two apart.
    reject();
}

}  // namespace kovalta
