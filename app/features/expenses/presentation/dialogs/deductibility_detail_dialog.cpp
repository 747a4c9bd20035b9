/*
 * Shows a trip's deductibility in two read-only tables, each placed under a heading and sized by
 * fitRows. One table lists the daily caps from TripDeductibility.days. The other lists expenses
 * with a non-deductible part, joined to their Expense by id for the date and supplier. When a list
 * has no rows, a muted sentence takes the table's place. show builds the dialog and waits until it
 * is closed.
 */
#include "features/expenses/presentation/dialogs/deductibility_detail_dialog.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kovalta {

namespace {

constexpr int kMaxWidth = 760;
constexpr int kMaxTableHeight = 260;

QTableWidget* table(const QString& name, const QStringList& headers, int rows, QWidget* parent) {
    auto* t = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    t->setObjectName(name);
    // Any name other than the days table gets the expenses table's accessible name.
    t->setAccessibleName(name == u"deductibility_days_table" ? QStringLiteral("Topes diarios")
                                                             : QStringLiteral("Gastos no deducibles"));
    t->setHorizontalHeaderLabels(headers);
    t->horizontalHeader()->setAccessibleName(QStringLiteral("Columnas"));
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setWordWrap(true);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void setCell(QTableWidget* t, int row, int column, const QString& text, bool money = false) {
    auto* item = new QTableWidgetItem(text);
    // Money cells are right-aligned so the amounts line up.
    if (money) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(row, column, item);
}

// Tall enough for its rows up to a limit; beyond it the table scrolls.
void fitRows(QTableWidget* t) {
    t->resizeColumnsToContents();
    t->resizeRowsToContents();
    int height = t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth();
    // Header height plus frame, then row heights, added until the limit is reached. With a 30 px
    // header, a 1 px frame and 30 px rows, eight rows give 32 + 240 = 272, which is then capped to
    // 260.
    for (int row = 0; row < t->rowCount() && height < kMaxTableHeight; ++row) height += t->rowHeight(row);
    t->setFixedHeight(std::min(height, kMaxTableHeight));
    // Set again after the columns were resized to their contents, so the last column still fills
    // the width.
    t->horizontalHeader()->setStretchLastSection(true);
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    setTextStyle(label, TextSize::bodySmall, QFont::DemiBold);
    return label;
}

}  // namespace

DeductibilityDetailDialog::DeductibilityDetailDialog(const TripDeductibility& d, const QList<Expense>& expenses,
                                                     QWidget* parent)
    : AppDialog(QStringLiteral("Deducibilidad del viaje"), QStringLiteral("account_balance"),
                AppTheme::current().scheme().primary, kMaxWidth, parent) {
    setObjectName(QStringLiteral("deductibility_detail_dialog"));
    setDismissible(true);
    QVBoxLayout* column = content();
    auto* totals = addParagraph(
        QStringLiteral("Deducible: %1 • No deducible: %2 • Total: %3")
            .arg(formatCents(d.deducibleCents), formatCents(d.noDeducibleCents), formatCents(d.totalCents)),
        QStringLiteral("strong"));
    totals->setObjectName(QStringLiteral("deductibility_totals_text"));

    column->addWidget(heading(QStringLiteral("Topes diarios por concepto"), this));
    // No capped rule means no days table, only the muted sentence.
    if (d.days.empty()) {
        addParagraph(QStringLiteral("Ningún gasto deducible está sujeto a un tope diario."), QStringLiteral("muted"));
    } else {
        auto* days = table(QStringLiteral("deductibility_days_table"),
                           {QStringLiteral("Fecha"), QStringLiteral("Concepto"), QStringLiteral("Gastado"),
                            QStringLiteral("Tope"), QStringLiteral("Deducible"), QStringLiteral("Excedente")},
                           static_cast<int>(d.days.size()), this);
        for (int row = 0; row < static_cast<int>(d.days.size()); ++row) {
            const DailyCapUse& use = d.days[static_cast<size_t>(row)];
            setCell(days, row, 0, formatDate(use.day));
            setCell(days, row, 1, use.rule);
            setCell(days, row, 2, formatCents(use.spentCents), true);
            setCell(days, row, 3, formatCents(use.capCents), true);
            setCell(days, row, 4, formatCents(use.deducibleCents), true);
            setCell(days, row, 5, formatCents(use.excessCents), true);
        }
        fitRows(days);
        // Short figures only: shared out evenly rather than leaving the last column the rest of the width.
        days->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        column->addWidget(days);
    }

    // Pointers into the expenses list, which must outlive this constructor's use of them. With
    // duplicate ids, QHash::insert keeps the last expense.
    QHash<QString, const Expense*> byId;
    for (const Expense& e : expenses) byId.insert(e.id(), &e);
    std::vector<const ExpenseDeductibility*> refused;
    for (const ExpenseDeductibility& e : d.expenses)
        if (e.noDeducibleCents > 0 && byId.contains(e.expenseId)) refused.push_back(&e);
    column->addWidget(heading(QStringLiteral("Gastos no deducibles o deducibles en parte"), this));
    if (refused.empty()) {
        addParagraph(QStringLiteral("Todos los gastos del viaje son deducibles."), QStringLiteral("muted"));
    } else {
        auto* list = table(QStringLiteral("deductibility_expenses_table"),
                           {QStringLiteral("Fecha"), QStringLiteral("Proveedor"), QStringLiteral("Monto"),
                            QStringLiteral("No deducible"), QStringLiteral("Motivos")},
                           static_cast<int>(refused.size()), this);
        for (int row = 0; row < static_cast<int>(refused.size()); ++row) {
            const ExpenseDeductibility& e = *refused[static_cast<size_t>(row)];
            const Expense& expense = *byId.value(e.expenseId);
            setCell(list, row, 0, formatDate(expense.fecha()));
            setCell(list, row, 1, expense.proveedor());
            setCell(list, row, 2, formatCents(e.montoCents), true);
            setCell(list, row, 3, formatCents(e.noDeducibleCents), true);
            // Several reasons share one cell, separated by " | ".
            setCell(list, row, 4, e.motivos.join(QStringLiteral(" | ")));
        }
        fitRows(list);
        column->addWidget(list);
    }

    auto* close =
        addButton(QStringLiteral("Cerrar"), QStringLiteral("filled"), QStringLiteral("deductibility_close_button"));
    // Closing answers accept; the caller of show gets no value either way.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    fitToWindow(kMaxWidth);
}

QCoro::Task<> DeductibilityDetailDialog::show(QWidget* parent, TripDeductibility deductibility,
                                              QList<Expense> expenses) {
    co_await openAndWait(new DeductibilityDetailDialog(deductibility, expenses, parent));
}

}  // namespace kovalta
