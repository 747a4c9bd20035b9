/*
 * Reads and writes ISO 8601 dates. A hand-written reader takes the two fixed-length plain shapes
 * in either UTF-16 or UTF-8 text. Anything else falls through to a regular expression that also
 * accepts fractions, offsets and 24:00. Values with a zone are converted to UTC, and those without
 * stay local time. formatDate writes calendar days by hand when the year has four digits.
 */
#include "core/common/dates.h"

#include "core/common/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace kovalta {

namespace {

// Gives one char16_t per code unit from either kind of text.
char16_t unit(QChar c) { return c.unicode(); }
// Going through unsigned char maps bytes above 127 to 128–255 rather than negative values, and
// these fail the digit test.
char16_t unit(char c) { return static_cast<unsigned char>(c); }

template <typename Text>
bool readDigits(const Text& text, std::size_t at, std::size_t count, int* value) {
    int v = 0;
    // The caller ensures the text is long enough; for example, reading "0815" with count 4 gives
    // 815.
    for (std::size_t i = at; i < at + count; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    *value = v;
    return true;
}

// "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss", by far the most common shapes (CFDI
// dates, server dates), read without the regular expression. Nothing means
// "not this shape": the general reading decides. Text is UTF-16 or UTF-8.
template <typename Text>
std::optional<QDateTime> tryParsePlainLocal(const Text& text) {
    const std::size_t n = std::size_t(text.size());
    // Only lengths 10 and 19 can match, and these also keep every index read below in range.
    if (n != 10 && n != 19) return std::nullopt;
    const auto at = [&text](std::size_t i) { return unit(text[i]); };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, &year) || at(4) != u'-' || !readDigits(text, 5, 2, &month) || at(7) != u'-' ||
        !readDigits(text, 8, 2, &day))
        return std::nullopt;
    // Either 'T' or a space may separate the date from the time.
    if (n == 19 && ((at(10) != u'T' && at(10) != u' ') || !readDigits(text, 11, 2, &hour) || at(13) != u':' ||
                    !readDigits(text, 14, 2, &minute) || at(16) != u':' || !readDigits(text, 17, 2, &second)))
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate rejects impossible days, such as month 13 or day 31 in a 30-day month. Such text gets
    // nothing here, and the general reading rejects it too.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

}  // namespace

std::optional<QDateTime> tryParseIso8601(const QString& text) {
    if (auto plain = tryParsePlainLocal(QStringView(text))) return plain;
    // Static, so it is compiled once. Group 1 is the year (signed, 4–6 digits), 2–3 are month and
    // day, 4–6 are time parts with optional colons, 7 is the fraction, and 8 is the zone.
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
    // The fraction is padded and then cut to three digits: "5" becomes 500 ms, and "123456"
    // becomes 123 ms.
    if (!m.captured(7).isEmpty()) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // 24:00:00 is the next day's midnight.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && msec == 0;
    if (endOfDay) hour = 0;
    const QTime time(hour, minute, second, msec);
    if (!time.isValid()) return std::nullopt;

    const QString zone = m.captured(8);
    const QDate day = endOfDay ? date.addDays(1) : date;
    if (zone.isEmpty()) return QDateTime(day, time, Qt::LocalTime);

    // The clock time is taken as UTC and then shifted by the offset.
    QDateTime utc(day, time, Qt::UTC);
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(u':');
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offH > 23 || offM > 59) return std::nullopt;
        // For example, "+05:30" gives sign 1, offH 5 and offM 30, so 19800 seconds are subtracted;
        // "-03" adds 10800.
        utc = utc.addSecs(-sign * (offH * 3600 + offM * 60));
    }
    return utc;
}

std::optional<QDateTime> tryParseIso8601Utf8(std::string_view text) {
    if (auto plain = tryParsePlainLocal(text)) return plain;
    // Any other shape is converted and read by the general parser.
    return tryParseIso8601(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QDateTime parseIso8601(const QString& text) {
    if (auto value = tryParseIso8601(text)) return *value;
    throw FormatError(QStringLiteral("Invalid date format\n%1").arg(text));
}

QString toIso8601(const QDateTime& value) {
    // Only UTC values get 'Z'. Local values, and those carrying a fixed offset, are written
    // without any zone.
    if (value.timeSpec() == Qt::UTC) return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString formatDate(const QDate& date) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Invalid dates and years outside 1–9999 go to Qt's formatter, since the fixed four-digit year
    // below cannot write them.
    if (!date.isValid() || year < 1 || year > 9999) return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Written by hand: the pattern form goes through the locale machinery and
    // costs many times more.
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    // For example, year 987, month 3, day 7 gives "0987-03-07".
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString formatDate(const QDateTime& value) { return formatDate(value.date()); }

}  // namespace kovalta
