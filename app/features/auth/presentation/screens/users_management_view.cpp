/*
 * Builds a users screen: a header with a title, a search field and a create button sits above a
 * stacked body that switches among loading, message, error and list pages. refresh loads users
 * through the repository and keeps only those of _companyId when one is set. It also lower-cases
 * each user's name and email into _searchTexts. _applySearch then narrows _users into _filtered,
 * and _render picks the page and tells the lazy list how many rows to bind. The create, edit,
 * toggle and delete actions each await a dialog or confirmation, re-check the QPointer after every
 * await, run the change, then refresh and show a snack bar.
 */
#include "features/auth/presentation/screens/users_management_view.h"

#include "core/common/errors.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/floating_button_room.h"
#include "core/widgets/lazy_list_view.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/run_change.h"
#include "core/widgets/search_field.h"
#include "core/widgets/section_handle.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/text_style.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// These values are stack indexes, so they must follow the order the constructor adds pages to
// _body: the loading page (0), then _message (1), _errorPage (2) and _list (3).
enum Page { Loading, Message, Failed, List };
// deleteUser refuses to delete the user with this id.
const QString kDefaultAdminId = QStringLiteral("admin-default");
}  // namespace

// The factory builds a view scoped to one company: its id makes refresh keep only that company's
// users, and its name makes the title read "Usuarios · name". No SectionHandle is passed, so
// outside refresh requests cannot reach such a view.
std::function<QWidget*(const Company&, const QList<Company>&, QWidget*)> UsersManagementView::forCompanies(
    UsersRepository* usersRepository, SessionService* sessionService) {
    return [usersRepository, sessionService](const Company& company, const QList<Company>& companies, QWidget* parent) {
        return new UsersManagementView(usersRepository, sessionService, company.id(), company.nombre(), companies,
                                       nullptr, parent);
    };
}

UsersManagementView::UsersManagementView(UsersRepository* usersRepository, SessionService* sessionService,
                                         std::optional<QString> companyId, std::optional<QString> companyName,
                                         QList<Company> availableCompanies, SectionHandle* sectionHandle,
                                         QWidget* parent)
    : QWidget(parent), _usersRepository(usersRepository), _sessionService(sessionService),
      _companyId(std::move(companyId)), _companyName(std::move(companyName)),
      _availableCompanies(std::move(availableCompanies)) {
    setObjectName(QStringLiteral("users_management_view"));
    // Each row card receives the address of _rowActions, so a button on any row calls back into
    // this view with that row's user.
    _rowActions.edit = [this](const User& u) { editUser(u); };
    _rowActions.toggleActive = [this](const User& u) { toggleUserActive(u); };
    _rowActions.remove = [this](const User& u) { deleteUser(u); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 0);
    root->setSpacing(16);
    root->addWidget(_buildHeader());

    _body = new QStackedWidget(this);
    addLoadingPage(_body);
    _message = plainLabel(_body);
    _message->setObjectName(QStringLiteral("users_message"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setProperty("role", QStringLiteral("muted"));
    _body->addWidget(_message);
    // The first callback drops the error and re-renders with whatever users are already held. The
    // second one retries the load.
    _errorPage = new LoadErrorPage(
        [this] {
            _errorMessage.reset();
            _render();
        },
        [this] { refresh(); }, _body);
    _body->addWidget(_errorPage);
    LazyListView::Rows rows;
    // Rows bind by index into _filtered, so _filtered may only change when _render follows it and
    // resets the list's count. Each row's key is the user id.
    rows.create = [this](QWidget* parent, int) { return new UserRowCard(&_rowActions, parent); };
    rows.bind = [this](QWidget* row, int i) {
        static_cast<UserRowCard*>(row)->setUser(_filtered[i], _isSignedInUser(_filtered[i]));
    };
    rows.key = [this](int i) { return _filtered[i].id(); };
    _list = new LazyListView(UserRowCard::kHeight, 10, std::move(rows), _body);
    _list->setObjectName(QStringLiteral("users_list"));
    _list->setBottomPadding(kFloatingButtonRoom);
    _body->addWidget(_list);
    root->addWidget(_body, 1);

    // With a handle, the owning section can trigger refresh from outside the view.
    if (sectionHandle) sectionHandle->attach(this, [this] { refresh(); });
    _render();
    refresh();
}

QWidget* UsersManagementView::_buildHeader() {
    const auto& c = AppTheme::current().scheme();
    auto* header = new QWidget(this);
    _headerGrid = new QGridLayout(header);
    _headerGrid->setContentsMargins(0, 0, 0, 0);
    _headerGrid->setHorizontalSpacing(12);
    _headerGrid->setVerticalSpacing(10);
    _headerIcon = MaterialIcons::label(QStringLiteral("people"), c.primary, 28, header);
    _title = new ElidedLabel(QString(), 1, header);
    _title->setObjectName(QStringLiteral("users_title"));
    setTextStyle(_title, TextSize::display, QFont::DemiBold);
    _search = new SearchField(QStringLiteral("users_search_field"), QStringLiteral("Buscar por nombre o correo..."),
                              QStringLiteral("Buscar usuarios por nombre o correo"), header);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchQuery = text.trimmed();
        _applySearch();
    });
    _createButton = new QPushButton(header);
    _createButton->setObjectName(QStringLiteral("create_user_button"));
    _createButton->setProperty("variant", QStringLiteral("filled"));
    _createButton->setIcon(MaterialIcons::icon(QStringLiteral("person_add"), c.onPrimary, 18));
    _createButton->setCursor(Qt::PointingHandCursor);
    connect(_createButton, &QPushButton::clicked, this, [this] { createUser(); });
    _layoutHeader();
    return header;
}

