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
    return QStringLiteral(R"(
QPushButton[variant="success"] { background: %1; color: %2; border: none; font-weight: 600; }
QPushButton[role="chip"] { border: 1px solid %3; border-radius: 16px; padding: 5px 14px; min-height: 20px;
  background: transparent; color: %4; }
QPushButton[role="chip"]:checked { background: %5; color: %6; border-color: %5; }
QPushButton[variant="dangerText"] { background: transparent; color: %13; border: none; }
QToolButton[role="menuButton"]::menu-indicator { image: none; width: 0px; }
QLabel[role="statusText"] { font-weight: 700; }
QLabel[role="statusText"][tone="success"] { color: %14; }
QLabel[role="statusText"][tone="error"] { color: %13; }
QLabel[role="messageBox"] { border-radius: 10px; padding: 10px 14px; }
QLabel[role="messageBox"][tone="error"] { background: %7; color: %8; border: 1px solid %9; }
QLabel[role="messageBox"][tone="success"] { background: %10; color: %11; border: 1px solid %12; }
)")
        .arg(green.name(), theme.isDark() ? QStringLiteral("#0b2410") : QStringLiteral("#ffffff"), c.outline.name(),
             c.onSurface.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name(), c.errorContainer.name(),
             c.onErrorContainer.name(), withAlpha(c.error, 0.3f))
        .arg(withAlpha(green, 0.12f), green.name(), withAlpha(green, 0.35f), c.error.name(), green.name());
}

void setStatusTone(QWidget* label, const QString& tone) {
    if (label->property("tone").toString() == tone) return;
    label->setProperty("tone", tone);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

}  // namespace kovalta
