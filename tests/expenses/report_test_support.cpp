/*
 * Builds sample records for the expense report tests: a trip, expenses and a user. Each one comes
 * either as a plain fields struct that a test can edit or as a finished record made by the type's
 * create(). The trip's usuarioId matches the user's id, and each expense's viajeId matches the
 * trip's id, so records from these helpers belong together.
 */
#include "report_test_support.h"

namespace kovalta::testing {

// Midnight at the start of the given day, so every sample date is a whole day.
QDateTime at(QDate day) { return QDateTime(day, QTime(0, 0)); }

TripFields tripFields() {
    TripFields f;
    f.id = QStringLiteral("viaje-1");
    f.usuarioId = QStringLiteral("u-1");  // makeUser()'s own trip
    f.nombre = QStringLiteral("Visita Bajío");
    f.presupuestoAsignado = 1000;
    f.fechaInicio = at(QDate(2024, 3, 1));
    f.fechaFin = at(QDate(2024, 3, 3));
    // Both timestamps equal the start date, which keeps them fixed and repeatable.
    f.createdAt = f.fechaInicio;
    f.updatedAt = f.fechaInicio;
    return f;
}

Trip makeTrip(const TripFields& fields) { return Trip::create(fields); }

// Only the budget and the dates change; every other field keeps the tripFields() value. For
// example, makeTrip(500) still runs from 2024-03-01 to 2024-03-03.
Trip makeTrip(double budget, QDate start, QDate end) {
    TripFields f = tripFields();
    f.presupuestoAsignado = budget;
    f.fechaInicio = at(start);
    f.fechaFin = at(end);
    return Trip::create(f);
}

ExpenseFields expenseFields(double monto, const QString& categoria) {
    // The counter is shared by all calls and never reset, so the first call gives "gasto-1", the
    // next "gasto-2", and so on. An id depends on how many expenses the test binary built before
    // it.
    static int next = 0;
    ExpenseFields f;
    f.id = QStringLiteral("gasto-%1").arg(++next);
    f.viajeId = QStringLiteral("viaje-1");
    f.monto = monto;
    f.fecha = at(QDate(2024, 3, 1));
    f.proveedor = QStringLiteral("Proveedor");
    f.categoria = categoria;
    f.createdAt = f.fecha;
    f.updatedAt = f.fecha;
    return f;
}

Expense makeExpense(const ExpenseFields& fields) { return Expense::create(fields); }

Expense makeExpense(double monto, const QString& categoria) { return Expense::create(expenseFields(monto, categoria)); }

UserFields userFields() {
    UserFields f;
    f.id = QStringLiteral("u-1");
    f.nombre = QStringLiteral("Ana Ruiz");
    f.email = QStringLiteral("ana@example.com");
    f.puesto = QStringLiteral("Ingeniera de campo");
    f.sucursal = QStringLiteral("QUERÉTARO");
    return f;
}

User makeUser(const UserFields& fields) { return User::create(fields); }

User makeUser() { return User::create(userFields()); }

}  // namespace kovalta::testing
