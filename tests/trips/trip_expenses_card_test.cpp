// The detail screen's expenses card against the real server: search, filters,
// pages, tiles and deleting an expense.

#include "core/widgets/badge.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/presentation/widgets/expense_filters.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "trips/trip_detail_harness.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// One server, company and employee are shared by every test in the suite. They are created once in
// SetUpTestSuite and deleted in TearDownTestSuite, employee and company before the server. Each
// test makes its own trip, so its expenses never mix with another test's.
class ExpensesCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        company = new TestCompany(server->createCompany(QStringLiteral("Comercial Pacífico")));
        employee = new TestAccount(server->createUser(*company, QStringLiteral("colaborador")));
    }
    static void TearDownTestSuite() {
        delete employee;
        delete company;
        delete server;
    }
    // The trip belongs to the employee but is created with the company admin's token.
    QString newTrip() {
        return createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Mazatlán"));
    }
    QString seed(const QString& tripId, const ExpenseSeed& e) {
        return seedExpense(*server, company->admin.token, tripId, e);
    }

    // Suppliers of the tiles shown, top to bottom.
    static QStringList shown(TripDetailScreen* detail) {
        QStringList names;
        for (int index : detail->expensesCard()->filteredIndexes()) names << detail->expenses()[index].proveedor();
        const auto bounds =
            pageBounds(static_cast<int>(names.size()), detail->filters().currentPage, detail->filters().pageSize);
        return names.mid(bounds.first, bounds.second - bounds.first);
    }
    static QString text(QWidget* w, const char* name) { return find<QLabel>(w, name)->text(); }

    FakePlatform platform;
    static ServerProcess* server;
    static TestCompany* company;
    static TestAccount* employee;
};
ServerProcess* ExpensesCardTest::server = nullptr;
TestCompany* ExpensesCardTest::company = nullptr;
TestAccount* ExpensesCardTest::employee = nullptr;

// Each of the four seeded expenses can be reached through a different field: supplier,
// description, UUID, category or amount.
TEST_F(ExpensesCardTest, EveryFilterAloneAndCombinedAndTheSearchFields) {
    const QString tripId = newTrip();
    const QString pdf = server->upload(employee->token, "%PDF", "f.pdf").object()["url"].toString();
    seed(tripId, {.monto = 1234.5,
                  .proveedor = "Hotel Camino Real",
                  .categoria = "Hospedaje",
                  .fecha = "2026-06-01",
                  .pdf = pdf});
    seed(tripId, {.monto = 80,
                  .proveedor = "Tacos Beto",
                  .categoria = "Alimentos",
                  .fecha = "2026-06-02",
                  .descripcion = "Comida con cliente"});
    seed(tripId, {.monto = 600,
                  .proveedor = "Pemex",
                  .categoria = "Combustible",
                  .fecha = "2026-06-02",
                  .uuid = "6F3B2A10-AAAA-4BBB-8CCC-0123456789AB"});
    seed(tripId, {.monto = 95.1, .proveedor = "Uber", .categoria = "Transporte", .fecha = "2026-06-03"});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(tripId);
    auto* search = find<QLineEdit>(detail, "expense_search_field");
    auto searchFor = [&](const QString& q) {
        search->clear();
        typeText(search, q);
    };
    struct Query {
        const char* text;
        QStringList expected;
    };
    // Search ignores case, as "CLIENTE" and the lower-case UUID show. Amounts match in two-decimal
    // form: 1234.5 is found by "1234.50" and 95.1 by "95.10". "1,234", with a grouping comma,
    // finds nothing.
    for (const Query& q : {Query{"camino", {"Hotel Camino Real"}}, Query{"CLIENTE", {"Tacos Beto"}},
                           Query{"6f3b2a10-aaaa", {"Pemex"}}, Query{"transporte", {"Uber"}},
                           Query{"1234.50", {"Hotel Camino Real"}}, Query{"95.10", {"Uber"}}, Query{"1,234", {}}}) {
        searchFor(QString::fromUtf8(q.text));
        EXPECT_THAT(shown(detail), ElementsAreArray(q.expected)) << q.text;
    }
    // The last query, "1,234", is still in the field, so the empty list shows the no-results text.
    EXPECT_EQ(text(detail, "expenses_no_results_text"), "No se encontraron gastos con los filtros aplicados.");
    click(detail, "clear_all_filters_button");
    EXPECT_EQ(shown(detail).size(), 4);
    EXPECT_EQ(search->text(), "");

    // Only the hotel has a PDF, so "with" shows it alone and "without" shows the other three.
    click(detail, "receipt_filter_with");
    EXPECT_THAT(shown(detail), ElementsAreArray({"Hotel Camino Real"}));
    click(detail, "receipt_filter_without");
    EXPECT_EQ(shown(detail).size(), 3);
    auto* category = find<QComboBox>(detail, "category_filter_dropdown");
    // activated is emitted with the index of the "Alimentos" entry, as a user's choice would emit
    // it. Setting the current index alone does not emit activated in Qt.
    Q_EMIT category->activated(category->findData("Alimentos"));
    EXPECT_THAT(shown(detail), ElementsAreArray({"Tacos Beto"}));
    EXPECT_EQ(detail->filters().categoryFilter, "Alimentos");
    click(detail, "receipt_filter_all");
    // Index 0 clears the category, which brings back all four expenses.
    Q_EMIT category->activated(0);
    EXPECT_EQ(shown(detail).size(), 4);
    EXPECT_EQ(find<Badge>(detail, "expenses_count_pill")->text(), "4");

    click(detail, "date_filter_button");
    auto* picker = waitForDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    // Two seeded expenses fall on 2 June, the taco stand and the fuel station.
    picker->calendar()->setSelectedDate(QDate(2026, 6, 2));
    click(picker, "date_picker_accept_button");
    ASSERT_TRUE(waitFor([&] { return detail->filters().dateFilter.has_value(); }));
    EXPECT_THAT(shown(detail), ElementsAreArray({"Tacos Beto", "Pemex"}));
    EXPECT_EQ(find<QPushButton>(detail, "date_filter_button")->text(), "02/06/2026");
    searchFor("pemex");
    EXPECT_THAT(shown(detail), ElementsAreArray({"Pemex"})) << "date and search together";
    searchFor("uber");
    EXPECT_THAT(shown(detail), IsEmpty());
    // The no-results button keeps the date filter; "Limpiar filtros" clears it too.
    click(detail, "clear_search_filters_button");
    EXPECT_THAT(shown(detail), ElementsAreArray({"Tacos Beto", "Pemex"}));
    EXPECT_TRUE(detail->filters().dateFilter);
    click(detail, "clear_all_filters_button");
    EXPECT_FALSE(detail->filters().anyActive());
    EXPECT_EQ(shown(detail).size(), 4);
    EXPECT_THAT(unnamedControls(detail), IsEmpty());
}

