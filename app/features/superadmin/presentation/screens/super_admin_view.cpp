/*
 * Shows the system administrator's company directory: metric cards, a search and status-filter
 * toolbar, and a lazily built list of company cards, inside a stack that switches between loading,
 * error and directory pages. refresh() loads every company through the repository. _applyFilters()
 * rebuilds _filtered from _companies using the search text and status filter, and _render() pushes
 * the current state into every widget. Toolbar buttons and card actions open the registration,
 * edit, status and users dialogs, and each completed change ends with refresh(). After any change
 * to _companies, _filtered, _isLoading or _errorMessage, _render() must run.
 */
#include "features/superadmin/presentation/screens/super_admin_view.h"

#include "core/common/errors.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/floating_button_room.h"
#include "core/widgets/lazy_list_view.h"
#include "core/widgets/choice_button.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/run_change.h"
#include "core/widgets/search_field.h"
#include "core/widgets/section_handle.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_pages.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "records/company_rules.h"
#include "features/superadmin/presentation/dialogs/company_edit_dialog.h"
#include "features/superadmin/presentation/dialogs/company_form_dialog.h"
#include "features/superadmin/presentation/widgets/metric_card.h"

#include <QDialog>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Failed and Directory are 1 and 2 because the error page and then the directory are added after
// the page newStatePages provides, which is shown as Loading.
enum Page { Loading, Failed, Directory };
// These match the order in _listPages: the empty label is added first, then the list.
enum ListPage { Empty, Cards };
// Statuses are compared with the lowercased estatus, so these values must stay lowercase.
const QString kActive = QStringLiteral("activo");
const QString kSuspended = QStringLiteral("suspendido");
}  // namespace

SuperAdminView::SuperAdminView(SuperAdminRepository* superAdminRepository, CompanyUsersViewFactory companyUsersView,
                               std::function<void()> openWebPanel, SectionHandle* sectionHandle, QWidget* parent)
    : QWidget(parent), _repository(superAdminRepository), _companyUsersView(std::move(companyUsersView)),
      _openWebPanel(std::move(openWebPanel)) {
    setObjectName(QStringLiteral("super_admin_view"));
    // Cards receive the address of _cardActions. As a member, it lives as long as the view that
    // owns the cards.
    _cardActions.toggleStatus = [this](const Company& c) { toggleStatus(c); };
    _cardActions.edit = [this](const Company& c) { editCompany(c); };
    _cardActions.manageUsers = [this](const Company& c) { manageCompanyUsers(c); };
    const auto& theme = AppTheme::current();

    // The error page must be added before the directory so the indices in Page line up.
    _pages = newStatePages(this);
    _pages->addWidget(_buildErrorPage());

    auto* directory = new QWidget(_pages);
    auto* column = new QVBoxLayout(directory);
    column->setContentsMargins(24, 20, 24, 0);
    column->setSpacing(14);
    _metricsGrid = new QGridLayout();
    _metricsGrid->setSpacing(12);
    _total =
        new MetricCard(QStringLiteral("Total Empresas"), QStringLiteral("business"), theme.scheme().primary, directory);
    _total->setObjectName(QStringLiteral("metric_total_companies"));
    _active = new MetricCard(QStringLiteral("Empresas Activas"), QStringLiteral("check_circle"),
                             StatusColors::of(theme).success, directory);
    _active->setObjectName(QStringLiteral("metric_active_companies"));
    _activeUsers = new MetricCard(QStringLiteral("Usuarios Activos"), QStringLiteral("people"),
                                  StatusColors::of(theme).teal, directory);
    _activeUsers->setObjectName(QStringLiteral("metric_active_users"));
    // The metric cards are not added here; _layoutMetrics places them in the grid.
    column->addLayout(_metricsGrid);
    column->addWidget(_buildToolbar());

    _listPages = new QStackedWidget(directory);
    _empty = plainLabel(_listPages);
    _empty->setObjectName(QStringLiteral("companies_empty_message"));
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _empty->setProperty("role", QStringLiteral("muted"));
    _empty->setWordWrap(true);
    _empty->setContentsMargins(0, 32, 0, 0);
    _listPages->addWidget(_empty);
    LazyListView::Rows rows;
    // Rows are created on demand, and bind fills a card with the company at index i of _filtered.
    // _render always sets the count to 0 or to _filtered's size, so i stays in range.
    rows.create = [this](QWidget* parent, int) { return new CompanyCard(&_cardActions, parent); };
    rows.bind = [this](QWidget* row, int i) { static_cast<CompanyCard*>(row)->setCompany(_filtered[i]); };
    // The company id is each row's key, so a row keeps its identity across re-filtering.
    rows.key = [this](int i) { return _filtered[i].id(); };
    _list = new LazyListView(CompanyCard::kHeight, 12, std::move(rows), _listPages);
    _list->setObjectName(QStringLiteral("companies_list"));
    _list->setBottomPadding(kFloatingButtonRoom);
    _listPages->addWidget(_list);
    column->addWidget(_listPages, 1);
    _pages->addWidget(directory);

    // _metricsInOneRow starts empty, so this first call always places the cards.
    _layoutMetrics();
    // Without a section handle, a reload comes only from the constructor, the retry button and
    // completed actions.
    if (sectionHandle) sectionHandle->attach(this, [this] { refresh(); });
    _render();
    refresh();
}

