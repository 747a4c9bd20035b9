#pragma once

#include <QString>

class QWidget;

namespace kovalta {

class AppTheme;

// Style sheet roles for states: filter chips, the success variant of buttons
// and success / error message boxes.
QString statusRolesStyleSheet(const AppTheme& theme);

// Gives a "statusText" label its tone ("success" or "error") and restyles it.
void setStatusTone(QWidget* label, const QString& tone);

}  // namespace kovalta
