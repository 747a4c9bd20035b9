#pragma once

#include <QByteArray>
#include <QString>

namespace kovalta::testing {

// Writes `content` to `path`, creating missing folders; a failure fails the
// running test. Answers the path.
QString writeTestFile(const QString& path, const QByteArray& content);

}  // namespace kovalta::testing
