#pragma once

#include <QValidator>

namespace kovalta {

// Input filters for line edits: the typed text is replaced by its upper- or
// lower-case form while the cursor and selection stay where they were.
class UpperCaseTextFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class LowerCaseTextFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Amounts as typed: only a leading run of digits, at most one decimal point
// and at most two decimals survive; whatever follows is dropped.
class AmountTextFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace kovalta
