#pragma once

#include "records/user.h"
#include "records/expense.h"
#include "records/trip.h"

#include <QDate>
#include <QString>

namespace kovalta::testing {

// A valid trip from 2024-03-01 to 2024-03-03 with a budget of 1000; tests
// change what their case needs before building it.
TripFields tripFields();
Trip makeTrip(const TripFields& fields);
Trip makeTrip(double budget, QDate start = QDate(2024, 3, 1), QDate end = QDate(2024, 3, 3));

// A valid expense of the trip "viaje-1" on 2024-03-01; every call gets a new id.
ExpenseFields expenseFields(double monto = 100, const QString& categoria = QStringLiteral("Alimentos"));
Expense makeExpense(const ExpenseFields& fields);
Expense makeExpense(double monto, const QString& categoria = QStringLiteral("Alimentos"));

// A signed-in user with name, job title and branch filled in.
UserFields userFields();
User makeUser(const UserFields& fields);
User makeUser();

QDateTime at(QDate day);

}  // namespace kovalta::testing
