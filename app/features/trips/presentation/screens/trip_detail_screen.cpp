/*
 * Shows one trip: a title bar whose actions depend on window width, whether the trip is editable
 * and whether the user may reopen trips, plus a body of sections (alerts, trip info, budget
 * summary, error banner) and an expenses card. _reload fetches the trip's expenses and refused
 * changes, derives the budget summary, then _render rebuilds the sections and pushes the current
 * state into the card. _arrange moves the card between the side column and a separate main column
 * as the screen widens or narrows, and tiles are built only down to the visible bottom as either
 * column scrolls. Deductibility rules load on their own and trigger a fresh render once a summary
 * exists.
 */
#include "features/trips/presentation/screens/trip_detail_screen.h"

#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/focus_chain.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "features/expenses/presentation/dialogs/deductibility_detail_dialog.h"
#include "records/deductibility_rules_source.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"
#include "features/expenses/presentation/widgets/trip_expenses_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovalta {

namespace {
// These margins are used both for the side layout's margins and in the side column's fixed-width
// sum in _arrange, so the two stay consistent.
constexpr int kSideLeftMargin = 24;
constexpr int kSideRightMargin = 8;

// Vertical-only scroll area whose content is stretched to the viewport's width, so the content
// never scrolls sideways.
QScrollArea* plainScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

struct TripExpenses {
    QList<Expense> expenses;
    RefusedChanges refusals;
};

// The two reads run one after the other; refusals gathered before the list's load would miss those
// it produces.
QCoro::Task<TripExpenses> fetchTripExpenses(ExpensesRepository* repository, QString tripId) {
    TripExpenses loaded;
    loaded.expenses = co_await repository->getExpensesForTrip(tripId);
    // Read after the list, whose load sends the outbox and may refuse some of it.
    loaded.refusals = co_await repository->getRefusedChanges();
    co_return loaded;
}
}  // namespace

TripDetailScreen::TripDetailScreen(Trip trip, TripsRepository* tripsRepository, SessionService* sessionService,
                                   ExpensesRepository* expensesRepository, ReceiptFileService* fileService,
                                   QWidget* parent)
    : StackPage(parent), _currentTrip(std::move(trip)), _tripsRepository(tripsRepository),
      _sessionService(sessionService), _expensesRepository(expensesRepository), _fileService(fileService) {
    setObjectName(QStringLiteral("trip_detail_screen"));
    setAcceptDrops(true);
    // The opener gets the signed-in user when there is one, and nullptr otherwise.
    _opener = std::make_unique<ReceiptOpener>(
        _fileService, _currentTrip, _sessionService->hasCurrentUser() ? &_sessionService->currentUser() : nullptr);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_buildTitleBar());

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("trip_detail_body"));
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    _sideScroll = plainScroll(body);
    _sideColumn = new QWidget(_sideScroll);
    _sideColumn->setProperty("role", QStringLiteral("plain"));
    _sideLayout = new QVBoxLayout(_sideColumn);
    _sideLayout->setSpacing(16);
    _sections = new QWidget(_sideColumn);
    auto* sectionsLayout = new QVBoxLayout(_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(16);
    _sideLayout->addWidget(_sections);
    _sideLayout->addStretch();
    _sideScroll->setWidget(_sideColumn);
    bodyRow->addWidget(_sideScroll);

    _mainScroll = plainScroll(body);
    _mainColumn = new QWidget(_mainScroll);
    _mainColumn->setProperty("role", QStringLiteral("plain"));
    _mainLayout = new QVBoxLayout(_mainColumn);
    _mainLayout->addStretch();
    _mainScroll->setWidget(_mainColumn);
    bodyRow->addWidget(_mainScroll, 1);
    root->addWidget(body, 1);

    // _buildExpensesCard returns a QWidget* that is always a TripExpensesCard, so this cast is
    // exact.
    _card = static_cast<TripExpensesCard*>(_buildExpensesCard());
    // Both scroll bars are watched because the card sits in either column depending on width; a
    // range change (new content) can also expose empty space below the built tiles.
    for (QScrollArea* scroll : {_sideScroll, _mainScroll}) {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _fillVisibleTiles(); });
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _fillVisibleTiles(); });
    }
    // _arrange places the card before the first render. refresh then shows the loading state and
    // starts the expenses load, and the rules load runs alongside it.
    _arrange();
    _render();
    refresh();
    _loadDeductibilityRules();
}