QWidget* SuperAdminView::_buildErrorPage() {
    const auto& c = AppTheme::current().scheme();
    auto* page = new QWidget(_pages);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(MaterialIcons::label(QStringLiteral("cloud_off"), c.error, 56, page), 0, Qt::AlignCenter);
    auto* title = plainLabel(QStringLiteral("No se pudo cargar el directorio de empresas"), page);
    title->setProperty("role", QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    // _render() fills this label from _errorMessage.
    _errorText = plainLabel(page);
    _errorText->setObjectName(QStringLiteral("companies_error_message"));
    _errorText->setProperty("role", QStringLiteral("muted"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    column->addWidget(_errorText);
    auto* retry = new QPushButton(QStringLiteral("Reintentar"), page);
    retry->setObjectName(QStringLiteral("companies_retry_button"));
    retry->setProperty("variant", QStringLiteral("filled"));
    retry->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onPrimary, 18));
    connect(retry, &QPushButton::clicked, this, [this] { refresh(); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    return page;
}

QWidget* SuperAdminView::_buildToolbar() {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    auto* card = new QFrame(this);
    card->setProperty("role", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    _search = new SearchField(QStringLiteral("companies_search_field"),
                              QStringLiteral("Buscar por razón social, RFC o correo..."),
                              QStringLiteral("Buscar empresas por razón social, RFC o correo"), card);
    // Each keystroke re-filters the companies already loaded and sends no request; the text is
    // trimmed first.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchQuery = text.trimmed();
        _applyFilters();
    });
    top->addWidget(_search, 1);
    auto* create = new QPushButton(QStringLiteral("Nueva Empresa"), card);
    create->setObjectName(QStringLiteral("new_company_button"));
    create->setProperty("variant", QStringLiteral("filled"));
    create->setIcon(MaterialIcons::icon(QStringLiteral("add_business"), c.onPrimary, 18));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { openCreateCompanyDialog(); });
    top->addWidget(create);
    auto* web = new QToolButton(card);
    web->setObjectName(QStringLiteral("open_web_panel_button"));
    web->setToolTip(QStringLiteral("Abrir panel web en navegador"));
    web->setAccessibleName(web->toolTip());
    web->setIcon(MaterialIcons::icon(QStringLiteral("open_in_browser"), StatusColors::of(theme).teal));
    web->setIconSize(QSize(24, 24));
    web->setCursor(Qt::PointingHandCursor);
    connect(web, &QToolButton::clicked, this, [this] {
        if (_openWebPanel) _openWebPanel();
    });
    top->addWidget(web);
    column->addLayout(top);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    // A chip passes its status value to setStatusFilter. _render() sets the text of the first two,
    // with counts, and the checked state of all three.
    auto chip = [&](const QString& name, const QString& filter) {
        auto* b = new ChoiceButton({}, card);
        b->setObjectName(name);
        b->setProperty("role", QStringLiteral("chip"));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, filter] { setStatusFilter(filter); });
        chips->addWidget(b);
        return b;
    };
    _filterAll = chip(QStringLiteral("filter_all_companies"), QStringLiteral("todos"));
    _filterActive = chip(QStringLiteral("filter_active_companies"), kActive);
    _filterSuspended = chip(QStringLiteral("filter_suspended_companies"), kSuspended);
    // The suspended chip's label is fixed here because _render never gives it a count.
    _filterSuspended->setText(QStringLiteral("Suspendidas"));
    chips->addStretch();
    column->addLayout(chips);
    return card;
}

