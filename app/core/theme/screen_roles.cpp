/*
 * Builds the style sheet for screen-level roles such as the drawer, navigation entries, buttons,
 * tinted boxes and scroll bars. The rules are written with @name placeholders. Each placeholder is
 * replaced by a colour from the theme's scheme or status colours, some made translucent, or by the
 * theme's mode name. AppTheme::styleSheet puts the result ahead of its own rules.
 */
#include "core/theme/screen_roles.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"

namespace kovalta {

namespace {
QString alpha(QColor color, float a) {
    color.setAlphaF(a);
    return color.name(QColor::HexArgb);
}
}  // namespace

QString screenRolesStyleSheet(const AppTheme& theme) {
    const auto& c = theme.scheme();
    // The dark orange from the status colours feeds the warning tones of title notices and tinted
    // boxes.
    const QColor orange = StatusColors::of(theme).darkOrange;
    // Every @name in this text needs an entry in the table below, or it stays in the sheet as
    // written. @surfaceVariant is the half-transparent variant colour. The hover shades of the
    // containers are the container colour darkened by factor 106, which divides its value by 1.06.
    // @tone is dark or light, so it picks arrow_drop_down_dark.svg or arrow_drop_down_light.svg
    // from the resources.
    QString sheet = QStringLiteral(R"(
QFrame[role="drawer"] { background: @surface; border-right: 1px solid @outlineVariant; }
QFrame[role="drawerHeader"] { background: @primary; border: none; }
QFrame[role="drawerHeader"] QLabel { color: @onPrimary; background: transparent; }
QLabel[role="drawerName"] { font-size: 14pt; font-weight: 700; }
QPushButton[role="navEntry"] { text-align: left; padding: 10px 16px; border: none; border-radius: 24px;
  background: transparent; color: @onSurface; font-weight: 500; }
QPushButton[role="navEntry"]:hover { background: @hover; }
QPushButton[role="navEntry"]:checked { background: @secondaryContainer; color: @onSecondaryContainer; font-weight: 700; }
QPushButton[role="navEntry"]:disabled { color: @disabled; }
QPushButton[role="fab"] { background: @primaryContainer; color: @onPrimaryContainer; border: none; border-radius: 16px;
  padding: 14px 22px; font-weight: 600; }
QPushButton[role="fab"]:hover { background: @primaryContainerHover; }
QToolButton[role="fabSmall"] { background: @secondaryContainer; border-radius: 12px; padding: 6px; }
QToolButton[role="fabSmall"]:hover { background: @secondaryContainerHover; }
QPushButton[role="segment"] { border: 1px solid @outline; border-radius: 0px; padding: 7px 16px; background: transparent;
  color: @onSurface; min-height: 20px; }
QPushButton[role="segment"][position="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[role="segment"][position="middle"] { border-left: none; border-right: none; }
QPushButton[role="segment"][position="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[role="segment"]:checked { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[role="segment"]:hover:!checked { background: @hover; }
QPushButton[role="titleNotice"] { border-radius: 14px; padding: 4px 12px; min-height: 0px; font-weight: 600;
  background: @orangeTint; border: 1px solid @orangeBorder; color: @orange; }
QPushButton[role="titleNotice"][tone="error"] { background: @errorTint; border-color: @errorBorder; color: @error; }
QPushButton[role="titleNotice"]:hover { background: @hover; }
QPushButton[role="titleNotice"]:focus { border: 2px solid @primary; }
QPushButton[role="dateButton"] { text-align: left; padding: 8px 14px; border-radius: 10px; color: @onSurface;
  border: 1px solid @outline; }
QPushButton[role="dateButton"]:hover { border-color: @onSurface; }
QPushButton[role="dateButton"]:focus { border: 2px solid @primary; }
QLabel[role="fieldLabel"] { font-weight: 600; }
QLabel[role="fieldError"] { color: @error; }
QLabel[role="dialogTitle"] { font-size: 16pt; font-weight: 600; }
QLabel[role="dialogTitle"][narrow="true"] { font-size: 13pt; }
QLabel[role="brandTitle"] { font-size: 26pt; font-weight: 700; color: @primary; }
QLabel[role="brandBadge"] { background: @primaryContainer; border-radius: 40px; }
QLabel[role="note"] { font-style: italic; color: @onSurfaceVariant; }
QFrame[role="resultPanel"] { border-radius: 8px; }
QFrame[role="resultPanel"] QLabel { background: transparent; }
QFrame[role="resultPanel"][tone="success"] { background: @successTint; }
QFrame[role="resultPanel"][tone="success"] QLabel { color: @success; }
QFrame[role="resultPanel"][tone="error"] { background: @errorContainer; }
QFrame[role="resultPanel"][tone="error"] QLabel { color: @onErrorContainer; }
QLabel[role="strong"] { font-weight: 600; }
QLabel[role="sectionHeader"] { font-size: 12pt; font-weight: 700; }
QFrame[role="tintedBox"] { border-radius: 10px; border: 1px solid @outlineVariant; background: @surfaceVariant; }
QFrame[role="tintedBox"][tone="primary"] { background: @primaryTint; border-color: @primaryBorder; }
QFrame[role="tintedBox"][tone="error"] { background: @errorTint; border-color: @errorBorder; }
QFrame[role="tintedBox"][tone="warning"] { background: @orangeTint; border-color: @orangeBorder; }
QFrame[role="tintedBox"] QLabel { background: transparent; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox::down-arrow { image: url(:/theme/arrow_drop_down_@tone.svg); width: 22px; height: 22px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: @scrollHandleHover; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollArea[role="plain"] { border: none; }
QScrollArea[role="plain"] > QWidget > QWidget, QWidget[role="plain"] { background: transparent; }
)");
    // Order matters because each replace scans the whole sheet. If @surface were replaced first,
    // every @surfaceVariant would become a colour followed by the word Variant. The same holds for
    // @outline, @primary, @primaryContainer, @secondaryContainer, @onSurface, @scrollHandle,
    // @error, @success and @orange, each listed after the longer names that begin with it. No
    // value contains @, so a replacement never creates a new placeholder.
    const std::pair<const char*, QString> colours[] = {
        {"@surfaceVariant", alpha(c.surfaceVariant, 0.5f)},
        {"@surface", c.surface.name()},
        {"@outlineVariant", c.outlineVariant.name()},
        {"@outline", c.outline.name()},
        {"@onPrimaryContainer", c.onPrimaryContainer.name()},
        {"@primaryContainerHover", c.primaryContainer.darker(106).name()},
        {"@primaryContainer", c.primaryContainer.name()},
        {"@primaryTint", alpha(c.primary, 0.07f)},
        {"@primaryBorder", alpha(c.primary, 0.22f)},
        {"@onPrimary", c.onPrimary.name()},
        {"@primary", c.primary.name()},
        {"@onSecondaryContainer", c.onSecondaryContainer.name()},
        {"@secondaryContainerHover", c.secondaryContainer.darker(106).name()},
        {"@secondaryContainer", c.secondaryContainer.name()},
        {"@onSurfaceVariant", c.onSurfaceVariant.name()},
        {"@onSurface", c.onSurface.name()},
        {"@hover", alpha(c.onSurface, 0.08f)},
        {"@scrollHandleHover", alpha(c.onSurface, 0.45f)},
        {"@scrollHandle", alpha(c.onSurface, 0.28f)},
        {"@disabled", alpha(c.onSurface, 0.38f)},
        {"@onErrorContainer", c.onErrorContainer.name()},
        {"@errorContainer", c.errorContainer.name()},
        {"@successTint", StatusColors::tint(StatusColors::of(theme).success, theme).name()},
        {"@success", StatusColors::of(theme).success.name()},
        {"@errorTint", alpha(c.error, 0.08f)},
        {"@errorBorder", alpha(c.error, 0.3f)},
        {"@error", c.error.name()},
        {"@orangeTint", alpha(orange, 0.10f)},
        {"@orangeBorder", alpha(orange, 0.35f)},
        {"@orange", orange.name()},
        {"@tone", theme.isDark() ? QStringLiteral("dark") : QStringLiteral("light")},
    };
    // Longer names first in the table, so no name is replaced inside another.
    for (const auto& [name, value] : colours) sheet.replace(QLatin1String(name), value);
    // The fieldLabel rule here is repeated in AppTheme::styleSheet with the same weight, so its
    // place in the combined sheet does not change the result.
    return sheet;
}

}  // namespace kovalta
