/*
 * Gives ChoiceButton its own accessible interface through a factory installed on first
 * construction. The interface reports the role the button was built with, always checkable, along
 * with the button's checked state. Both toggle and press actions map to a click. The name falls
 * back to the button's text when no accessible name is set.
 */
#include "core/widgets/choice_button.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kovalta {

namespace {

class AccessibleChoice : public QAccessibleWidget {
public:
    explicit AccessibleChoice(ChoiceButton* button) : QAccessibleWidget(button, button->accessibleRole()) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) text = button()->text();
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        // A disabled button lists no actions, and doAction ignores any action sent to it.
        return button()->isEnabled() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        // Toggle is also a click, so a screen reader makes the choice instead of just flipping the
        // check.
        if (button()->isEnabled() && (action == toggleAction() || action == pressAction())) button()->click();
    }

private:
    ChoiceButton* button() const { return static_cast<ChoiceButton*>(widget()); }
};

QAccessibleInterface* accessibleChoice(const QString& className, QObject* object) {
    if (className == QLatin1String(ChoiceButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleChoice(static_cast<ChoiceButton*>(object));
    return nullptr;
}

}  // namespace

ChoiceButton::ChoiceButton(const QString& text, QWidget* parent, QAccessible::Role role)
    : QPushButton(text, parent), _role(role) {
    static const bool installed = (QAccessible::installFactory(accessibleChoice), true);
    Q_UNUSED(installed);
    setCheckable(true);
}

}  // namespace kovalta
