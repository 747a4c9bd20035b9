/*
 * Maps each UserRole to a list color and to a badge background/foreground pair, taking dark mode
 * into account for the list colors. It also builds one- or two-letter avatar initials from a name.
 */
#include "features/auth/presentation/widgets/role_colors.h"

#include "core/theme/status_colors.h"

#include <QRegularExpression>

namespace kovalta {

namespace {
// Each helper returns a lighter shade for dark themes and a deeper one for light themes.
QColor indigo(bool dark) { return dark ? QColor(0x9F, 0xA8, 0xDA) : QColor(0x39, 0x49, 0xAB); }
QColor deepPurple(bool dark) { return dark ? QColor(0xB3, 0x9D, 0xDB) : QColor(0x5E, 0x35, 0xB1); }
}  // namespace

QColor roleListColor(UserRole role, const AppTheme& theme) {
    switch (role) {
    case UserRole::contador: return StatusColors::of(theme).teal;
    case UserRole::administrador: return indigo(theme.isDark());
    case UserRole::superadmin: return deepPurple(theme.isDark());
    // colaborador and any unlisted value fall through to the scheme's primary color.
    case UserRole::colaborador: break;
    }
    return theme.scheme().primary;
}

RoleBadgeColors roleBadgeColors(UserRole role, const AppTheme& theme) {
    const ColorScheme& c = theme.scheme();
    switch (role) {
    case UserRole::contador: return {c.tertiary, c.onTertiary};
    case UserRole::administrador: return {c.primary, c.onPrimary};
    // The superadmin badge always uses the light-theme purple, whatever the theme.
    case UserRole::superadmin: return {deepPurple(false), StatusColors::of(theme).onDeepAccent};
    case UserRole::colaborador: break;
    }
    return {c.secondary, c.onSecondary};
}

// Uses the first letters of the first and last words, upper-cased. For example, "María de la Paz"
// gives "MP", "ana" gives "A", and a blank name gives "U".
QString userInitials(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("U");
    if (words.size() == 1) return words.first().left(1).toUpper();
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

}  // namespace kovalta
