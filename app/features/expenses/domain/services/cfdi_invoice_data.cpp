#include "features/expenses/domain/services/cfdi_invoice_data.h"

namespace kovalta {

QString CfdiInvoiceData::proveedorDisplay() const {
    for (const auto* candidate : {&_f.nombreEmisor, &_f.rfcEmisor}) {
        if (!candidate->has_value()) continue;
        const QString trimmed = (*candidate)->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return QStringLiteral("Proveedor no especificado");
}

}  // namespace kovalta
