// The trip detail screen against the real server: information, budget,
// alerts, title-bar actions and the trip's changes.

#include "core/common/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/presentation/dialogs/accounting_package_dialog.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "trips/trip_detail_harness.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Each test creates its own trips on a server, company and collaborator account that the whole
// suite shares, and builds its own DetailHarness to sign in, so no test depends on another's
// trips.
class TripDetailScreenTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test; the server is started first because creating the
    // company and the account both go through it.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        company = new TestCompany(server->createCompany(QStringLiteral("Viajes del Norte")));
        employee = new TestAccount(server->createUser(*company, QStringLiteral("colaborador")));
    }
    // Deletes in the reverse order of creation, once after the suite's last test.
    static void TearDownTestSuite() {
        delete employee;
        delete company;
        delete server;
    }
    // Creates the trip through the admin's token, with fixed dates 2026-06-01 to 2026-06-20 and
    // fixed notes; an empty ownerId gives it to the suite's collaborator. Any answer other than
    // 201 throws with the server's body, so the test fails with the server's reason. Answers the
    // new trip's id.
    QString trip(double budget = 1000, const QString& nombre = QStringLiteral("Gira Saltillo"), QString ownerId = {}) {
        const auto answer = server->post(QStringLiteral("/api/v1/trips"), company->admin.token,
                                         QJsonObject{{"nombre", nombre},
                                                     {"presupuesto_asignado", budget},
                                                     {"fecha_inicio", "2026-06-01"},
                                                     {"fecha_fin", "2026-06-20"},
                                                     {"notas", "Reunión con distribuidores"},
                                                     {"usuario_id", ownerId.isEmpty() ? employee->id : ownerId}});
        if (answer.status != 201) throw std::runtime_error(answer.body.toStdString());
        return answer.object().value("id").toString();
    }
    // Unlike SignedInWithATrip::snackOf, there is no isShowing check here, only the bar's current
    // text.
    static QString snack(QWidget* w) { return SnackBar::of(w)->currentText(); }

    // One per test; the tests set its clock before opening any screen.
    FakePlatform platform;
    // Owned by the suite: null until SetUpTestSuite and deleted in TearDownTestSuite.
    static ServerProcess* server;
    static TestCompany* company;
    static TestAccount* employee;
};
ServerProcess* TripDetailScreenTest::server = nullptr;
TestCompany* TripDetailScreenTest::company = nullptr;
TestAccount* TripDetailScreenTest::employee = nullptr;

// Every case gets a new trip with a budget of 1000 and one expense: 500 spent leaves $500.00 in
// the primary colour, 900 leaves $100.00 in the warning colour, and 1200 is $200.00 over, shown
// with a plus sign in the error colour.
TEST_F(TripDetailScreenTest, InformationAndBudgetColourAtHalfNinetyAndOverBudget) {
    // Lies inside every trip's 2026-06-01 to 2026-06-20 span, so none of the three cases may show
    // the expired banner.
    platform.clock->current = QDateTime(QDate(2026, 6, 10), QTime(12, 0));
    struct Case {
        double spent;
        const char* balance;
        int colour;  // 0 primary, 1 orange, 2 error
    };
    for (const Case& c : {Case{500, "$500.00 MXN", 0}, Case{900, "$100.00 MXN", 1}, Case{1200, "+$200.00 MXN", 2}}) {
        const QString id = trip();
        seedExpense(*server, company->admin.token, id, {.monto = c.spent});
        // A new harness for each case, so each case signs in again and owns its own screen.
        DetailHarness h(server->baseUrl());
        h.signIn(*employee);
        auto* detail = h.openDetail(id);
        EXPECT_EQ(find<QLabel>(detail, "trip_info_name")->text(), "Gira Saltillo");
        // Only the prefix is checked, since the rest of the code comes from the server.
        EXPECT_TRUE(find<QLabel>(detail, "trip_code_text")->text().startsWith("Código de viaje: VIA-"));
        EXPECT_EQ(find<QLabel>(detail, "trip_start_date")->text(), "2026-06-01");
        EXPECT_EQ(find<QLabel>(detail, "trip_end_date")->text(), "2026-06-20");
        EXPECT_EQ(find<QLabel>(detail, "trip_budget_value")->text(), "$1,000.00 MXN");
        EXPECT_EQ(find<QLabel>(detail, "trip_notes")->text(), "Reunión con distribuidores");
        EXPECT_EQ(find<QLabel>(detail, "budget_balance_value")->text(), QString::fromUtf8(c.balance)) << c.spent;
        const auto& theme = AppTheme::current();
        // Maps the case's number onto the theme: 2 is the scheme's error colour, 1 the status
        // warning colour, and 0 the primary colour.
        const QColor expected = c.colour == 2   ? theme.scheme().error
                                : c.colour == 1 ? StatusColors::of(theme).warning
                                                : theme.scheme().primary;
        EXPECT_EQ(find<QLabel>(detail, "budget_spent_value")->palette().color(QPalette::WindowText), expected)
            << c.spent;
        EXPECT_EQ(tryFindWidget(detail, "trip_expired_banner"), nullptr);
        EXPECT_EQ(tryFindWidget(detail, "trip_closed_banner"), nullptr);
        EXPECT_THAT(unnamedControls(detail), IsEmpty());
    }
}

