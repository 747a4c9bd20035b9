/*
 * Matches XML names for pugixml lookups while ignoring namespace prefixes and ASCII letter case.
 * firstChildNamed looks only at direct element children. firstDescendantNamed walks the whole
 * subtree depth first and stops at the first matching element.
 */
#include "sat/xml_names.h"

#include <cstring>

namespace kovalta::server {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Only A to Z are folded; other bytes, including those in UTF-8 names, must match exactly.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool localNameIs(const char* qualified, std::string_view name) {
    // The name is split at the first colon only: "cfdi:Comprobante" is compared as "Comprobante",
    // and a name with no colon is compared whole.
    const char* colon = std::strchr(qualified, ':');
    return equalsIgnoringAsciiCase(colon ? colon + 1 : qualified, name);
}

pugi::xml_node firstChildNamed(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && localNameIs(node.name(), name)) return node;
    return {};
}

pugi::xml_node firstDescendantNamed(const pugi::xml_node& root, std::string_view name) {
    struct Finder : pugi::xml_tree_walker {
        std::string_view wanted;
        pugi::xml_node found;
        // Returning true keeps the walk going; returning false at the first match ends it.
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element || !localNameIs(node.name(), wanted)) return true;
            found = node;
            return false;
        }
    } finder;
    finder.wanted = name;
    // traverse is a non-const member, so the const reference is copied. Nodes are handles, so the
    // copy walks the same tree.
    pugi::xml_node start = root;
    start.traverse(finder);
    return finder.found;
}

}  // namespace kovalta::server