// The header is regridded only when the width crosses kWideHeader; _wide starts empty, so the
// first call always lays it out. In wide mode the header is one row: icon, title, search fixed at
// 260 px, then the button. In narrow mode the search drops to row 1 across three columns, and its
// fixed width is undone by resetting both the minimum and maximum. For example, at 640 px the
// button reads "Nuevo" and, with no company, the title reads "Directorio de Usuarios".
void UsersManagementView::_layoutHeader() {
    const bool wide = width() >= kWideHeader;
    if (wide != _wide) {
        for (QWidget* w : {_headerIcon, static_cast<QWidget*>(_title), static_cast<QWidget*>(_search),
                           static_cast<QWidget*>(_createButton)})
            _headerGrid->removeWidget(w);
        _headerGrid->addWidget(_headerIcon, 0, 0);
        _headerGrid->addWidget(_title, 0, 1);
        if (wide) {
            _search->setFixedWidth(260);
            _headerGrid->addWidget(_search, 0, 2);
            _headerGrid->addWidget(_createButton, 0, 3);
        } else {
            _search->setMinimumWidth(0);
            _search->setMaximumWidth(QWIDGETSIZE_MAX);
            _headerGrid->addWidget(_createButton, 0, 2);
            _headerGrid->addWidget(_search, 1, 0, 1, 3);
        }
        // Column 1 (the title) takes all the spare width, pushing the search and button to the
        // right.
        _headerGrid->setColumnStretch(1, 1);
        _wide = wide;
        // In narrow mode the second call makes tabbing go from the button to the search, matching
        // the button's place on the row above the search.
        setTabOrder(_search, _createButton);
        if (!wide) setTabOrder(_createButton, _search);
    }
    _createButton->setText(wide ? QStringLiteral("Nuevo usuario") : QStringLiteral("Nuevo"));
    QString title;
    if (_companyName)
        title = QStringLiteral("Usuarios · ") + *_companyName;
    else
        title = wide ? QStringLiteral("Directorio y Roles de Usuarios") : QStringLiteral("Directorio de Usuarios");
    _title->setText(title);
    _title->setToolTip(plainToolTip(title));
}

void UsersManagementView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layoutHeader();
}

// Matches on id alone, and is false while nobody is signed in.
bool UsersManagementView::_isSignedInUser(const User& user) const {
    return _sessionService->hasCurrentUser() && _sessionService->currentUser().id() == user.id();
}

