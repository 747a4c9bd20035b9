/*
 * Derives the light and dark colour schemes from one seed colour and turns them into what Qt
 * widgets read: a QPalette, one long style sheet assembled from several parts, and the colours and
 * pens for cards that widgets paint themselves. Each tone keeps a colour's HSL hue, scales its
 * saturation and sets its lightness, so a role differs from its seed mainly in lightness. One
 * theme object is held as the current theme, built on first use from the environment variable, the
 * desktop portal or the palette. applyToApplication replaces it and pushes its palette and style
 * sheet to the application, and later current() calls see the new colours.
 */
#include "core/theme/app_theme.h"

#include "core/theme/screen_roles.h"
#include "core/theme/status_colors.h"
#include "core/theme/status_roles.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>

namespace kovalta {

namespace {
// A tone of a hue: 0 is black, 100 is white, chroma kept as the hue allows.
QColor tone(QColor base, int toneValue, double chromaScale = 1.0) {
    // Works in HSL: the hue is kept, saturation is scaled and capped at 1, and lightness is
    // replaced, so tone(c, 40) has lightness 0.40 whatever c had. Alpha is not carried over, so
    // the result is opaque.
    float h, s, l, a;
    base.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, std::min(1.0, s * chromaScale), toneValue / 100.0);
}

QColor rotate(QColor base, int degrees) {
    float h, s, l, a;
    base.getHslF(&h, &s, &l, &a);
    // Adding 360 before fmod keeps the hue non-negative for turns down to -360 degrees. For
    // example, a hue of 324 degrees turned by 60 gives fmod(744, 360) = 24 degrees, or 0.067.
    // Saturation and lightness stay the same; alpha does not.
    float hue = std::fmod(h * 360.0f + static_cast<float>(degrees) + 360.0f, 360.0f) / 360.0f;
    return QColor::fromHslF(hue, s, l);
}

// QColor::name() drops alpha, so translucent colours go into the style sheet in this form. For
// example, a border at alpha 0.5 becomes rgba(r, g, b, 0.50), with the alpha rounded to two
// decimals.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 2);
}
}  // namespace

ColorScheme ColorScheme::fromSeed(QColor seed, bool dark) {
    // The secondary family is the seed at 35 % of its saturation, and the tertiary is the seed's
    // hue turned 60 degrees. The two neutrals keep only 8 % and 16 % of the saturation. The
    // lightness given here is replaced by every later tone() call, so only hue and saturation
    // matter. Error roles come from a fixed colour, not from the seed.
    const QColor secondarySeed = tone(seed, 45, 0.35);
    const QColor tertiarySeed = rotate(seed, 60);
    const QColor neutral = tone(seed, 50, 0.08);
    const QColor neutralVariant = tone(seed, 50, 0.16);
    const QColor errorSeed(0xB3, 0x26, 0x1E);
    // Each family gets four roles at fixed lightness for main, on-main, container and
    // on-container: light 40, 100, 90 and 10, and dark 80, 20, 30 and 90. This keeps text roles
    // far from their backgrounds in both modes. Tone 100 is white whatever the hue.
    auto roles = [&](QColor s, QColor& main, QColor& on, QColor& container, QColor& onContainer, double chroma) {
        main = tone(s, dark ? 80 : 40, chroma);
        on = tone(s, dark ? 20 : 100, chroma);
        container = tone(s, dark ? 30 : 90, chroma);
        onContainer = tone(s, dark ? 90 : 10, chroma);
    };
    ColorScheme c;
    roles(seed, c.primary, c.onPrimary, c.primaryContainer, c.onPrimaryContainer, 1.0);
    roles(secondarySeed, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer, 1.0);
    // The tertiary family is used at 60 % of its saturation.
    roles(tertiarySeed, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer, 0.6);
    roles(errorSeed, c.error, c.onError, c.errorContainer, c.onErrorContainer, 1.0);
    // Surfaces and outlines take the neutral seeds at the given lightness. Dark surfaces step up
    // from 6 to 12 to 17 as containers rise, and light ones step down from 98 to 94 to 92.
    c.surface = tone(neutral, dark ? 6 : 98);
    c.onSurface = tone(neutral, dark ? 90 : 10);
    c.surfaceVariant = tone(neutralVariant, dark ? 30 : 90);
    c.onSurfaceVariant = tone(neutralVariant, dark ? 80 : 30);
    c.surfaceContainer = tone(neutral, dark ? 12 : 94);
    c.surfaceContainerHigh = tone(neutral, dark ? 17 : 92);
    c.outline = tone(neutralVariant, dark ? 60 : 50);
    c.outlineVariant = tone(neutralVariant, dark ? 30 : 80);
    c.inverseSurface = tone(neutral, dark ? 90 : 20);
    c.onInverseSurface = tone(neutral, dark ? 20 : 95);
    return c;
}

