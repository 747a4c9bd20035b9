/*
 * Turns the shared expense form fields into checked values. validate puts a message under the
 * supplier and amount fields, writeTo copies every field into an ExpenseFields, and
 * paymentMethodBox builds the payment drop-down whose item data writeTo reads back. writeTo parses
 * the amount with no checks and relies on validate having passed.
 */
#include "features/expenses/presentation/widgets/expense_entry.h"

#include "core/common/money.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_fields.h"
#include "features/expenses/presentation/widgets/expense_category_selector.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace kovalta {

bool ExpenseEntry::validate(const QString& notPositive) const {
    const bool hasSupplier = !supplier->text().trimmed().isEmpty();
    // An empty message clears the error under the field, so each run also removes errors that were
    // fixed.
    setFieldError(supplierError, hasSupplier ? QString() : QStringLiteral("El proveedor o emisor es obligatorio."));
    const QString amountText = amount->text().trimmed();
    bool isNumber = false;
    const double value = amountText.toDouble(&isNumber);
    QString amountMessage;
    // The first failing rule gives the message. An empty field comes first, then anything that is
    // not a finite number above 0, so "abc", "-5", "0" and "inf" all get `notPositive`. Last comes
    // an amount above kLargestAmount.
    if (amountText.isEmpty())
        amountMessage = QStringLiteral("El importe es obligatorio.");
    else if (!isNumber || !std::isfinite(value) || !(value > 0))
        amountMessage = notPositive;
    else if (value > kLargestAmount)
        amountMessage = tooLargeAmountMessage(QStringLiteral("El importe"));
    setFieldError(amountError, amountMessage);
    // Both fields are always checked, even when the first fails, so every message shows at once.
    return hasSupplier && amountMessage.isEmpty();
}

void ExpenseEntry::writeTo(ExpenseFields& f) const {
    f.monto = amount->text().trimmed().toDouble();
    // The time is set to midnight, so only the chosen day is stored.
    f.fecha = QDateTime(date->date(), QTime(0, 0));
    f.proveedor = supplier->text().trimmed();
    f.categoria = categories->category();
    f.subcategoria = categories->subcategory();
    const QString text = description->toPlainText().trimmed();
    f.descripcion = text.isEmpty() ? std::nullopt : std::optional(text);
    // The item data is the method's name, stored by paymentMethodBox, and fromString maps it back
    // to the value.
    f.formaPago = FormaPago::fromString(paymentMethod->currentData().toString());
}

QComboBox* ExpenseEntry::paymentMethodBox(FormaPago initial, const QString& objectName) {
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    for (const FormaPago::Value method : FormaPago::all)
        box->addItem(FormaPago(method).label(), FormaPago(method).name());
    // If `initial`'s name is not among the items, findData gives -1 and the box starts with
    // nothing selected.
    box->setCurrentIndex(box->findData(initial.name()));
    return box;
}

}  // namespace kovalta