// The grid is rebuilt only when the wide or narrow choice flips. Wider than kWideMetrics puts all
// three cards in one row; otherwise two go per row, so the third card lands at row 1, column 0.
void SuperAdminView::_layoutMetrics() {
    const bool oneRow = width() > kWideMetrics;
    if (_metricsInOneRow == oneRow) return;
    _metricsInOneRow = oneRow;
    // Each card is removed before being added again, so none is left in its old cell.
    for (QWidget* w :
         {static_cast<QWidget*>(_total), static_cast<QWidget*>(_active), static_cast<QWidget*>(_activeUsers)})
        _metricsGrid->removeWidget(w);
    const int perRow = oneRow ? 3 : 2;
    int i = 0;
    for (MetricCard* card : {_total, _active, _activeUsers}) {
        _metricsGrid->addWidget(card, i / perRow, i % perRow);
        ++i;
    }
}

void SuperAdminView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layoutMetrics();
}

void SuperAdminView::setStatusFilter(const QString& filter) {
    _statusFilter = filter;
    _applyFilters();
}

// The status test needs an exact match with the lowercased estatus. The search is a
// case-insensitive substring match on name, RFC or contact e-mail, so "gin" matches RFC
// "GIN190812AB1"; a company with no e-mail matches on name or RFC only.
void SuperAdminView::_applyFilters() {
    const QString query = _searchQuery.toLower();
    _filtered.clear();
    for (const Company& c : _companies) {
        if (_statusFilter != u"todos" && c.estatus().toLower() != _statusFilter) continue;
        if (!query.isEmpty() && !c.nombre().toLower().contains(query) && !c.rfc().toLower().contains(query) &&
            !c.emailContacto().value_or(QString()).toLower().contains(query))
            continue;
        _filtered.append(c);
    }
    _render();
}

void SuperAdminView::_render() {
    // Loading takes precedence over an error, and an error over the directory.
    _pages->setCurrentIndex(_isLoading ? Loading : _errorMessage ? Failed : Directory);
    _errorText->setText(_errorMessage.value_or(QString()));
    // The metrics always count every loaded company, not just the filtered ones.
    int active = 0, users = 0;
    for (const Company& c : _companies) {
        if (c.estatus().toLower() == kActive) ++active;
        users += c.usuariosActivos();
    }
    _total->setValue(int(_companies.size()));
    _active->setValue(active);
    _activeUsers->setValue(users);
    // Only "Todas" and "Activas" carry a count.
    _filterAll->setText(QStringLiteral("Todas (%1)").arg(_companies.size()));
    _filterActive->setText(QStringLiteral("Activas (%1)").arg(active));
    _filterAll->setChecked(_statusFilter == u"todos");
    _filterActive->setChecked(_statusFilter == kActive);
    _filterSuspended->setChecked(_statusFilter == kSuspended);
    // The empty message names the search text when there is one.
    _empty->setText(_searchQuery.isEmpty() ? QStringLiteral("No hay empresas en esta categoría")
                                           : QStringLiteral("No se encontraron empresas con \"%1\"").arg(_searchQuery));
    _listPages->setCurrentIndex(_filtered.isEmpty() ? Empty : Cards);
    // While loading or failed, the list gets no rows, so no cards bind behind the other pages.
    _list->setCount(_isLoading || _errorMessage ? 0 : int(_filtered.size()));
}

