/*
 * Shows a trip's expenses in a card: a header with the total count and actions, a search and
 * filter bar, and a stacked body that switches between loading, empty, no-results and a paged list
 * of tiles. The screen hands in the list through setExpenses and shares an ExpenseFilters that
 * every filter control writes to. Each filter change resets to page 1 and runs _applyFilters,
 * which recomputes the filtered indexes and calls _showBody. _showBody picks the body page and
 * resyncs the controls, then _showPage tears down the tiles and builds the first batch. Later
 * batches come from buildTilesUpTo as the holder scrolls.
 */
#include "features/expenses/presentation/widgets/trip_expenses_card.h"

#include "core/constants/app_constants.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/badge.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/focus_chain.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/pagination_controls.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/segmented_buttons.h"
#include "core/widgets/text_style.h"
#include "features/expenses/presentation/widgets/sat_check_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovalta {

namespace {

// Indexes into _body; they hold only because the constructor adds the pages in exactly this order.
enum BodyPage { kLoading, kEmpty, kNoResults, kList };

// The icon colour follows the variant so it reads on that variant's background: "filled" gets
// onPrimary, "tonal" gets onSecondaryContainer, and any other variant gets the primary colour.
QPushButton* button(const QString& name, const QString& text, const QString& icon, const QString& variant,
                    QWidget* parent) {
    const auto& c = AppTheme::current().scheme();
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    const QColor iconColor = variant == u"filled"  ? c.onPrimary
                             : variant == u"tonal" ? c.onSecondaryContainer
                                                   : c.primary;
    b->setIcon(MaterialIcons::icon(icon, iconColor, 18));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Style sheet rules that select on a dynamic property are only re-evaluated when the widget is
// repolished, so the unpolish/polish pair is needed; an unchanged value skips it so repeated
// refreshes do not restyle.
void restyle(QWidget* widget, const char* property, const QVariant& value) {
    if (widget->property(property) == value) return;
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Runs `action`, or leaves the button disabled while there is none.
void wire(QPushButton* b, const std::function<void()>& action) {
    b->setEnabled(static_cast<bool>(action));
    // The button itself is the connection's context, so the connection ends with the button.
    if (action) QObject::connect(b, &QPushButton::clicked, b, action);
}

}  // namespace

TripExpensesCard::TripExpensesCard(ExpenseFilters* filters, ExpenseTileContext tileContext, ExpensesCardActions actions,
                                   QWidget* parent)
    : QFrame(parent), _filters(filters), _tileContext(std::move(tileContext)), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("trip_expenses_card"));
    setProperty("role", QStringLiteral("card"));
    _layout = new QVBoxLayout(this);
    _layout->setSpacing(14);
    _layout->addWidget(_buildHeader());
    _filterArea = _buildFilters();
    _layout->addWidget(_filterArea);

