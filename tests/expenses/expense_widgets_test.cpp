// The expense tile, its delete question, the budget card and the page controls.

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/pagination_controls.h"
#include "records/user.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/delete_expense_confirmation_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Builds tiles for trip T1 with user u1, using a receipt opener backed by the fake platform.
class TileTest : public ::testing::Test {
protected:
    FakePlatform platform;
    ReceiptFileService files;
    User user = sampleUser();
    Trip trip = sampleTrip(QStringLiteral("T1"), QStringLiteral("u1"));
    ReceiptOpener opener{&files, trip, &user};
    QWidget host;

    // Builds and shows a 720-wide tile at its preferred height. The edit and delete callbacks
    // count into the given ints; a null pointer makes that callback do nothing.
    std::unique_ptr<ExpenseListTile> tile(const ExpenseFields& f, bool readOnly = false, int* edits = nullptr,
                                          int* deletes = nullptr) {
        ExpenseTileContext context;
        context.host = &host;
        context.opener = &opener;
        context.isReadOnly = readOnly;
        auto t = std::make_unique<ExpenseListTile>(
            Expense::create(f),
            [edits] {
                if (edits) ++*edits;
            },
            [deletes] {
                if (deletes) ++*deletes;
            },
            context);
        t->resize(720, t->sizeHint().height());
        t->show();
        return t;
    }
    // Writes a small local file into the fake platform's directory and uses writeTestFile's result
    // as the receipt path.
    QString local(const QString& name) { return writeTestFile(platform.dir.filePath(name), "contenido"); }
};

TEST_F(TileTest, ShowsTheExpenseAndABadgePerLinkedReceipt) {
    ExpenseFields f = sampleExpenseFields(QStringLiteral("E1"), 1234.5);
    // A subcategory of only spaces, which must add no chip.
    f.subcategoria = QStringLiteral("  ");
    // The PDF exists locally, the XML is a server path and the photo path does not exist, giving
    // one badge of each kind.
    f.rutaArchivoPdf = local(QStringLiteral("factura.pdf"));
    f.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/cfdi.xml");
    f.rutaArchivoFoto = QStringLiteral("/no/existe/ticket.jpg");
    f.isPendingSync = true;
    const auto t = tile(f);
    EXPECT_EQ(t->objectName(), QStringLiteral("expense_tile_E1"));
    // The amount is shown with thousands separators, two decimals and "MXN".
    EXPECT_EQ(find<QLabel>(t.get(), QStringLiteral("expense_amount"))->text(), QStringLiteral("$1,234.50 MXN"));
    EXPECT_EQ(find<QLabel>(t.get(), QStringLiteral("expense_date"))->text(), QStringLiteral("2026-06-02"));
    EXPECT_EQ(find<Badge>(t.get(), QStringLiteral("receipt_badge_pdf_E1"))->text(), QStringLiteral("PDF"));
    EXPECT_EQ(find<Badge>(t.get(), QStringLiteral("receipt_badge_xml_E1"))->text(), QStringLiteral("XML"))
        << "a server path is never missing";
    // The photo badge appears even though its file is missing.
    EXPECT_NE(tryFindWidget(t.get(), QStringLiteral("expense_photo_badge")), nullptr);
    EXPECT_EQ(find<Badge>(t.get(), QStringLiteral("pending_sync_badge_E1"))->text(),
              QStringLiteral("Pendiente de sincronizar"));
    // The blank subcategory adds no chip: the category's is the only unnamed badge with text.
    int chips = 0;
    // Counts unnamed badges; only the category chip should have no object name.
    for (auto* b : t->findChildren<Badge*>())
        if (b->objectName().isEmpty()) ++chips;
    EXPECT_EQ(chips, 1);
    EXPECT_THAT(unnamedControls(t.get()), IsEmpty());
    // The tile's accessible name is the supplier of the sample expense.
    EXPECT_EQ(t->accessibleName(), QStringLiteral("Hotel Sol"));
}

