#pragma once

#include "records/user.h"
#include "records/trip.h"

#include <QString>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class UsersRepository;

// The person an expense report is for: the trip's traveller, whoever exports it.
struct ReportTraveller {
    QString nombre;
    std::optional<QString> puesto;
    std::optional<QString> sucursal;

    // A person as the users repository knows them.
    ReportTraveller(const User& user)  // NOLINT(google-explicit-constructor): a user is a traveller
        : nombre(user.nombre()), puesto(user.puesto()), sucursal(user.sucursal()) {}
    ReportTraveller(QString name, std::optional<QString> position, std::optional<QString> branch)
        : nombre(std::move(name)), puesto(std::move(position)), sucursal(std::move(branch)) {}

    // Only what the trip carries of its owner: the owner's id.
    static ReportTraveller fromTrip(const Trip& trip) { return {trip.usuarioId(), std::nullopt, std::nullopt}; }
};

// The trip's owner: the signed-in user when the trip is theirs, else as the
// users repository answers; what the trip carries when it cannot answer.
// Never the signed-in user for someone else's trip. Never raises.
QCoro::Task<ReportTraveller> findReportTraveller(Trip trip, User signedIn, UsersRepository* users);

}  // namespace kovalta
