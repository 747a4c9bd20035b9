#include "core/widgets/search_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QAction>
#include <QLineEdit>

namespace kovalta {

QLineEdit* newSearchField(const QString& objectName, const QString& hint, const QString& accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAccessibleName(accessibleName);
    field->setClearButtonEnabled(true);
    if (auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Borrar búsqueda"));
        clear->setToolTip(QStringLiteral("Borrar búsqueda"));
    }
    QAction* glyph = field->addAction(
        MaterialIcons::icon(QStringLiteral("search"), AppTheme::current().scheme().onSurfaceVariant), QLineEdit::LeadingPosition);
    glyph->setText(QStringLiteral("Buscar"));
    QObject::connect(glyph, &QAction::triggered, field, qOverload<>(&QWidget::setFocus));
    return field;
}

}  // namespace kovalta
