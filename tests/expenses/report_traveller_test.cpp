// Whose name the expense report carries: the trip's owner, whoever exports it.

#include "core/common/errors.h"
#include "records/users_repository.h"
#include "features/expenses/domain/services/report_traveller.h"
#include "support/sample_records.h"
#include "support/widget_driver.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

User person(const QString& id, const QString& nombre, const QString& puesto, const QString& sucursal) {
    const QDateTime t(QDate(2026, 1, 1), QTime(9, 0));
    return User::create({.id = id,
                         .nombre = nombre,
                         .email = id + QStringLiteral("@demo.test"),
                         .puesto = puesto,
                         .sucursal = sucursal,
                         .createdAt = t,
                         .updatedAt = t});
}

// A users repository that knows some people, or cannot be reached at all.
class KnownUsers : public UsersRepository {
public:
    // The users that getUserById can find, matched by exact id.
    QList<User> people;
    // When set, each getUserById call throws NetworkError before it searches people.
    bool unreachable = false;
    // Counts every getUserById call, including the ones that throw.
    int lookUps = 0;

    QCoro::Task<std::optional<User>> getUserById(QString userId) override {
        ++lookUps;
        if (unreachable) throw NetworkError(QStringLiteral("El servidor rechazó la conexión."));
        for (const User& u : people)
            if (u.id() == userId) co_return u;
        // An id not in people gives no user; the "AnOwnerTheServerDoesNotKnow" case relies on
        // this.
        co_return std::nullopt;
    }
    // These overrides return fixed empty or false results and keep no state.
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return people; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

// One scenario: the trip owner's id, whether the repository throws, and the expected name, job
// title and branch. A nullopt field means the report gets no value for it.
struct TravellerCase {
    const char* name;
    const char* tripOwner;
    bool unreachable;
    const char* nombre;
    std::optional<QString> puesto;
    std::optional<QString> sucursal;
};

class ReportTravellerOf : public ::testing::TestWithParam<TravellerCase> {};

TEST_P(ReportTravellerOf, IsTheTripsOwnerNeverTheExporter) {
    const TravellerCase& c = GetParam();
    // The accountant is both the exporter and a known user, so a case can tell the exporter's
    // details from the owner's.
    const User accountant = person("contador-1", "Carlos Méndez", "Contador general", "LEÓN");
    KnownUsers users;
    users.people = {person("colab-1", "Lucía Herrera", "Ingeniera de campo", "QUERÉTARO"), accountant};
    users.unreachable = c.unreachable;
    const Trip trip = sampleTrip(QStringLiteral("T1"), QString::fromUtf8(c.tripOwner));

    // What findReportTraveller returns when the accountant exports this trip.
    const ReportTraveller found = runTask(findReportTraveller(trip, accountant, &users));
    EXPECT_EQ(found.nombre, QString::fromUtf8(c.nombre));
    EXPECT_EQ(found.puesto, c.puesto);
    EXPECT_EQ(found.sucursal, c.sucursal);
}

// The first case expects the exporter's own details even though the repository throws. The
// colleague cases get the stored person only when the lookup succeeds. An unreachable server or an
// unknown owner both leave only the owner id as the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTravellerOf,
    ::testing::Values(
        TravellerCase{"TheExportersOwnTrip", "contador-1", true, "Carlos Méndez", "Contador general", "LEÓN"},
        TravellerCase{"AColleaguesTrip", "colab-1", false, "Lucía Herrera", "Ingeniera de campo", "QUERÉTARO"},
        // What the trip carries of its owner: the id; the form's own defaults fill the rest.
        TravellerCase{"AColleaguesTripWithTheServerUnreachable", "colab-1", true, "colab-1", std::nullopt,
                      std::nullopt},
        TravellerCase{"AnOwnerTheServerDoesNotKnow", "baja-9", false, "baja-9", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
