#pragma once

#include <QString>

namespace kovalta {

// A random version-4 UUID in its lower-case 36-character form.
QString newUuidV4();

}  // namespace kovalta
