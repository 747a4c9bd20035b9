#pragma once

#include <QString>

namespace kovalta {

class AppTheme;

// The style sheet rules of the main screen's roles (drawer, floating buttons,
// segments, form labels and messages, tinted boxes, dialog buttons), part of
// the application's one style sheet.
QString screenRolesStyleSheet(const AppTheme& theme);

}  // namespace kovalta
