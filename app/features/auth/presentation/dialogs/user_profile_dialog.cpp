/*
 * Shows the signed-in user's employee record as a read-only card, with copy buttons, an edit
 * action and sign-out. The constructor copies the session's current user into _currentUser once,
 * and _render draws only that copy into a fresh _body. The view therefore changes only when
 * editProfile refreshes the session and renders again. Editing goes through UserFormDialog with a
 * save step that calls the users repository. Sign-out first asks LogoutConfirmationDialog, then
 * closes this dialog and logs the session out.
 */
#include "features/auth/presentation/dialogs/user_profile_dialog.h"

#include "core/platform/platform.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_roles.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "core/widgets/form_section_title.h"
#include "core/widgets/text_style.h"
#include "features/auth/presentation/widgets/role_colors.h"
// The main screen's sign-out question, asked the same way from here.
#include "features/auth/presentation/dialogs/logout_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// A box with rounded corners filled with a light tint of one colour.
class TintBox : public QWidget {
public:
    // The alpha is applied to the widget's own copy of the colour, so callers pass an opaque
    // colour and a strength such as 0.12.
    TintBox(QColor color, qreal alpha, QWidget* parent) : QWidget(parent), _color(std::move(color)) {
        _color.setAlphaF(alpha);
    }

protected:
    // Paints only the rounded fill, with corner radius 12; child widgets draw over it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, _color);
    }

private:
    QColor _color;
};

// A circle with the initials in the role's colours.
class InitialsCircle : public QWidget {
public:
    // The widget is a fixed square of the given diameter, so the ellipse drawn over its full rect
    // is a circle.
    InitialsCircle(QString initials, RoleBadgeColors colors, int diameter, QWidget* parent)
        : QWidget(parent), _initials(std::move(initials)), _colors(colors) {
        setFixedSize(diameter, diameter);
    }

protected:
    // Fills the circle in the background colour with no outline, then centres the initials in bold
    // headline size in the foreground colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colors.background);
        p.drawEllipse(rect());
        QFont f = font();
        f.setBold(true);
        f = sizedFont(f, TextSize::headline);
        p.setFont(f);
        p.setPen(_colors.foreground);
        p.drawText(rect(), Qt::AlignCenter, _initials);
    }

private:
    QString _initials;
    RoleBadgeColors _colors;
};