// Does a substring match of the lower-cased query against _searchTexts, which holds one entry per
// user at the same index as _users. For example, "Ana" becomes "ana" and matches the name "mariana
// lopez". An empty query keeps every user. It always ends in _render so the list count follows
// _filtered.
void UsersManagementView::_applySearch() {
    if (_searchQuery.isEmpty()) {
        _filtered = _users;
    } else {
        const QString query = _searchQuery.toLower();
        _filtered.clear();
        for (qsizetype i = 0; i < _users.size(); ++i)
            if (_searchTexts[i].first.contains(query) || _searchTexts[i].second.contains(query))
                _filtered.append(_users[i]);
    }
    _render();
}

// Loading wins over error, and error wins over empty. The empty message also appears when a search
// filters out every user. While loading or failed the count is zero, so the hidden list binds no
// stale rows.
void UsersManagementView::_render() {
    if (_isLoading) {
        _body->setCurrentIndex(Loading);
    } else if (_errorMessage) {
        _errorPage->setMessage(*_errorMessage);
        _body->setCurrentIndex(Failed);
    } else if (_filtered.isEmpty()) {
        _message->setText(QStringLiteral("No se encontraron usuarios registrados."));
        _body->setCurrentIndex(Message);
    } else {
        _body->setCurrentIndex(List);
    }
    _list->setCount(_isLoading || _errorMessage ? 0 : int(_filtered.size()));
}

// Shows the loading page at once. When a load fails, _users and _searchTexts keep the previous
// result and only the error page is shown.
QCoro::Task<> UsersManagementView::refresh() {
    _isLoading = true;
    _errorMessage.reset();
    _render();
    // Inactive users too: an administrator reactivates them from this list.
    auto answer = co_await _loads.run(_usersRepository->getUsers(true));
    if (!answer) co_return;  // gone, or a newer load started
    if (!answer->value) {
        _errorMessage = QStringLiteral("Error al cargar usuarios: ") + answer->failure;
    } else {
        QList<User> loaded = std::move(*answer->value);
        // Comparing a std::optional to a QString compares its value, so users whose empresaId is
        // empty or different are dropped.
        if (_companyId) {
            _users.clear();
            for (const User& user : loaded)
                if (user.empresaId() == _companyId) _users.append(user);
        } else {
            _users = std::move(loaded);
        }
        // Lower-cased once per load, not once per keystroke.
        _searchTexts.clear();
        _searchTexts.reserve(_users.size());
        for (const User& user : _users) _searchTexts.append({user.nombre().toLower(), user.email().toLower()});
    }
    _isLoading = false;
    // Reapplies the current query to the freshly loaded users, then renders.
    _applySearch();
}

// The dialog is given the repository's create call as its save step, so the dialog itself performs
// the save and yields the created user, or nothing when cancelled. The QPointer checks guard
// against the view being destroyed while the dialog or the refresh is pending.
QCoro::Task<> UsersManagementView::createUser() {
    QPointer self(this);
    UserFormOptions options;
    options.availableCompanies = _availableCompanies;
    options.defaultEmpresaId = _companyId;
    options.save = [repository = _usersRepository](User user) { return repository->createUser(std::move(user)); };
    options.saveFailurePrefix = QStringLiteral("Error al crear usuario: ");
    const std::optional<User> created = co_await UserFormDialog::show(this, options);
    if (!self || !created) co_return;
    co_await refresh();
    if (self) SnackBar::show(this, QStringLiteral("Usuario creado: ") + created->nombre());
}