// The window background is a fixed colour per mode rather than a scheme role.
AppTheme::AppTheme(bool dark)
    : _dark(dark), _scheme(ColorScheme::fromSeed(QColor::fromRgba(kSeed), dark)),
      _windowBackground(QColor::fromRgba(dark ? 0xFF111418 : 0xFFF7F9FC)) {}

AppTheme AppTheme::lightTheme() { return AppTheme(false); }
AppTheme AppTheme::darkTheme() { return AppTheme(true); }

namespace {
// This is a function-local static, so systemPrefersDark runs here only on the first call.
// applyToApplication assigns into this same object, so references handed out by current() stay
// valid and show the new theme.
AppTheme& currentTheme() {
    static AppTheme theme = systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme();
    return theme;
}
}  // namespace

const AppTheme& AppTheme::current() { return currentTheme(); }

void AppTheme::applyToApplication(bool dark) {
    // The palette and style sheet are read after the theme is replaced, so both match the new
    // mode. If this is the first use, the desktop-preferred theme is built first and then
    // overwritten.
    currentTheme() = dark ? darkTheme() : lightTheme();
    qApp->setPalette(currentTheme().palette());
    qApp->setStyleSheet(currentTheme().styleSheet());
}

// Light cards are plain white rather than a scheme tone; dark cards use the surface container.
QColor AppTheme::cardSurface() const { return _dark ? _scheme.surfaceContainer : QColor(Qt::white); }

QColor AppTheme::cardBorder() const {
    QColor border = _scheme.outlineVariant;
    border.setAlphaF(_dark ? 0.30f : 0.50f);
    return border;
}

// A nested card's fill is translucent, so the card it sits in shows through at 55 % (light) or 65
// % (dark).
QColor AppTheme::cardSurface(CardState state) const {
    if (!state.nested) return cardSurface();
    // A wash over the card it sits in.
    QColor tint = _scheme.surfaceVariant;
    tint.setAlphaF(_dark ? 0.35f : 0.45f);
    return tint;
}

QPen AppTheme::cardOutline(CardState state) const {
    // Focus or open wins with a 2 px primary line, then an alert with a 1.5 px error line at 60 %
    // opacity, then the plain 1 px border. An alerted card that has focus shows only the focus
    // outline.
    if (state.focused || state.open) return QPen(_scheme.primary, 2);
    if (state.alert) {
        QColor border = _scheme.error;
        border.setAlphaF(0.6f);
        return QPen(border, 1.5);
    }
    return QPen(cardBorder(), 1);
}

QColor AppTheme::cardVeil(CardState state) const {
    // Keyboard focus becomes a veil only on an open card, whose outline is already the focus
    // colour; a closed card shows focus in its outline alone. Pressing, or focus inside, gives 8 %
    // of the on-surface colour and hover alone gives 4 %. For example, a hovered, unpressed,
    // closed card gets alpha 0.04.
    const bool focusInside = state.open && state.focused;
    if (!state.hovered && !state.pressed && !focusInside) return Qt::transparent;
    QColor veil = _scheme.onSurface;
    veil.setAlphaF(state.pressed || focusInside ? 0.08f : 0.04f);
    return veil;
}

void paintCard(QPainter& painter, const QRectF& bounds, const AppTheme& theme, CardState state) {
    // Saving and restoring leaves the caller's pen, brush and hints unchanged afterwards.
    // Shrinking the rectangle by half a pixel on each side puts a 1 px outline on pixel centres
    // inside bounds.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(theme.cardOutline(state));
    painter.setBrush(theme.cardSurface(state));
    painter.drawRoundedRect(frame, AppTheme::kCardRadius, AppTheme::kCardRadius);
    // The veil is a second fill of the same rounded shape, drawn without an outline over the
    // surface. A fully transparent veil is skipped.
    if (const QColor veil = theme.cardVeil(state); veil.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(frame, AppTheme::kCardRadius, AppTheme::kCardRadius);
    }
    painter.restore();
}

