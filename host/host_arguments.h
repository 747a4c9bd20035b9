#pragma once

#include <QByteArray>
#include <QStringList>

namespace kovalta::host {

// The arguments after the program name, in order, as text; one that is not
// valid UTF-8 becomes the empty string.
QStringList collectArguments(int argc, const char* const* argv);
QString argumentFromBytes(const QByteArray& bytes);

}  // namespace kovalta::host