TripDetailScreen::~TripDetailScreen() = default;

// Width checks follow the top-level window rather than this screen's own width.
int TripDetailScreen::_windowWidth() const { return window() ? window()->width() : width(); }

QWidget* TripDetailScreen::_buildTitleBar() {
    const auto& c = AppTheme::current().scheme();
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("trip_detail_title_bar"));
    bar->setProperty("role", QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("trip_detail_back_button"));
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface));
    back->setIconSize(QSize(24, 24));
    back->setToolTip(QStringLiteral("Volver a viajes"));
    back->setAccessibleName(back->toolTip());
    connect(back, &QToolButton::clicked, this, &StackPage::finish);
    row->addWidget(back);
    _title = plainLabel(_currentTrip.nombre(), bar);
    _title->setObjectName(QStringLiteral("trip_detail_title"));
    _title->setProperty("role", QStringLiteral("title"));
    _title->setMinimumWidth(80);
    row->addWidget(_title, 1);
    _titleActions = new QHBoxLayout;
    _titleActions->setSpacing(8);
    row->addLayout(_titleActions);
    setFocusProxy(back);
    return bar;
}

void TripDetailScreen::_rebuildTitleActions() {
    // Until _arrange has measured the window, the wide layout is assumed.
    const bool wide = _wideTitle.value_or(true);
    // The buttons depend only on these three inputs; a resize that leaves them unchanged keeps the
    // current buttons and their connections.
    const std::tuple builtFor{wide, _currentTrip.isEditable(), _sessionService->canReopenTrips()};
    if (_titleActionsFor == builtFor) return;
    _titleActionsFor = builtFor;
    const auto& c = AppTheme::current().scheme();
    // The old buttons are deleted later, because this can run from one of their own click
    // handlers.
    while (QLayoutItem* item = _titleActions->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QWidget* bar = _titleActions->parentWidget();
    // `look` is the button's variant, or "filled" in a tone ("error", "warning").
    auto textButton = [&](const QString& name, const QString& text, const QString& icon, const QString& look,
                          const QColor& iconColor) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(name);
        const bool toned = look == u"error" || look == u"warning";
        b->setProperty("variant", toned ? QStringLiteral("filled") : look);
        if (toned) b->setProperty("tone", look);
        b->setIcon(MaterialIcons::icon(icon, iconColor, 18));
        b->setCursor(Qt::PointingHandCursor);
        _titleActions->addWidget(b);
        return static_cast<QAbstractButton*>(b);
    };
    auto iconButton = [&](const QString& name, const QString& tip, const QString& icon, const QColor& color,
                          const QString& role = {}) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, color, 22));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        if (!role.isEmpty()) b->setProperty("role", role);
        _titleActions->addWidget(b);
        return static_cast<QAbstractButton*>(b);
    };
    // Wide windows get labelled buttons in the given look and icon colour; narrow ones get icon
    // buttons with the label as tooltip, the narrow colour and an optional role.
    auto action = [&](const QString& name, const QString& text, const QString& icon, const QString& look,
                      const QColor& iconColor, const QColor& narrowColor, const QString& narrowRole = {}) {
        return wide ? textButton(name, text, icon, look, iconColor)
                    : iconButton(name, text, icon, narrowColor, narrowRole);
    };
    // An editable trip offers close, edit and delete. Otherwise only a user allowed to reopen
    // trips gets a reopen button, and the refresh button is always added last.
    if (_currentTrip.isEditable()) {
        connect(
            action(QStringLiteral("close_trip_button"), QStringLiteral("Cerrar viaje"), QStringLiteral("lock"),
                   QStringLiteral("tonal"), c.onSecondaryContainer, c.onSecondaryContainer, QStringLiteral("fabSmall")),
            &QAbstractButton::clicked, this, [this] { _closeTrip(); });
        connect(action(QStringLiteral("edit_trip_button"), QStringLiteral("Editar Viaje"), QStringLiteral("edit"),
                       QStringLiteral("outlined"), c.primary, c.onSurfaceVariant),
                &QAbstractButton::clicked, this, [this] { _editTrip(); });
        connect(action(QStringLiteral("delete_trip_button"), QStringLiteral("Eliminar Viaje"), QStringLiteral("delete"),
                       QStringLiteral("error"), c.onError, c.error),
                &QAbstractButton::clicked, this, [this] { _deleteTrip(); });
    } else if (_sessionService->canReopenTrips()) {
        // Reopen goes through textButton and iconButton directly, because it keeps the same icon
        // colour in both widths and sets a role only when narrow.
        QAbstractButton* reopen = wide
                                      ? textButton(QStringLiteral("reopen_trip_button"),
                                                   QStringLiteral("Reabrir viaje"), QStringLiteral("lock_open"),
                                                   QStringLiteral("warning"), StatusColors::current().onDarkOrange)
                                      : iconButton(QStringLiteral("reopen_trip_button"),
                                                   QStringLiteral("Reabrir viaje"), QStringLiteral("lock_open"),
                                                   StatusColors::current().onDarkOrange, QStringLiteral("warningIcon"));
        connect(reopen, &QAbstractButton::clicked, this, [this] { _reopenTrip(); });
    }
    auto* refreshButton =
        iconButton(QStringLiteral("refresh_trip_expenses_appbar_button"), QStringLiteral("Actualizar gastos"),
                   QStringLiteral("refresh"), c.onSurfaceVariant);
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { _refreshWithMessage(); });
}