// The first trip is closed, reopened with a reason and closed again, so its banner must carry the
// second closing date and its history the earlier reason. The second trip stays open while the
// clock is past its end date, so it shows the expired alert.
TEST_F(TripDetailScreenTest, ClosedTripShowsItsDateAndEarlierReopeningAndAnExpiredOneTheAmberAlert) {
    // After the trips' 2026-06-20 end date, so any trip that is not closed counts as expired.
    platform.clock->current = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
    const QString closed = trip();
    const QString token = company->admin.token;
    ASSERT_EQ(server->post(QStringLiteral("/api/v1/trips/%1/close").arg(closed), token).status, 200);
    ASSERT_EQ(server
                  ->post(QStringLiteral("/api/v1/trips/%1/reopen").arg(closed), token,
                         QJsonObject{{"motivo", "Factura de hotel corregida"}})
                  .status,
              200);
    const auto closedAgain = server->post(QStringLiteral("/api/v1/trips/%1/close").arg(closed), token);
    ASSERT_EQ(closedAgain.status, 200);
    // The date in the banner comes from the second close's answer; left(10) keeps the first ten
    // characters of its cerrado_at value.
    const QString closedOn = closedAgain.object().value("cerrado_at").toString().left(10);
    const QString expired = trip();

    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(closed);
    EXPECT_EQ(find<QLabel>(detail, "trip_closed_banner_text")->text(),
              "Los gastos y comprobantes están bloqueados para modificaciones. Cerrado el " + closedOn + ".");
    EXPECT_EQ(find<QLabel>(detail, "trip_reopen_history")->text(),
              "Historial de reapertura previa: Factura de hotel corregida");
    EXPECT_EQ(tryFindWidget(detail, "trip_expired_banner"), nullptr) << "a closed trip is never shown as expired";

    // openDetail resets the harness's unique_ptr, so the closed trip's screen is deleted before
    // the next one is built.
    detail = h.openDetail(expired);
    EXPECT_TRUE(find<QLabel>(detail, "trip_expired_banner_text")
                    ->text()
                    .startsWith("La fecha programada para este viaje concluyó el 2026-06-20."));
}

// At a width of 850 the title-bar actions are push buttons, and one pixel narrower they become
// tool buttons that carry their labels as tooltips. The reopen action appears only when the admin
// views a closed trip, never for the collaborator who owns it.
TEST_F(TripDetailScreenTest, TitleBarActionsFollowStatusWidthAndReopeningRight) {
    const QString active = trip();
    const QString closed = trip();
    ASSERT_EQ(server->post(QStringLiteral("/api/v1/trips/%1/close").arg(closed), company->admin.token).status, 200);
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(active, {850, 640});
    for (const char* name : {"close_trip_button", "edit_trip_button", "delete_trip_button"})
        EXPECT_NE(qobject_cast<QPushButton*>(findWidget(detail, name)), nullptr) << name;
    // One pixel below the width at which the push buttons were shown.
    detail->resize(849, 640);
    // The switch is waited for instead of checked at once, since the buttons are replaced after
    // the resize.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QToolButton*>(tryFindWidget(detail, "close_trip_button")); }));
    for (const auto& [name, tip] : {std::pair{"close_trip_button", "Cerrar viaje"},
                                    {"edit_trip_button", "Editar Viaje"},
                                    {"delete_trip_button", "Eliminar Viaje"}})
        EXPECT_EQ(find<QToolButton>(detail, name)->toolTip(), tip);
    EXPECT_THAT(unnamedControls(detail), IsEmpty());

    detail = h.openDetail(closed, {1280, 720});
    // On a closed trip the collaborator loses reopen and edit but keeps the refresh button.
    EXPECT_EQ(tryFindWidget(detail, "reopen_trip_button"), nullptr) << "a collaborator cannot reopen";
    EXPECT_EQ(tryFindWidget(detail, "edit_trip_button"), nullptr);
    EXPECT_NE(tryFindWidget(detail, "refresh_trip_expenses_appbar_button"), nullptr);

    // A second harness over the same server, signed in as the company admin, views the same closed
    // trip.
    DetailHarness admin(server->baseUrl());
    admin.signIn(company->admin);
    detail = admin.openDetail(closed, {1280, 720});
    EXPECT_NE(qobject_cast<QPushButton*>(findWidget(detail, "reopen_trip_button")), nullptr);
    detail->resize(849, 640);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QToolButton*>(tryFindWidget(detail, "reopen_trip_button")); }));
    EXPECT_EQ(find<QToolButton>(detail, "reopen_trip_button")->toolTip(), "Reabrir viaje");
}

