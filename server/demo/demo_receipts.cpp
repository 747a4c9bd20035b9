/*
 * Renders one demo invoice three ways without image or PDF libraries. The XML is built from string
 * templates. The PDF is written object by object with its own cross-reference table. The PNG is
 * drawn on an in-memory RGB canvas and wrapped in hand-built chunks. The XML and PDF both split
 * the total through subtotalOf so their figures match; the XML's seals and certificates are fresh
 * random base64 on each call, while the PDF and PNG depend only on the invoice.
 */
#include "demo/demo_receipts.h"

#include <sodium.h>

#include <QStringList>
#include <QtEndian>
#include <array>
#include <cmath>

namespace kovalta::server {

namespace {

// Always two decimals, so 1180 prints as 1180.00.
QString money(double value) { return QString::number(value, 'f', 2); }

// Takes the 16 % tax out of a tax-included total and rounds to cents. Example: 245.50 / 1.16 =
// 211.637…, giving 211.64. Callers then take tax as total minus this, here 33.86, rather than
// rounding it separately.
double subtotalOf(double total) { return std::round(total / 1.16 * 100.0) / 100.0; }

QString randomBase64(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    return QString::fromLatin1(raw.toBase64());
}

// Qt's escaping turns <, >, & and " into entities, which lets the text sit inside a double-quoted
// attribute.
QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// ---- PDF -------------------------------------------------------------------

QByteArray pdfText(const QString& text) {
    // Characters outside Latin-1 become question marks.
    QByteArray latin = text.toLatin1();  // WinAnsi covers Spanish letters
    // Backslashes are doubled before parentheses are escaped, or the backslashes just added would
    // be doubled too. An unescaped parenthesis would end the PDF literal string early.
    latin.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return latin;
}

// ---- PNG -------------------------------------------------------------------

quint32 crc32(const QByteArray& data) {
    // Table-driven CRC-32 as PNG chunks require; the table is built once, on first use.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data) c = table[(c ^ static_cast<quint8>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// A chunk is the data length in big-endian, the four-letter type, the data, then a CRC over type
// and data only.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(static_cast<quint32>(data.size())) + typed + bigEndian(crc32(typed));
}

class Canvas {
public:
    // Pixels are packed RGB, three bytes each, row after row, all starting as the given grey.
    Canvas(int width, int height, quint8 grey)
        : _width(width), _height(height), _pixels(width * height * 3, char(grey)) {}
    // Fills the half-open rectangle [x0,x1) × [y0,y1) clipped to the canvas, so corners outside it
    // are allowed.
    void fill(int x0, int y0, int x1, int y1, quint8 r, quint8 g, quint8 b) {
        for (int y = std::max(0, y0); y < std::min(_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(_width, x1); ++x) {
                char* p = _pixels.data() + (y * _width + x) * 3;
                p[0] = char(r), p[1] = char(g), p[2] = char(b);
            }
    }
    QByteArray png() const {
        QByteArray raw;
        raw.reserve(_height * (_width * 3 + 1));
        // Each row starts with filter byte 0, meaning the row is stored unchanged.
        for (int y = 0; y < _height; ++y) raw.append('\0').append(_pixels.mid(y * _width * 3, _width * 3));
        QByteArray header = bigEndian(static_cast<quint32>(_width)) + bigEndian(static_cast<quint32>(_height));
        // After width and height come bit depth 8, colour type 2, then compression, filter and
        // interlace methods 0.
        header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));  // 8-bit RGB
        // qCompress puts a four-byte length before a zlib stream; mid(4) drops it because IDAT
        // holds the zlib stream alone.
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
               pngChunk("IDAT", qCompress(raw, 9).mid(4)) + pngChunk("IEND", {});
    }

private:
    int _width;
    int _height;
    QByteArray _pixels;
};

}  // namespace

QByteArray cfdiXml(const DemoInvoice& inv) {
    const double subtotal = subtotalOf(inv.total);
    const QString iva = money(inv.total - subtotal);
    const QString fecha = inv.fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // One tax element is built once and placed both in the line item and in the document totals,
    // so the two stay identical.
    const QString traslado =
        QStringLiteral(
            "<cfdi:Traslado Base=\"%1\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"%2\"/>")
            .arg(money(subtotal), iva);
    QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                       "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 "
                       "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\" Version=\"4.0\" Serie=\"A\" "
                       "Folio=\"%1\" Fecha=\"%2\" Sello=\"%3\" FormaPago=\"04\" NoCertificado=\"00001000000509846663\" "
                       "Certificado=\"%4\" SubTotal=\"%5\" Moneda=\"MXN\" Total=\"%6\" TipoDeComprobante=\"I\" "
                       "Exportacion=\"01\" MetodoPago=\"PUE\" LugarExpedicion=\"37000\">")
            .arg(inv.folio, fecha, randomBase64(96), randomBase64(180), money(subtotal), money(inv.total)),
        QStringLiteral("  <cfdi:Emisor Rfc=\"%1\" Nombre=\"%2\" RegimenFiscal=\"601\"/>")
            .arg(inv.emisorRfc, xmlEscaped(inv.emisorNombre.toUpper())),
        QStringLiteral("  <cfdi:Receptor Rfc=\"%1\" Nombre=\"%2\" DomicilioFiscalReceptor=\"37000\" "
                       "RegimenFiscalReceptor=\"601\" UsoCFDI=\"G03\"/>")
            .arg(inv.receptorRfc, xmlEscaped(inv.receptorNombre.toUpper())),
        QStringLiteral("  <cfdi:Conceptos>"),
        QStringLiteral("    <cfdi:Concepto ClaveProdServ=\"%1\" Cantidad=\"1\" ClaveUnidad=\"E48\" Unidad=\"Servicio\" "
                       "Descripcion=\"%2\" ValorUnitario=\"%3\" Importe=\"%3\" ObjetoImp=\"02\">")
            .arg(inv.claveProdServ, xmlEscaped(inv.descripcion), money(subtotal)),
        QStringLiteral("      <cfdi:Impuestos><cfdi:Traslados>%1</cfdi:Traslados></cfdi:Impuestos>").arg(traslado),
        QStringLiteral("    </cfdi:Concepto>"),
        QStringLiteral("  </cfdi:Conceptos>"),
        QStringLiteral(
            "  <cfdi:Impuestos TotalImpuestosTrasladados=\"%1\"><cfdi:Traslados>%2</cfdi:Traslados></cfdi:Impuestos>")
            .arg(iva, traslado),
        QStringLiteral("  <cfdi:Complemento>"),
        QStringLiteral("    <tfd:TimbreFiscalDigital xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                       "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\" "
                       "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" RfcProvCertif=\"SAT970701NN3\" "
                       "SelloCFD=\"%3\" NoCertificadoSAT=\"00001000000505211329\" SelloSAT=\"%4\"/>")
            .arg(inv.uuid, inv.fecha.addSecs(95).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), randomBase64(96),
                 randomBase64(96)),
        QStringLiteral("  </cfdi:Complemento>"),
        QStringLiteral("</cfdi:Comprobante>"),
    };
    return lines.join(u'\n').toUtf8() + '\n';
}

