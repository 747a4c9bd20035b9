#pragma once

#include <QStringList>

namespace kovalta::host {

// The process command line split as Windows does, program name skipped; an
// element that is not valid UTF-16 becomes the empty string.
QStringList windowsCommandLineArguments();

}  // namespace kovalta::host
