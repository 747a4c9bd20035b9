/*
 * Renders a parsed CFDI invoice as one "name=value" string per field, so tests can compare two
 * parse results line by line. A private helper quotes each optional string that is present and
 * marks a missing one as <absent>.
 */
#include "cfdi_test_support.h"

#include "core/common/dates.h"

namespace kovalta::testing {

using namespace Qt::Literals::StringLiterals;

namespace {
// Wraps a present value in quotes, so an empty string prints as "" and stays distinct from a
// missing value.
QString orAbsent(const std::optional<QString>& value) {
    return value ? u'"' + *value + u'"' : QStringLiteral("<absent>");
}
}  // namespace

// The total prints with 17 significant digits, so two doubles that differ only in their last bits
// still produce different lines. The suggested category, the subcategory and the two lists are
// plain strings with no absent marker.
QStringList describeInvoice(const CfdiInvoiceData& d) {
    return {
        u"uuid="_s + orAbsent(d.uuid()),
        u"fecha="_s + (d.fecha() ? toIso8601(*d.fecha()) : u"<absent>"_s),
        u"total="_s + (d.total() ? QString::number(*d.total(), 'g', 17) : u"<absent>"_s),
        u"rfcEmisor="_s + orAbsent(d.rfcEmisor()),
        u"nombreEmisor="_s + orAbsent(d.nombreEmisor()),
        u"version="_s + orAbsent(d.version()),
        u"formaPago="_s + orAbsent(d.formaPago()),
        u"metodoPago="_s + orAbsent(d.metodoPago()),
        u"descripcion="_s + orAbsent(d.descripcion()),
        u"categoria="_s + d.categoriaSugerida(),
        u"subcategoria="_s + d.subcategoriaSugerida(),
        u"encontrados="_s + d.datosEncontrados().join(u" | "),
        u"faltantes="_s + d.datosFaltantes().join(u" | "),
    };
}

}  // namespace kovalta::testing
