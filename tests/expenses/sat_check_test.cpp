// What a trip's invoices' SAT answers add up to: the budget card's count of
// cancelled invoices, and how far a new check has come.

#include "features/expenses/domain/models/sat_check_progress.h"
#include "features/expenses/domain/models/trip_budget_summary.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"
#include "support/sample_records.h"
#include "support/widget_driver.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The check instant used as the earlier answer; later answers are this value plus 60 seconds.
const QDateTime kChecked(QDate(2026, 6, 3), QTime(14, 5), Qt::LocalTime);

// Turns a sample expense into one with a CFDI. The UUID ends with the id's last character, so "E1"
// to "E9" get distinct UUIDs. The XML path is named after the id.
ExpenseFields invoiceFields(const QString& id, SatStatus sat) {
    ExpenseFields f = sampleExpenseFields(id);
    f.uuidFactura = QStringLiteral("6F1E2D3C-0000-4000-8000-12345678900") + id.right(1);
    f.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/%1.xml").arg(id);
    f.sat = std::move(sat);
    return f;
}

// The SAT states of the trip's invoices and the cancelled-count line the card should show.
struct CountCase {
    const char* name;
    std::vector<SatState::Value> states;
    const char* text;  // nullptr: no line
};

class CancelledCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CancelledCount, TheBudgetCardCountsOnlyCancelledInvoices) {
    // An expense with no CFDI is always present, to show it never adds to the count.
    QList<Expense> expenses{sampleExpense(QStringLiteral("sin-cfdi"))};
    int n = 0;
    for (const SatState::Value state : GetParam().states)
        expenses << Expense::create(invoiceFields(QStringLiteral("E%1").arg(++n), {.estado = state}));
    TripBudgetSummaryCard card(TripBudgetSummary::calculate(expenses, sampleTrip(QStringLiteral("T1"))));
    // tryFindWidget gives null when the card has no widget with that name.
    auto* line = qobject_cast<QLabel*>(tryFindWidget(&card, QStringLiteral("budget_cancelled_cfdi_text")));
    // A null text means the card must not show the line at all.
    if (!GetParam().text) {
        EXPECT_EQ(line, nullptr);
        return;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QString::fromUtf8(GetParam().text));
}

// The "none" case has no cancelado state, so no line appears. In "three", the noEncontrado invoice
// is skipped and the wording turns plural.
INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledCount,
    ::testing::Values(CountCase{"none", {SatState::vigente, SatState::noEncontrado, SatState::sinVerificar}, nullptr},
                      CountCase{"one", {SatState::cancelado, SatState::vigente}, "1 CFDI cancelado"},
                      CountCase{"three",
                                {SatState::cancelado, SatState::noEncontrado, SatState::cancelado, SatState::cancelado},
                                "3 CFDI cancelados"}),
    [](const auto& i) { return std::string(i.param.name); });

// before is the invoice's SAT status when the check was asked for, and now is its status later.
// answered is how many answers the progress should count.
struct ProgressCase {
    const char* name;
    SatStatus before;
    std::optional<SatStatus> now;  // none: the expense has no CFDI now
    int answered;
};

class SatCheckAnswers : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(SatCheckAnswers, CountOnlyAnswersNewerThanTheAsking) {
    // The progress keeps the expense list as it stood when the check was asked for.
    const SatCheckProgress progress({Expense::create(invoiceFields(QStringLiteral("E1"), GetParam().before))});
    ExpenseFields now = invoiceFields(QStringLiteral("E1"), GetParam().now.value_or(SatStatus{}));
    // Clearing both the UUID and the XML path leaves the expense with no CFDI at all.
    if (!GetParam().now) now.uuidFactura = now.rutaArchivoXml = std::nullopt;
    // answered compares the current list with the kept one.
    EXPECT_EQ(progress.answered({Expense::create(now)}), GetParam().answered);
}

const SatStatus kValid{.estado = SatState::vigente, .verificadoEn = kChecked};

// An answer counts only if its verificadoEn is newer than the one kept. The same state checked
// again 60 seconds later counts, but an unchanged answer does not. A status reset to empty, or a
// removed CFDI, counts as no answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SatCheckAnswers,
    ::testing::Values(ProgressCase{"stillUnchecked", {}, SatStatus{}, 0}, ProgressCase{"firstAnswer", {}, kValid, 1},
                      ProgressCase{"sameAnswerKept", kValid, kValid, 0},
                      ProgressCase{"sameStateCheckedAgain", kValid,
                                   SatStatus{.estado = SatState::vigente, .verificadoEn = kChecked.addSecs(60)}, 1},
                      ProgressCase{"cancelledSince", kValid,
                                   SatStatus{.estado = SatState::cancelado, .verificadoEn = kChecked.addSecs(60)}, 1},
                      ProgressCase{"xmlReplacedAndWaiting", kValid, SatStatus{}, 0},
                      ProgressCase{"cfdiRemoved", kValid, std::nullopt, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// An invoice missing from the kept list counts once it carries an answer, not while it is still
// unchecked.
TEST(SatCheckProgress, AnInvoiceAddedMeanwhileCountsOnceAnswered) {
    const SatCheckProgress progress({});
    EXPECT_EQ(progress.answered({Expense::create(invoiceFields(QStringLiteral("E9"), kValid))}), 1);
    EXPECT_EQ(progress.answered({Expense::create(invoiceFields(QStringLiteral("E9"), {}))}), 0);
}

}  // namespace