QWidget* TripDetailScreen::_buildExpensesCard() {
    ExpenseTileContext tiles;
    tiles.host = this;
    tiles.opener = _opener.get();
    // Tiles of a closed trip are read-only, and the compact flag is decided once here; later
    // changes reach the card through setCompact.
    tiles.isReadOnly = _currentTrip.isClosed();
    tiles.compact = _windowWidth() < kCompactWidth;
    // Captures a guarded pointer plus copies instead of `this`, so _updateExpenseFromTile can tell
    // after its await whether the screen still exists.
    tiles.onUpdateExpense = [screen = QPointer(this), repository = _expensesRepository,
                             local = _opener->localReceipts()](Expense expense) {
        return _updateExpenseFromTile(screen, repository, local, std::move(expense));
    };
    tiles.onUploadFile = [this](platform::PickedFile file) { return _uploadFile(std::move(file)); };
    tiles.onRetryRefused = [this](const Expense& expense) { _retryRefusedChange(expense); };
    tiles.onDiscardRefused = [this](const Expense& expense) { _discardRefusedChange(expense); };
    ExpensesCardActions actions;
    actions.refresh = [this] { _refreshWithMessage(); };
    actions.editExpense = [this](const Expense& expense) { _editExpense(expense); };
    actions.deleteExpense = [this](const Expense& expense) { _deleteExpense(expense); };
    actions.addExpense = [this] { _addExpense(); };
    actions.importCfdi = [this] { _importCfdiXml(); };
    actions.importManyCfdi = [this] { _importManyCfdi({}); };
    actions.exportPackage = [this] { _exportAccountingPackage(); };
    actions.verifySat = [this] { _verifyCfdiWithSat(); };
    actions.pickDate = [this](QDate initial) {
        // The date filter only offers dates from the start of 2020 up to 2035-01-01.
        return DatePickerDialog::show(this, QStringLiteral("Filtrar gastos por fecha"), initial, QDate(2020, 1, 1),
                                      QDate(2035, 1, 1), QStringLiteral("Aplicar"));
    };
    return new TripExpensesCard(&_filters, tiles, std::move(actions), this);
}

