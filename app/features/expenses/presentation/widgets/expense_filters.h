#pragma once

#include "records/expense.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kovalta {

// The expenses card's narrowing and paging, kept by the trip detail screen
// for as long as it lives.
struct ExpenseFilters {
    QString searchQuery;                    // without surrounding blanks
    int receiptFilter = 0;                  // 0 all, 1 with receipt, 2 without
    std::optional<QString> categoryFilter;  // none: every category
    std::optional<QDate> dateFilter;
    int currentPage = 1;
    int pageSize = 10;  // 10, 25, 50, or -1 for all on one page

    bool anyActive() const { return !searchQuery.isEmpty() || categoryFilter || receiptFilter != 0 || dateFilter; }
};

// What the search looks in, lower-cased once per load: supplier, concept,
// fiscal UUID, category and the amount with two decimals and no grouping.
QString expenseSearchText(const Expense& expense);

// Indexes into `expenses`, in list order, of those every filter keeps.
// `searchTexts` holds expenseSearchText of each expense.
QList<int> filterExpenses(const QList<Expense>& expenses, const QStringList& searchTexts,
                          const ExpenseFilters& filters);

// [first, last) of the current page within `count` filtered items; empty past the end.
std::pair<int, int> pageBounds(int count, int currentPage, int pageSize);

// The page to show after the list changed: kept while it still has rows,
// else the last page that has some (1 when none).
int pageWithRows(int count, int currentPage, int pageSize);

}  // namespace kovalta