QCoro::Task<> SuperAdminView::refresh() {
    // The loading state and the cleared error are shown before the request starts.
    _isLoading = true;
    _errorMessage.reset();
    _render();
    auto answer = co_await _loads.run(_repository->getCompanies(), consoleFailureText);
    if (!answer) co_return;  // gone, or a newer load started
    // A failed load leaves the previous list in _companies, and the error page hides it.
    if (answer->value)
        _companies = std::move(*answer->value);
    else
        _errorMessage = answer->failure;
    _isLoading = false;
    // _applyFilters() ends with _render(), so both outcomes reach the widgets.
    _applyFilters();
}

// The company is confirmed, then updated, then announced and reloaded; self is checked after each
// await because the view may be deleted meanwhile.
QCoro::Task<> SuperAdminView::toggleStatus(Company company) {
    QPointer self(this);
    // Any status other than suspended counts as active here, so the action offered is to suspend.
    const bool reactivate = company.isSuspended();
    const QString action = reactivate ? QStringLiteral("Reactivar") : QStringLiteral("Suspender");
    const QString newStatus = reactivate ? kActive : kSuspended;
    const QString text =
        reactivate
            ? QStringLiteral("La empresa \"%1\" volverá a tener acceso completo a la plataforma.").arg(company.nombre())
            : QStringLiteral(
                  "La empresa \"%1\" no podrá iniciar sesión ni sincronizar comprobantes hasta ser "
                  "reactivada.")
                  .arg(company.nombre());
    const bool confirmed = co_await confirmAction(this, QStringLiteral("¿%1 empresa?").arg(action), text, action,
                                                  reactivate ? QStringLiteral("success") : QStringLiteral("error"),
                                                  QStringLiteral("confirm_company_status_button"));
    if (!self || !confirmed) co_return;
    // done is false when the status update fails, and nothing further happens then.
    const bool done = co_await runChange(this, _repository->updateStatus(company.id(), newStatus),
                                         QStringLiteral("Error al cambiar estatus: "));
    if (!self || !done) co_return;
    // The message shows the raw status value, such as "suspendido".
    SnackBar::show(this, QStringLiteral("Empresa \"%1\" actualizada a: %2.").arg(company.nombre(), newStatus));
    co_await refresh();
}

QCoro::Task<> SuperAdminView::openCreateCompanyDialog() {
    QPointer self(this);
    // created is empty when the dialog is cancelled.
    const std::optional<Company> created = co_await CompanyFormDialog::show(this, _repository);
    if (!self || !created) co_return;
    SnackBar::show(this, QStringLiteral("Empresa \"%1\" dada de alta exitosamente.").arg(created->nombre()),
                   {.tone = SnackTone::success});
    co_await refresh();
}

QCoro::Task<> SuperAdminView::editCompany(Company company) {
    QPointer self(this);
    // The name is taken before the dialog opens, so the message names the company as it was before
    // the edit.
    const QString shownName = company.nombre();
    const bool saved = co_await CompanyEditDialog::show(this, company, _repository);
    if (!self || !saved) co_return;
    SnackBar::show(this, QStringLiteral("Datos de \"%1\" actualizados.").arg(shownName));
    co_await refresh();
}

QCoro::Task<> SuperAdminView::manageCompanyUsers(Company company) {
    QPointer self(this);
    // The dialog is parented to the view.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("company_users_dialog"));
    dialog->setWindowTitle(QStringLiteral("Usuarios · ") + company.nombre());
    dialog->resize(1100, 720);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 12);
    // The factory receives every loaded company, not only the filtered ones.
    layout->addWidget(_companyUsersView(company, _companies, dialog));
    auto* close = new QPushButton(QStringLiteral("Cerrar"), dialog);
    close->setObjectName(QStringLiteral("close_company_users_button"));
    close->setProperty("variant", QStringLiteral("text"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    co_await openAndWait(dialog);
    if (!self) co_return;
    // The directory reloads after the users dialog closes, whatever was done inside it.
    co_await refresh();
}

}  // namespace kovalta