void TripDetailScreen::_render() {
    _title->setText(_currentTrip.nombre());
    auto* layout = static_cast<QVBoxLayout*>(_sections->layout());
    // Old sections are hidden before deletion so they do not show alongside the new ones until the
    // event loop deletes them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (QWidget* alert = _buildTripStatusAlerts()) layout->addWidget(alert);
    layout->addWidget(_buildTripInfoCard());
    if (_summary) {
        // The summary card gets an add-expense callback only for an editable trip, and nullptr
        // otherwise.
        std::function<void()> addExpense = [this] { _addExpense(); };
        // The trip may have changed place or rules since the expenses were read.
        _deductibility = DeductibilityService::calculate(_currentTrip, _expenses, _deductibilityRules);
        // The click handler reads _deductibility when it runs, not when it was built, so it always
        // opens the latest calculation.
        DeductibilityLine line{_deductibility->deducibleCents, _deductibility->noDeducibleCents, [this] {
                                   if (_deductibility)
                                       DeductibilityDetailDialog::show(this, *_deductibility, _expenses);
                               }};
        layout->addWidget(new TripBudgetSummaryCard(*_summary, _currentTrip.isEditable() ? addExpense : nullptr,
                                                    _sections, std::move(line)));
    }
    // Dismissing the banner clears the message and renders again without it.
    if (_errorMessage)
        layout->addWidget(new ErrorBanner(
            *_errorMessage,
            [this] {
                _errorMessage.reset();
                _render();
            },
            {}, _sections));
    _card->setTripActive(_currentTrip.isEditable());
    _card->setRefusals(_refusals);
    // The card gets its own const copy of the calculation, or nullptr when there is no summary
    // yet.
    _card->setDeductibility(_deductibility ? std::make_shared<const TripDeductibility>(*_deductibility) : nullptr);
    // The card is handed a pointer to this screen's list, not a copy, along with whether a load is
    // in progress.
    _card->setExpenses(&_expenses, _isLoading);
    _rebuildTitleActions();
    // Tab order runs from the title bar, through the sections, to the expenses card.
    orderFocusChain({_titleActions->parentWidget(), _sections, _card});
}

void TripDetailScreen::_arrange() {
    const int width = _windowWidth();
    // Title actions switch at a window width, but the column split below uses this screen's own
    // width.
    const bool wideTitle = width >= kTitleActionsWidth;
    if (_wideTitle != wideTitle) {
        _wideTitle = wideTitle;
        _rebuildTitleActions();
        orderFocusChain({_titleActions->parentWidget(), _sections, _card});
    }
    const bool compact = width < kCompactWidth;
    if (_compact != compact) {
        _compact = compact;
        _card->setCompact(compact);
    }
    const bool twoColumns = this->width() > kTwoColumnsWidth;
    // The column's cards, its margins and a scroll bar's width: a closed trip's longer column
    // scrolls without cutting its cards at the right.
    const int scrollBar = _sideScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, _sideScroll);
    // The side column's width is reset on every resize in two-column mode. For a 1000 px screen
    // that is min(400, 480) + 24 + 8 + the scroll bar; from 1200 px up the 480 cap applies.
    if (twoColumns)
        _sideScroll->setFixedWidth(std::min(static_cast<int>(0.4 * this->width()), 480) + kSideLeftMargin +
                                   kSideRightMargin + scrollBar);
    if (_twoColumns == twoColumns) return;
    _twoColumns = twoColumns;
    // The card is taken out of whichever layout holds it before being placed in the other.
    _sideLayout->removeWidget(_card);
    _mainLayout->removeWidget(_card);
    if (twoColumns) {
        _sideLayout->setContentsMargins(kSideLeftMargin, 24, kSideRightMargin, 24);
        _mainLayout->setContentsMargins(20, 24, 24, 24);
        _mainLayout->insertWidget(0, _card);
        _mainScroll->show();
    } else {
        // Lifts the fixed width set in two-column mode so the single column can take the whole
        // body.
        _sideScroll->setMinimumWidth(0);
        _sideScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        _sideLayout->setContentsMargins(16, 16, 16, 16);
        // Index 1 puts the card after the sections and before the stretch.
        _sideLayout->insertWidget(1, _card);
        _mainScroll->hide();
    }
}

void TripDetailScreen::_fillVisibleTiles() {
    if (!_card) return;
    // Before _arrange has chosen a mode, the side column is assumed.
    QScrollArea* scroll = _twoColumns.value_or(false) ? _mainScroll : _sideScroll;
    QWidget* viewport = scroll->viewport();
    // Skips the call while the card is not inside the chosen scroll area, such as between layout
    // moves.
    if (!viewport->isAncestorOf(_card)) return;
    // The viewport's bottom is mapped into the card's coordinates: if the card starts 300 px down
    // a 900 px viewport, tiles are built to y = 600.
    _card->buildTilesUpTo(_card->mapFrom(viewport, QPoint(0, viewport->height())).y());
}

