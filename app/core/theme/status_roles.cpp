/*
 * Builds style sheet rules for chips, status text and message boxes from the scheme and the
 * theme's success green. It also lets code switch a status label's tone at run time so that the
 * tone selectors apply.
 */
#include "core/theme/status_roles.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"

#include <QStyle>
#include <QWidget>

namespace kovalta {

namespace {
QString withAlpha(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color.name(QColor::HexArgb);
}
}  // namespace

QString statusRolesStyleSheet(const AppTheme& theme) {
    const auto& c = theme.scheme();
    const QColor green = StatusColors::of(theme).success;
    // The first arg call fills %1 to %7, and the second fills the five markers left, %8 to %12, in
    // order. So green goes to %9 and %12, and its 0.12 and 0.35 washes go to %8 and %10.
    return QStringLiteral(R"(
QPushButton[role="chip"] { border: 1px solid %1; border-radius: 16px; padding: 5px 14px; min-height: 20px;
  background: transparent; color: %2; }
QPushButton[role="chip"]:checked { background: %3; color: %4; border-color: %3; }
QToolButton[role="menuButton"]::menu-indicator { image: none; width: 0px; }
QLabel[role="statusText"] { font-weight: 700; }
QLabel[role="statusText"][tone="success"] { color: %12; }
QLabel[role="statusText"][tone="error"] { color: %11; }
QLabel[role="messageBox"] { border-radius: 10px; padding: 10px 14px; }
QLabel[role="messageBox"][tone="error"] { background: %5; color: %6; border: 1px solid %7; }
QLabel[role="messageBox"][tone="success"] { background: %8; color: %9; border: 1px solid %10; }
)")
        .arg(c.outline.name(), c.onSurface.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name(),
             c.errorContainer.name(), c.onErrorContainer.name(), withAlpha(c.error, 0.3f))
        .arg(withAlpha(green, 0.12f), green.name(), withAlpha(green, 0.35f), c.error.name(), green.name());
}

void setStatusTone(QWidget* label, const QString& tone) {
    // When the tone is already set, returning early avoids a needless restyle. label must not be
    // null, since it is dereferenced.
    if (label->property("tone").toString() == tone) return;
    label->setProperty("tone", tone);
    // Property selectors are only matched when the widget is polished, so unpolish followed by
    // polish makes the new tone show.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

}  // namespace kovalta
