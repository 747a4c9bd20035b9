// Where deductibility shows: the budget card's line and the detail dialog.

#include "core/widgets/badge.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/deductibility_detail_dialog.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"
#include "support/accessibility.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/widget_driver.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Builds one expense on a whole hour of a day in the sample month. The supplier "Proveedor <id>"
// is what the dialog rows show, and the UUID is set only when cfdi is true.
Expense spent(const char* id, const char* categoria, double monto, int day, int hour, FormaPago::Value forma,
              bool cfdi = true) {
    ExpenseFields f = sampleExpenseFields(QString::fromLatin1(id), monto);
    f.categoria = QString::fromUtf8(categoria);
    f.proveedor = QStringLiteral("Proveedor ") + QString::fromLatin1(id);
    f.fecha = QDateTime(QDate(2026, 6, day), QTime(hour, 0));
    f.formaPago = forma;
    if (cfdi) f.uuidFactura = QStringLiteral("UUID-") + QString::fromLatin1(id);
    return Expense::create(f);
}

// A bus ticket, two meals over the day's cap, fuel paid in cash and a ticket without invoice.
QList<Expense> sampleTripExpenses() {
    // Worked totals under the default rules. The bus (850) and the breakfast (420) count in full.
    // The supper (610.50) goes over the day's 750 cap by 420 + 610.50 - 750 = 280.50. The fuel
    // paid in cash (900) and the taxi without an invoice (180) count nothing. Deductible is 850 +
    // 420 + 330 = 1,600; non-deductible is 280.50 + 900 + 180 = 1,360.50.
    return {spent("bus", "Transporte", 850, 1, 6, FormaPago::tarjeta_credito),
            spent("desayuno", "Alimentos", 420, 2, 9, FormaPago::tarjeta_credito),
            spent("cena", "Alimentos", 610.5, 2, 21, FormaPago::tarjeta_credito),
            spent("gasolina", "Combustible", 900, 3, 10, FormaPago::efectivo),
            spent("taxi", "Transporte", 180, 3, 18, FormaPago::efectivo, false)};
}

// Uses the default rule table and the sample trip T1.
TripDeductibility computed(const QList<Expense>& expenses) {
    return DeductibilityService::calculate(sampleTrip(QStringLiteral("T1")), expenses, {});
}

// The card shows both totals from the computed result, and its detail button calls onShowDetail. A
// card built without a DeductibilityLine has no deductibility label at all.
TEST(DeductibilityOnTheBudgetCard, ShowsBothTotalsAndOpensTheDetail) {
    const QList<Expense> expenses = sampleTripExpenses();
    const TripDeductibility d = computed(expenses);
    int opened = 0;
    TripBudgetSummaryCard card(TripBudgetSummary::calculate(expenses, sampleTrip(QStringLiteral("T1"))), {}, nullptr,
                               DeductibilityLine{d.deducibleCents, d.noDeducibleCents, [&] { ++opened; }});
    card.show();
    EXPECT_EQ(find<QLabel>(&card, QStringLiteral("budget_deductible_text"))->text(),
              QStringLiteral("Deducible: $1,600.00 • No deducible: $1,360.50"));
    click(&card, QStringLiteral("budget_deductibility_detail_button"));
    EXPECT_EQ(opened, 1);
    EXPECT_THAT(unnamedControls(&card), IsEmpty());

    TripBudgetSummaryCard without(TripBudgetSummary::calculate(expenses, sampleTrip(QStringLiteral("T1"))));
    EXPECT_EQ(tryFindWidget(&without, QStringLiteral("budget_deductible_text")), nullptr);
}

// Returns the texts of one table row, column by column. Every cell must have an item, or the call
// dereferences null.
QStringList row(QTableWidget* table, int r) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
    return cells;
}

// Day 2 holds the only food, so the days table has one row: spent 1,030.50, cap 750, deductible
// 750, excess 280.50. The expense table lists only the three expenses that are not wholly
// deductible, each with its non-deductible amount and reason.
TEST(DeductibilityDetailDialog, ListsTheCappedDaysAndEveryExpenseNotWhollyDeductible) {
    FakePlatform platform;
    const QList<Expense> expenses = sampleTripExpenses();
    DeductibilityDetailDialog dialog(computed(expenses), expenses, nullptr);
    EXPECT_EQ(find<QLabel>(&dialog, QStringLiteral("deductibility_totals_text"))->text(),
              QStringLiteral("Deducible: $1,600.00 • No deducible: $1,360.50 • Total: $2,960.50"));
    auto* days = find<QTableWidget>(&dialog, QStringLiteral("deductibility_days_table"));
    ASSERT_EQ(days->rowCount(), 1);
    EXPECT_EQ(row(days, 0), (QStringList{"2026-06-02", "Alimentos", "$1,030.50", "$750.00", "$750.00", "$280.50"}));
    auto* list = find<QTableWidget>(&dialog, QStringLiteral("deductibility_expenses_table"));
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(row(list, 0), (QStringList{"2026-06-02", "Proveedor cena", "$610.50", "$280.50",
                                         "Excede el tope diario de alimentos ($750.00)"}));
    EXPECT_EQ(row(list, 1), (QStringList{"2026-06-03", "Proveedor gasolina", "$900.00", "$900.00",
                                         "Combustible pagado en efectivo"}));
    EXPECT_EQ(row(list, 2), (QStringList{"2026-06-03", "Proveedor taxi", "$180.00", "$180.00", "Sin CFDI"}));
    EXPECT_THAT(unnamedControls(&dialog), IsEmpty());
}

