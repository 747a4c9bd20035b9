#include "core/widgets/card_button.h"

#include <QKeyEvent>

namespace kovalta {

CardButton::CardButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

CardState CardButton::cardState() const {
    return {.focused = hasFocus(), .hovered = underMouse(), .pressed = isDown()};
}

void CardButton::keyPressEvent(QKeyEvent* event) {
    // A button takes Space alone; a card opens with Enter as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace kovalta