    // The pages must be added in BodyPage order: loading, empty, no results, list.
    _body = new QStackedWidget(this);
    auto* loading = new QWidget(_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("expenses_loading_indicator"));
    // A 0..0 range makes QProgressBar show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(loading);
    _emptyPage = _buildEmpty();
    _body->addWidget(_emptyPage);
    _body->addWidget(_buildNoResults());
    _list = new QWidget(_body);
    auto* listLayout = new QVBoxLayout(_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    // _rows holds only the tiles, apart from the pagination and stretch, so _showPage can empty it
    // without touching them.
    _rows = new QVBoxLayout;
    _rows->setSpacing(10);
    listLayout->addLayout(_rows);
    // Starts at page 1 with no rows; _showPage later sets the real state. A new page size also
    // returns to page 1, since the old page number may lie past the end at the new size.
    _pagination = new PaginationControls(
        1, _filters->pageSize, 0,
        [this](int page) {
            _filters->currentPage = page;
            _showPage();
        },
        [this](int size) {
            _filters->pageSize = size;
            _filters->currentPage = 1;
            _showPage();
        },
        {10, 25, 50, -1}, _list);
    listLayout->addWidget(_pagination);
    listLayout->addStretch();
    _body->addWidget(_list);
    _layout->addWidget(_body);
    // Runs after the header and filters exist, since setCompact sets texts on their buttons and on
    // the search field.
    setCompact(_tileContext.compact);
    // With no list yet and _isLoading starting true, this shows the loading page.
    _showBody();
}

QWidget* TripExpensesCard::_buildHeader() {
    const auto& c = AppTheme::current().scheme();
    auto* header = new QWidget(this);
    auto* flow = new FlowLayout(header, 16, 10);
    auto* titleGroup = new QWidget(header);
    auto* titleRow = new QHBoxLayout(titleGroup);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("receipt_long"), c.primary, 24, titleGroup));
    auto* title = plainLabel(QStringLiteral("Gastos Asociados"), titleGroup);
    setTextStyle(title, TextSize::subtitle, QFont::DemiBold);
    titleRow->addWidget(title);
    _countPill = new Badge(QStringLiteral("0"), {}, c.onPrimaryContainer, c.primaryContainer, titleGroup);
    _countPill->setObjectName(QStringLiteral("expenses_count_pill"));
    titleRow->addWidget(_countPill);
    auto* refresh = new QToolButton(titleGroup);
    refresh->setObjectName(QStringLiteral("refresh_expenses_list_button"));
    refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSurfaceVariant, 22));
    refresh->setToolTip(QStringLiteral("Actualizar lista de gastos"));
    refresh->setAccessibleName(refresh->toolTip());
    // The refresh action is optional; without one the button stays enabled but does nothing.
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (_actions.refresh) _actions.refresh();
    });
    titleRow->addWidget(refresh);
    flow->addWidget(titleGroup);

    // Each button is its own item of the flow, so that a narrow card wraps them instead of growing past its column.
    auto* buttons = header;
    _export = button(QStringLiteral("export_accounting_package_button"), {}, QStringLiteral("inventory_2"),
                     QStringLiteral("tonal"), buttons);
    wire(_export, _actions.exportPackage);
    _import = button(QStringLiteral("import_cfdi_button"), {}, QStringLiteral("upload_file"), QStringLiteral("tonal"),
                     buttons);
    wire(_import, _actions.importCfdi);
    _importMany = button(QStringLiteral("import_many_cfdi_button"), {}, QStringLiteral("drive_folder_upload"),
                         QStringLiteral("tonal"), buttons);
    wire(_importMany, _actions.importManyCfdi);
    _add = button(QStringLiteral("add_expense_button"), {}, QStringLiteral("add"), QStringLiteral("outlined"), buttons);
    wire(_add, _actions.addExpense);
    // Hidden until _showBody finds an expense with a CFDI or a check is running.
    _satCheck = new SatCheckButton(_actions.verifySat, buttons);
    _satCheck->hide();
    // The SAT check button comes first in the flow, ahead of the other actions.
    for (QWidget* action : std::initializer_list<QWidget*>{_satCheck, _export, _import, _importMany, _add})
        flow->addWidget(action);
    return header;
}

