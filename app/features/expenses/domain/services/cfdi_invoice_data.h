#pragma once

#include "records/forma_pago.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace kovalta {

// One line item of an invoice, kept only while parsing: trimmed UTF-8 views
// into the parsed document.
struct CfdiConcept {
    std::string_view descripcion;                   // empty when the invoice leaves it out
    std::optional<std::string_view> claveProdServ;  // SAT product/service key
};

struct CfdiInvoiceFields {
    std::optional<QString> uuid;
    std::optional<QDateTime> fecha;
    std::optional<double> total;
    std::optional<QString> rfcEmisor;
    std::optional<QString> nombreEmisor;
    std::optional<QString> version;
    // The SAT's c_FormaPago code ("04") and c_MetodoPago ("PUE", "PPD") as written.
    std::optional<QString> formaPago;
    std::optional<QString> metodoPago;
    // Absent without concepts; empty when every concept lacks a description.
    std::optional<QString> descripcion;
    QString categoriaSugerida;
    QString subcategoriaSugerida;
    QString rutaArchivo;
    // Read for the bulk import's checks only; the lists below never name them.
    std::optional<QString> tipoDeComprobante;  // "I", "E", "P", "T", "N" as written
    std::optional<QString> rfcReceptor;
    QStringList datosEncontrados;
    QStringList datosFaltantes;
};

// What an imported CFDI offers for a new expense. Immutable.
class CfdiInvoiceData {
public:
    explicit CfdiInvoiceData(CfdiInvoiceFields fields) : _f(std::move(fields)) {}

    const std::optional<QString>& uuid() const { return _f.uuid; }
    const std::optional<QDateTime>& fecha() const { return _f.fecha; }
    const std::optional<double>& total() const { return _f.total; }
    const std::optional<QString>& rfcEmisor() const { return _f.rfcEmisor; }
    const std::optional<QString>& nombreEmisor() const { return _f.nombreEmisor; }
    const std::optional<QString>& version() const { return _f.version; }
    const std::optional<QString>& formaPago() const { return _f.formaPago; }
    const std::optional<QString>& metodoPago() const { return _f.metodoPago; }
    const std::optional<QString>& descripcion() const { return _f.descripcion; }
    const QString& categoriaSugerida() const { return _f.categoriaSugerida; }
    const QString& subcategoriaSugerida() const { return _f.subcategoriaSugerida; }
    const QString& rutaArchivo() const { return _f.rutaArchivo; }
    const std::optional<QString>& tipoDeComprobante() const { return _f.tipoDeComprobante; }
    const std::optional<QString>& rfcReceptor() const { return _f.rfcReceptor; }
    const QStringList& datosEncontrados() const { return _f.datosEncontrados; }
    const QStringList& datosFaltantes() const { return _f.datosFaltantes; }
    const CfdiInvoiceFields& fields() const { return _f; }

    // The supplier proposed for the expense: the issuer's name, else its RFC,
    // else "Proveedor no especificado".
    QString proveedorDisplay() const;
    // The category proposed for the expense: the suggested one when it is in
    // the catalogue, else the catalogue's first; the subcategory likewise
    // within that category's list.
    QString proposedCategory() const;
    QString proposedSubcategory(const QString& category) const;
    // The invoice's day, or today when it has none or it lies after today.
    QDate proposedDay(const QDate& today) const;
    // The payment method proposed for the expense. An invoice paid later (PPD)
    // does not yet know how: the SAT has it say 99, "por definir".
    FormaPago formaPagoSugerida() const;

private:
    CfdiInvoiceFields _f;
};

}  // namespace kovalta
