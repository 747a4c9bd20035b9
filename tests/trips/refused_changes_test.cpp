// Changes the real server refuses for good, as the trip detail screen shows
// them: the tile's badge with the server's message, sending the change again
// and discarding it.

#include "features/expenses/data/sync/sync_service.h"
#include "core/widgets/badge.h"
#include "core/widgets/snack_bar.h"
#include "trips/trip_detail_harness.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QApplication>
#include <QTest>
#include <QJsonArray>
#include <QLabel>
#include <QUuid>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class RefusedChangesOnTheDetailScreen : public SignedInWithUnsentChanges {
protected:
    const Expense* shown(TripDetailScreen* detail, const QString& id) {
        for (const Expense& e : detail->expenses())
            if (e.id() == id) return &e;
        return nullptr;
    }
};

TEST_F(RefusedChangesOnTheDetailScreen, ARefusedNewExpenseShowsTheServersMessageAndGoesOnceTheTripIsOpen) {
    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    setClosed(true);
    TripDetailScreen* detail = h->openDetail(tripId);

    ASSERT_TRUE(detail->refusals().contains(taxi.id()));
    EXPECT_EQ(find<Badge>(detail, "refused_badge_" + taxi.id())->text(), QStringLiteral("Rechazado por el servidor"));
    const QString message = find<QLabel>(detail, "refused_change_message_" + taxi.id())->text();
    EXPECT_THAT(message.toStdString(), HasSubstr("está cerrado"));
    EXPECT_FALSE(tryFindWidget(detail, "pending_sync_badge_" + taxi.id())) << "it will not go by itself";
    EXPECT_THAT(unnamedControls(detail), IsEmpty());
    saveScreenshots(QStringLiteral("trip-detail-refused-change"), [&]() -> QWidget* {
        return h->build(tripId, {1280, 720}, false);
    });

    // Still closed: refused again, the badge stays. From the tile, the keyboard alone reaches the action.
    detail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
    findWidget(detail, "expense_tile_" + taxi.id())->setFocus();
    QWidget* retry = findWidget(detail, "retry_refused_button_" + taxi.id());
    for (int tabs = 0; tabs < 5 && QApplication::focusWidget() != retry; ++tabs)
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), retry);
    pressKey(retry, Qt::Key_Space);
    ASSERT_TRUE(
        waitForSnack(detail, QStringLiteral("El servidor volvió a rechazar el cambio de \"Taxi Aeropuerto\".")));
    EXPECT_TRUE(tryFindWidget(detail, "refused_badge_" + taxi.id()));
    EXPECT_TRUE(onServer().isEmpty());

    setClosed(false);
    click(detail, "retry_refused_button_" + taxi.id());
    ASSERT_TRUE(waitForSnack(detail, QStringLiteral("Cambio de \"Taxi Aeropuerto\" enviado al servidor.")));
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("id").toString(), taxi.id());
    EXPECT_EQ(stored[0].toObject().value("monto").toDouble(), 420);
    ASSERT_NE(shown(detail, taxi.id()), nullptr);
    EXPECT_FALSE(shown(detail, taxi.id())->isPendingSync());
    EXPECT_FALSE(tryFindWidget(detail, "refused_badge_" + taxi.id()));
    EXPECT_TRUE(runTask(h->sync.getRefused()).isEmpty());
}

TEST_F(RefusedChangesOnTheDetailScreen, ARefusedDeletionRetriedOfflineWaitsAndGoesWhenTheServerIsBack) {
    ExpenseSeed hotel;
    hotel.proveedor = QStringLiteral("Hotel Sol");
    const QString hotelId = seedExpense(server, ana.token, tripId, hotel);
    ASSERT_TRUE(runTask(h->sync.enqueueDeleteExpense(hotelId)));
    setClosed(true);
    TripDetailScreen* detail = h->openDetail(tripId);
    ASSERT_TRUE(detail->refusals().contains(hotelId));
    EXPECT_TRUE(tryFindWidget(detail, "refused_badge_" + hotelId)) << "on the server's copy, which is still there";

    server.stop();
    click(detail, "retry_refused_button_" + hotelId);
    ASSERT_TRUE(waitForSnack(detail, QStringLiteral("Sin conexión: el cambio de \"Hotel Sol\" se enviará más tarde.")));
    EXPECT_FALSE(tryFindWidget(detail, "refused_badge_" + hotelId));
    EXPECT_EQ(shown(detail, hotelId), nullptr) << "its deletion waits to be sent: no longer listed";

    server.restart();
    setClosed(false);
    runTask(detail->refresh());
    EXPECT_TRUE(onServer().isEmpty()) << "the deletion went with the outbox";
    EXPECT_EQ(shown(detail, hotelId), nullptr);
    EXPECT_TRUE(runTask(h->sync.getQueue()).isEmpty());
}

TEST_F(RefusedChangesOnTheDetailScreen, DiscardingRemovesANewExpenseAndBringsBackTheServersVersionOfAnEdit) {
    ExpenseSeed hotel;
    hotel.proveedor = QStringLiteral("Hotel Sol");
    const QString hotelId = seedExpense(server, ana.token, tripId, hotel);
    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    ExpenseFields edited = sampleExpenseFields(hotelId, 100, tripId);
    edited.proveedor = QStringLiteral("Hotel Sol Centro");
    queue(SyncAction::update, Expense::create(edited));
    setClosed(true);
    TripDetailScreen* detail = h->openDetail(tripId);
    ASSERT_EQ(detail->refusals().size(), 2);
    EXPECT_EQ(shown(detail, hotelId)->proveedor(), QStringLiteral("Hotel Sol Centro")) << "the refused edit as typed";

    // Escape, like "Cancelar", keeps the change.
    click(detail, "discard_refused_button_" + taxi.id());
    QDialog* question = waitForDialog();
    ASSERT_NE(question, nullptr);
    pressKey(question, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !question->isVisible(); }));
    EXPECT_EQ(runTask(h->sync.getRefused()).size(), 2);

    click(detail, "discard_refused_button_" + taxi.id());
    question = waitForDialog();
    ASSERT_NE(question, nullptr);
    click(question, "confirm_discard_refused_button");
    ASSERT_TRUE(waitForSnack(detail, QStringLiteral("Cambio de \"Taxi Aeropuerto\" descartado.")));
    EXPECT_EQ(shown(detail, taxi.id()), nullptr);
    EXPECT_FALSE(tryFindWidget(detail, "expense_tile_" + taxi.id()));

    click(detail, "discard_refused_button_" + hotelId);
    question = waitForDialog();
    ASSERT_NE(question, nullptr);
    click(question, "confirm_discard_refused_button");
    ASSERT_TRUE(waitForSnack(detail, QStringLiteral("Cambio de \"Hotel Sol Centro\" descartado.")));
    ASSERT_NE(shown(detail, hotelId), nullptr);
    EXPECT_EQ(shown(detail, hotelId)->proveedor(), QStringLiteral("Hotel Sol"));
    EXPECT_FALSE(shown(detail, hotelId)->isPendingSync());
    EXPECT_FALSE(tryFindWidget(detail, "refused_badge_" + hotelId));
    EXPECT_TRUE(runTask(h->sync.getRefused()).isEmpty());
    EXPECT_TRUE(runTask(h->sync.getQueue()).isEmpty());

    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("proveedor").toString(), QStringLiteral("Hotel Sol"));
}

}  // namespace
