#pragma once

#include "records/trip_ambito.h"
#include "records/trip_status.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kovalta {

namespace fields {
template <class Record>
class FieldTable;
}

struct TripFields {
    QString id{};
    QString nombre{};
    double presupuestoAsignado = 0;
    QDateTime fechaInicio{};
    QDateTime fechaFin{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    std::optional<QString> notas{};
    QString usuarioId = QStringLiteral("admin-default");
    TripStatus estatus{};
    std::optional<QDateTime> cerradoAt{};
    std::optional<QString> motivoReapertura{};
    std::optional<QString> empresaId{};
    // Assigned by the server, e.g. VIA-2024-000001.
    std::optional<QString> codigo{};
    std::optional<QString> origen{};
    std::optional<QString> destino{};
    TripAmbito ambito{};
    // Travel within 50 km of the workplace: nothing of it is deductible.
    bool dentro50km = false;
    // Its invoices the SAT reports cancelled, as the server counted them; 0 from servers that do not count.
    int cfdiCancelados = 0;

    bool operator==(const TripFields&) const = default;
};

// A business trip with its budget and dates. Immutable; copies go through the checks again.
class Trip {
public:
    // Throws ArgumentError: blank nombre, negative budget, end before start.
    static Trip create(TripFields fields);
    // Server JSON (snake-case keys); throws FormatError on a bad shape.
    static Trip fromDatabaseMap(const QJsonObject& json);
    // Cache form (camel-case keys).
    static Trip fromMap(const QJsonObject& map);
    QJsonObject toMap() const;
    // Every field's keys in server JSON, the cache and writes to the server.
    static const fields::FieldTable<TripFields>& fieldTable();

    // A missing optional value keeps the current one.
    Trip copyWith(TripStatus estatus, std::optional<QDateTime> cerradoAt = std::nullopt,
                  std::optional<QString> motivoReapertura = std::nullopt,
                  std::optional<QDateTime> updatedAt = std::nullopt) const;

    const TripFields& fields() const { return _f; }
    const QString& id() const { return _f.id; }
    const QString& nombre() const { return _f.nombre; }
    double presupuestoAsignado() const { return _f.presupuestoAsignado; }
    const QDateTime& fechaInicio() const { return _f.fechaInicio; }
    const QDateTime& fechaFin() const { return _f.fechaFin; }
    const QDateTime& createdAt() const { return _f.createdAt; }
    const QDateTime& updatedAt() const { return _f.updatedAt; }
    const std::optional<QString>& notas() const { return _f.notas; }
    const QString& usuarioId() const { return _f.usuarioId; }
    TripStatus estatus() const { return _f.estatus; }
    const std::optional<QDateTime>& cerradoAt() const { return _f.cerradoAt; }
    const std::optional<QString>& motivoReapertura() const { return _f.motivoReapertura; }
    const std::optional<QString>& empresaId() const { return _f.empresaId; }
    const std::optional<QString>& codigo() const { return _f.codigo; }
    const std::optional<QString>& origen() const { return _f.origen; }
    const std::optional<QString>& destino() const { return _f.destino; }
    TripAmbito ambito() const { return _f.ambito; }
    bool dentro50km() const { return _f.dentro50km; }
    int cfdiCancelados() const { return _f.cfdiCancelados; }

    bool isClosed() const { return _f.estatus == TripStatus::cerrado; }
    bool isEditable() const { return _f.estatus == TripStatus::activo; }
    // The clock is past fechaFin: a last day stored at midnight counts from its first moment.
    bool isExpired() const;

    // For logs.
    QString toString() const;

    friend bool operator==(const Trip& a, const Trip& b) { return a._f.id == b._f.id; }

private:
    explicit Trip(TripFields fields) : _f(std::move(fields)) {}
    TripFields _f;
};

inline size_t qHash(const Trip& trip, size_t seed = 0) { return qHash(trip.id(), seed); }

}  // namespace kovalta