TEST_F(TileTest, MissingAndWrongFilesAndNoBadgeRowWithoutReceipts) {
    ExpenseFields f = sampleExpenseFields(QStringLiteral("E2"));
    f.rutaArchivoPdf = local(QStringLiteral("foto.jpg"));                    // wrong format
    f.rutaArchivoXml = platform.dir.filePath(QStringLiteral("movido.xml"));  // gone from the disk
    const auto t = tile(f);
    // The wrong-format file still reads "PDF"; only the file missing from disk gets "(faltante)".
    EXPECT_EQ(find<Badge>(t.get(), QStringLiteral("receipt_badge_pdf_E2"))->text(), QStringLiteral("PDF"));
    EXPECT_EQ(find<Badge>(t.get(), QStringLiteral("receipt_badge_xml_E2"))->text(), QStringLiteral("XML (faltante)"));

    const auto bare = tile(sampleExpenseFields(QStringLiteral("E3")));
    // With no receipts at all, the tile adds no badge row.
    EXPECT_EQ(tryFindWidget(bare.get(), QStringLiteral("expense_badges")), nullptr);
}

TEST_F(TileTest, ActionsRunTheirCallbacksAndAClosedTripOffersOnlyTheReceipts) {
    int edits = 0, deletes = 0;
    // Each button click should run its callback exactly once.
    const auto t = tile(sampleExpenseFields(QStringLiteral("E4")), false, &edits, &deletes);
    click(t.get(), QStringLiteral("edit_expense_button_E4"));
    click(t.get(), QStringLiteral("delete_expense_button_E4"));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(deletes, 1);

    // A read-only tile keeps only the receipts button, with no edit or delete button.
    const auto readOnly = tile(sampleExpenseFields(QStringLiteral("E5")), true);
    EXPECT_NE(tryFindWidget(readOnly.get(), QStringLiteral("expense_receipts_button_E5")), nullptr);
    EXPECT_EQ(tryFindWidget(readOnly.get(), QStringLiteral("edit_expense_button_E5")), nullptr);
    EXPECT_EQ(tryFindWidget(readOnly.get(), QStringLiteral("delete_expense_button_E5")), nullptr);
}

TEST_F(TileTest, ABadgeOpensAnAvailableFileAndTheDetailsForAMissingOne) {
    ExpenseFields f = sampleExpenseFields(QStringLiteral("E6"));
    f.rutaArchivoPdf = local(QStringLiteral("abre.pdf"));
    f.rutaArchivoXml = platform.dir.filePath(QStringLiteral("perdido.xml"));
    const auto t = tile(f);
    click(t.get(), QStringLiteral("receipt_badge_pdf_E6"));
    ASSERT_TRUE(waitFor([&] { return !platform.urls->launched.isEmpty(); }));
    // The fake URL launcher records the opened address; it is compared with the canonical path
    // because the local file is opened through its resolved path.
    EXPECT_EQ(platform.urls->launched.first().toLocalFile(), QFileInfo(*f.rutaArchivoPdf).canonicalFilePath());

    // The XML file does not exist, so its badge opens the details dialog for this expense instead
    // of launching anything.
    click(t.get(), QStringLiteral("receipt_badge_xml_E6"));
    auto* details = waitForDialog<ReceiptDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->currentExpense().id(), QStringLiteral("E6"));
    details->reject();
}

