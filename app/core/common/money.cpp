/*
 * Converts amounts to whole cents and prints them. Every printed amount is split into units and
 * cents by integer division, so no double is printed directly.
 */
#include "core/common/money.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kovalta {

std::int64_t toCents(double amount) {
    // Nudge past the binary representation error so 1.005 rounds as written
    // (1.005 * 100 is 100.49999999999999 in doubles); never by a quarter cent
    // or more, which for billions would move the amount to another cent.
    const double scaled = amount * 100.0;
    // Example: 1.005 scales to 100.49999999999999; slack is about 1.1e-9, so the nudged
    // 100.5000000011 rounds to 101 cents.
    const double slack = std::min(1e-9 + std::fabs(scaled) * 1e-12, 0.25);
    // copysign moves negatives away from zero too, so -1.005 gives -101.
    const double nudged = scaled + std::copysign(slack, scaled);
    return static_cast<std::int64_t>(std::llround(nudged));
}

double fromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

namespace {
std::uint64_t magnitudeOf(std::int64_t cents) {
    // Negating INT64_MIN directly overflows; -(cents + 1) + 1 stays in range, e.g. -5 gives 4 + 1
    // = 5.
    return cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
}
QString fractionOf(std::uint64_t magnitude) {
    return QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString formatCents(std::int64_t cents) {
    const std::uint64_t magnitude = magnitudeOf(cents);
    QString whole = QString::number(magnitude / 100);
    // Commas go every three digits from the right: "1234567" gets one at index 4, then at index 1,
    // giving "1,234,567".
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + u'.' + fractionOf(magnitude);
}

QString formatPlainCents(std::int64_t cents) {
    const std::uint64_t magnitude = magnitudeOf(cents);
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           fractionOf(magnitude);
}

QString formatMoney(double amount) { return formatCents(toCents(amount)); }

QString formatMoneyMxn(double amount) { return formatMoney(amount) + QStringLiteral(" MXN"); }

QString tooLargeAmountMessage(const QString& subject) {
    return QStringLiteral("%1 no puede ser mayor que %2.").arg(subject, formatMoney(kLargestAmount));
}

}  // namespace kovalta