void TripDetailScreen::resizeEvent(QResizeEvent* event) {
    StackPage::resizeEvent(event);
    _arrange();
    _fillVisibleTiles();
}

void TripDetailScreen::showEvent(QShowEvent* event) {
    StackPage::showEvent(event);
    // The window's width can differ once shown, so the layout is chosen again.
    _arrange();
}

void TripDetailScreen::_showMessage(const QString& text, int durationMs) {
    SnackBar::show(this, text, {.durationMs = durationMs});
}

QCoro::Task<> TripDetailScreen::refresh() { return _reload(false); }

// A quiet reload skips the loading state, ignores failures and leaves the screen as it is when
// nothing changed.
QCoro::Task<> TripDetailScreen::_reload(bool quietly) {
    if (!quietly) {
        _isLoading = true;
        _errorMessage.reset();
        _render();
    }
    auto answer = co_await _loads.run(fetchTripExpenses(_expensesRepository, _currentTrip.id()));
    if (!answer) co_return;  // gone, or a newer load started
    if (answer->value) {
        // Only a quiet reload can be skipped: this needs equal refusals and the same expenses,
        // field by field and in order. A different count makes std::equal false.
        const bool same = quietly && answer->value->refusals == _refusals &&
                          std::equal(_expenses.cbegin(), _expenses.cend(), answer->value->expenses.cbegin(),
                                     answer->value->expenses.cend(),
                                     [](const Expense& a, const Expense& b) { return a.fields() == b.fields(); });
        if (same) co_return;
        // The summary is computed before the list is moved into the member.
        _summary = TripBudgetSummary::calculate(answer->value->expenses, _currentTrip);
        _expenses = std::move(answer->value->expenses);
        _refusals = std::move(answer->value->refusals);
    } else if (quietly) {
        co_return;
    } else {
        // A failed load keeps the previous expenses and adds a banner with the error text.
        _errorMessage = QStringLiteral("Error al cargar gastos del viaje: ") + answer->failure;
    }
    _isLoading = false;
    _render();
}

QCoro::Task<> TripDetailScreen::_loadDeductibilityRules() {
    // Watches for the screen being destroyed while the rules are fetched.
    QPointer self(this);
    DeductibilityRuleTable rules = co_await DeductibilityRulesSource::fetchOrDefaults(_sessionService->apiClient());
    // Unchanged rules skip the render.
    if (!self || rules == _deductibilityRules) co_return;
    _deductibilityRules = std::move(rules);
    // Deductibility is calculated only inside _render's summary branch, so a render before the
    // first successful load would change nothing.
    if (_summary) _render();
}

QCoro::Task<> TripDetailScreen::_refreshWithMessage() {
    QPointer self(this);
    co_await refresh();
    // A failed load has its banner; saying the list was updated would contradict it.
    if (self && !_errorMessage) _showMessage(QStringLiteral("Lista de gastos actualizada."), 2000);
}

QCoro::Task<QString> TripDetailScreen::_uploadFile(platform::PickedFile file) {
    co_return co_await _sessionService->apiClient()->uploadPickedFile(std::move(file));
}

// Static and given a guarded screen, so the save finishes and returns its result even if the
// screen closes meanwhile.
QCoro::Task<std::optional<Expense>> TripDetailScreen::_updateExpenseFromTile(QPointer<TripDetailScreen> screen,
                                                                             ExpensesRepository* repository,
                                                                             LocalReceipts local, Expense expense) {
    std::optional<Expense> saved;
    std::optional<QString> failure;
    try {
        const SavedExpense stored = co_await repository->updateExpense(std::move(expense), local);
        saved = stored.expense;
    } catch (const std::exception& e) {
        // Any standard exception from the update becomes text shown to the user; the tile then
        // receives nullopt.
        failure = errorText(e);
    }
    // With the screen gone, the saved expense is returned without any message or reload.
    if (!screen) co_return saved;
    if (failure) {
        screen->_showMessage(QStringLiteral("Error al actualizar comprobante: ") + *failure);
        co_return std::nullopt;
    }
    // A successful update reloads the whole list, with its loading state, before the tile gets the
    // saved expense.
    co_await screen->refresh();
    co_return saved;
}

}  // namespace kovalta