TEST(DeleteExpenseConfirmationDialog, AnswersTrueOnlyWhenConfirmed) {
    const Expense expense = sampleExpense(QStringLiteral("E1"), 1234.5);
    // The question names the supplier and the formatted amount.
    EXPECT_EQ(DeleteExpenseConfirmationDialog::question(expense),
              QStringLiteral("¿Estás seguro de que deseas eliminar el gasto de \"Hotel Sol\" por $1,234.50 MXN?"));
    QWidget host;
    host.show();
    // Runs twice on one host: the confirm button must answer true, and Escape must answer false.
    for (const bool confirm : {true, false}) {
        std::optional<bool> answer;
        // The coroutine pauses while the dialog is open and sets answer when it closes; the test
        // then drives the dialog.
        auto run = [&]() -> QCoro::Task<> { answer = co_await DeleteExpenseConfirmationDialog::show(&host, expense); };
        run();
        QDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_THAT(unnamedControls(dialog), IsEmpty());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Eliminar Gasto"));
        if (confirm)
            click(dialog, QStringLiteral("confirm_delete_expense_button"));
        else
            pressKey(dialog, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, confirm);
    }
}

// One budget case: assigned budget, amount spent, expected balance label, usage text and bar
// colour.
struct BudgetCase {
    const char* name;
    double budget;
    double spent;
    const char* balanceLabelValue;
    const char* usage;
    int colour;  // 0 primary, 1 orange, 2 error
};

class BudgetCardColours : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetCardColours, FiguresAndBarColourFollowTheSpending) {
    const BudgetCase& c = GetParam();
    TripFields tf = sampleTrip(QStringLiteral("T1")).fields();
    tf.presupuestoAsignado = c.budget;
    QList<Expense> expenses;
    // A spend of 0 adds no expense, so the summary is built from an empty list.
    if (c.spent > 0) expenses << sampleExpense(QStringLiteral("E1"), c.spent);
    const auto summary = TripBudgetSummary::calculate(expenses, Trip::create(tf));
    TripBudgetSummaryCard card(summary);
    EXPECT_EQ(find<QLabel>(&card, QStringLiteral("budget_balance_value"))->text(),
              QString::fromUtf8(c.balanceLabelValue));
    EXPECT_EQ(find<QLabel>(&card, QStringLiteral("budget_usage_text"))->text(), QString::fromUtf8(c.usage));
    const auto& theme = AppTheme::current();
    // Maps the case's colour code to the theme colour the card must report.
    const QColor expected = c.colour == 2   ? theme.scheme().error
                            : c.colour == 1 ? StatusColors::of(theme).warning
                                            : theme.scheme().primary;
    EXPECT_EQ(TripBudgetSummaryCard::statusColor(summary, theme), expected);
    // Built without an add callback, the card shows no add-expense button.
    EXPECT_EQ(tryFindWidget(&card, QStringLiteral("budget_add_expense_button")), nullptr);
}

