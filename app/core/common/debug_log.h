#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kovalta {

// Diagnostic lines: never shown to users. They go to the Qt debug output, and
// to a capture while one is installed (tests read what a flow logged).
void debugLog(const QString& line);

class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;
    const QStringList& lines() const { return _lines; }
    bool contains(const QString& fragment) const;

private:
    QStringList _lines;
    DebugLogCapture* _previous;
};

}  // namespace kovalta
