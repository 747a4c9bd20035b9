/*
 * Builds the trip's budget card once from a TripBudgetSummary. Its parts are a header with an
 * optional add button, a flow of three figures, a usage line above a bar, and then rows for
 * deductibility, receipts and cancelled invoices and the category chips, each shown only when it
 * applies. The spent figure, the usage text and the bar all take their colour from statusColor, so
 * they always agree. Nothing updates after construction, so a changed summary needs a new card.
 */
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"

#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"
#include "records/sat_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// 8 logical pixels high with rounded ends.
class BudgetBar : public QWidget {
public:
    // value is the fill fraction from progressValue, from 0 to 1. The same colour is used for the
    // fill and, made faint, for the track.
    BudgetBar(double value, QColor color, QWidget* parent) : QWidget(parent), _value(value), _color(std::move(color)) {
        setObjectName(QStringLiteral("budget_progress_bar"));
        setFixedHeight(8);
        setAccessibleName(QStringLiteral("Ejecución del presupuesto"));
    }
    double value() const { return _value; }

protected:
    // The corner radius of 4 is half the 8-pixel height, so both ends are fully round. The track
    // is the bar colour at 18% opacity.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor track = _color;
        track.setAlphaF(0.18f);
        QPainterPath whole;
        whole.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(whole, track);
        // A value of zero or less draws only the track.
        if (_value <= 0) return;
        QPainterPath filled;
        // The fill is at least 8 pixels wide, so a tiny share still shows as a round dot. For
        // example, at a width of 200 and a value of 0.01, 2 pixels become 8.
        filled.addRoundedRect(QRectF(0, 0, std::max(8.0, width() * _value), height()), 4, 4);
        p.fillPath(filled, _color);
    }

private:
    double _value;
    QColor _color;
};

// A caption above a value. An invalid colour, such as the {} passed for the budget, leaves the
// default text colour. name goes on the value label so it can be found.
QWidget* summaryMetric(const QString& name, const QString& label, const QString& value, const QColor& color, bool bold,
                       QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = plainLabel(label, box);
    caption->setProperty("role", QStringLiteral("muted"));
    setTextStyle(caption, TextSize::caption);
    column->addWidget(caption);
    auto* text = plainLabel(value, box);
    text->setObjectName(name);
    setTextStyle(text, TextSize::subtitle, bold ? QFont::Bold : QFont::Normal);
    if (color.isValid()) setTextColor(text, color);
    column->addWidget(text);
    return box;
}

}  // namespace

// Spent over budget, clamped to 0..1; for example, 7500 of 10000 gives 0.75 and 12000 gives 1.0.
// With no budget, any spending shows a full bar and none shows an empty one.
double TripBudgetSummaryCard::progressValue(const TripBudgetSummary& s) {
    if (s.totalBudget() > 0) return std::clamp(s.totalSpent() / s.totalBudget(), 0.0, 1.0);
    return s.totalSpent() > 0 ? 1.0 : 0.0;
}

// Over budget gives the error colour, more than 85% used gives the warning colour, and anything
// else the primary colour. For example, 9000 of 10000 is 0.9, which gives the warning colour.
QColor TripBudgetSummaryCard::statusColor(const TripBudgetSummary& s, const AppTheme& theme) {
    if (s.isOverBudget()) return theme.scheme().error;
    if (progressValue(s) > 0.85) return StatusColors::of(theme).warning;
    return theme.scheme().primary;
}

