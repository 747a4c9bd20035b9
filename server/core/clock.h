#pragma once

#include <QDateTime>
#include <QString>

namespace kovalta::server {

// Timestamps are stored and answered as UTC ISO 8601 with milliseconds and 'Z',
// so their text order is their time order.
QString toIsoUtc(const QDateTime& value);
QString nowIso();
QString isoAfterSeconds(qint64 seconds);

// Year of "now" in the server's time zone: trip codes are numbered per year of creation.
int currentLocalYear();

}  // namespace kovalta::server