QByteArray invoicePdf(const DemoInvoice& inv) {
    const double subtotal = subtotalOf(inv.total);
    const QStringList text = {
        inv.emisorNombre,
        QStringLiteral("RFC: %1    Régimen 601 General de Ley Personas Morales").arg(inv.emisorRfc),
        QString(),
        QStringLiteral("Representación impresa de un CFDI 4.0 - Factura %1").arg(inv.folio),
        QStringLiteral("Folio fiscal (UUID): %1").arg(inv.uuid),
        QStringLiteral("Fecha de emisión: %1").arg(inv.fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        QStringLiteral("Receptor: %1  (%2)  Uso CFDI G03 Gastos en general").arg(inv.receptorNombre, inv.receptorRfc),
        QString(),
        QStringLiteral("Clave %1   %2").arg(inv.claveProdServ, inv.descripcion),
        QStringLiteral("Subtotal: $%1").arg(money(subtotal)),
        QStringLiteral("IVA 16%: $%1").arg(money(inv.total - subtotal)),
        QStringLiteral("Total: $%1 MXN").arg(money(inv.total)),
        QString(),
        QStringLiteral("Forma de pago 04 Tarjeta de crédito - Método de pago PUE"),
        QStringLiteral("Este documento es una representación impresa de un CFDI."),
    };
    // Font F1 at 11 points, 14 points between lines, first baseline at (56, 780) on the 612×792
    // page. Each line is shown with Tj, then T* moves down one line, so the fifteenth line sits at
    // 584.
    QByteArray content = "BT\n/F1 11 Tf\n14 TL\n56 780 Td\n";
    for (const QString& line : text) content += "(" + pdfText(line) + ") Tj T*\n";
    content += "ET\n";

    // Objects are numbered from 1 in list order, so the 1 0 R to 5 0 R references rely on this
    // order.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
        ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each object's byte offset is taken before it is written, for the cross-reference table.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the required free entry. Each entry is exactly 20 bytes: a 10-digit offset, a
    // 5-digit generation, the type letter, then a space and a newline.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Every position is fixed for the 360×560 image; only line lengths and bar widths vary with the
// invoice.
QByteArray receiptPhotoPng(const DemoInvoice& inv) {
    constexpr int width = 360, height = 560;
    Canvas canvas(width, height, 0x8A);                                                   // a desk
    canvas.fill(48, 24, 312, 536, 0xF7, 0xF5, 0xEE);                                      // the ticket
    for (int x = 48; x < 312; x += 8) canvas.fill(x, 532, x + 4, 540, 0x8A, 0x8A, 0x8A);  // torn edge
    // Lines of print whose lengths follow the invoice's text, so each photo differs.
    const QString source = inv.emisorNombre + inv.descripcion + inv.folio;
    int y = 48;
    canvas.fill(88, y, 272, y + 14, 0x30, 0x30, 0x30);  // heading
    y += 34;
    for (int i = 0; i < 16; ++i, y += 20) {
        // Lengths run from 60 to 209 pixels. Example: character 'A' (65) at i = 0 gives 455 % 150
        // = 5, so a length of 65.
        const int length = 60 + (source.at(i % source.size()).unicode() * 7 + i * 13) % 150;
        canvas.fill(64, y, 64 + length, y + 7, 0x55, 0x55, 0x55);
        if (i % 3 == 2) canvas.fill(240, y, 296, y + 7, 0x55, 0x55, 0x55);  // amounts
    }
    canvas.fill(64, y + 8, 296, y + 10, 0x40, 0x40, 0x40);  // rule above the total
    canvas.fill(64, y + 20, 150, y + 34, 0x20, 0x20, 0x20);
    canvas.fill(200, y + 20, 296, y + 34, 0x20, 0x20, 0x20);
    y += 60;
    // Bars are 1 to 4 pixels wide with 2-pixel gaps, drawn from x = 72 until x reaches 288.
    for (int x = 72, i = 0; x < 288; ++i) {  // bar code
        const int bar = 1 + (inv.uuid.at(i % inv.uuid.size()).unicode() + i) % 4;
        canvas.fill(x, y, x + bar, y + 40, 0x10, 0x10, 0x10);
        x += bar + 2;
    }
    return canvas.png();
}

}  // namespace kovalta::server
