#pragma once

#include "core/theme/app_theme.h"
#include "records/user_role.h"

#include <QColor>

namespace kovalta {

// The colour that tells a role apart on the users list (avatar and label).
QColor roleListColor(UserRole role, const AppTheme& theme);

// The profile chip's and profile header's colours for a role.
struct RoleBadgeColors {
    QColor background;
    QColor foreground;
};
RoleBadgeColors roleBadgeColors(UserRole role, const AppTheme& theme);

// "U" for a blank name, the first letter of a single word, else the first
// letters of the first and last words, in upper case.
QString userInitials(const QString& name);

}  // namespace kovalta
