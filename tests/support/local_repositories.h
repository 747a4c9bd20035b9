#pragma once

#include "core/common/errors.h"
#include "records/users_repository.h"
#include "features/trips/data/repositories/trips_repository.h"

#include <QDateTime>

namespace kovalta::testing {

// Trips held in memory: reads answer the list as it is, writes change it.
class MemoryTripsRepository : public TripsRepository {
public:
    QList<Trip> trips;
    // Set: listing fails with this message.
    std::optional<QString> failure;
    // Counts getTrips calls, failing ones included.
    int loads = 0;
    // The argument is ignored: every trip is returned.
    QCoro::Task<QList<Trip>> getTrips(std::optional<QString>) override {
        ++loads;
        if (failure) throw StateError(*failure);
        // A copy, so later writes don't alter a list a caller already holds.
        co_return QList<Trip>(trips);
    }
    QCoro::Task<std::optional<Trip>> getTripById(QString id) override {
        for (const auto& t : trips)
            if (t.id() == id) co_return std::optional<Trip>(t);
        co_return std::nullopt;
    }
    // Appended as given with no id check, so a repeated id gives two entries and getTripById
    // returns the first.
    QCoro::Task<Trip> createTripAndReturn(Trip trip) override {
        trips << trip;
        co_return trip;
    }
    QCoro::Task<> updateTrip(Trip trip) override {
        // Every trip with the matching id is replaced; an unknown id changes nothing.
        for (auto& t : trips)
            if (t.id() == trip.id()) t = trip;
        co_return;
    }
    QCoro::Task<> deleteTrip(QString id) override {
        trips.removeIf([&](const Trip& t) { return t.id() == id; });
        co_return;
    }
    QCoro::Task<int> getExpensesCountForTrip(QString) override { co_return 0; }
};

// Signs in one known user, without a server.
class LocalUsersRepository : public UsersRepository {
public:
    User user = User::create({.id = QStringLiteral("u1"),
                              .nombre = QStringLiteral("Ana Torres"),
                              .email = QStringLiteral("ana@demo.test"),
                              .createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                              .updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
    // Any name and password sign in as the one user; the create, update and delete calls do
    // nothing.
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::optional<User>(user); }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return true; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return QList<User>{user}; }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::optional<User>(user); }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

}  // namespace kovalta::testing
