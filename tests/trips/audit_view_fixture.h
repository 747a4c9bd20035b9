/*
 * Shared helpers for the audit tray tests: builders for users and trips with chosen ids, readers
 * that turn groups into owner names and trip ids, and look-ups that find an item in the
 * AuditListView and scroll it into sight. They also include a user repository held in memory and
 * the AuditViewTest fixture. The fixture signs in as a contador, builds the view over in-memory
 * repositories and waits until loading ends. Its open callback suspends until the closeDetail
 * timer fires, so a test decides when a trip's detail returns and can check the reload that
 * follows.
 */
#pragma once

// Records, item look-ups and the view over in-memory repositories that the
// audit tray's tests share.

#include "core/network/http_api_client.h"
#include "core/widgets/section_handle.h"
#include "features/trips/presentation/screens/audit_trips_view.h"
#include "features/trips/presentation/widgets/audit_list_view.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "support/fake_platform.h"
#include "support/local_repositories.h"
#include "support/sample_records.h"
#include "support/widget_driver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoroSignal>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace kovalta::testing {

inline User person(const QString& id, const QString& nombre, UserRole rol = UserRole::colaborador,
                   std::optional<QString> departamento = {}) {
    UserFields f;
    f.id = id;
    f.nombre = nombre;
    // The email is built from the id, so distinct ids give distinct addresses.
    f.email = id + QStringLiteral("@zelvante.mx");
    f.rol = rol;
    f.departamento = std::move(departamento);
    return User::create(f);
}

inline Trip trip(const QString& id, const QString& owner, TripStatus status = TripStatus::activo,
                 std::optional<QString> notas = {}) {
    // Starts from the sample trip for that id, owner and status, then sets the notes and a code
    // that ends in the id, so a search can match either.
    TripFields f = sampleTrip(id, owner, status).fields();
    f.notas = std::move(notas);
    f.codigo = QStringLiteral("VIA-2026-%1").arg(id);
    return Trip::create(f);
}

inline QStringList ownerNames(const QList<AuditUserGroup>& groups) {
    QStringList names;
    for (const auto& g : groups) names << g.user.nombre();
    return names;
}

inline QStringList tripIds(const AuditUserGroup& group) {
    QStringList ids;
    for (const auto& t : group.allTrips) ids << t.id();
    return ids;
}

// The list's item named `identifier` ("audit_user_header_{id}", "audit_trip_card_{id}"), scrolled into sight;
// null when the list does not show it.
inline QAbstractButton* shownItem(AuditListView* list, const QString& identifier) {
    const int index = list->indexOf(identifier);
    // A negative index means the list does not hold the item, as for the trips of a closed group.
    if (index < 0) return nullptr;
    // Scrolls first so the returned row is in sight; the cast gives null if the row is not a
    // button.
    list->ensureIndexVisible(index);
    return qobject_cast<QAbstractButton*>(list->rowWidget(identifier));
}

inline void clickItem(AuditListView* list, const QString& identifier) {
    QAbstractButton* item = shownItem(list, identifier);
    ASSERT_NE(item, nullptr) << identifier.toStdString();
    // Clicks at the centre of the row, as a user would; the assertion above stops the calling test
    // if the item is missing.
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
}

// Only getUsers returns data: it records whether inactive users were asked for and returns a copy
// of the list. Every other call does nothing or answers empty or false.
class MemoryUsers : public UsersRepository {
public:
    QList<User> users;
    bool askedForInactive = false;
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool includeInactive) override {
        askedForInactive = includeInactive;
        QList<User> copy = users;
        co_return copy;
    }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

class AuditViewTest : public ::testing::Test {
protected:
    AuditViewTest() {
        // Three users, the signed-in accountant among them. ana has two active trips, beto and the
        // accountant one each, and x1 is closed and owned by an id absent from the users.
        users.users = {person("ana", "Ana Ruiz", UserRole::colaborador, "Ventas"),
                       person("beto", "Beto Paz", UserRole::administrador), me};
        trips.trips = {trip("a1", "ana"), trip("a2", "ana"), trip("b1", "beto"), trip("m1", me.id()),
                       trip("x1", "fuera-de-lista-123", TripStatus::cerrado)};
    }
    // Makes the accountant the session's user before each test.
    void SetUp() override { runTask(session.switchUser(me)); }

    // Builds a fresh view, replacing any earlier one, then waits until its window is active and
    // its loading indicator is hidden.
    AuditTripsView* build() {
        view.reset(new AuditTripsView(
            &trips, &users, &session, [this](Trip t) { return open(t); }, &handle));
        view->resize(1100, 700);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EXPECT_TRUE(waitFor([&] { return !isLoading(); }));
        return view.get();
    }
    // Loading is judged by whether the indicator is visible.
    bool isLoading() { return find<QWidget>(view.get(), "audit_loading_indicator")->isVisible(); }
    // Records the opened trip, then waits for closeDetail's timeout; tests call
    // closeDetail.start(0) to end the detail.
    QCoro::Task<> open(Trip t) {
        opened << t.id();
        co_await qCoro(&closeDetail, &QTimer::timeout);
    }
    QAbstractButton* item(const QString& identifier) { return shownItem(view->list(), identifier); }
    // True when the list holds the item, whether or not it is scrolled into sight.
    bool listed(const QString& identifier) { return view->list()->indexOf(identifier) >= 0; }
    void clickRow(const QString& identifier) { clickItem(view->list(), identifier); }
    // What a screen reader says of the item.
    QString heard(const QString& identifier) {
        QAbstractButton* shown = item(identifier);
        return shown ? QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name) : QString();
    }
    // The owners whose trips the list shows.
    QStringList openOwners() {
        QStringList ids;
        for (const auto& g : view->groups())
            if (listed("audit_trip_card_" + g.allTrips.first().id())) ids << g.user.id();
        return ids;
    }
    QString text(const char* name) { return find<QLabel>(view.get(), name)->text(); }

    FakePlatform platform;
    User me = person("cont-1", "Carlos Méndez", UserRole::contador);
    MemoryTripsRepository trips;
    MemoryUsers users;
    HttpApiClient client;
    SessionService session{&users, &client};
    SectionHandle handle;
    QTimer closeDetail;
    QStringList opened;
    std::unique_ptr<AuditTripsView> view;
};

}  // namespace kovalta::testing
