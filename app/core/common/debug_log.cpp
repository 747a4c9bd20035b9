/*
 * Sends diagnostic lines to the "kovalta" logging category and to the innermost installed capture.
 * Captures nest as a stack through _previous.
 */
#include "core/common/debug_log.h"

#include <QLoggingCategory>

namespace kovalta {

Q_LOGGING_CATEGORY(kovaltaLog, "kovalta")

namespace {
DebugLogCapture* activeCapture = nullptr;
}

void debugLog(const QString& line) {
    qCDebug(kovaltaLog).noquote() << line;
    if (activeCapture) const_cast<QStringList&>(activeCapture->lines()).append(line);
}

DebugLogCapture::DebugLogCapture() : _previous(activeCapture) { activeCapture = this; }

// Restores the outer capture, so captures must end in reverse order of creation.
DebugLogCapture::~DebugLogCapture() { activeCapture = _previous; }

bool DebugLogCapture::contains(const QString& fragment) const {
    for (const auto& l : _lines)
        if (l.contains(fragment)) return true;
    return false;
}

}  // namespace kovalta