// At exactly 85% the bar stays primary, but 850.01 turns orange although the text rounds to 85.0%.
// Spending the whole budget is orange, and going over is red with a "+" balance. A zero budget
// with spending shows 100.0% and red, and 1 of 3 shows 33.3% with $2.00 left.
INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetCardColours,
    ::testing::Values(BudgetCase{"half", 1000, 500, "$500.00 MXN", "Ejecución del presupuesto: 50.0%", 0},
                      BudgetCase{"at85", 1000, 850, "$150.00 MXN", "Ejecución del presupuesto: 85.0%", 0},
                      BudgetCase{"above85", 1000, 850.01, "$149.99 MXN", "Ejecución del presupuesto: 85.0%", 1},
                      BudgetCase{"ninety", 1000, 900, "$100.00 MXN", "Ejecución del presupuesto: 90.0%", 1},
                      BudgetCase{"exact", 1000, 1000, "$0.00 MXN", "Ejecución del presupuesto: 100.0%", 1},
                      BudgetCase{"over", 1000, 1200, "+$200.00 MXN", "Ejecución del presupuesto: 120.0%", 2},
                      BudgetCase{"noBudget", 0, 10, "+$10.00 MXN", "Ejecución del presupuesto: 100.0%", 2},
                      BudgetCase{"third", 3, 1, "$2.00 MXN", "Ejecución del presupuesto: 33.3%", 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(TripBudgetSummaryCard, RegisterButtonOnlyWhenGivenAndNoReceiptLineWithoutExpenses) {
    const auto empty = TripBudgetSummary::calculate({}, sampleTrip(QStringLiteral("T1")));
    int added = 0;
    // Given a callback, the card shows the add button and calls it once per click. An empty
    // summary shows no receipts line or category chips.
    TripBudgetSummaryCard card(empty, [&] { ++added; });
    card.show();
    click(&card, QStringLiteral("budget_add_expense_button"));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(tryFindWidget(&card, QStringLiteral("budget_receipts_text")), nullptr);
    EXPECT_EQ(tryFindWidget(&card, QStringLiteral("budget_category_chips")), nullptr);
    EXPECT_EQ(find<QLabel>(&card, QStringLiteral("budget_expense_count"))->text(),
              QStringLiteral("0 gastos registrados"));
}

// Current page, page size and total item count, then the expected range and page texts and whether
// the back and forward buttons are enabled.
struct PageCase {
    const char* name;
    int page, size, total;
    const char* range;
    const char* pageText;
    bool back, forward;
};

class PaginationCases : public ::testing::TestWithParam<PageCase> {};

TEST_P(PaginationCases, RangePageTextAndButtons) {
    const PageCase& c = GetParam();
    // Empty callbacks are enough here because only the labels and enabled states are read.
    PaginationControls controls(c.page, c.size, c.total, {}, {});
    EXPECT_EQ(find<QLabel>(&controls, QStringLiteral("pagination_range_text"))->text(), QString::fromUtf8(c.range));
    EXPECT_EQ(find<QLabel>(&controls, QStringLiteral("pagination_page_text"))->text(), QString::fromUtf8(c.pageText));
    for (const char* name : {"pagination_first_page", "pagination_prev_page"})
        EXPECT_EQ(find<QToolButton>(&controls, QString::fromLatin1(name))->isEnabled(), c.back) << name;
    for (const char* name : {"pagination_next_page", "pagination_last_page"})
        EXPECT_EQ(find<QToolButton>(&controls, QString::fromLatin1(name))->isEnabled(), c.forward) << name;
}

// Page 3 of size 10 with 23 items shows 21–23 of ceil(23/10) = 3 pages. A size of -1 shows every
// item on one page. A total of 0 shows "0 gastos" and still reports "1 / 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, PaginationCases,
    ::testing::Values(PageCase{"lastOfThree", 3, 10, 23, "Mostrando 21-23 de 23", "3 / 3", true, false},
                      PageCase{"firstOfThree", 1, 10, 23, "Mostrando 1-10 de 23", "1 / 3", false, true},
                      PageCase{"all", 1, -1, 23, "Mostrando 1-23 de 23", "1 / 1", false, false},
                      PageCase{"none", 1, 10, 0, "0 gastos", "1 / 1", false, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PaginationControls, ButtonsAndSizesCallBack) {
    QList<int> pages, sizes;
    // Starting on page 2 with 45 items of 10 gives 5 pages. The page itself does not move between
    // clicks: first and previous both report 1, next 3 and last 5.
    PaginationControls controls(
        2, 10, 45, [&](int p) { pages << p; }, [&](int s) { sizes << s; });
    controls.show();
    for (const char* name :
         {"pagination_first_page", "pagination_prev_page", "pagination_next_page", "pagination_last_page"})
        click(&controls, QString::fromLatin1(name));
    EXPECT_EQ(pages, (QList<int>{1, 1, 3, 5}));
    auto* combo = find<QComboBox>(&controls, QStringLiteral("pagination_page_size"));
    // Emitted directly because setting the combo in code would not send activated. Index 3 must
    // report a page size of -1, meaning all items.
    Q_EMIT combo->activated(3);
    EXPECT_EQ(sizes, (QList<int>{-1}));
    EXPECT_THAT(unnamedControls(&controls), IsEmpty());
}

}  // namespace
