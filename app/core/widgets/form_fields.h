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
// A decorative icon at the start of a text field; `name` is its tooltip.
// Screen readers hear it as a picture, not as a button (markDecorative).
QAction* addFieldIcon(QLineEdit* field, const QString& iconName, const QString& name);
// The small button a text field shows for `action` is heard as a picture
// named after the action, with nothing to press: the icon only decorates the
// field, whose own name says what it is for.
void markDecorative(QLineEdit* field, QAction* action);
// Shows the message under its field, or hides it when empty.
void setFieldError(QLabel* messageLabel, const QString& message);

}  // namespace kovalta
