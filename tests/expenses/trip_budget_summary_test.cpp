/*
 * Parameterized tests feed lists of expense amounts and a trip budget through
 * TripBudgetSummary::calculate and check every derived figure against values worked out in whole
 * cents. The makeExpense and makeTrip helpers build the inputs. Two further tests check that
 * category totals keep first-seen order and case, and that only non-blank PDF and XML paths count
 * as receipts.
 */
#include "report_test_support.h"

#include "features/expenses/domain/models/trip_budget_summary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// One row per case. The expected figures are written as the summary should report them: spent and
// remaining in cents, and usage as a percentage with two decimals.
struct BudgetCase {
    const char* name;
    double budget;
    std::vector<double> amounts;
    double spent;
    double remaining;
    bool over;
    double overAmount;
    double usage;
};

class BudgetFigures : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetFigures, AreComputedInWholeCents) {
    const auto& c = GetParam();
    QList<Expense> expenses;
    for (double amount : c.amounts) expenses << makeExpense(amount);
    // A case with no amounts still runs, giving an empty expense list.
    const auto s = TripBudgetSummary::calculate(expenses, makeTrip(c.budget));
    // Exact comparisons on purpose: the figures come from whole cents.
    EXPECT_EQ(s.totalBudget(), c.budget);
    EXPECT_EQ(s.totalSpent(), c.spent);
    EXPECT_EQ(s.remainingBudget(), c.remaining);
    EXPECT_EQ(s.isOverBudget(), c.over);
    EXPECT_EQ(s.overBudgetAmount(), c.overAmount);
    EXPECT_EQ(s.usagePercent(), c.usage);
    // The count must match the input size, so every expense is counted whatever its amount.
    EXPECT_EQ(s.expenseCount(), static_cast<int>(c.amounts.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetFigures,
    ::testing::Values(BudgetCase{"cents_do_not_drift", 1, {0.10, 0.20, 0.30}, 0.60, 0.40, false, 0, 60},
                      BudgetCase{"exactly_on_budget", 1000, {400, 600}, 1000, 0, false, 0, 100},
                      BudgetCase{"over_budget", 1000, {700, 500}, 1200, -200, true, 200, 120},
                      BudgetCase{"no_budget_no_expenses", 0, {}, 0, 0, false, 0, 0},
                      BudgetCase{"no_budget_one_expense", 0, {10}, 10, -10, true, 10, 100},
                      BudgetCase{"eighty_five_percent", 1000, {850}, 850, 150, false, 0, 85},
                      BudgetCase{"just_above_eighty_five", 1000, {850.01}, 850.01, 149.99, false, 0, 85},
                      BudgetCase{"a_third", 3, {1}, 1, 2, false, 0, 33.33},
                      BudgetCase{"two_thirds_rounds_up", 3, {2}, 2, 1, false, 0, 66.67},
                      BudgetCase{"half_cent_rounds_away_from_zero", 10, {0.005}, 0.01, 9.99, false, 0, 0.1},
                      BudgetCase{"budget_below_one_cent", 0.004, {0.01}, 0.01, -0.01, true, 0.01, 100}),
    [](const auto& i) { return std::string(i.param.name); });

// Grouping is case-sensitive, so "alimentos" gets its own total after the two capitalized groups.
// 100.10 plus 0.20 must come out as exactly 100.30.
TEST(BudgetBreakdown, KeepsCategoriesInOrderOfFirstOccurrence) {
    const QList<Expense> expenses{
        makeExpense(100.10, QStringLiteral("Alimentos")), makeExpense(800, QStringLiteral("Hospedaje")),
        makeExpense(0.20, QStringLiteral("Alimentos")), makeExpense(450, QStringLiteral("Hospedaje")),
        makeExpense(5, QStringLiteral("alimentos"))};
    const auto s = TripBudgetSummary::calculate(expenses, makeTrip(5000));
    const QList<CategoryTotal> expected{
        {QStringLiteral("Alimentos"), 100.30}, {QStringLiteral("Hospedaje"), 1250}, {QStringLiteral("alimentos"), 5}};
    EXPECT_EQ(s.categoryTotals(), expected);
}

TEST(BudgetBreakdown, CountsFilledPdfAndXmlReceiptsButNotPhotos) {
    // A null argument leaves that path at its expenseFields() default.
    auto withPaths = [](const char* pdf, const char* xml, const char* photo) {
        ExpenseFields f = expenseFields();
        if (pdf) f.rutaArchivoPdf = QString::fromUtf8(pdf);
        if (xml) f.rutaArchivoXml = QString::fromUtf8(xml);
        if (photo) f.rutaArchivoFoto = QString::fromUtf8(photo);
        return makeExpense(f);
    };
    const QList<Expense> expenses{withPaths("/a.pdf", "/a.xml", "/a.jpg"),
                                  withPaths("  ", "/api/v1/files/x.xml", nullptr), withPaths("", nullptr, "/b.jpg"),
                                  withPaths("C:\\b.pdf", " \t", nullptr)};
    const auto s = TripBudgetSummary::calculate(expenses, makeTrip(1000));
    // The PDF paths "/a.pdf" and "C:\b.pdf" count, but "  " and "" do not. The XML count is 2
    // because " \t" is blank. The photo paths never affect either count.
    EXPECT_EQ(s.pdfReceiptCount(), 2);
    EXPECT_EQ(s.xmlReceiptCount(), 2);
    EXPECT_EQ(s.expenseCount(), 4);
}

}  // namespace
