#pragma once

#include "core/widgets/search_field.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "features/expenses/presentation/widgets/expense_filters.h"

#include <QDate>
#include <QFrame>
#include <QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kovalta {

class Badge;
class PaginationControls;
class SatCheckButton;
class SegmentedButtons;

// What the card starts on the screen that holds it. An absent action leaves
// its button present but disabled.
struct ExpensesCardActions {
    std::function<void()> refresh;
    std::function<void()> addExpense;
    std::function<void()> importCfdi;
    std::function<void()> importManyCfdi;
    std::function<void()> exportPackage;
    std::function<void()> verifySat;
    std::function<void(const Expense&)> editExpense;
    std::function<void(const Expense&)> deleteExpense;
    // The day picked for the date filter, or nothing.
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial)> pickDate;
};

// The trip's expenses: count, actions, search and filters, one page of tiles
// and the page controls. The filters belong to the screen and outlive every
// reload; the card narrows and pages the list it is given. Tiles are built a
// batch at a time as they come into view, so a long page stays quick.
class TripExpensesCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTileBatch = 25;

    TripExpensesCard(ExpenseFilters* filters, ExpenseTileContext tileContext, ExpensesCardActions actions,
                     QWidget* parent = nullptr);

    // The list as last loaded (the card keeps a pointer: the screen owns it).
    void setExpenses(const QList<Expense>* expenses, bool isLoading);
    // Takes effect with the next setExpenses.
    void setRefusals(RefusedChanges refusals) { _tileContext.refusals = std::move(refusals); }
    void setDeductibility(std::shared_ptr<const TripDeductibility> deductibility) {
        _tileContext.deductibility = std::move(deductibility);
    }
    void setTripActive(bool active);
    void setCompact(bool compact);
    // Builds further tiles of the page while the last built one lies above
    // `visibleBottom` (in the card's coordinates).
    void buildTilesUpTo(int visibleBottom);

    const QList<int>& filteredIndexes() const { return _filtered; }
    int builtTileCount() const { return _builtTiles; }
    QLineEdit* searchField() const { return _search; }
    SatCheckButton* satCheck() const { return _satCheck; }

private:
    QWidget* _buildHeader();
    QWidget* _buildFilters();
    QWidget* _buildEmpty();
    QWidget* _buildNoResults();
    void _applyFilters();
    void _showBody();
    void _showFilterControls();
    void _showPage();
    void _buildNextTiles();
    void _clearFilters(bool includingDate);
    QCoro::Task<> _pickDate();

    ExpenseFilters* _filters;
    ExpenseTileContext _tileContext;
    ExpensesCardActions _actions;
    const QList<Expense>* _expenses = nullptr;
    QStringList _searchTexts;
    QList<int> _filtered;
    bool _isLoading = true;
    bool _tripActive = true;

    Badge* _countPill;
    SatCheckButton* _satCheck;
    QPushButton* _export;
    QPushButton* _import;
    QPushButton* _importMany;
    QPushButton* _add;
    QWidget* _filterArea;
    SearchField* _search;
    SegmentedButtons* _receiptFilter;
    QComboBox* _category;
    QPushButton* _dateButton;
    QToolButton* _clearDate;
    QPushButton* _clearAll;
    QStackedWidget* _body;
    QWidget* _emptyPage;
    QWidget* _list;
    QVBoxLayout* _rows;
    PaginationControls* _pagination;
    std::pair<int, int> _page{0, 0};
    int _builtTiles = 0;
    QVBoxLayout* _layout;
};

}  // namespace kovalta
