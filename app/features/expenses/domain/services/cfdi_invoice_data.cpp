/*
 * Derives what a parsed CFDI proposes for a new expense: supplier, catalogue category and
 * subcategory, day and payment method. Each proposal falls back to a default when the invoice's
 * own value is missing or unusable.
 */
#include "features/expenses/domain/services/cfdi_invoice_data.h"

#include "core/constants/app_constants.h"

namespace kovalta {

QString CfdiInvoiceData::proveedorDisplay() const {
    // The name is tried before the RFC, and a value that is blank after trimming counts as
    // missing.
    for (const auto* candidate : {&_f.nombreEmisor, &_f.rfcEmisor}) {
        if (!candidate->has_value()) continue;
        const QString trimmed = (*candidate)->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return QStringLiteral("Proveedor no especificado");
}

QString CfdiInvoiceData::proposedCategory() const {
    return AppConstants::expenseCategories.contains(_f.categoriaSugerida) ? _f.categoriaSugerida
                                                                          : AppConstants::expenseCategories.first();
}

QString CfdiInvoiceData::proposedSubcategory(const QString& category) const {
    const QStringList& entries = AppConstants::getSubcategoriesFor(category);
    // A category without a subcategory list yields an empty subcategory.
    if (entries.isEmpty()) return QString();
    return entries.contains(_f.subcategoriaSugerida) ? _f.subcategoriaSugerida : entries.first();
}

QDate CfdiInvoiceData::proposedDay(const QDate& today) const {
    const QDate day = _f.fecha ? _f.fecha->date() : QDate();
    // A future date, e.g. tomorrow's, is replaced by today.
    return day.isValid() && day <= today ? day : today;
}

FormaPago CfdiInvoiceData::formaPagoSugerida() const {
    // "PPD" matches in any case. Any other method, or none, defers to the SAT code, with an empty
    // code when none is written.
    if (_f.metodoPago && _f.metodoPago->compare(u"PPD", Qt::CaseInsensitive) == 0) return FormaPago::sin_especificar;
    return FormaPago::fromSatCode(_f.formaPago.value_or(QString()));
}

}  // namespace kovalta