QWidget* TripExpensesCard::_buildFilters() {
    const auto& c = AppTheme::current().scheme();
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("expense_filter_area"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    _search = new SearchField(QStringLiteral("expense_search_field"), {}, QStringLiteral("Buscar gastos"), area);
    // The query is trimmed before it is stored, so "taxi " and "taxi" filter alike.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _filters->searchQuery = text.trimmed();
        _filters->currentPage = 1;
        _applyFilters();
    });
    column->addWidget(_search);

    auto* row = new QWidget(area);
    auto* flow = new FlowLayout(row, 10, 8);
    _receiptFilter = new SegmentedButtons({{QStringLiteral("receipt_filter_all"), QStringLiteral("Todos")},
                                           {QStringLiteral("receipt_filter_with"), QStringLiteral("Con factura"),
                                            MaterialIcons::icon(QStringLiteral("attach_file"), c.primary, 16)},
                                           {QStringLiteral("receipt_filter_without"), QStringLiteral("Sin factura")}},
                                          _filters->receiptFilter, row);
    _receiptFilter->setObjectName(QStringLiteral("receipt_filter_segments"));
    connect(_receiptFilter, &SegmentedButtons::picked, this, [this](int id) {
        _filters->receiptFilter = id;
        _filters->currentPage = 1;
        _applyFilters();
    });
    flow->addWidget(_receiptFilter);

    _category = new QComboBox(row);
    _category->setObjectName(QStringLiteral("category_filter_dropdown"));
    _category->setAccessibleName(QStringLiteral("Categoría"));
    // The "Todas" item data stands for no category; the handler below turns it into an empty
    // filter.
    _category->addItem(QStringLiteral("Categoría: Todas"), QStringLiteral("Todas"));
    for (const QString& category : AppConstants::expenseCategories) _category->addItem(category, category);
    // activated fires only on a user's choice, so _showFilterControls can set the index without
    // re-entering this handler.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        const QString chosen = _category->itemData(index).toString();
        _filters->categoryFilter = chosen == u"Todas" ? std::nullopt : std::optional<QString>(chosen);
        _filters->currentPage = 1;
        _applyFilters();
    });
    flow->addWidget(_category);

    auto* dateGroup = new QWidget(row);
    auto* dateRow = new QHBoxLayout(dateGroup);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(2);
    _dateButton = button(QStringLiteral("date_filter_button"), QStringLiteral("Fecha"),
                         QStringLiteral("calendar_today"), QStringLiteral("outlined"), dateGroup);
    connect(_dateButton, &QPushButton::clicked, this, [this] { _pickDate(); });
    dateRow->addWidget(_dateButton);
    _clearDate = new QToolButton(dateGroup);
    _clearDate->setObjectName(QStringLiteral("clear_date_filter_button"));
    _clearDate->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 16));
    _clearDate->setToolTip(QStringLiteral("Quitar filtro de fecha"));
    _clearDate->setAccessibleName(_clearDate->toolTip());
    connect(_clearDate, &QToolButton::clicked, this, [this] {
        _filters->dateFilter.reset();
        _filters->currentPage = 1;
        _applyFilters();
    });
    dateRow->addWidget(_clearDate);
    flow->addWidget(dateGroup);

    _clearAll = button(QStringLiteral("clear_all_filters_button"), QStringLiteral("Limpiar filtros"),
                       QStringLiteral("filter_alt_off"), QStringLiteral("text"), row);
    _clearAll->setProperty("tone", QStringLiteral("error"));
    // Replaces the icon that button() gave it, so the icon matches the error tone.
    _clearAll->setIcon(MaterialIcons::icon(QStringLiteral("filter_alt_off"), c.error, 18));
    // Unlike the no-results button, this one also drops the date filter.
    connect(_clearAll, &QPushButton::clicked, this, [this] { _clearFilters(true); });
    flow->addWidget(_clearAll);
    column->addWidget(row);
    return area;
}

