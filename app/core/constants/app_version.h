#pragma once

#include <QString>

namespace kovalta {

// The client's version, as the about dialog and the title bar show it.
inline QString appVersion() { return QStringLiteral(KOVALTA_VERSION); }

}  // namespace kovalta