// Records the Tab cycle once the expense tiles show, checks where the title-bar buttons and tiles
// fall in it, then refreshes from the keyboard and requires the same cycle.
TEST_F(TripDetailScreenTest, TabFollowsTheScreenAfterEveryLoadAndRefreshingKeepsTheFocus) {
    const QString active = trip();
    QStringList expenseIds;
    for (const char* proveedor : {"Hotel Sol", "Taxi Centro"})
        expenseIds << seedExpense(*server, employee->token, active, {.proveedor = QString::fromUtf8(proveedor)});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(active);
    // Tab only moves focus inside the active window, so the test waits for activation before
    // pressing keys.
    detail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
    // Object names from the back button round to it again.
    const auto tabOrder = [&] {
        // Starts from the back button and presses Tab until focus comes back to it; the cap of 200
        // presses ends the loop if focus never cycles back. The back button itself is left out of
        // the list.
        QWidget* back = findWidget(detail, "trip_detail_back_button");
        back->setFocus();
        QStringList names;
        for (int i = 0; i < 200; ++i) {
            pressKey(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == back) break;
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    // Tiles built by a load show on the event loop's next pass.
    const auto tilesShown = [&] {
        // Tiles are named expense_tile_ plus the expense id, and any visible one for the last
        // seeded expense counts.
        for (QWidget* tile : detail->findChildren<QWidget*>("expense_tile_" + expenseIds.last()))
            if (tile->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(waitFor(tilesShown));
    const QStringList first = tabOrder();
    // The four title-bar actions must come right after the back button, in this order.
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first.mid(0, 4), (QStringList{"close_trip_button", "edit_trip_button", "delete_trip_button",
                                            "refresh_trip_expenses_appbar_button"}));
    // The tiles, built after the pagination below them, still come before it.
    qsizetype lastTileControl = -1;
    // Keeps the index of the last name that ends with a seeded expense id, or -1 if none matches.
    for (qsizetype i = 0; i < first.size(); ++i)
        for (const QString& id : expenseIds)
            if (first[i].endsWith(id)) lastTileControl = i;
    ASSERT_GE(lastTileControl, 0);
    // If pagination_page_size is missing, indexOf gives -1 and this check fails as well.
    EXPECT_LT(lastTileControl, first.indexOf("pagination_page_size")) << first.join(", ").toStdString();

    // Refreshing from the keyboard: the button keeps the focus, and the order holds after the load.
    QWidget* refresh = findWidget(detail, "refresh_trip_expenses_appbar_button");
    refresh->setFocus();
    // Space activates the focused push button, as a keyboard user would.
    pressKey(refresh, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return snack(detail) == "Lista de gastos actualizada."; }));
    EXPECT_EQ(QApplication::focusWidget(), refresh);
    ASSERT_TRUE(waitFor(tilesShown));
    // The entire Tab cycle must match the one recorded before the refresh.
    EXPECT_EQ(tabOrder(), first);
}

TEST_F(TripDetailScreenTest, EditCloseReopenAndDeleteFromTheDetailShowInMyTripsAfterGoingBack) {
    // The trip belongs to the admin, so it appears among the admin's own trips on the main screen.
    const QString id = trip(1000, QStringLiteral("Feria Querétaro"), company->admin.id);
    seedExpense(*server, company->admin.token, id, {.monto = 400});
    DetailHarness h(server->baseUrl());
    h.signIn(company->admin);
    auto* screen = h.open();
    // Depth 1 is the trip list and depth 2 the detail pushed on top of it.
    auto* pages = screen->findChild<PageStack*>();
    // Uses EXPECT instead of ASSERT because gtest's ASSERT macros only compile in functions that
    // return void, and this lambda returns the screen.
    auto openTrip = [&]() -> TripDetailScreen* {
        click(screen, "trip_card_" + id);
        EXPECT_TRUE(waitFor([&] { return pages->depth() == 2; }));
        auto* detail = qobject_cast<TripDetailScreen*>(pages->top());
        EXPECT_TRUE(waitFor([&] { return !detail->isLoading(); }));
        return detail;
    };
    // Returns void, so ASSERT can be used here; it waits both for the pop and for the list to
    // finish reloading, so listed() reads fresh data.
    auto goBack = [&](TripDetailScreen* detail) {
        click(detail, "trip_detail_back_button");
        ASSERT_TRUE(waitFor([&] { return pages->depth() == 1 && !myTrips(screen).isLoading(); }));
    };
    // Looks up the trip in the loaded list and answers nullopt once it is gone, which is what the
    // delete step checks.
    auto listed = [&]() -> std::optional<Trip> {
        for (const Trip& t : myTrips(screen).trips())
            if (t.id() == id) return t;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(screen, "trip_card_" + id) != nullptr; }));

    auto* detail = openTrip();
    click(detail, "edit_trip_button");
    auto* form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    // Cutting the budget from 1000 to 500 with 400 spent must leave a balance of $100.00.
    auto* budget = find<QLineEdit>(form, "trip_budget_field");
    budget->clear();
    typeText(budget, "500");
    click(form, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return snack(detail) == "Viaje actualizado correctamente."; }))
        << snack(detail).toStdString();
    // The summary follows the new budget at once, without a reload.
    EXPECT_EQ(find<QLabel>(detail, "budget_balance_value")->text(), "$100.00 MXN");

    click(detail, "close_trip_button");
    QDialog* question = waitForDialog();
    ASSERT_NE(question, nullptr);
    click(question, "confirm_close_trip_button");
    ASSERT_TRUE(waitFor([&] { return snack(detail) == "Viaje cerrado y enviado a revisión contable."; }));
    EXPECT_NE(tryFindWidget(detail, "trip_closed_banner"), nullptr);
    EXPECT_NE(tryFindWidget(detail, "reopen_trip_button"), nullptr);
    goBack(detail);
    // Asserted first because the next lines dereference the optional.
    ASSERT_TRUE(listed());
    EXPECT_TRUE(listed()->isClosed());
    EXPECT_EQ(listed()->presupuestoAsignado(), 500);

    detail = openTrip();
    click(detail, "reopen_trip_button");
    question = waitForDialog();
    ASSERT_NE(question, nullptr);
    typeText(find<QPlainTextEdit>(question, "reopen_reason_field"), "Falta factura de casetas");
    click(question, "confirm_reopen_trip_button");
    ASSERT_TRUE(waitFor([&] { return snack(detail) == "Viaje reabierto exitosamente para edición."; }));
    goBack(detail);
    EXPECT_FALSE(listed()->isClosed());
    EXPECT_EQ(listed()->motivoReapertura(), "Falta factura de casetas");

    detail = openTrip();
    click(detail, "delete_trip_button");
    question = waitForDialog();
    ASSERT_NE(question, nullptr);
    click(question, "confirm_delete_trip_button");
    // Deleting pops back to the list by itself, with no click on the back button.
    ASSERT_TRUE(waitFor([&] { return pages->depth() == 1 && !myTrips(screen).isLoading(); }));
    EXPECT_FALSE(listed());
}

