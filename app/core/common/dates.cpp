#include "core/common/dates.h"

#include "core/common/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace kovalta {

std::optional<QDateTime> tryParseIso8601(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d{1,9}))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;

    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int msec = 0;
    if (!m.captured(7).isEmpty()) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // 24:00:00 is the next day's midnight.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && msec == 0;
    if (endOfDay) hour = 0;
    const QTime time(hour, minute, second, msec);
    if (!time.isValid()) return std::nullopt;

    const QString zone = m.captured(8);
    const QDate day = endOfDay ? date.addDays(1) : date;
    if (zone.isEmpty()) return QDateTime(day, time, Qt::LocalTime);

    QDateTime utc(day, time, Qt::UTC);
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(u':');
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offH > 23 || offM > 59) return std::nullopt;
        utc = utc.addSecs(-sign * (offH * 3600 + offM * 60));
    }
    return utc;
}

QDateTime parseIso8601(const QString& text) {
    if (auto value = tryParseIso8601(text)) return *value;
    throw FormatError(QStringLiteral("Invalid date format\n%1").arg(text));
}

QString toIso8601(const QDateTime& value) {
    if (value.timeSpec() == Qt::UTC) return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString formatDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString formatDate(const QDateTime& value) { return formatDate(value.date()); }

}  // namespace kovalta
