/*
 * Pure functions behind the expense list's search, filters and paging. A search text is built once
 * per expense and matched by index against the lower-cased query, so `searchTexts` must line up
 * one to one with `expenses`. The kept indexes are then sliced into pages, counted from 1.
 */
#include "features/expenses/presentation/widgets/expense_filters.h"

#include "core/common/money.h"
#include "core/widgets/pagination_controls.h"

namespace kovalta {

QString expenseSearchText(const Expense& e) {
    // A separator no query can contain keeps one field's end from joining the next one's start.
    const QChar gap(0x1F);
    QString text = e.proveedor().toLower();
    text += gap + e.descripcion().value_or(QString()).toLower();
    text += gap + e.uuidFactura().value_or(QString()).toLower();
    text += gap + e.categoria().toLower();
    // Typing "150.00" finds an expense of 150 MXN, because the amount goes in as plain cents text.
    text += gap + formatPlainCents(toCents(e.monto()));
    return text;
}

QList<int> filterExpenses(const QList<Expense>& expenses, const QStringList& searchTexts, const ExpenseFilters& f) {
    const QString query = f.searchQuery.toLower();
    // "Todas" from the drop-down is treated the same as having no category filter.
    const bool allCategories = !f.categoryFilter || *f.categoryFilter == u"Todas";
    QList<int> kept;
    kept.reserve(expenses.size());
    for (qsizetype i = 0; i < expenses.size(); ++i) {
        const Expense& e = expenses[i];
        // An empty query keeps every row. Any other query must appear as a substring of the row's
        // search text.
        if (!query.isEmpty() && !searchTexts[i].contains(query)) continue;
        if (!allCategories && e.categoria() != *f.categoryFilter) continue;
        // receiptFilter 1 keeps only expenses that have a receipt, and 2 keeps only those that
        // have none.
        if (f.receiptFilter == 1 && !e.hasReceipt()) continue;
        if (f.receiptFilter == 2 && e.hasReceipt()) continue;
        if (f.dateFilter && e.fecha().date() != *f.dateFilter) continue;
        kept << static_cast<int>(i);
    }
    return kept;
}

std::pair<int, int> pageBounds(int count, int currentPage, int pageSize) {
    // A page size below 1 (the -1 "all" choice) puts every item on one page.
    if (pageSize < 1) return {0, count};
    const int start = pageSize * (currentPage - 1);
    // With count 25 and size 10, page 3 gives [20, 25). Page 4 starts at 30, which is past the
    // end, so it is empty; page 0 or below gives a negative start and is also empty.
    if (start >= count || start < 0) return {0, 0};
    return {start, std::min(pageSize * currentPage, count)};
}

int pageWithRows(int count, int currentPage, int pageSize) {
    // The page is clamped into 1..pageCount, so a page that is now past the end falls back to the
    // last one.
    return std::clamp(currentPage, 1, PaginationControls::pageCount(pageSize, count));
}

}  // namespace kovalta
