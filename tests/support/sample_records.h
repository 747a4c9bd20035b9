/*
 * Builds small, fixed, valid records for tests: a user, trips and expenses with set dates, budget,
 * provider and category, the server's JSON form of an expense, and a trip stored on a running
 * server. The in-memory builders go through the records' own create() factories, so a test gets
 * objects in the shape the app uses. sampleExpense is built from sampleExpenseFields, so a test
 * can change one field before creating. serverExpenseJson carries the same provider, category and
 * dates under the wire's snake_case keys.
 */
#pragma once

#include "records/user.h"
#include "records/expense.h"
#include "records/trip.h"
#include "support/server_process.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace kovalta::testing {

// Small valid records for tests that care about a few fields only.

// The owner of the sample trips ("u1").
inline User sampleUser() {
    // One instant fills both createdAt and updatedAt.
    const QDateTime t(QDate(2026, 1, 1), QTime(9, 0));
    return User::create({.id = QStringLiteral("u1"),
                         .nombre = QStringLiteral("Ana"),
                         .email = QStringLiteral("ana@demo.test"),
                         .createdAt = t,
                         .updatedAt = t});
}

// The defaults give a trip owned by sampleUser ("u1") and active; the name comes from the id, e.g.
// id "T1" gives "Viaje T1".
inline Trip sampleTrip(const QString& id, const QString& usuarioId = QStringLiteral("u1"),
                       TripStatus estatus = TripStatus::activo) {
    TripFields f;
    f.id = id;
    f.nombre = QStringLiteral("Viaje ") + id;
    f.presupuestoAsignado = 5000;
    f.fechaInicio = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    f.fechaFin = QDateTime(QDate(2026, 6, 5), QTime(0, 0));
    f.createdAt = f.updatedAt = QDateTime(QDate(2026, 5, 20), QTime(9, 0));
    f.usuarioId = usuarioId;
    f.estatus = estatus;
    return Trip::create(f);
}

// Answers the raw fields rather than an Expense, so a test can change one before Expense::create.
// The default trip id "T1" pairs with sampleTrip("T1"), and the expense date falls between that
// trip's start and end.
inline ExpenseFields sampleExpenseFields(const QString& id, double monto = 100,
                                         const QString& tripId = QStringLiteral("T1")) {
    ExpenseFields f;
    f.id = id;
    f.viajeId = tripId;
    f.monto = monto;
    f.fecha = QDateTime(QDate(2026, 6, 2), QTime(0, 0));
    f.proveedor = QStringLiteral("Hotel Sol");
    f.categoria = QStringLiteral("Hospedaje");
    f.createdAt = f.updatedAt = QDateTime(QDate(2026, 6, 2), QTime(20, 0));
    return f;
}

inline Expense sampleExpense(const QString& id, double monto = 100, const QString& tripId = QStringLiteral("T1")) {
    return Expense::create(sampleExpenseFields(id, monto, tripId));
}

// The server's JSON of an expense, as the expenses endpoints answer it.
inline QByteArray serverExpenseJson(const QString& id, double monto = 100, const QString& tripId = QStringLiteral("T1"),
                                    const QString& uuid = {}) {
    QJsonObject o{{"id", id},
                  {"viaje_id", tripId},
                  {"monto", monto},
                  {"fecha", "2026-06-02"},
                  {"proveedor", "Hotel Sol"},
                  {"categoria", "Hospedaje"},
                  {"created_at", "2026-06-02T20:00:00Z"},
                  {"updated_at", "2026-06-02T20:00:00Z"}};
    // uuid_cfdi is added only for a non-empty uuid, so by default the key is absent rather than an
    // empty string.
    if (!uuid.isEmpty()) o.insert("uuid_cfdi", uuid);
    // Compact JSON, bytes a ScriptedAnswer::json body can carry as given.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A trip stored on the real server for `owner`; answers its id.
inline QString createServerTrip(ServerProcess& server, const TestAccount& owner,
                                const QString& nombre = QStringLiteral("Visita a cliente")) {
    // Posts with the owner's bearer token; the budget of 8000 and these dates are independent of
    // sampleTrip's.
    const ApiResponse created = server.post(QStringLiteral("/api/v1/trips"), owner.token,
                                            QJsonObject{{"nombre", nombre},
                                                        {"presupuesto_asignado", 8000},
                                                        {"fecha_inicio", "2026-06-01"},
                                                        {"fecha_fin", "2026-06-05"},
                                                        {"usuario_id", owner.id}});
    // Anything but 201 throws with the server's body, so the test stops at the setup step that
    // failed, not later on an empty id.
    if (created.status != 201) throw std::runtime_error("no se pudo crear el viaje: " + created.body.toStdString());
    // The id the server assigned, read from the created trip's JSON.
    return created.object().value(QStringLiteral("id")).toString();
}

}  // namespace kovalta::testing
