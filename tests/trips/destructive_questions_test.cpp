// Questions before deleting or deactivating: "Cancelar" holds the default and
// the first focus, so Enter keeps everything; the action takes a click, or Tab
// and Space; a double click on the trip's delete button asks once.

#include "core/network/http_api_client.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/expenses/presentation/dialogs/delete_expense_confirmation_dialog.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "support/fake_platform.h"
#include "support/local_repositories.h"
#include "support/sample_records.h"
#include "trips/trip_detail_harness.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// A key pressed where the question's keyboard focus is, as a person presses it.
void pressOnFocus(QWidget* window, Qt::Key key) {
    // Falls back to the window itself when nothing inside it has focus, so the key still reaches
    // the question.
    QWidget* focused = window->focusWidget();
    pressKey(focused ? focused : window, key);
}

// Counts visible dialogs among all top-level windows; used to prove that a double click opens one
// question and that answering it closes it.
int visibleDialogs() {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) ++shown;
    return shown;
}

// The signed-in user and a colleague an administrator may deactivate; counts the changes saved.
class UsersCountingChanges : public LocalUsersRepository {
public:
    // Incremented by each updateUser call; the deactivate case reads the difference across one
    // toggle.
    int updates = 0;
    // Returns the repository's user plus a colleague copied from that user's fields with a new id,
    // name and email, so both share every other field; the bool argument is ignored.
    QCoro::Task<QList<User>> getUsers(bool) override {
        UserFields colleague = user.fields();
        colleague.id = QStringLiteral("u2");
        colleague.nombre = QStringLiteral("Luis Pérez");
        colleague.email = QStringLiteral("luis@demo.test");
        co_return QList<User>{user, User::create(colleague)};
    }
    // Only counts and stores nothing, so the view's reload after a change still sees the same two
    // users.
    QCoro::Task<> updateUser(User) override {
        ++updates;
        co_return;
    }
};

// Opens one question from its flow; `taken` counts the actions the flow carried out.
struct Asking {
    // Parent window for the questions; SetUp shows it at a fixed size before any question opens.
    QWidget host;
    int taken = 0;
    // Keeps objects a case creates alive after the lambda that made them returns, while a running
    // flow still points at them; shared_ptr<void> holds any type and releases each with its own
    // deleter.
    std::vector<std::shared_ptr<void>> keep;
};

struct QuestionCase {
    const char* name;
    // Starts the flow and returns its question, or nullptr if none appeared; each test calls it
    // twice on the same Asking, so taken accumulates across both calls.
    std::function<QWidget*(Asking&)> ask;
};

class DestructiveQuestion : public ::testing::TestWithParam<QuestionCase> {
protected:
    void SetUp() override {
        asking.host.resize(1280, 720);
        asking.host.show();
    }
    FakePlatform platform;
    Asking asking;
};