// A single bus that is wholly deductible yields no day rows and no refused expenses. Both tables
// are therefore left out, and a label says everything counts.
TEST(DeductibilityDetailDialog, SaysSoWhenNothingIsCappedOrRefused) {
    FakePlatform platform;
    const QList<Expense> expenses = {spent("bus", "Transporte", 850, 1, 6, FormaPago::tarjeta_credito)};
    DeductibilityDetailDialog dialog(computed(expenses), expenses, nullptr);
    EXPECT_EQ(tryFindWidget(&dialog, QStringLiteral("deductibility_days_table")), nullptr);
    EXPECT_EQ(tryFindWidget(&dialog, QStringLiteral("deductibility_expenses_table")), nullptr);
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Todos los gastos del viaje son deducibles.")));
}

// The tiles of the sample trip in one column, sharing what was computed.
class DeductibilityTiles : public ::testing::Test {
protected:
    // Builds a column with one tile per expense, all sharing one computed result through the
    // context. The widget has no parent, so the caller takes ownership of it.
    QWidget* column(const QList<Expense>& expenses) {
        ExpenseTileContext context;
        context.host = &host;
        context.opener = &opener;
        context.deductibility = std::make_shared<const TripDeductibility>(computed(expenses));
        auto* list = new QWidget;
        auto* layout = new QVBoxLayout(list);
        for (const Expense& e : expenses) layout->addWidget(new ExpenseListTile(e, {}, {}, context, list));
        return list;
    }

    FakePlatform platform;
    ReceiptFileService files;
    User user = sampleUser();
    // opener holds pointers to files and user, so those members must be declared above it to be
    // built first.
    ReceiptOpener opener{&files, sampleTrip(QStringLiteral("T1")), &user};
    QWidget host;
};

// Chip object names end in the expense id. The wholly deductible bus gets no chip, and each other
// chip's tooltip carries its reasons.
TEST_F(DeductibilityTiles, AChipSaysWhatIsNotDeductibleAndWhy) {
    std::unique_ptr<QWidget> list(column(sampleTripExpenses()));
    list->resize(760, 900);
    list->show();
    EXPECT_EQ(tryFindWidget(list.get(), QStringLiteral("expense_deductibility_chip_bus")), nullptr)
        << "wholly deductible: no chip";
    const struct {
        const char* id;
        const char* text;
        const char* reasons;
    } cases[] = {
        {"cena", "Parcialmente deducible", "Excede el tope diario de alimentos ($750.00)"},
        {"gasolina", "No deducible", "Combustible pagado en efectivo"},
        {"taxi", "No deducible", "Sin CFDI"},
    };
    for (const auto& c : cases) {
        auto* chip = find<Badge>(list.get(), QStringLiteral("expense_deductibility_chip_") + QString::fromLatin1(c.id));
        EXPECT_EQ(chip->text(), QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(chip->toolTip(), QString::fromUtf8(c.reasons)) << c.id;
    }
}

TEST_F(DeductibilityTiles, ChipsInBothThemes) {
    saveScreenshots(QStringLiteral("deductibility-expense-tiles"), [&] { return column(sampleTripExpenses()); },
                    {QSize(760, 720)});
}

// Both screenshots use the same computed result, so the card and the dialog show the same totals:
// 1,600.00 deductible and 1,360.50 not.
TEST(DeductibilityScreens, CardAndDetailInBothThemes) {
    FakePlatform platform;
    const QList<Expense> expenses = sampleTripExpenses();
    const TripDeductibility d = computed(expenses);
    saveScreenshots(
        QStringLiteral("deductibility-budget-card"),
        [&] {
            auto* card = new TripBudgetSummaryCard(
                TripBudgetSummary::calculate(expenses, sampleTrip("T1")), [] {}, nullptr,
                DeductibilityLine{
                    .deducibleCents = d.deducibleCents, .noDeducibleCents = d.noDeducibleCents, .onShowDetail = {}});
            card->setMaximumWidth(480);
            return card;
        },
        {QSize(480, 420)});
    saveScreenshots(QStringLiteral("deductibility-detail-dialog"),
                    [&] { return dialogOverWindow(new DeductibilityDetailDialog(d, expenses, nullptr)); });
}

}  // namespace
