/*
 * Writes the SOAP 1.1 request for the status service's Consulta operation and reads the response
 * back into a SatStatus. interpretAnswer needs HTTP 200, parseable XML and a ConsultaResult
 * element anywhere in the document. It copies the SAT's texts through as they are and maps Estado
 * and CodigoEstatus onto one of the fixed states. Anything it cannot map counts as a failed query.
 */
#include "sat/sat_soap.h"

#include "sat/xml_names.h"

#include <QXmlStreamWriter>
#include <pugixml.hpp>

#include <string_view>

namespace kovalta::server {

namespace {

const QString kSoapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kServiceNamespace = QStringLiteral("http://tempuri.org/");

// The child's text as sent; nothing when the child is absent or empty.
std::optional<QString> childText(const pugi::xml_node& parent, std::string_view name) {
    // A missing child gives a null node whose child_value is empty, so a missing child and an
    // empty one both give nothing.
    const pugi::xml_node node = firstChildNamed(parent, name);
    const QString text = QString::fromUtf8(node.child_value());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The code is passed along so that an answer that could not be mapped still records what the SAT
// said.
SatStatus queryFailed(std::optional<QString> codigo = std::nullopt) {
    SatStatus status;
    status.estado = QString::fromLatin1(kSatQueryFailed);
    status.codigoEstatus = std::move(codigo);
    return status;
}

}  // namespace

// No XML declaration is written, so the body starts at Envelope. Declaring "s" before Envelope
// puts the declaration on that element. The service elements are written by their literal "c:"
// names, and "c" is declared right after Consulta opens so it lands on that element.
QByteArray consultaEnvelope(const QString& expression) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeNamespace(kSoapNamespace, QStringLiteral("s"));
    xml.writeStartElement(kSoapNamespace, QStringLiteral("Envelope"));
    xml.writeStartElement(kSoapNamespace, QStringLiteral("Body"));
    // Declared on the operation's element, as the service's own clients write it.
    xml.writeStartElement(QStringLiteral("c:Consulta"));
    xml.writeNamespace(kServiceNamespace, QStringLiteral("c"));
    xml.writeTextElement(QStringLiteral("c:expresionImpresa"), expression);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    return out;
}

SatStatus interpretAnswer(const SatHttpAnswer& answer) {
    // Any status other than 200 is a failure, including a 500 that carries a SOAP fault.
    if (answer.status != 200) return queryFailed();
    pugi::xml_document document;
    if (!document.load_buffer(answer.body.constData(), static_cast<size_t>(answer.body.size()))) return queryFailed();
    const pugi::xml_node result = firstDescendantNamed(document, "ConsultaResult");
    if (!result) return queryFailed();

    SatStatus status;
    status.codigoEstatus = childText(result, "CodigoEstatus");
    status.esCancelable = childText(result, "EsCancelable");
    status.estatusCancelacion = childText(result, "EstatusCancelacion");
    status.validacionEfos = childText(result, "ValidacionEFOS");
    // simplified() trims and collapses runs of whitespace before the prefix tests. The code "N -
    // 601" is checked first, so it wins over any Estado. Estado is compared ignoring case, so
    // "vigente" counts as valid. "N - 602" counts as not found even when Estado is missing.
    const QString codigo = status.codigoEstatus.value_or(QString()).simplified();
    const QString estado = childText(result, "Estado").value_or(QString()).simplified();
    if (codigo.startsWith(u"N - 601"))
        status.estado = QString::fromLatin1(kSatNotVerifiable);
    else if (estado.compare(u"Vigente", Qt::CaseInsensitive) == 0)
        status.estado = QString::fromLatin1(kSatValid);
    else if (estado.compare(u"Cancelado", Qt::CaseInsensitive) == 0)
        status.estado = QString::fromLatin1(kSatCancelled);
    else if (estado.compare(u"No Encontrado", Qt::CaseInsensitive) == 0 || codigo.startsWith(u"N - 602"))
        status.estado = QString::fromLatin1(kSatNotFound);
    else
        return queryFailed(status.codigoEstatus);  // an answer we cannot read says nothing of the invoice
    return status;
}

}  // namespace kovalta::server
