/*
 * Builds in-memory fixtures for import tests: CFDI 4.0 invoice XML from a CfdiSample, a retention
 * certificate XML, a one-page PDF carrying given text lines, and ZIP archives written to disk with
 * libzip. The XML builders fill QStringLiteral templates with QString::arg. The optional stamp and
 * addenda are built first as fragments and spliced in as the last two arguments, or as empty
 * strings when absent.
 */
#include "support/cfdi_import_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <zip.h>

namespace kovalta::testing {

QByteArray cfdiXml(const CfdiSample& s) {
    // With no uuid the fragment is empty, so the invoice has no Complemento element at all; the
    // stamp's FechaTimbrado reuses the invoice's fecha.
    const QString stamp = s.uuid ? QStringLiteral(
                                       "<cfdi:Complemento><tfd:TimbreFiscalDigital "
                                       "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" "
                                       "UUID=\"%1\" FechaTimbrado=\"%2\"/></cfdi:Complemento>")
                                       .arg(*s.uuid, s.fecha)
                                 : QString();
    const QString addenda = s.addenda ? QStringLiteral(
                                            "<cfdi:Addenda><prov:Pedido xmlns:prov=\"urn:proveedor\" "
                                            "Numero=\"PO-8841\"><prov:Nota>Entregar en recepción"
                                            "</prov:Nota></prov:Pedido></cfdi:Addenda>")
                                      : QString();
    // The multi-argument arg fills %1 to %8 in one pass, so %2 (total) goes into Total, SubTotal,
    // ValorUnitario and Importe alike, and substituted text is not rescanned; values go in as
    // given, without XML escaping.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Fecha=\"%1\" "
               "Total=\"%2\" SubTotal=\"%2\" Moneda=\"MXN\" TipoDeComprobante=\"%3\">"
               "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"%4\" RegimenFiscal=\"601\"/>"
               "<cfdi:Receptor Rfc=\"%5\" Nombre=\"KOVALTA DEMO\" UsoCFDI=\"G03\"/>"
               "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"90111800\" Cantidad=\"1\" Descripcion=\"%6\" "
               "ValorUnitario=\"%2\" Importe=\"%2\"/></cfdi:Conceptos>%7%8</cfdi:Comprobante>\n")
        .arg(s.fecha, s.total, s.tipo, s.emisor, s.rfcReceptor, s.concepto, stamp, addenda)
        .toUtf8();
}

QByteArray retentionCertificateXml(const QString& uuid) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<retenciones:Retenciones xmlns:retenciones=\"http://www.sat.gob.mx/esquemas/retencionpago/2\" "
               "Version=\"2.0\" FechaExp=\"2026-06-02T10:00:00\" CveRetenc=\"14\">"
               "<retenciones:Emisor RfcE=\"EKU9003173C9\" NomDenRazSocE=\"Banco del Norte\"/>"
               "<retenciones:Totales MontoTotOperacion=\"1000\" MontoTotGrav=\"1000\" "
               "MontoTotExent=\"0\" MontoTotRet=\"100\"/>"
               "<retenciones:Complemento><tfd:TimbreFiscalDigital "
               "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"%1\"/>"
               "</retenciones:Complemento></retenciones:Retenciones>\n")
        .arg(uuid)
        .toUtf8();
}

QByteArray pdfWithText(const QStringList& lines) {
    // The text object sets font F1 at 11 pt, starts at (56, 760) with a leading of 14, so each T*
    // moves down one line.
    QByteArray content = "BT /F1 11 Tf 56 760 Td 14 TL\n";
    // Backslashes are escaped first so those added before parentheses are not doubled; toLatin1
    // turns characters outside Latin-1 into '?'.
    for (QString line : lines) {
        line.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'(', QStringLiteral("\\("))
            .replace(u')', QStringLiteral("\\)"));
        content += "(" + line.toLatin1() + ") Tj T*\n";
    }
    content += "ET\n";
    // Object numbers follow list order (1 catalog, 2 pages, 3 page, 4 contents, 5 font), and every
    // "N 0 R" reference depends on it.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The xref holds objects.size()+1 entries, the free entry 0 first, then each recorded offset
    // zero-padded to 10 digits (offset 9 becomes 0000000009); startxref points at where "xref"
    // begins.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // ASSERT_* only returns from this void function, so the calling test keeps running unless it
    // checks for a fatal failure.
    ASSERT_TRUE(archive) << "zip_open " << code;
    for (const auto& [name, content] : entries) {
        // The source borrows content's bytes without taking ownership, so entries must outlive
        // zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        ASSERT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(archive);
    }
    // The buffers are read when the archive is written, here.
    ASSERT_EQ(zip_close(archive), 0);
}

// n is zero-padded to 12 decimal digits: 7 gives a last group of 000000000007.
QString sampleUuid(int n) { return QStringLiteral("A1B2C3D4-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')); }

}  // namespace kovalta::testing
