#pragma once

#include "core/theme/app_theme.h"

#include <QAbstractButton>

namespace kovalta {

// A card a person acts on as a whole: a click, Enter or Space, or a screen
// reader's press action clicks it; it takes the focus with Tab and shows the
// pointer over it, the press and the focus in the card the theme paints.
class CardButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CardButton(QWidget* parent = nullptr);

protected:
    // What the card's surface shows of the pointer, the press and the focus.
    CardState cardState() const;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kovalta