// Base takes the card surface, so views and input fields match cards.
QPalette AppTheme::palette() const {
    const auto& c = _scheme;
    QPalette p;
    p.setColor(QPalette::Window, _windowBackground);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, cardSurface());
    p.setColor(QPalette::AlternateBase, c.surfaceContainerHigh);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::BrightText, c.error);
    // Only these three text roles get a disabled colour, on-surface at 38 % opacity. Every other
    // role was set for all colour groups at once, so it looks the same when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(0.38f);
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

// The screen roles come first, followed by the theme's own rules, badges, snack bars, and tone and
// status roles. In a Qt style sheet, a later rule of equal specificity wins over an earlier one.
QString AppTheme::styleSheet() const {
    const auto& c = _scheme;
    QColor disabledBg = c.onSurface;
    disabledBg.setAlphaF(0.12f);
    QColor disabledFg = c.onSurface;
    disabledFg.setAlphaF(0.38f);
    // Each arg() call fills the lowest-numbered placeholders still in the text, so the calls must
    // run in %N order. They fill three values for %1 to %3, the radius for %4, two for %5 and %6,
    // then %7 and %8, eight for %9 to %16 and five for %17 to %21. A placeholder used more than
    // once, such as %10, gets the same value everywhere.
    return screenRolesStyleSheet(*this) +
           QStringLiteral(R"(
QWidget#app_root { background: %1; }
QDialog { background: %2; }
QFrame[role="card"] { background: %2; border: 1px solid %3; border-radius: %4px; }
QWidget[role="titleBar"] { background: %5; color: %6; }
QLabel[role="title"] { font-size: %7pt; font-weight: %8; color: %6; }
QLabel[role="muted"] { color: %9; }
QLabel[role="fieldLabel"] { font-weight: 600; }
QPushButton { border-radius: 20px; padding: 8px 20px; min-height: 24px; }
QPushButton[variant="filled"] { background: %10; color: %11; border: none; font-weight: 600; }
QPushButton[variant="filled"]:hover { background: %12; }
QPushButton[variant="filled"]:disabled { background: %13; color: %14; }
QPushButton[variant="outlined"] { background: transparent; color: %10; border: 1px solid %15; }
QPushButton[variant="text"] { background: transparent; color: %10; border: none; }
QToolButton { border: 2px solid transparent; border-radius: 14px; padding: 4px; background: transparent; }
QToolButton:hover { background: %16; }
QToolButton:focus { border-color: %10; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox {
  border: 1px solid %15; border-radius: 8px; padding: 8px 10px; background: %17; color: %6; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus { border: 2px solid %10; }
QLineEdit:disabled { color: %14; }
QFrame[role="errorBanner"] { background: %18; border: 1px solid %20; border-radius: 8px; }
QFrame[role="errorBanner"] QLabel { color: %19; }
QFrame[role="errorBanner"] QPushButton[variant="text"] { color: %19; }
QLabel[role="emptyStateIcon"] { background: %21; border-radius: 48px; }
QLabel[role="headline"] { font-size: 18pt; font-weight: 700; color: %6; }
)")
               .arg(_windowBackground.name(), cardSurface().name(), rgba(cardBorder()))
               .arg(kCardRadius)
               .arg(c.surface.name(), c.onSurface.name())
               .arg(kTitleFontPoints)
               .arg(kTitleFontWeight)
               .arg(c.onSurfaceVariant.name(), c.primary.name(), c.onPrimary.name(), c.primary.lighter(115).name(),
                    rgba(disabledBg), rgba(disabledFg), c.outline.name(), rgba([&] {
                        // This is the tool-button hover wash: on-surface at 8 % opacity, written
                        // through rgba() to keep its alpha.
                        QColor h = c.onSurface;
                        h.setAlphaF(0.08f);
                        return h;
                    }()))
               .arg(_dark ? c.surfaceContainerHigh.name() : QStringLiteral("#ffffff"), c.errorContainer.name(),
                    c.onErrorContainer.name(), c.error.name(), c.primaryContainer.name()) +
           badgeStyleSheet() + snackStyleSheet() + toneRolesStyleSheet(*this) + statusRolesStyleSheet(*this);
}

// Any value outside the three enumerators also maps to "neutral".
QString snackToneName(SnackTone tone) {
    switch (tone) {
    case SnackTone::success: return QStringLiteral("success");
    case SnackTone::error: return QStringLiteral("error");
    case SnackTone::neutral: break;
    }
    return QStringLiteral("neutral");
}

// Success colours come from the status colours, error from the scheme's error pair, and neutral
// from the inverse surface. A neutral snack bar is therefore dark on the light theme and light on
// the dark one.
ToneColors AppTheme::snackColors(SnackTone tone) const {
    switch (tone) {
    case SnackTone::success: {
        const StatusColors status = StatusColors::of(*this);
        return {status.success, status.onSuccess};
    }
    case SnackTone::error: return {_scheme.error, _scheme.onError};
    case SnackTone::neutral: break;
    }
    return {_scheme.inverseSurface, _scheme.onInverseSurface};
}

QString AppTheme::snackStyleSheet() const {
    QString sheet = QStringLiteral(R"(
QFrame[role="snackBar"] { border-radius: 8px; }
QFrame[role="snackBar"] QLabel { background: transparent; }
QFrame[role="snackBar"] QPushButton { color: %1; background: transparent; border: none; font-weight: 600; }
)")
                        .arg(_scheme.primaryContainer.name());
    // Each tone gets one rule pair, keyed by the names snackToneName gives, so a snack bar frame
    // picks its colours by setting its tone property. For example, the error tone yields
    // QFrame[role="snackBar"][tone="error"] with the scheme's error colour as background.
    for (SnackTone tone : {SnackTone::neutral, SnackTone::success, SnackTone::error}) {
        const ToneColors colors = snackColors(tone);
        sheet += QStringLiteral(
                     "QFrame[role=\"snackBar\"][tone=\"%1\"] { background: %2; }\n"
                     "QFrame[role=\"snackBar\"][tone=\"%1\"] QLabel { color: %3; }\n")
                     .arg(snackToneName(tone), colors.background.name(), colors.foreground.name());
    }
    return sheet;
}

// A style sheet on the root widget itself overrides the application's QWidget#app_root rule.
// Setting an empty one removes it, so the application's rule applies again.
void AppTheme::setFadingBackground(QWidget* root, const QColor& background) {
    root->setStyleSheet(background.isValid()
                            ? QStringLiteral("QWidget#app_root { background: %1; }").arg(background.name())
                            : QString());
}

// Chips, badges, avatars and link rows.
QString AppTheme::badgeStyleSheet() const {
    // %2 and %6 each appear twice; arg() fills every occurrence of a placeholder with the same
    // value.
    const auto& c = _scheme;
    return QStringLiteral(R"(
QLabel[role="titleCompact"] { font-size: 18pt; font-weight: 600; color: %1; }
QLabel[role="chip"] { background: %2; color: %3; border-radius: 10px; padding: 2px 8px; font-size: 9pt; font-weight: 600; }
QLabel[role="techChip"] { background: %4; color: %5; border-radius: 8px; padding: 4px 10px; }
QLabel[role="avatar"] { background: %6; color: %7; border-radius: 24px; font-weight: 700; }
QLabel[role="iconBadge"] { background: %2; border-radius: 12px; }
QPushButton[role="linkTile"] { background: %8; border: 1px solid %9; border-radius: 12px; padding: 0; min-height: 56px; }
QPushButton[role="linkTile"]:hover, QPushButton[role="linkTile"]:focus { border: 1px solid %6; }
)")
        .arg(c.onSurface.name(), c.primaryContainer.name(), c.onPrimaryContainer.name(), c.secondaryContainer.name(),
             c.onSecondaryContainer.name(), c.primary.name(), c.onPrimary.name(), c.surfaceContainer.name(),
             c.outlineVariant.name());
}

bool systemPrefersDark() {
    // The variable is compared lower-cased, so DARK or Light also force a theme; any other value
    // is ignored.
    const QByteArray forced = qgetenv("KOVALTA_THEME").toLower();
    if (forced == "dark") return true;
    if (forced == "light") return false;
#ifdef Q_OS_LINUX
    // The desktop portal's colour-scheme preference: 1 means dark.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // This call blocks for at most 300 ms. An error, a timeout or an empty reply falls through to
    // the palette check below.
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 300);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Read answers a variant that may itself hold a variant, so a second wrapping is removed
        // when present. Any answer other than 1, including 0 and 2, gives light without consulting
        // the palette.
        QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        return value.toUInt() == 1;
    }
#endif
    // The result is dark when the window colour's lightness is below 128 of 255; for example,
    // lightness 40 is dark and 200 is light. With no style available, the answer is light.
    return QApplication::style() && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace kovalta
