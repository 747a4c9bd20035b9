#pragma once

#include <QPushButton>

namespace kovalta {

// A checkable button that stands for a choice (a section, a filter): checked
// shows the choice in force, and choosing it is a click. Assistive technology
// "toggles" a checkable button, which on a plain QPushButton flips its check
// without a click, so nothing would be chosen; here that action clicks too.
class ChoiceButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChoiceButton(const QString& text = {}, QWidget* parent = nullptr);
};

}  // namespace kovalta
