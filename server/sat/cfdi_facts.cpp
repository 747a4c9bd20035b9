#include "sat/cfdi_facts.h"

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <string_view>

namespace kovalta::server {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Qualified names are split at the colon; CFDI 3.2 writes its attributes in lower case.
bool localNameIs(const char* qualified, std::string_view name) {
    const char* colon = std::strchr(qualified, ':');
    return equalsIgnoringAsciiCase(colon ? colon + 1 : qualified, name);
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && localNameIs(node.name(), name)) return node;
    return {};
}

pugi::xml_node descendant(const pugi::xml_node& root, std::string_view name) {
    struct Finder : pugi::xml_tree_walker {
        std::string_view wanted;
        pugi::xml_node found;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element || !localNameIs(node.name(), wanted)) return true;
            found = node;
            return false;
        }
    } finder;
    finder.wanted = name;
    pugi::xml_node start = root;
    start.traverse(finder);
    return finder.found;
}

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
    const pugi::xml_node stamp = descendant(comprobante, "TimbreFiscalDigital");
    CfdiFacts facts{attribute(comprobante, "Version"),
                    stamp ? attribute(stamp, "UUID") : QString(),
                    attribute(child(comprobante, "Emisor"), "Rfc"),
                    attribute(child(comprobante, "Receptor"), "Rfc"),
                    attribute(comprobante, "Total"),
                    attribute(comprobante, "Sello")};
    for (const QString* field : {&facts.version, &facts.uuid, &facts.rfcEmisor, &facts.rfcReceptor, &facts.total,
                                 &facts.sello})
        if (field->isEmpty()) return std::nullopt;
    return facts;
}

}  // namespace kovalta::server
