/*
 * Builds request bodies in the shape the client sends and wraps the create calls for trips and
 * expenses. tripBody and expenseBody give fixed valid values that tests then change one key at a
 * time. createTrip and createExpense post those bodies through ServerProcess and throw
 * std::runtime_error, carrying the server's answer, unless the status is 201, so a failed setup
 * step stops the test at once. idOf takes the id string from a created record for use in later
 * paths.
 */
#pragma once

#include <QJsonObject>
#include <stdexcept>

#include "support/server_process.h"

namespace kovalta::testing {

// Bodies as the client sends them.
inline QJsonObject tripBody(const QString& nombre, const QString& usuarioId = {}) {
    // Fixed valid values: a five-day range that ends after it starts and a positive budget, so a
    // test can break one field at a time.
    QJsonObject body{{QStringLiteral("nombre"), nombre},
                     {QStringLiteral("presupuesto_asignado"), 12500.5},
                     {QStringLiteral("fecha_inicio"), QStringLiteral("2024-03-04")},
                     {QStringLiteral("fecha_fin"), QStringLiteral("2024-03-08")},
                     {QStringLiteral("origen"), QStringLiteral("León")},
                     {QStringLiteral("destino"), QStringLiteral("Monterrey")}};
    // usuario_id is sent only when given; without it the trip belongs to whoever creates it.
    if (!usuarioId.isEmpty()) body[QStringLiteral("usuario_id")] = usuarioId;
    return body;
}

inline QJsonObject expenseBody(double monto, const QString& fecha = QStringLiteral("2024-03-05"),
                               const QString& categoria = QStringLiteral("Alimentos")) {
    // File paths, description and uuid_cfdi are sent as explicit JSON null rather than left out.
    return {{QStringLiteral("monto"), monto},
            {QStringLiteral("fecha"), fecha},
            {QStringLiteral("proveedor"), QStringLiteral("Restaurante El Mirador")},
            {QStringLiteral("categoria"), categoria},
            {QStringLiteral("subcategoria"), QStringLiteral("COMIDA")},
            {QStringLiteral("descripcion"), QJsonValue()},
            {QStringLiteral("ruta_archivo_pdf"), QJsonValue()},
            {QStringLiteral("ruta_archivo_xml"), QJsonValue()},
            {QStringLiteral("ruta_archivo_foto"), QJsonValue()},
            {QStringLiteral("uuid_cfdi"), QJsonValue()}};
}

// The created trip's JSON; throws when the server refuses.
inline QJsonObject createTrip(const ServerProcess& s, const QString& token, const QString& nombre,
                              const QString& usuarioId = {}) {
    const ApiResponse response = s.post(QStringLiteral("/api/v1/trips"), token, tripBody(nombre, usuarioId));
    // The exception carries the response body, so a failed setup shows the server's reason.
    if (response.status != 201) throw std::runtime_error("trip creation failed: " + response.body.toStdString());
    return response.object();
}

inline QJsonObject createExpense(const ServerProcess& s, const QString& token, const QString& tripId,
                                 const QJsonObject& body) {
    const ApiResponse response = s.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), token, body);
    if (response.status != 201) throw std::runtime_error("expense creation failed: " + response.body.toStdString());
    return response.object();
}

// Gives an empty string when the record has no id.
inline QString idOf(const QJsonObject& record) { return record.value(QStringLiteral("id")).toString(); }

}  // namespace kovalta::testing