// The real repository answers from its cache when the server fails; this one
// fails once its cache is gone too.
class FailingAfterFirstLoad : public ExpensesRepository {
public:
    // Holds the real repository by reference, so the real one must outlive this wrapper.
    explicit FailingAfterFirstLoad(ExpensesRepository& real) : _real(real) {}
    QCoro::Task<QList<Expense>> getExpensesForTrip(QString tripId) override {
        // Post-increment: the first call sees 0 and goes to the real repository, and every later
        // call throws.
        if (_loads++ > 0) throw StateError(QStringLiteral("No se pudo leer la caché de gastos."));
        co_return co_await _real.getExpensesForTrip(tripId);
    }
    // Every other operation passes straight through to the real repository.
    QCoro::Task<ChangeResult> createExpense(Expense e, LocalReceipts local) override {
        return _real.createExpense(std::move(e), local);
    }
    QCoro::Task<SavedExpense> updateExpense(Expense e, LocalReceipts local) override {
        return _real.updateExpense(std::move(e), local);
    }
    QCoro::Task<ChangeResult> deleteExpense(QString id, QString tripId) override {
        return _real.deleteExpense(std::move(id), std::move(tripId));
    }
    QCoro::Task<std::optional<Expense>> getExpenseByUuid(QString uuid) override {
        return _real.getExpenseByUuid(std::move(uuid));
    }

private:
    ExpensesRepository& _real;
    // Counts the calls to getExpensesForTrip.
    int _loads = 0;
};

