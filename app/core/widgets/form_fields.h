#pragma once

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace kovalta {

// Adds "label above field, message below" to a form column: the label names
// the field for screen readers, the message is hidden until set. A
// multi-line field is sized to `lines` lines. Answers the message label.
QLabel* addLabelledField(QVBoxLayout* column, const QString& label, QWidget* field, int lines = 1);
// A decorative icon at the start of a text field, named for screen readers
// (the field shows it as a small button).
QAction* addFieldIcon(QLineEdit* field, const QString& iconName, const QString& name);
// Shows the message under its field, or hides it when empty.
void setFieldError(QLabel* messageLabel, const QString& message);

}  // namespace kovalta
