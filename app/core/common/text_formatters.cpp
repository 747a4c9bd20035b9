#include "core/common/text_formatters.h"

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

}  // namespace kovalta
