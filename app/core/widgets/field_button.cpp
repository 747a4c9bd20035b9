/*
 * Places a tool button inside the right end of a line edit, as the field's child driven by an
 * action. The button filters the field's resize and show events to place itself again, and sets a
 * right text margin so typed text never runs under it. addPasswordToggle builds on this with an
 * action that flips the echo mode and renames itself.
 */
#include "core/widgets/field_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace kovalta {

namespace {
constexpr int kInset = 2;  // from the field's border
}

FieldButton::FieldButton(QAction* action, QLineEdit* field) : QToolButton(field), _field(field) {
    setDefaultAction(action);
    // With TabFocus only, clicking the button does not take focus from the field, but Tab still
    // reaches it.
    setFocusPolicy(Qt::TabFocus);
    // This replaces the text cursor the button would otherwise take over from the field.
    setCursor(Qt::ArrowCursor);
    setIconSize(QSize(18, 18));
    setAccessibleName(action->text());
    // The accessible name follows the action's text, which the password toggle changes on every
    // switch.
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
    // The side is the field's height minus 4, but at least 16. A 36 px field, for example, gets a
    // 32 px square at x = width − 34, y = 2.
    const int side = std::max(16, _field->height() - 2 * kInset);
    setGeometry(_field->width() - side - kInset, (_field->height() - side) / 2, side, side);
    // The right text margin equals the button's side, so the text stops where the button begins.
    _field->setTextMargins(0, 0, side, 0);
}

QAction* addPasswordToggle(QLineEdit* field, const QString& objectName) {
    auto* toggle = new QAction(field);
    toggle->setObjectName(objectName);
    const auto show = [field, toggle](bool hidden) {
        field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        toggle->setIcon(MaterialIcons::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                            AppTheme::current().scheme().onSurfaceVariant));
        toggle->setText(hidden ? QStringLiteral("Mostrar contraseña") : QStringLiteral("Ocultar contraseña"));
        toggle->setToolTip(toggle->text());
    };
    QObject::connect(toggle, &QAction::triggered, field,
                     [field, show] { show(field->echoMode() != QLineEdit::Password); });
    // The icon and text are set before the button is made, so the button starts with the "show"
    // name as its accessible name.
    show(true);
    new FieldButton(toggle, field);
    return toggle;
}

}  // namespace kovalta
