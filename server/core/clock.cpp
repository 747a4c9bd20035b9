#include "core/clock.h"

namespace kovalta::server {

QString toIsoUtc(const QDateTime& value) { return value.toUTC().toString(Qt::ISODateWithMs); }

QString nowIso() { return toIsoUtc(QDateTime::currentDateTimeUtc()); }

QString isoAfterSeconds(qint64 seconds) { return toIsoUtc(QDateTime::currentDateTimeUtc().addSecs(seconds)); }

int currentLocalYear() { return QDate::currentDate().year(); }

}  // namespace kovalta::server