TripBudgetSummaryCard::TripBudgetSummaryCard(const TripBudgetSummary& s, std::function<void()> onAddExpense,
                                             QWidget* parent, std::optional<DeductibilityLine> deductibility)
    : QFrame(parent) {
    setObjectName(QStringLiteral("trip_budget_summary_card"));
    setProperty("role", QStringLiteral("card"));
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    const StatusColors colors = StatusColors::of(theme);
    const QColor status = statusColor(s, theme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(MaterialIcons::label(QStringLiteral("account_balance_wallet"), c.primary, 24, this));
    auto* title = plainLabel(QStringLiteral("Resumen del Presupuesto"), this);
    setTextStyle(title, TextSize::subtitle, QFont::DemiBold);
    header->addWidget(title, 1);
    // The add button exists only when a callback is given.
    if (onAddExpense) {
        auto* add = new QPushButton(QStringLiteral("Registrar gasto"), this);
        add->setObjectName(QStringLiteral("budget_add_expense_button"));
        add->setProperty("variant", QStringLiteral("filled"));
        add->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.onPrimary, 18));
        connect(add, &QPushButton::clicked, this, std::move(onAddExpense));
        header->addWidget(add);
    }
    column->addLayout(header);

    auto* figures = new QWidget(this);
    auto* flow = new FlowLayout(figures, 28, 10);
    flow->addWidget(summaryMetric(QStringLiteral("budget_total_value"), QStringLiteral("Presupuesto"),
                                  formatMoneyMxn(s.totalBudget()), {}, false, figures));
    flow->addWidget(summaryMetric(QStringLiteral("budget_spent_value"), QStringLiteral("Total Gastado"),
                                  formatMoneyMxn(s.totalSpent()), status, true, figures));
    // The third figure is either the excess, marked "+" in the error colour, or the remaining
    // balance in the success colour. Both use the same object name.
    if (s.isOverBudget())
        flow->addWidget(summaryMetric(QStringLiteral("budget_balance_value"), QStringLiteral("Exceso Presupuestario"),
                                      u'+' + formatMoneyMxn(s.overBudgetAmount()), c.error, true, figures));
    else
        flow->addWidget(summaryMetric(QStringLiteral("budget_balance_value"), QStringLiteral("Saldo Disponible"),
                                      formatMoneyMxn(s.remainingBudget()), colors.success, true, figures));
    column->addWidget(figures);

    auto* usageRow = new QHBoxLayout;
    // Shown with one decimal, for example "75.0%".
    auto* usage = plainLabel(
        QStringLiteral("Ejecución del presupuesto: %1%").arg(QString::number(s.usagePercent(), 'f', 1)), this);
    usage->setObjectName(QStringLiteral("budget_usage_text"));
    setTextStyle(usage, TextSize::bodySmall, QFont::DemiBold);
    setTextColor(usage, status);
    usageRow->addWidget(usage, 1);
    // Singular wording for exactly one expense.
    auto* count = plainLabel(s.expenseCount() == 1 ? QStringLiteral("1 gasto registrado")
                                                   : QStringLiteral("%1 gastos registrados").arg(s.expenseCount()),
                             this);
    count->setObjectName(QStringLiteral("budget_expense_count"));
    count->setProperty("role", QStringLiteral("muted"));
    usageRow->addWidget(count);
    column->addLayout(usageRow);
    column->addWidget(new BudgetBar(progressValue(s), status, this));

    if (deductibility) {
        auto* row = new QHBoxLayout;
        row->addWidget(MaterialIcons::label(QStringLiteral("account_balance"), c.onSurfaceVariant, 16, this));
        // One line, cut with an ellipsis when narrow: a wrapping label would
        // lay the whole card out by height for width, doubling its first paint.
        auto* text = new EllipsisLabel(
            QStringLiteral("Deducible: %1 • No deducible: %2")
                .arg(formatCents(deductibility->deducibleCents), formatCents(deductibility->noDeducibleCents)),
            this);
        text->setToolTip(text->text());
        text->setObjectName(QStringLiteral("budget_deductible_text"));
        row->addWidget(text, 1);
        auto* detail = new QPushButton(QStringLiteral("Ver detalle"), this);
        detail->setObjectName(QStringLiteral("budget_deductibility_detail_button"));
        detail->setProperty("variant", QStringLiteral("text"));
        // The detail button is always shown, but it does something only when onShowDetail is set.
        if (deductibility->onShowDetail) connect(detail, &QPushButton::clicked, this, deductibility->onShowDetail);
        row->addWidget(detail);
        column->addLayout(row);
    }

    // The receipts row is left out for a trip with no expenses.
    if (s.expenseCount() > 0) {
        auto* receipts = new QHBoxLayout;
        receipts->addWidget(MaterialIcons::label(QStringLiteral("attach_file"), c.onSurfaceVariant, 16, this));
        auto* text = plainLabel(
            QStringLiteral("Comprobantes adjuntos: %1 PDF • %2 XML").arg(s.pdfReceiptCount()).arg(s.xmlReceiptCount()),
            this);
        text->setObjectName(QStringLiteral("budget_receipts_text"));
        text->setProperty("role", QStringLiteral("muted"));
        receipts->addWidget(text, 1);
        column->addLayout(receipts);
    }
    // Shown only when at least one invoice is counted as cancelled.
    if (const int cancelled = s.cancelledInvoiceCount(); cancelled > 0) {
        auto* row = new QHBoxLayout;
        row->addWidget(MaterialIcons::label(QStringLiteral("cancel"), c.error, 16, this));
        auto* text = plainLabel(cancelledInvoicesText(cancelled), this);
        text->setObjectName(QStringLiteral("budget_cancelled_cfdi_text"));
        text->setToolTip(QStringLiteral("El SAT reporta estos comprobantes como cancelados: no son deducibles."));
        setTextStyle(text, TextSize::bodySmall, QFont::DemiBold);
        setTextColor(text, c.error);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    // The divider, heading and chips appear only when there are category totals, one chip per
    // category.
    if (!s.categoryTotals().isEmpty()) {
        auto* divider = new QFrame(this);
        divider->setProperty("role", QStringLiteral("divider"));
        column->addWidget(divider);
        auto* heading = plainLabel(QStringLiteral("Desglose por categoría"), this);
        setTextStyle(heading, TextSize::bodySmall, QFont::DemiBold);
        column->addWidget(heading);
        auto* chips = new QWidget(this);
        chips->setObjectName(QStringLiteral("budget_category_chips"));
        auto* chipFlow = new FlowLayout(chips, 6, 6);
        for (const CategoryTotal& total : s.categoryTotals())
            chipFlow->addWidget(new Badge(QStringLiteral("%1: %2").arg(total.category, formatMoneyMxn(total.amount)),
                                          {}, c.onSurfaceVariant, c.surfaceContainerHigh, chips));
        column->addWidget(chips);
    }
}

}  // namespace kovalta
