/*
 * Reads the six values the SAT status query needs straight from stored CFDI XML bytes with
 * pugixml, matching element and attribute names by local name regardless of prefix and ASCII case.
 * It returns nothing unless the bytes parse as UTF-8 XML, the root element is a Comprobante and
 * all six values are non-empty.
 */
#include "sat/cfdi_facts.h"

#include "sat/xml_names.h"

#include <pugixml.hpp>

#include <array>
#include <string_view>

namespace kovalta::server {

namespace {

// Returns the first attribute whose local name matches, trimmed of surrounding whitespace. A null
// element, as firstChildNamed gives for a missing Emisor, has no attributes and yields an empty
// string, which readCfdiFacts treats as a missing field.
QString attribute(const pugi::xml_node& element, std::string_view name) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        if (localNameIs(a.name(), name)) return QString::fromUtf8(a.value()).trimmed();
    return {};
}

}  // namespace

std::optional<CfdiFacts> readCfdiFacts(const QByteArray& xml) {
    pugi::xml_document document;
    // Never reads DTDs or expands custom entities.
    if (!document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default,
                              pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node comprobante = document.document_element();
    if (!comprobante || !localNameIs(comprobante.name(), "Comprobante")) return std::nullopt;
    // The stamp may sit at any depth below the root, while Emisor and Receptor must be direct
    // children of it.
    const pugi::xml_node stamp = firstDescendantNamed(comprobante, "TimbreFiscalDigital");
    CfdiFacts facts{attribute(comprobante, "Version"),
                    stamp ? attribute(stamp, "UUID") : QString(),
                    attribute(firstChildNamed(comprobante, "Emisor"), "Rfc"),
                    attribute(firstChildNamed(comprobante, "Receptor"), "Rfc"),
                    attribute(comprobante, "Total"),
                    attribute(comprobante, "Sello")};
    // One empty value rejects the whole file; for example, a file with no stamp gets an empty uuid
    // and returns nothing.
    for (const QString* field :
         {&facts.version, &facts.uuid, &facts.rfcEmisor, &facts.rfcReceptor, &facts.total, &facts.sello})
        if (field->isEmpty()) return std::nullopt;
    return facts;
}

}  // namespace kovalta::server
