#pragma once

#include <QAccessible>
#include <QPushButton>

namespace kovalta {

// A checkable button that stands for a choice (a section, a filter): checked
// shows the choice in force, and choosing it is a click. Screen readers hear it
// as one of a set (a radio button by default; a drawer's sections are menu
// items) with its checked state, and its press action chooses it: on a plain
// QPushButton they would hear a check box whose toggle flips the check without
// choosing anything.
class ChoiceButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChoiceButton(const QString& text = {}, QWidget* parent = nullptr,
                          QAccessible::Role role = QAccessible::RadioButton);
    QAccessible::Role accessibleRole() const { return _role; }

private:
    QAccessible::Role _role;
};

}  // namespace kovalta
