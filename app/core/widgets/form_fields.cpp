#include "core/widgets/form_fields.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kovalta {

QLabel* addLabelledField(QVBoxLayout* column, const QString& label, QWidget* field, int lines) {
    auto* box = new QVBoxLayout();
    box->setSpacing(4);
    auto* title = plainLabel(label);
    title->setProperty("role", QStringLiteral("fieldLabel"));
    title->setBuddy(field);
    field->setAccessibleName(QString(label).remove(QStringLiteral(" *")));
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        const int lineHeight = text->fontMetrics().lineSpacing();
        text->setFixedHeight(lineHeight * lines + 24);
    }
    auto* message = plainLabel();
    message->setProperty("role", QStringLiteral("fieldError"));
    message->setWordWrap(true);
    message->hide();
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
    return action;
}

void setFieldError(QLabel* messageLabel, const QString& message) {
    messageLabel->setText(message);
    messageLabel->setVisible(!message.isEmpty());
    // Screen readers hear the message with the field.
    if (QWidget* field = messageLabel->property("field").value<QWidget*>()) field->setAccessibleDescription(message);
}

}  // namespace kovalta