// Each case opens its question twice: first answered with Enter, which must carry out nothing,
// then with Tab and Space, which must carry out exactly one action.
TEST_P(DestructiveQuestion, EnterCancelsAndTabThenSpaceActs) {
    QWidget* question = GetParam().ask(asking);
    ASSERT_NE(question, nullptr);
    question->activateWindow();
    // The first focus must be a push button; its text and default flag show that Enter lands on
    // the cancel button.
    auto* focused = qobject_cast<QPushButton*>(question->focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), "Cancelar");
    EXPECT_TRUE(focused->isDefault());
    pressOnFocus(question, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !question->isVisible(); }));
    // The answer reaches the awaiting flow through the event loop, so events are processed before
    // taken is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(asking.taken, 0) << "Enter keeps everything";

    question = GetParam().ask(asking);
    ASSERT_NE(question, nullptr);
    question->activateWindow();
    // Tab moves focus from the cancel button to the action button, and Space presses whichever
    // button has focus.
    pressOnFocus(question, Qt::Key_Tab);
    pressOnFocus(question, Qt::Key_Space);
    // A wait rather than a plain check, because the flow resumes through the event loop.
    EXPECT_TRUE(waitFor([&] { return asking.taken == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DestructiveQuestion,
    ::testing::Values(QuestionCase{"delete_trip",
                                   [](Asking& a) -> QWidget* {
                                       // The flow suspends on the question and increments taken
                                       // only when the answer is to go ahead.
                                       auto flow = [](Asking* a) -> QCoro::Task<> {
                                           if (co_await DeleteTripConfirmationDialog::show(
                                                   &a->host, 3, sampleTrip(QStringLiteral("T1"))))
                                               ++a->taken;
                                       };
                                       // Starting the flow opens the question; waitForDialog then
                                       // returns that dialog by its type.
                                       flow(&a);
                                       return waitForDialog<DeleteTripConfirmationDialog>();
                                   }},
                      QuestionCase{"delete_expense",
                                   [](Asking& a) -> QWidget* {
                                       auto flow = [](Asking* a) -> QCoro::Task<> {
                                           if (co_await DeleteExpenseConfirmationDialog::show(
                                                   &a->host, sampleExpense(QStringLiteral("E1"))))
                                               ++a->taken;
                                       };
                                       flow(&a);
                                       return waitForDialog();
                                   }},
                      QuestionCase{"deactivate_user",
                                   [](Asking& a) -> QWidget* {
                                       // Each call builds its own repository, API client, session
                                       // and view, so the second call starts from fresh objects.
                                       auto users = std::make_shared<UsersCountingChanges>();
                                       auto api = std::make_shared<HttpApiClient>();
                                       auto session = std::make_shared<SessionService>(users.get(), api.get());
                                       runTask(session->authenticate(QStringLiteral("ana"), QStringLiteral("x")));
                                       auto view = std::make_shared<UsersManagementView>(users.get(), session.get());
                                       view->show();
                                       // Waiting for both users ensures the colleague is at index
                                       // 1 when the toggle is asked for it.
                                       waitFor([&] { return view->users().size() == 2; });
                                       // The view reloads after a change: the count is read through the repository.
                                       auto count = [](Asking* a, UsersManagementView* v,
                                                       UsersCountingChanges* u) -> QCoro::Task<> {
                                           const int before = u->updates;
                                           co_await v->toggleUserActive(v->users().at(1));
                                           // Counts the saves made during this one toggle, so an
                                           // Enter answer adds 0 and a confirmed one adds 1.
                                           a->taken += u->updates - before;
                                       };
                                       // Started like the other flows; the question is then found
                                       // by its confirm button's object name rather than by dialog
                                       // type.
                                       count(&a, view.get(), users.get());
                                       // Parked in keep because the flow and view still use the
                                       // raw pointers taken from these objects.
                                       a.keep.insert(a.keep.end(), {view, session, api, users});
                                       return waitForWindowWith(QStringLiteral("confirm_toggle_user_button"));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignedInWithATrip, ADoubleClickOnDeleteAsksOnceAndOnlyTheActionDeletes) {
    auto* detail = h->openDetail(tripId);
    // Two clicks in a row on the same delete button must open a single question.
    click(detail, "delete_trip_button");
    click(detail, "delete_trip_button");
    auto* question = waitForDialog<DeleteTripConfirmationDialog>();
    ASSERT_NE(question, nullptr);
    // This wait is expected to time out: false after 1500 ms means a second dialog never appeared.
    EXPECT_FALSE(waitFor([] { return visibleDialogs() > 1; }, std::chrono::milliseconds(1500))) << "one question";
    EXPECT_EQ(visibleDialogs(), 1);

    question->activateWindow();
    pressOnFocus(question, Qt::Key_Return);
    ASSERT_TRUE(waitFor([] { return visibleDialogs() == 0; }));
    // The answer reaches the flow from the event queue; a person's next click comes after it.
    QCoreApplication::processEvents();
    // The trip still answering 200 shows that the Enter answer deleted nothing on the server.
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/trips/") + tripId, ana.token).status, 200) << "Enter deletes nothing";

    click(detail, "delete_trip_button");
    question = waitForDialog<DeleteTripConfirmationDialog>();
    ASSERT_NE(question, nullptr);
    question->activateWindow();
    pressOnFocus(question, Qt::Key_Tab);
    pressOnFocus(question, Qt::Key_Space);
    // The trip answering 404 proves the Tab and Space answer reached the server.
    EXPECT_TRUE(
        waitFor([&] { return server.get(QStringLiteral("/api/v1/trips/") + tripId, ana.token).status == 404; }));
}

}  // namespace
