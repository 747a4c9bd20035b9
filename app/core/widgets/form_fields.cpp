/*
 * Helpers for form columns: fields with a label above and an error message below, and leading
 * icons in line edits that screen readers treat as pictures. Each message label stores its field
 * in the "field" property, so setFieldError can also set the field's accessible description.
 * markDecorative flags an action's button with a property, and an accessibility factory installed
 * once gives flagged widgets a non-focusable Graphic interface with no actions.
 */
#include "core/widgets/form_fields.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

const char* const kDecorativeIcon = "kovaltaDecorativeIcon";

class AccessibleDecoration : public QAccessibleWidget {
public:
    explicit AccessibleDecoration(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    // Named after what it shows, as its tooltip is.
    QString text(QAccessible::Text t) const override {
        // The name is the tool button's text, which is the text of its default action.
        return t == QAccessible::Name ? static_cast<QToolButton*>(widget())->text() : QString();
    }
    // With no action names, assistive tools offer nothing to press.
    QStringList actionNames() const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* accessibleDecoration(const QString&, QObject* object) {
    // Every unflagged object gets nullptr, which leaves it to the other factories and Qt's
    // defaults.
    if (object && object->isWidgetType() && object->property(kDecorativeIcon).toBool())
        return new AccessibleDecoration(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

QLabel* addLabelledField(QVBoxLayout* column, const QString& label, QWidget* field, int lines) {
    auto* box = new QVBoxLayout();
    box->setSpacing(4);
    auto* title = plainLabel(label);
    title->setProperty("role", QStringLiteral("fieldLabel"));
    title->setBuddy(field);
    // The " *" mark is removed from the accessible name, so "Nombre *" is read as "Nombre".
    field->setAccessibleName(QString(label).remove(QStringLiteral(" *")));
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        const int lineHeight = text->fontMetrics().lineSpacing();
        // The height is the given number of lines plus 24 px; three lines at a spacing of 17, for
        // example, give 75.
        text->setFixedHeight(lineHeight * lines + 24);
    }
    auto* message = plainLabel();
    message->setProperty("role", QStringLiteral("fieldError"));
    message->setWordWrap(true);
    message->hide();
    // The field pointer is kept here for setFieldError.
    message->setProperty("field", QVariant::fromValue(field));
    box->addWidget(title);
    box->addWidget(field);
    box->addWidget(message);
    column->addLayout(box);
    return message;
}

QAction* addFieldIcon(QLineEdit* field, const QString& iconName, const QString& name) {
    QAction* action = field->addAction(MaterialIcons::icon(iconName, AppTheme::current().scheme().onSurfaceVariant),
                                       QLineEdit::LeadingPosition);
    action->setText(name);
    markDecorative(field, action);
    return action;
}

void markDecorative(QLineEdit* field, QAction* action) {
    // The static initialiser installs the factory only on the first call.
    static const bool installed = (QAccessible::installFactory(accessibleDecoration), true);
    Q_UNUSED(installed);
    // The line edit's own tool button for the action is found through its default action, so this
    // must run after addAction.
    for (auto* button : field->findChildren<QToolButton*>()) {
        if (button->defaultAction() != action) continue;
        button->setProperty(kDecorativeIcon, true);
        // With a screen reader running, the button was already described as a button when it was made.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
            made && made->role() != QAccessible::Graphic)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void setFieldError(QLabel* messageLabel, const QString& message) {
    messageLabel->setText(message);
    // An empty message hides the label and clears the field's description.
    messageLabel->setVisible(!message.isEmpty());
    // Screen readers hear the message with the field.
    if (QWidget* field = messageLabel->property("field").value<QWidget*>()) field->setAccessibleDescription(message);
}

}  // namespace kovalta
