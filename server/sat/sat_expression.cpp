/*
 * Builds the printed expression that the SAT status query takes for a CFDI. The total is rewritten
 * with decimal arithmetic on its digit string, never through floating point, and '&' in the RFCs
 * is escaped. The result is a short query for version 3.2, or a verification address ending in the
 * seal's last eight characters for 3.3 and 4.0.
 */
#include "sat/sat_expression.h"

#include <QRegularExpression>

namespace kovalta::server {

namespace {

constexpr int kDecimals = 6;
constexpr int kPaddedIntegerDigits = 10;

// Only '&' is replaced: "A&B" becomes "A&amp;B".
QString rfcInExpression(const QString& rfc) {
    QString written = rfc;
    return written.replace(u'&', QStringLiteral("&amp;"));
}

}  // namespace

std::optional<QString> expressionTotal(const QString& total, TotalForm form) {
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]+)(?:\\.([0-9]*))?$"));
    // Accepts only digits with an optional point and fraction. "-1", "1e3" and ".5" give nothing,
    // while "5." is accepted.
    const auto match = plainDecimal.match(total.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // Rounded on the digits themselves: a binary double would turn 0.1234565 into 0.123456.
    QString digits = match.captured(1) + match.captured(2).leftJustified(kDecimals + 1, u'0', true);
    const bool roundUp = digits.back() >= u'5';
    digits.chop(1);
    // The carry runs leftward through the nines. For example, "9.9999995" becomes "9999999" after
    // the chop, every 9 turns to 0, and a leading 1 gives "10000000", which is integer "10" and
    // fraction "000000".
    for (qsizetype i = digits.size() - 1; roundUp && i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
            if (i == 0) digits.prepend(u'1');
            continue;
        }
        digits[i] = QChar(digits[i].unicode() + 1);
        break;
    }
    QString integer = digits.left(digits.size() - kDecimals);
    QString fraction = digits.right(kDecimals);
    while (integer.size() > 1 && integer.front() == u'0') integer.remove(0, 1);
    if (form == TotalForm::Padded) {
        // An integer part longer than ten digits cannot be padded, so the total is rejected.
        if (integer.size() > kPaddedIntegerDigits) return std::nullopt;
        return integer.rightJustified(kPaddedIntegerDigits, u'0') + u'.' + fraction;
    }
    while (fraction.size() > 1 && fraction.back() == u'0') fraction.chop(1);
    return integer + u'.' + fraction;
}

std::optional<QString> satExpression(const CfdiFacts& facts) {
    const QString re = rfcInExpression(facts.rfcEmisor);
    const QString rr = rfcInExpression(facts.rfcReceptor);
    if (facts.version == u"3.2") {
        const auto tt = expressionTotal(facts.total, TotalForm::Padded);
        if (!tt) return std::nullopt;
        return QStringLiteral("?re=%1&rr=%2&tt=%3&id=%4").arg(re, rr, *tt, facts.uuid);
    }
    if (facts.version != u"3.3" && facts.version != u"4.0") return std::nullopt;
    const auto tt = expressionTotal(facts.total, TotalForm::Trimmed);
    // The seal needs at least eight characters, since its last eight become the fe value.
    if (!tt || facts.sello.size() < 8) return std::nullopt;
    return QStringLiteral(
               "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=%1&re=%2&rr=%3&tt=%4&fe=%5")
        .arg(facts.uuid, re, rr, *tt, facts.sello.right(8));
}

}  // namespace kovalta::server