// There are 23 expenses with amounts from 10 to 230 and dates from 1 to 23 June, named "Proveedor
// 01" to "Proveedor 23". At 10 per page this gives pages of 10, 10 and 3.
TEST_F(ExpensesCardTest, PageSizesRangeTextAndThePageMendAfterADelete) {
    const QString tripId = newTrip();
    QStringList ids;
    for (int i = 1; i <= 23; ++i)
        ids << seed(tripId, {.monto = 10.0 * i,
                             .proveedor = QStringLiteral("Proveedor %1").arg(i, 2, 10, QChar('0')),
                             .categoria = "Otros",
                             .fecha = QStringLiteral("2026-06-%1").arg(i, 2, 10, QChar('0'))});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(tripId);
    EXPECT_EQ(text(detail, "pagination_range_text"), "Mostrando 1-10 de 23");
    click(detail, "pagination_last_page");
    EXPECT_EQ(text(detail, "pagination_range_text"), "Mostrando 21-23 de 23");
    EXPECT_EQ(text(detail, "pagination_page_text"), "3 / 3");
    EXPECT_FALSE(findWidget(detail, "pagination_next_page")->isEnabled());
    // Only the three tiles of the last page are built.
    EXPECT_EQ(detail->expensesCard()->builtTileCount(), 3);

    auto* sizes = find<QComboBox>(detail, "pagination_page_size");
    // Index 3 puts all 23 on one page, so every navigation button is disabled. Index 1 also shows
    // 1 to 23. Index 0 returns to 10 per page, which the 11-20 range after the delete confirms.
    Q_EMIT sizes->activated(3);
    EXPECT_EQ(text(detail, "pagination_range_text"), "Mostrando 1-23 de 23");
    EXPECT_EQ(text(detail, "pagination_page_text"), "1 / 1");
    for (const char* name :
         {"pagination_first_page", "pagination_prev_page", "pagination_next_page", "pagination_last_page"})
        EXPECT_FALSE(findWidget(detail, name)->isEnabled()) << name;
    Q_EMIT sizes->activated(1);
    EXPECT_EQ(text(detail, "pagination_range_text"), "Mostrando 1-23 de 23");
    Q_EMIT sizes->activated(0);
    click(detail, "pagination_last_page");

    // Deleting the last three leaves page 3 empty: the card steps back to page 2.
    for (int i = 20; i < 23; ++i)
        ASSERT_EQ(server->del("/api/v1/expenses/" + ids[i], company->admin.token).status, 204);
    click(detail, "refresh_expenses_list_button");
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(detail)->currentText() == "Lista de gastos actualizada."; }));
    EXPECT_EQ(detail->filters().currentPage, 2);
    EXPECT_EQ(text(detail, "pagination_range_text"), "Mostrando 11-20 de 20");
    EXPECT_EQ(text(detail, "pagination_page_text"), "2 / 2");
}

