#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace kovalta::server {

// Element look-ups by local name: qualified names are split at the colon, and
// the comparison ignores ASCII case (CFDI 3.2 writes its attributes in lower case).
bool localNameIs(const char* qualified, std::string_view name);
pugi::xml_node firstChildNamed(const pugi::xml_node& parent, std::string_view name);
// Depth first, the element itself excluded.
pugi::xml_node firstDescendantNamed(const pugi::xml_node& root, std::string_view name);

}  // namespace kovalta::server
