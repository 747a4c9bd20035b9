#pragma once

#include "core/common/latest_load.h"
#include "core/common/one_at_a_time.h"
#include "core/widgets/page_stack.h"
#include "records/expense.h"
#include "features/expenses/domain/models/refused_change.h"
#include "features/expenses/domain/models/trip_budget_summary.h"
#include "features/expenses/domain/models/trip_deductibility.h"
#include "records/deductibility_rules.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "records/trip.h"
#include "features/trips/presentation/screens/refused_change_flows.h"
#include "features/trips/presentation/screens/trip_expense_flows.h"
#include "features/expenses/presentation/widgets/expense_filters.h"

#include <QPointer>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kovalta {

class ExpensesRepository;
class ReceiptFileService;
class SessionService;
class TripExpensesCard;
class TripsRepository;

// The full-window screen of one trip, pushed over the main screen: its status
// alert, information, budget summary and expenses, with the trip's actions in
// the title bar. It keeps its own copy of the trip as last saved.
class TripDetailScreen : public StackPage {
    Q_OBJECT
public:
    // How often the expenses are read again while the server checks the
    // invoices with the SAT, and how long without a new answer before the
    // screen stops waiting (the server goes on).
    struct SatCheckPace {
        std::chrono::milliseconds interval{2000};
        std::chrono::milliseconds patience{30000};
    };

    static constexpr int kTitleActionsWidth = 850;
    static constexpr int kTwoColumnsWidth = 1050;
    static constexpr int kCompactWidth = 600;

    TripDetailScreen(Trip trip, TripsRepository* tripsRepository, SessionService* sessionService,
                     ExpensesRepository* expensesRepository, ReceiptFileService* fileService,
                     QWidget* parent = nullptr);
    ~TripDetailScreen() override;

    const Trip& currentTrip() const { return _currentTrip; }
    const QList<Expense>& expenses() const { return _expenses; }
    const std::optional<TripBudgetSummary>& summary() const { return _summary; }
    const std::optional<TripDeductibility>& deductibility() const { return _deductibility; }
    const RefusedChanges& refusals() const { return _refusals; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    const ExpenseFilters& filters() const { return _filters; }
    TripExpensesCard* expensesCard() const { return _card; }

    QCoro::Task<> refresh();
    QCoro::Task<> _editTrip();
    QCoro::Task<> _closeTrip();
    QCoro::Task<> _reopenTrip();
    QCoro::Task<> _deleteTrip();
    QCoro::Task<> _deleteExpense(Expense expense);
    QCoro::Task<> _addExpense();
    QCoro::Task<> _editExpense(Expense expense);
    QCoro::Task<> _importCfdiXml();
    // Dropped files, folders and ZIPs; none: the picker opens.
    QCoro::Task<> _importManyCfdi(QStringList inputs);
    QCoro::Task<> _showErrorDialog(QString title, QString message);
    QCoro::Task<> _exportAccountingPackage();
    QCoro::Task<> _verifyCfdiWithSat();
    void setSatCheckPace(SatCheckPace pace) { _satCheckPace = pace; }
    QCoro::Task<> _retryRefusedChange(Expense expense);
    QCoro::Task<> _discardRefusedChange(Expense expense);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* _buildTitleBar();
    void _rebuildTitleActions();
    QWidget* _buildTripStatusAlerts();
    QWidget* _buildTripInfoCard();
    QWidget* _buildExpensesCard();
    void _render();
    void _arrange();
    void _fillVisibleTiles();
    void _showMessage(const QString& text, int durationMs = 4000);
    // Saved through the repository even when the screen is gone by then (a
    // receipt picked in a dialog that was closed meanwhile still gets linked);
    // the list is reloaded while the screen is there.
    static QCoro::Task<std::optional<Expense>> _updateExpenseFromTile(QPointer<TripDetailScreen> screen,
                                                                      ExpensesRepository* repository,
                                                                      LocalReceipts local, Expense expense);
    // Runs a change of the expenses, then reloads them (unless the screen is
    // gone by then); the failure's text, or nothing.
    QCoro::Task<std::optional<QString>> _changeAndReload(std::function<QCoro::Task<>()> change);
    QCoro::Task<QString> _uploadFile(platform::PickedFile file);
    QCoro::Task<> _refreshWithMessage();
    // Reads the expenses again; `quietly` keeps the list in sight meanwhile,
    // leaves a failure unsaid and redraws only what changed.
    QCoro::Task<> _reload(bool quietly);
    void _showSatCheckOutcome(int answered, int queued);
    // The company's rules, read beside the expenses; until they arrive, the defaults.
    QCoro::Task<> _loadDeductibilityRules();
    // Saves a changed trip; once saved it is the trip shown.
    QCoro::Task<> _saveTrip(Trip changed, QString failurePrefix, QString success);
    // Shows a trip that was just saved and says so.
    void _showSavedTrip(Trip saved, const QString& success);
    TripExpenseFlowContext _expenseFlowContext();
    RefusedChangeFlowContext _refusedChangeFlowContext();
    // The window's width, which the breakpoints read.
    int _windowWidth() const;

    Trip _currentTrip;
    TripsRepository* _tripsRepository;
    SessionService* _sessionService;
    ExpensesRepository* _expensesRepository;
    ReceiptFileService* _fileService;
    std::unique_ptr<ReceiptOpener> _opener;
    QList<Expense> _expenses;
    RefusedChanges _refusals;
    std::optional<TripBudgetSummary> _summary;
    // Computed with the summary, from the trip as last saved.
    std::optional<TripDeductibility> _deductibility;
    DeductibilityRuleTable _deductibilityRules;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    ExpenseFilters _filters;
    LatestLoad _loads{this};

    QLabel* _title = nullptr;
    QHBoxLayout* _titleActions = nullptr;
    // What the title actions were built for (wide, editable, reopenable): rebuilt
    // only when that changes, so a keyboard user keeps the focused button.
    std::optional<std::tuple<bool, bool, bool>> _titleActionsFor;
    OneAtATime _deleteTripFlow;
    OneAtATime _satCheckFlow;
    SatCheckPace _satCheckPace;
    QScrollArea* _mainScroll = nullptr;
    QScrollArea* _sideScroll = nullptr;
    QWidget* _sideColumn = nullptr;
    QVBoxLayout* _sideLayout = nullptr;
    QWidget* _mainColumn = nullptr;
    QVBoxLayout* _mainLayout = nullptr;
    QWidget* _sections = nullptr;
    TripExpensesCard* _card = nullptr;
    // Layout decisions in force, so a resize rebuilds only what changed.
    std::optional<bool> _wideTitle;
    std::optional<bool> _twoColumns;
    std::optional<bool> _compact;
};

}  // namespace kovalta
