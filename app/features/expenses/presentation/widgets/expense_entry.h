#pragma once

#include "records/expense.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kovalta {

class DateField;
class ExpenseCategorySelector;

// The fields both expense dialogs share, with the rules they check on save.
struct ExpenseEntry {
    QLineEdit* supplier = nullptr;
    QLabel* supplierError = nullptr;
    QLineEdit* amount = nullptr;
    QLabel* amountError = nullptr;
    DateField* date = nullptr;
    ExpenseCategorySelector* categories = nullptr;
    QPlainTextEdit* description = nullptr;
    QComboBox* paymentMethod = nullptr;

    // The "Forma de pago" drop-down, every method in catalogue order, `initial` chosen.
    static QComboBox* paymentMethodBox(FormaPago initial, const QString& objectName);

    // Shows each rule's message under its field; true when none stands.
    // `notPositive` is the message for an amount that is not a number above 0.
    bool validate(const QString& notPositive) const;
    // Amount, day, trimmed supplier, category, subcategory, description
    // (none when blank) and payment method into `fields`.
    void writeTo(ExpenseFields& fields) const;
};

}  // namespace kovalta
