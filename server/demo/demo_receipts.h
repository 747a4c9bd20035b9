#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kovalta::server {

// An invoice of the demo data, rendered as a CFDI 4.0 XML, a printed PDF and a photo.
struct DemoInvoice {
    QString emisorRfc;
    QString emisorNombre;
    QString receptorRfc;
    QString receptorNombre;
    QString claveProdServ;
    QString descripcion;
    double total = 0;  // IVA of 16 % included
    QDateTime fecha;
    QString uuid;  // fiscal UUID, upper case
    QString folio;
};

QByteArray cfdiXml(const DemoInvoice& invoice);
QByteArray invoicePdf(const DemoInvoice& invoice);
// A photographed paper ticket: PNG, drawn without fonts.
QByteArray receiptPhotoPng(const DemoInvoice& invoice);

}  // namespace kovalta::server