// The first load succeeds, a refresh then fails, and the screen must show the error banner while
// keeping the expense and the budget card it already showed.
TEST_F(TripDetailScreenTest, AFailedLoadShowsTheBannerAndKeepsWhatWasShown) {
    const QString id = trip();
    seedExpense(*server, company->admin.token, id, {.monto = 250});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    FailingAfterFirstLoad failing(h.expenses);
    // Built by hand rather than with h.build so the failing repository can be passed in. Declared
    // after h and failing, it is destroyed before them, so its pointers stay valid to the end.
    TripDetailScreen detail(h.fetchTrip(id), &h.trips, &h.session, &failing, &h.files);
    detail.show();
    ASSERT_TRUE(waitFor([&] { return !detail.isLoading(); }));
    ASSERT_EQ(detail.expenses().size(), 1);
    click(&detail, "refresh_trip_expenses_appbar_button");
    ASSERT_TRUE(waitFor([&] { return detail.errorMessage().has_value(); }));
    // The expected text puts the thrown message after the screen's own prefix and the "Bad state:
    // " label.
    EXPECT_EQ(*detail.errorMessage(),
              "Error al cargar gastos del viaje: Bad state: No se pudo leer la caché de gastos.");
    EXPECT_NE(tryFindWidget(&detail, "error_banner"), nullptr);
    EXPECT_EQ(detail.expenses().size(), 1) << "earlier data stays";
    EXPECT_NE(tryFindWidget(&detail, "trip_budget_summary_card"), nullptr);
    // The success snack must not appear when the load has failed.
    EXPECT_NE(snack(&detail), "Lista de gastos actualizada.") << "the load failed";
    click(&detail, "error_banner_close_button");
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(&detail, "error_banner") == nullptr; }));
}

}  // namespace

namespace {

// Both seeded expenses carry no receipt files, so the final snack must report 0 receipts.
TEST_F(TripDetailScreenTest, ExportingThePackageWritesTheZipOfEveryExpenseAndSaysSo) {
    const QString id = trip(2000, QStringLiteral("Gira Torreón"));
    seedExpense(*server, employee->token, id, ExpenseSeed{.monto = 300});
    seedExpense(*server, employee->token, id, ExpenseSeed{.monto = 150, .proveedor = QStringLiteral("Taxi Seguro")});
    DetailHarness h(server->baseUrl());
    h.signIn(*employee);
    auto* detail = h.openDetail(id);
    // Queues the answer the fake save dialog will give: a path in the test's folder with no
    // extension.
    platform.dialogs->saveAnswers.push_back(QDir(platform.dir.path()).filePath(QStringLiteral("paquete-torreon")));
    click(detail, QStringLiteral("export_accounting_package_button"));
    auto* dialog = waitForDialog<AccountingPackageDialog>();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("export_zip_submit_button"));
    ASSERT_TRUE(waitFor(
        [&] {
            // tryFindWidget is checked first so findWidget is only called once the button exists.
            return tryFindWidget(dialog, QStringLiteral("close_package_success_button")) &&
                   findWidget(dialog, QStringLiteral("close_package_success_button"))->isVisible();
        },
        std::chrono::seconds(20)));
    ASSERT_TRUE(dialog->exportResult());
    const QString zip = dialog->exportResult()->zipPath;
    EXPECT_TRUE(QFileInfo::exists(zip));
    // The file name gains ".zip" added to the chosen name.
    EXPECT_EQ(QFileInfo(zip).fileName(), QStringLiteral("paquete-torreon.zip"));
    click(dialog, QStringLiteral("close_package_success_button"));
    EXPECT_TRUE(waitFor([&] {
        return snack(detail) ==
               QStringLiteral("Paquete contable exportado: %1 (0 comprobantes)").arg(QFileInfo(zip).fileName());
    }));
}

}  // namespace