// A plainLabel with its font made bold; the caller may still resize that font, as the header's
// name does.
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// The title colour follows the signed-in user's role, or colaborador's colour when no user is
// signed in.
UserProfileDialog::UserProfileDialog(SessionService* sessionService, UsersRepository* usersRepository, QWidget* parent)
    : AppDialog(QStringLiteral("Perfil del Empleado"), QStringLiteral("badge"),
                roleListColor(sessionService->hasCurrentUser() ? sessionService->currentUser().rol()
                                                               : UserRole(UserRole::colaborador),
                              AppTheme::current()),
                520, parent),
      _sessionService(sessionService), _usersRepository(usersRepository) {
    setObjectName(QStringLiteral("user_profile_dialog"));
    setDismissible(true);
    // The close icon is a child of the dialog but belongs to no layout; resizeEvent places it.
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("profile_close_icon_button"));
    _close->setToolTip(QStringLiteral("Cerrar"));
    _close->setAccessibleName(QStringLiteral("Cerrar"));
    _close->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::current().scheme().onSurfaceVariant));
    _close->setFixedSize(36, 36);
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);

    QPushButton* logout =
        addButton(QStringLiteral("Cerrar sesión"), QStringLiteral("text"), QStringLiteral("profile_logout_button"),
                  QStringLiteral("logout"), QStringLiteral("error"));
    QPushButton* edit = addButton(QStringLiteral("Editar mis datos"), QStringLiteral("outlined"),
                                  QStringLiteral("edit_profile_button"), QStringLiteral("edit"));
    QPushButton* close =
        addButton(QStringLiteral("Cerrar"), QStringLiteral("filled"), QStringLiteral("profile_close_button"));
    // Only Cerrar is the default button, so Enter closes the dialog rather than signing out or
    // opening the editor.
    logout->setDefault(false);
    edit->setDefault(false);
    close->setDefault(true);
    connect(logout, &QPushButton::clicked, this, [this] { confirmLogout(); });
    connect(edit, &QPushButton::clicked, this, [this] { editProfile(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The user is copied once here; later session changes reach this view only through
    // editProfile.
    if (_sessionService->hasCurrentUser()) _currentUser = _sessionService->currentUser();
    // A placeholder body, so that _render always has a widget to delete.
    _body = new QWidget(this);
    content()->addWidget(_body);
    _render();
    resize(600, 720);
}

// On every resize, keeps the close icon 16 px from the top-right corner. It is also raised above
// widgets added later, such as a re-rendered body.
void UserProfileDialog::resizeEvent(QResizeEvent* event) {
    AppDialog::resizeEvent(event);
    _close->move(width() - _close->width() - 16, 16);
    _close->raise();
}

void UserProfileDialog::_render() {
    // The whole body is rebuilt on every render rather than patched. Inserting it at index 0 keeps
    // it first in content().
    delete _body;
    _body = new QWidget(this);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    content()->insertWidget(0, _body);
    // With no user the body stays empty, though the buttons still work.
    if (!_currentUser) return;
    const User& u = *_currentUser;
    column->addWidget(_buildHeader(u));
    // The company box appears only when the company name is non-empty, which _buildCompanyBox
    // relies on when it dereferences that name.
    if (!u.empresaNombre().value_or(QString()).isEmpty()) column->addWidget(_buildCompanyBox(u));

    column->addWidget(
        formSectionTitle(QStringLiteral("Datos Fiscales y Oficiales"), QStringLiteral("account_balance"), _body));
    _addLine(_body, QStringLiteral("rfc"), QStringLiteral("RFC (SAT)"), u.rfc(), QStringLiteral("RFC"));
    _addLine(_body, QStringLiteral("curp"), QStringLiteral("CURP"), u.curp(), QStringLiteral("CURP"));
    column->addWidget(
        formSectionTitle(QStringLiteral("Contacto y Comunicación"), QStringLiteral("contact_phone"), _body));
    _addLine(_body, QStringLiteral("whatsapp"), QStringLiteral("WhatsApp Corporativo / Personal"), u.whatsapp(),
             QStringLiteral("WhatsApp"), QStringLiteral("chat"));
    _addLine(_body, QStringLiteral("telefono"), QStringLiteral("Teléfono Directo"), u.telefono(),
             QStringLiteral("Teléfono"));
    column->addWidget(formSectionTitle(QStringLiteral("Ubicación y Área Laboral"), QStringLiteral("business"), _body));
    // The department and branch lines are left out when empty, whereas the other lines show Sin
    // registrar.
    if (!u.departamento().value_or(QString()).isEmpty())
        _addLine(_body, QStringLiteral("departamento"), QStringLiteral("Departamento"), u.departamento());
    if (!u.sucursal().value_or(QString()).isEmpty())
        _addLine(_body, QStringLiteral("sucursal"), QStringLiteral("Sucursal de Adscripción"), u.sucursal());
    // The address is the only line that wraps, and it gets no copy button because no copy label is
    // passed.
    _addLine(_body, QStringLiteral("domicilio"), QStringLiteral("Domicilio Registrado"), u.domicilio(), {}, {}, true);
    column->addWidget(
        formSectionTitle(QStringLiteral("Contacto de Emergencia en Viajes"), QStringLiteral("emergency"), _body));
    _addLine(_body, QStringLiteral("emergencia_nombre"), QStringLiteral("Nombre de Contacto"),
             u.contactoEmergenciaNombre());
    _addLine(_body, QStringLiteral("emergencia_telefono"), QStringLiteral("Teléfono de Emergencia"),
             u.contactoEmergenciaTelefono(), QStringLiteral("Teléfono de emergencia"));
}

QWidget* UserProfileDialog::_buildHeader(const User& u) {
    const auto& theme = AppTheme::current();
    const RoleBadgeColors colors = roleBadgeColors(u.rol(), theme);
    // The tint of the role colour is stronger in dark themes (0.28 against 0.12).
    auto* box = new TintBox(colors.background, theme.isDark() ? 0.28 : 0.12, _body);
    box->setObjectName(QStringLiteral("profile_header"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new InitialsCircle(userInitials(u.nombre()), colors, 64, box));
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* name = boldLabel(u.nombre(), box);
    name->setObjectName(QStringLiteral("profile_name"));
    QFont larger = name->font();
    larger = sizedFont(larger, TextSize::title);
    name->setFont(larger);
    name->setWordWrap(true);
    text->addWidget(name);
    auto* email = plainLabel(u.email(), box);
    email->setObjectName(QStringLiteral("profile_email"));
    email->setProperty("role", QStringLiteral("muted"));
    text->addWidget(email);
    // The role in capitals, plus the position after a bullet when there is one. The line is elided
    // at 360 px, and the tooltip keeps the full text.
    QString roleLine = u.rol().displayName().toUpper();
    if (!u.puesto().value_or(QString()).isEmpty()) roleLine += QStringLiteral(" • ") + *u.puesto();
    auto* role = boldLabel(QString(), box);
    role->setObjectName(QStringLiteral("profile_role"));
    role->setText(role->fontMetrics().elidedText(roleLine, Qt::ElideRight, 360));
    role->setToolTip(plainToolTip(roleLine));
    QPalette palette = role->palette();
    palette.setColor(QPalette::WindowText, roleListColor(u.rol(), theme));
    role->setPalette(palette);
    text->addWidget(role);
    row->addLayout(text, 1);
    return box;
}

// Expects empresaNombre to be set; _render checks this before calling.
QWidget* UserProfileDialog::_buildCompanyBox(const User& u) {
    const auto& theme = AppTheme::current();
    auto* box = new TintBox(theme.scheme().outline, theme.isDark() ? 0.18 : 0.08, _body);
    box->setObjectName(QStringLiteral("profile_company_box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(MaterialIcons::label(QStringLiteral("business"), theme.scheme().primary, 24, box));
    auto* text = new QVBoxLayout();
    auto* name = boldLabel(*u.empresaNombre(), box);
    name->setObjectName(QStringLiteral("profile_company_name"));
    name->setWordWrap(true);
    text->addWidget(name);
    if (u.empresaRfc()) {
        auto* rfc = plainLabel(QStringLiteral("RFC Empresa: ") + *u.empresaRfc(), box);
        rfc->setProperty("role", QStringLiteral("muted"));
        text->addWidget(rfc);
    }
    row->addLayout(text, 1);
    const QString status = u.empresaEstatus().value_or(QString());
    // The status is compared case-insensitively. "Activo" gets the success tone; any other value,
    // including an empty one, gets the error tone. Either way it is shown upper-case.
    const bool active = status.toLower() == u"activo";
    auto* statusLabel = plainLabel(status.toUpper(), box);
    statusLabel->setObjectName(QStringLiteral("profile_company_status"));
    statusLabel->setProperty("role", QStringLiteral("statusText"));
    setStatusTone(statusLabel, active ? QStringLiteral("success") : QStringLiteral("error"));
    row->addWidget(statusLabel);
    return box;
}

// Adds one labelled value row to parent's layout, which must be a QVBoxLayout because of the cast
// at the end. Absent or empty values show Sin registrar in muted italics and never get a copy
// button. Object names follow the key: key rfc gives profile_rfc_value and copy_rfc_button.
void UserProfileDialog::_addLine(QWidget* parent, const QString& key, const QString& label,
                                 const std::optional<QString>& value, const QString& copyLabel, const QString& iconName,
                                 bool multiLine) {
    const auto& theme = AppTheme::current();
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 0, 0, 0);
    if (!iconName.isEmpty())
        row->addWidget(MaterialIcons::label(iconName, StatusColors::of(theme).success, 18, line), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout();
    text->setSpacing(0);
    auto* caption = plainLabel(label, line);
    caption->setProperty("role", QStringLiteral("muted"));
    text->addWidget(caption);
    const bool present = value && !value->isEmpty();
    auto* shown = plainLabel(present ? *value : QStringLiteral("Sin registrar"), line);
    shown->setObjectName(QStringLiteral("profile_") + key + QStringLiteral("_value"));
    shown->setWordWrap(multiLine);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!present) {
        QFont italic = shown->font();
        italic.setItalic(true);
        shown->setFont(italic);
        shown->setProperty("role", QStringLiteral("muted"));
    }
    text->addWidget(shown);
    row->addLayout(text, 1);
    if (present && !copyLabel.isEmpty()) {
        auto* copy = new QToolButton(line);
        copy->setObjectName(QStringLiteral("copy_") + key + QStringLiteral("_button"));
        copy->setToolTip(QStringLiteral("Copiar"));
        copy->setAccessibleName(QStringLiteral("Copiar ") + label);
        copy->setIcon(MaterialIcons::icon(QStringLiteral("content_copy"), theme.scheme().onSurfaceVariant, 18));
        // The value is captured by copy, so the button copies exactly what this row shows.
        const QString copied = *value;
        connect(copy, &QToolButton::clicked, this, [this, copyLabel, copied] { copyToClipboard(copyLabel, copied); });
        row->addWidget(copy);
    }
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(line);
}

void UserProfileDialog::copyToClipboard(const QString& label, const QString& value) {
    // With no clipboard available nothing is copied, but the confirmation still appears.
    if (auto clipboard = platform::Platform::current().clipboard) clipboard->setText(value);
    SnackBarOptions options;
    options.durationMs = 1000;
    SnackBar::show(this, label + QStringLiteral(" copiado al portapapeles."), options);
}

QCoro::Task<> UserProfileDialog::editProfile() {
    // Taken first, because the dialog can close while the editor or the reload is awaited; every
    // resume checks it.
    QPointer self(this);
    if (!_currentUser) co_return;
    UserFormOptions options;
    options.userToEdit = _currentUser;
    // Users who can manage users get the full form, including the role, company and active
    // controls, even for their own record.
    options.isSelfEditing = !_sessionService->canManageUsers();
    // The save step captures the repository pointer rather than this dialog.
    options.save = [repository = _usersRepository](User changed) { return repository->updateUser(std::move(changed)); };
    options.saveFailurePrefix = QStringLiteral("Error al actualizar el perfil: ");
    const std::optional<User> saved = co_await UserFormDialog::show(this, options);
    // Stops when the editor was cancelled or when this dialog is gone.
    if (!self || !saved) co_return;
    // Saved; when the reload fails the session keeps the user it had.
    try {
        co_await _sessionService->refreshCurrentUser();
    } catch (const std::exception&) {}
    if (!self) co_return;
    SnackBarOptions message;
    // If the session no longer has a user, the previous copy is kept and rendered again.
    if (_sessionService->hasCurrentUser()) _currentUser = _sessionService->currentUser();
    _render();
    message.durationMs = 2000;
    SnackBar::show(this, QStringLiteral("Datos del perfil actualizados correctamente."), message);
}

QCoro::Task<> UserProfileDialog::confirmLogout() {
    QPointer self(this);
    std::optional<QString> name;
    if (_currentUser) name = _currentUser->nombre();
    const bool confirmed = co_await LogoutConfirmationDialog::show(this, name);
    if (!self || !confirmed) co_return;
    // Copied to a local before reject(), so the logout call does not read a member after the
    // dialog has closed.
    SessionService* session = _sessionService;
    reject();
    co_await session->logout();
}

QCoro::Task<> UserProfileDialog::show(QWidget* context, SessionService* sessionService,
                                      UsersRepository* usersRepository) {
    // The dialog is parented to context, and the task ends once it closes.
    co_await openAndWait(new UserProfileDialog(sessionService, usersRepository, context));
}

}  // namespace kovalta