TEST_F(ExpensesCardTest, DeletingAnExpenseAsksThenRemovesItAndAClosedTripIsReadOnly) {
    const QString tripId = newTrip();
    const QString keep = seed(tripId, {.monto = 300, .proveedor = "Hotel Sol"});
    const QString gone = seed(tripId, {.monto = 45.5, .proveedor = "Café Punta"});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(tripId);
    click(detail, "delete_expense_button_" + gone);
    QDialog* question = waitForDialog();
    ASSERT_NE(question, nullptr);
    // Escape dismisses the question, and the expense must survive it.
    pressKey(question, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !question->isVisible(); }));
    EXPECT_EQ(detail->expenses().size(), 2) << "cancelled: nothing deleted";

    click(detail, "delete_expense_button_" + gone);
    question = waitForDialog();
    ASSERT_NE(question, nullptr);
    click(question, "confirm_delete_expense_button");
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(detail)->currentText() == "Gasto de \"Café Punta\" eliminado."; }));
    EXPECT_EQ(detail->expenses().size(), 1);
    EXPECT_EQ(tryFindWidget(detail, "expense_tile_" + gone), nullptr);
    // The server agrees with the screen: one expense is left.
    EXPECT_EQ(server->get("/api/v1/trips/" + tripId + "/expenses", company->admin.token).array().size(), 1);

    // After the trip is closed, the detail screen is reopened. Receipts stay viewable, but edit,
    // delete, add and import must all be gone.
    ASSERT_EQ(server->post("/api/v1/trips/" + tripId + "/close", company->admin.token).status, 200);
    detail = h.openDetail(tripId);
    EXPECT_NE(tryFindWidget(detail, "expense_receipts_button_" + keep), nullptr);
    EXPECT_EQ(tryFindWidget(detail, "edit_expense_button_" + keep), nullptr);
    EXPECT_EQ(tryFindWidget(detail, "delete_expense_button_" + keep), nullptr);
    EXPECT_FALSE(findWidget(detail, "add_expense_button")->isVisible());
    EXPECT_FALSE(findWidget(detail, "import_cfdi_button")->isVisible());
}

// This test uses its own server, so stopping it cannot disturb the shared one. The trip and its
// expenses are fetched while the server is up, and then the expense is created with the server
// stopped.
TEST_F(ExpensesCardTest, AnExpenseWaitingInTheOutboxShowsThePendingBadge) {
    ServerProcess own;
    own.start();
    const TestCompany c = own.createCompany(QStringLiteral("Sin Red S.A."));
    const TestAccount user = own.createUser(c, QStringLiteral("colaborador"));
    const QString tripId = createTripOnServer(own, user, c.admin.token, QStringLiteral("Ruta sierra"));
    DetailHarness h(own.baseUrl());
    h.signIn(user);
    const Trip trip = h.fetchTrip(tripId);
    runTask(h.expenses.getExpensesForTrip(tripId));
    own.stop();
    ExpenseFields f;
    f.id = QStringLiteral("2f1f6f7e-1111-4222-8333-944455556666");
    f.viajeId = tripId;
    f.monto = 150;
    f.fecha = QDateTime(QDate(2026, 6, 2), QTime(0, 0));
    f.proveedor = QStringLiteral("Fonda La Sierra");
    f.categoria = QStringLiteral("Alimentos");
    f.createdAt = f.updatedAt = f.fecha;
    runTask(h.expenses.createExpense(Expense::create(f), LocalReceipts::upload));

    // The screen is built directly on the harness's services, so it sees the expense created while
    // the server was down.
    TripDetailScreen detail(trip, &h.trips, &h.session, &h.expenses, &h.files);
    detail.show();
    // Loading is given 20 s to finish against the stopped server before the badge is checked.
    ASSERT_TRUE(waitFor([&] { return !detail.isLoading(); }, std::chrono::seconds(20)));
    auto* badge = find<Badge>(&detail, "pending_sync_badge_" + f.id);
    EXPECT_EQ(badge->text(), "Pendiente de sincronizar");
    EXPECT_EQ(badge->toolTip(),
              "Este gasto se registró sin conexión y se sincronizará automáticamente con el servidor "
              "al haber internet.");
}

// A trip without expenses hides the filter area and shows the three first-action buttons. Once the
// trip is closed, only the export button remains visible.
TEST_F(ExpensesCardTest, ATripWithoutExpensesShowsOnlyTheEmptyMessageAndItsButtons) {
    const QString tripId = newTrip();
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(tripId);
    EXPECT_FALSE(findWidget(detail, "expense_filter_area")->isVisible());
    EXPECT_EQ(text(detail, "expenses_empty_title"), "No hay gastos registrados en este viaje.");
    for (const char* name :
         {"add_first_expense_button", "import_first_cfdi_button", "export_first_accounting_package_button"})
        EXPECT_TRUE(findWidget(detail, name)->isVisible()) << name;
    ASSERT_EQ(server->post("/api/v1/trips/" + tripId + "/close", company->admin.token).status, 200);
    detail = h.openDetail(tripId);
    EXPECT_FALSE(findWidget(detail, "add_first_expense_button")->isVisible());
    EXPECT_FALSE(findWidget(detail, "import_first_cfdi_button")->isVisible());
    EXPECT_TRUE(findWidget(detail, "export_first_accounting_package_button")->isVisible());
}

}  // namespace
