#include "core/widgets/field_button.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>

namespace kovalta {

namespace {
constexpr int kInset = 2;  // from the field's border
}

FieldButton::FieldButton(QAction* action, QLineEdit* field) : QToolButton(field), _field(field) {
    setDefaultAction(action);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setIconSize(QSize(18, 18));
    setAccessibleName(action->text());
    connect(action, &QAction::changed, this, [this, action] { setAccessibleName(action->text()); });
    QWidget::setTabOrder(field, this);
    field->installEventFilter(this);
    _place();
}

bool FieldButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) _place();
    return QToolButton::eventFilter(watched, event);
}

void FieldButton::_place() {
    const int side = std::max(16, _field->height() - 2 * kInset);
    setGeometry(_field->width() - side - kInset, (_field->height() - side) / 2, side, side);
    _field->setTextMargins(0, 0, side, 0);
}

}  // namespace kovalta