QCoro::Task<> UsersManagementView::editUser(User user) {
    QPointer self(this);
    UserFormOptions options;
    options.userToEdit = user;
    options.availableCompanies = _availableCompanies;
    options.defaultEmpresaId = _companyId;
    // Same flow as createUser, but the save step is the repository's update, and the dialog is
    // seeded with the user being edited.
    options.save = [repository = _usersRepository](User changed) { return repository->updateUser(std::move(changed)); };
    options.saveFailurePrefix = QStringLiteral("Error al actualizar usuario: ");
    const std::optional<User> saved = co_await UserFormDialog::show(this, options);
    if (!self || !saved) co_return;
    // The session follows one's own changes; its outcome does not hold this flow.
    if (_isSignedInUser(*saved)) {
        // Without the PIN: the session never holds one, and with it the session would try a sign-in.
        UserFields fields = saved->fields();
        fields.password.reset();
        // Exceptions from switchUser are swallowed, and its task is not awaited, so a failed
        // session update never stops the refresh or the snack bar.
        auto follow = [](SessionService* session, User user) -> QCoro::Task<> {
            try {
                co_await session->switchUser(std::move(user));
            } catch (const std::exception&) {}
        };
        follow(_sessionService, User::create(std::move(fields)));
    }
    co_await refresh();
    if (self) SnackBar::show(this, QStringLiteral("Usuario \"%1\" actualizado.").arg(saved->nombre()));
}

// A user cannot toggle their own account. Otherwise the confirmation text and button depend on the
// current activo flag, and the update sends a copy with that flag flipped and the current time.
QCoro::Task<> UsersManagementView::toggleUserActive(User user) {
    QPointer self(this);
    if (_isSignedInUser(user)) {
        SnackBar::show(this, QStringLiteral("Por seguridad, no puedes desactivar tu propia cuenta activa."));
        co_return;
    }
    const bool active = user.activo();
    const QString who = QStringLiteral("\"%1\" (%2)").arg(user.nombre(), user.email());
    const bool confirmed =
        active
            ? co_await confirmAction(this, QStringLiteral("¿Desactivar colaborador?"),
                                     QStringLiteral("El usuario %1 quedará inhabilitado y no podrá iniciar sesión en "
                                                    "Kovalta hasta que sea reactivado por un administrador.")
                                         .arg(who),
                                     QStringLiteral("Desactivar"), QStringLiteral("warning"),
                                     QStringLiteral("confirm_toggle_user_button"), true)
            : co_await confirmAction(this, QStringLiteral("¿Reactivar colaborador?"),
                                     QStringLiteral("El usuario %1 volverá a tener acceso a Kovalta.").arg(who),
                                     QStringLiteral("Reactivar"), QStringLiteral("success"),
                                     QStringLiteral("confirm_toggle_user_button"));
    if (!self || !confirmed) co_return;
    const User changed = user.copyWith(!active, platform::now());
    // A false result skips both the refresh and the snack bar. The repository call is only made
    // after confirmation.
    const bool done =
        co_await runChange(this, _usersRepository->updateUser(changed), QStringLiteral("Error al cambiar estatus: "));
    if (!self || !done) co_return;
    co_await refresh();
    if (self)
        SnackBar::show(this,
                       QStringLiteral("Usuario \"%1\" %2.")
                           .arg(user.nombre(), active ? QStringLiteral("desactivado") : QStringLiteral("reactivado")));
}

// Two guards come before the confirmation: the signed-in user and the default administrator id
// cannot be deleted.
QCoro::Task<> UsersManagementView::deleteUser(User user) {
    QPointer self(this);
    if (_isSignedInUser(user)) {
        SnackBar::show(this, QStringLiteral("Por seguridad, no puedes eliminar tu propia cuenta en uso."));
        co_return;
    }
    if (user.id() == kDefaultAdminId) {
        SnackBar::show(this, QStringLiteral("No se permite eliminar al usuario administrador predeterminado."));
        co_return;
    }
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("¿Eliminar usuario?"),
        QStringLiteral("¿Estás seguro de que deseas eliminar permanentemente a \"%1\" (%2)?\n\nEsta acción no se puede "
                       "deshacer.")
            .arg(user.nombre(), user.email()),
        QStringLiteral("Eliminar definitivamente"), QStringLiteral("error"),
        QStringLiteral("confirm_delete_user_button"), true);
    if (!self || !confirmed) co_return;
    const bool done = co_await runChange(this, _usersRepository->deleteUser(user.id()),
                                         QStringLiteral("Error al eliminar usuario: "));
    if (!self || !done) co_return;
    co_await refresh();
    if (self) SnackBar::show(this, QStringLiteral("Usuario \"%1\" eliminado correctamente.").arg(user.nombre()));
}

}  // namespace kovalta
