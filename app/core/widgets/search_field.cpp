/*
 * Extends a line edit with a leading search glyph and a trailing clear action. The clear action's
 * visibility follows textChanged; setTextQuietly blocks that signal, so it updates the visibility
 * itself.
 */
#include "core/widgets/search_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"

#include <QAction>
#include <QSignalBlocker>

namespace kovalta {

SearchField::SearchField(const QString& objectName, const QString& hint, const QString& accessibleName, QWidget* parent)
    : QLineEdit(parent) {
    setObjectName(objectName);
    setPlaceholderText(hint);
    setAccessibleName(accessibleName);
    const QColor glyphColor = AppTheme::current().scheme().onSurfaceVariant;
    QAction* glyph = addAction(MaterialIcons::icon(QStringLiteral("search"), glyphColor), QLineEdit::LeadingPosition);
    glyph->setText(QStringLiteral("Buscar"));
    // Clicking the glyph focuses the field.
    connect(glyph, &QAction::triggered, this, qOverload<>(&QWidget::setFocus));
    markDecorative(this, glyph);

    // The clear icon is 18 pixels, smaller than the default 24.
    _clear = addAction(MaterialIcons::icon(QStringLiteral("close"), glyphColor, 18), QLineEdit::TrailingPosition);
    _clear->setObjectName(objectName + QStringLiteral("_clear"));
    _clear->setText(QStringLiteral("Limpiar búsqueda"));
    _clear->setToolTip(_clear->text());
    _clear->setVisible(false);
    connect(_clear, &QAction::triggered, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &SearchField::_showClearFor);
}

void SearchField::setTextQuietly(const QString& text) {
    {
        const QSignalBlocker quiet(this);
        setText(text);
    }
    // Needed because the blocker above also silenced textChanged.
    _showClearFor(text);
}

// Trimmed, so text of blanks only hides the action.
void SearchField::_showClearFor(const QString& text) { _clear->setVisible(!text.trimmed().isEmpty()); }

}  // namespace kovalta
