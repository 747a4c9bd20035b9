#include "core/common/text_formatters.h"

#include <QRegularExpression>

namespace kovalta {

namespace {
// A case change can alter the length ("ß" -> "SS"); keep the cursor after the
// same characters it followed.
QValidator::State recase(QString& input, int& pos, bool upper) {
    const QString before = input.left(pos);
    input = upper ? input.toUpper() : input.toLower();
    pos = static_cast<int>((upper ? before.toUpper() : before.toLower()).size());
    return QValidator::Acceptable;
}
}  // namespace

QValidator::State UpperCaseTextFormatter::validate(QString& input, int& pos) const { return recase(input, pos, true); }

QValidator::State LowerCaseTextFormatter::validate(QString& input, int& pos) const { return recase(input, pos, false); }

QValidator::State AmountTextFormatter::validate(QString& input, int& pos) const {
    static const QRegularExpression leadingAmount(QStringLiteral("^[0-9]+\\.?[0-9]{0,2}"));
    input = leadingAmount.match(input).captured(0);
    pos = std::min(pos, static_cast<int>(input.size()));
    return QValidator::Acceptable;
}

}  // namespace kovalta