QWidget* TripExpensesCard::_buildEmpty() {
    const auto& c = AppTheme::current().scheme();
    auto* page = new QWidget(_body);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(10);
    auto* icon = MaterialIcons::label(QStringLiteral("receipt_long"), c.outline, 64, page);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = plainLabel(QStringLiteral("No hay gastos registrados en este viaje."), page);
    title->setObjectName(QStringLiteral("expenses_empty_title"));
    setTextStyle(title, TextSize::subtitle, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* text =
        plainLabel(QStringLiteral("Registra los gastos incurridos para visualizar el saldo disponible."), page);
    text->setProperty("role", QStringLiteral("muted"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QWidget(page);
    auto* flow = new FlowLayout(buttons, 10, 8);
    // setTripActive looks up add_first_expense_button and import_first_cfdi_button by these names;
    // renaming them here would leave them visible on an inactive trip.
    auto* add = button(QStringLiteral("add_first_expense_button"), QStringLiteral("Registrar gasto manual"),
                       QStringLiteral("add"), QStringLiteral("filled"), buttons);
    wire(add, _actions.addExpense);
    auto* import = button(QStringLiteral("import_first_cfdi_button"), QStringLiteral("Importar Factura XML"),
                          QStringLiteral("upload_file"), QStringLiteral("tonal"), buttons);
    wire(import, _actions.importCfdi);
    auto* exportButton =
        button(QStringLiteral("export_first_accounting_package_button"), QStringLiteral("Exportar paquete contable"),
               QStringLiteral("inventory_2"), QStringLiteral("outlined"), buttons);
    wire(exportButton, _actions.exportPackage);
    flow->addWidget(add);
    flow->addWidget(import);
    flow->addWidget(exportButton);
    // Stretches on both sides keep the wrapping button group centred.
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(buttons);
    centre->addStretch();
    column->addLayout(centre);
    return page;
}

QWidget* TripExpensesCard::_buildNoResults() {
    const auto& c = AppTheme::current().scheme();
    auto* page = new QWidget(_body);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 24, 0, 24);
    column->addWidget(MaterialIcons::label(QStringLiteral("search_off"), c.outline, 56, page), 0, Qt::AlignHCenter);
    auto* text = plainLabel(QStringLiteral("No se encontraron gastos con los filtros aplicados."), page);
    text->setObjectName(QStringLiteral("expenses_no_results_text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* clear = button(QStringLiteral("clear_search_filters_button"), QStringLiteral("Limpiar filtros de búsqueda"),
                         QStringLiteral("filter_alt_off"), QStringLiteral("outlined"), page);
    // Clears search, category and receipt filters but keeps the date filter.
    connect(clear, &QPushButton::clicked, this, [this] { _clearFilters(false); });
    column->addWidget(clear, 0, Qt::AlignHCenter);
    return page;
}

void TripExpensesCard::setCompact(bool compact) {
    _tileContext.compact = compact;
    // Margins are 14 in compact mode and 20 otherwise.
    const int margin = compact ? 14 : 20;
    _layout->setContentsMargins(margin, margin, margin, margin);
    _export->setText(compact ? QStringLiteral("Exportar") : QStringLiteral("Exportar paquete contable"));
    _import->setText(compact ? QStringLiteral("CFDI XML") : QStringLiteral("Importar CFDI XML"));
    _importMany->setText(compact ? QStringLiteral("Varios CFDI") : QStringLiteral("Importar varios CFDI"));
    _add->setText(compact ? QStringLiteral("Nuevo gasto") : QStringLiteral("Agregar gasto"));
    _satCheck->setCompact(compact);
    _search->setPlaceholderText(compact ? QStringLiteral("Buscar gastos...")
                                        : QStringLiteral("Buscar por proveedor, concepto, UUID o importe..."));
    // Tiles are built from _tileContext, so a shown page is rebuilt to pick up the new compact
    // flag.
    if (_body->currentIndex() == kList) _showPage();
}

void TripExpensesCard::setTripActive(bool active) {
    _tripActive = active;
    // An inactive trip makes the context read-only for every tile built from now on.
    _tileContext.isReadOnly = !active;
    // Only import, import-many and add are hidden; export and the SAT check stay, as does the
    // empty page's export button.
    _import->setVisible(active);
    _importMany->setVisible(active);
    _add->setVisible(active);
    for (const char* name : {"add_first_expense_button", "import_first_cfdi_button"})
        if (auto* b = _emptyPage->findChild<QWidget*>(QString::fromLatin1(name))) b->setVisible(active);
    // Rebuilds the visible page so its tiles take the new read-only state.
    if (_body->currentIndex() == kList) _showPage();
}

void TripExpensesCard::setExpenses(const QList<Expense>* expenses, bool isLoading) {
    _isLoading = isLoading;
    // Search texts are rebuilt when the list pointer changes or loading has ended; a loading call
    // with the same pointer keeps the cached texts. _searchTexts stays parallel to *_expenses,
    // index for index, which filterExpenses is given both of.
    if (expenses != _expenses || !isLoading) {
        _expenses = expenses;
        _searchTexts.clear();
        if (_expenses) {
            _searchTexts.reserve(_expenses->size());
            for (const Expense& e : *_expenses) _searchTexts << expenseSearchText(e);
        }
    }
    // _filtered holds indexes into *_expenses, not copies; an absent list gives no indexes.
    _filtered = _expenses ? filterExpenses(*_expenses, _searchTexts, *_filters) : QList<int>();
    // A reload that shortened the list must not leave the page past its end.
    _filters->currentPage = pageWithRows(static_cast<int>(_filtered.size()), _filters->currentPage, _filters->pageSize);
    _showBody();
}

void TripExpensesCard::_applyFilters() {
    // Reuses the search texts cached by setExpenses; each caller in this card has already reset
    // the page to 1.
    _filtered = _expenses ? filterExpenses(*_expenses, _searchTexts, *_filters) : QList<int>();
    _showBody();
}

void TripExpensesCard::_clearFilters(bool includingDate) {
    _search->setTextQuietly({});
    _filters->searchQuery.clear();
    _filters->categoryFilter.reset();
    _filters->receiptFilter = 0;
    // The no-results page passes false, so a chosen day survives clearing the search.
    if (includingDate) _filters->dateFilter.reset();
    _filters->currentPage = 1;
    _applyFilters();
}

// Writes the filters back into the controls, since the filters belong to the screen and are also
// changed by the clear buttons and the date picker.
void TripExpensesCard::_showFilterControls() {
    const auto& c = AppTheme::current().scheme();
    // Only rewritten when the trimmed text differs, so a user typing "taxi " (stored as "taxi")
    // keeps the trailing space and goes on typing.
    if (_search->text().trimmed() != _filters->searchQuery) _search->setTextQuietly(_filters->searchQuery);
    _receiptFilter->setChecked(_filters->receiptFilter);
    // findData gives -1 for a category not in the list; std::max turns that into item 0,
    // "Categoría: Todas".
    const int categoryIndex = _filters->categoryFilter ? _category->findData(*_filters->categoryFilter) : 0;
    _category->setCurrentIndex(std::max(0, categoryIndex));
    restyle(_category, "state", _filters->categoryFilter ? QStringLiteral("selected") : QString());
    if (_filters->dateFilter) {
        _dateButton->setText(_filters->dateFilter->toString(QStringLiteral("dd/MM/yyyy")));
        _dateButton->setIcon(MaterialIcons::icon(QStringLiteral("event_available"), c.primary, 18));
    } else {
        _dateButton->setText(QStringLiteral("Fecha"));
        _dateButton->setIcon(MaterialIcons::icon(QStringLiteral("calendar_today"), c.primary, 18));
    }
    restyle(_dateButton, "state", _filters->dateFilter ? QStringLiteral("selected") : QString());
    _clearDate->setVisible(_filters->dateFilter.has_value());
    _clearAll->setVisible(_filters->anyActive());
}

void TripExpensesCard::_showBody() {
    // The count, and the choice between the empty and no-results pages, look at the whole list,
    // not the filtered one.
    const int total = _expenses ? static_cast<int>(_expenses->size()) : 0;
    _countPill->setText(QString::number(total));
    _countPill->setAccessibleName(QStringLiteral("%1 gastos").arg(total));
    _countPill->updateGeometry();
    // Only invoices have anything to ask the SAT; a running check keeps its progress in sight.
    _satCheck->setVisible(_satCheck->isRunning() ||
                          (_expenses && std::any_of(_expenses->cbegin(), _expenses->cend(),
                                                    [](const Expense& e) { return e.hasCfdi(); })));
    // The filter bar is hidden while there are no expenses, including while loading with no list
    // yet.
    _filterArea->setVisible(total > 0);
    _showFilterControls();
    // Order matters: loading wins over everything, and an empty trip wins over an empty filter
    // result.
    if (_isLoading)
        _body->setCurrentIndex(kLoading);
    else if (total == 0)
        _body->setCurrentIndex(kEmpty);
    else if (_filtered.isEmpty())
        _body->setCurrentIndex(kNoResults);
    else {
        _body->setCurrentIndex(kList);
        _showPage();
        return;
    }
    // The other pages still run _showPage so old tiles are removed and _page becomes {0,0},
    // leaving buildTilesUpTo nothing to build.
    _showPage();
}

void TripExpensesCard::_showPage() {
    // Hidden while rebuilt: one layout pass instead of one per tile.
    _list->setUpdatesEnabled(false);
    // Tiles are hidden at once but only deleted later from the event loop, so a tile whose own
    // click handler led here is not destroyed under that handler.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _builtTiles = 0;
    const int count = static_cast<int>(_filtered.size());
    // _page is the half-open range of positions in _filtered for the current page; any body page
    // but the list gets an empty range.
    _page = _body->currentIndex() == kList ? pageBounds(count, _filters->currentPage, _filters->pageSize)
                                           : std::pair<int, int>{0, 0};
    // Uses the page that setExpenses may have clamped.
    _pagination->setState(_filters->currentPage, _filters->pageSize, count);
    _buildNextTiles();
    _list->setUpdatesEnabled(true);
}

void TripExpensesCard::_buildNextTiles() {
    // Builds at most kTileBatch more tiles. Example: with _page {50, 100} and 25 tiles built,
    // positions 75 to 99 are built, stopping at 100.
    const int end = std::min(_page.first + _builtTiles + kTileBatch, _page.second);
    for (int i = _page.first + _builtTiles; i < end; ++i) {
        // _filtered maps a position on the page to an index in the screen's list.
        const Expense& expense = (*_expenses)[_filtered[i]];
        std::function<void()> onEdit;
        // Capturing expense by value copies it, so the callbacks do not read the list later.
        // Without an edit action the tile gets an empty callback.
        if (_actions.editExpense) onEdit = [this, expense] { _actions.editExpense(expense); };
        auto* tile = new ExpenseListTile(
            expense, std::move(onEdit),
            [this, expense] {
                if (_actions.deleteExpense) _actions.deleteExpense(expense);
            },
            _tileContext, _list);
        _rows->addWidget(tile);
        ++_builtTiles;
    }
    // Tiles are built after the pagination below them.
    QList<QWidget*> order;
    // On every batch the chain is rebuilt over all tiles built so far, followed by the pagination.
    for (int i = 0; i < _rows->count(); ++i) order << _rows->itemAt(i)->widget();
    order << _pagination;
    orderFocusChain(order);
}

void TripExpensesCard::buildTilesUpTo(int visibleBottom) {
    // Only the list page has tiles to build.
    if (_body->currentIndex() != kList) return;
    while (_page.first + _builtTiles < _page.second) {
        QWidget* last = _rows->count() > 0 ? _rows->itemAt(_rows->count() - 1)->widget() : nullptr;
        // Stops once the last built tile's bottom lies more than 400 pixels below visibleBottom.
        // Example: visibleBottom 800 gives a limit of 1200, so a tile bottom at 1300 stops the
        // building.
        if (last && last->mapTo(this, QPoint(0, last->height())).y() > visibleBottom + 400) return;
        _buildNextTiles();
        // Lays the new tiles out at once, so the next check reads their real position; with stale
        // geometry the loop could build the whole page.
        layout()->activate();
    }
}

QCoro::Task<> TripExpensesCard::_pickDate() {
    if (!_actions.pickDate) co_return;
    // The card may be destroyed while the picker is open; QPointer then turns null, and the check
    // after the await stops before touching members.
    QPointer self(this);
    // The picker opens on the current filter day, or on today when there is none.
    const QDate initial = _filters->dateFilter.value_or(platform::now().date());
    const auto picked = co_await _actions.pickDate(initial);
    // An empty result leaves the date filter unchanged.
    if (!self || !picked) co_return;
    _filters->dateFilter = *picked;
    _filters->currentPage = 1;
    _applyFilters();
}

}  // namespace kovalta
