#pragma once

#include "records/sat_status.h"
#include "records/forma_pago.h"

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

struct ExpenseFields {
    // Server id, or a local one for an expense that has not been sent yet.
    QString id{};
    QString viajeId{};
    double monto = 0;
    QDateTime fecha{};
    QString proveedor{};
    QString categoria{};
    std::optional<QString> subcategoria{};
    std::optional<QString> descripcion{};
    // Receipts: a local path, or a server reference ("http…" or "/api/v1/files/…").
    std::optional<QString> rutaArchivoPdf{};
    std::optional<QString> rutaArchivoXml{};
    std::optional<QString> rutaArchivoFoto{};
    std::optional<QString> uuidFactura{};
    FormaPago formaPago{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    // Stored only locally, waiting in the outbox.
    bool isPendingSync = false;
    // The invoice's status with the SAT, as the server last checked it.
    SatStatus sat{};

    bool operator==(const ExpenseFields&) const = default;
};

// What copyWith may change; a missing value keeps the current one and a set
// clear flag empties that receipt whatever value is given.
struct ExpenseChanges {
    std::optional<double> monto{};
    std::optional<QDateTime> fecha{};
    std::optional<QString> proveedor{};
    std::optional<QString> categoria{};
    std::optional<QString> subcategoria{};
    std::optional<QString> descripcion{};
    std::optional<QString> rutaArchivoPdf{};
    std::optional<QString> rutaArchivoXml{};
    std::optional<QString> rutaArchivoFoto{};
    std::optional<FormaPago> formaPago{};
    std::optional<bool> isPendingSync{};
    std::optional<QDateTime> updatedAt{};
    bool clearRutaArchivoPdf = false;
    bool clearRutaArchivoXml = false;
    bool clearRutaArchivoFoto = false;
};

// One expense of a trip with its receipts. Immutable; copies go through the checks again.
class Expense {
public:
    // Throws ArgumentError: blank viajeId, amount not above 0, blank proveedor or categoria.
    static Expense create(ExpenseFields fields);
    // Server JSON (snake-case keys); throws FormatError on a bad shape.
    static Expense fromJson(const QJsonObject& json);
    // Cache form (camel-case keys).
    static Expense fromMap(const QJsonObject& map);
    QJsonObject toMap() const;
    // Every field's keys in server JSON, the cache and writes to the server.
    static const fields::FieldTable<ExpenseFields>& fieldTable();

    // id, viajeId, uuidFactura and createdAt are always kept.
    Expense copyWith(const ExpenseChanges& changes) const;

    const ExpenseFields& fields() const { return _f; }
    const QString& id() const { return _f.id; }
    const QString& viajeId() const { return _f.viajeId; }
    double monto() const { return _f.monto; }
    const QDateTime& fecha() const { return _f.fecha; }
    const QString& proveedor() const { return _f.proveedor; }
    const QString& categoria() const { return _f.categoria; }
    const std::optional<QString>& subcategoria() const { return _f.subcategoria; }
    const std::optional<QString>& descripcion() const { return _f.descripcion; }
    const std::optional<QString>& rutaArchivoPdf() const { return _f.rutaArchivoPdf; }
    const std::optional<QString>& rutaArchivoXml() const { return _f.rutaArchivoXml; }
    const std::optional<QString>& rutaArchivoFoto() const { return _f.rutaArchivoFoto; }
    const std::optional<QString>& uuidFactura() const { return _f.uuidFactura; }
    FormaPago formaPago() const { return _f.formaPago; }
    const QDateTime& createdAt() const { return _f.createdAt; }
    const QDateTime& updatedAt() const { return _f.updatedAt; }
    bool isPendingSync() const { return _f.isPendingSync; }
    const SatStatus& sat() const { return _f.sat; }

    // At least one receipt field holds a non-blank reference.
    bool hasReceipt() const;
    // A CFDI is linked: its fiscal UUID or its XML; the server checks it with the SAT.
    bool hasCfdi() const;

    // For logs.
    QString toString() const;

    friend bool operator==(const Expense& a, const Expense& b) { return a._f.id == b._f.id; }

private:
    explicit Expense(ExpenseFields fields) : _f(std::move(fields)) {}
    ExpenseFields _f;
};

inline size_t qHash(const Expense& expense, size_t seed = 0) { return qHash(expense.id(), seed); }

}  // namespace kovalta
