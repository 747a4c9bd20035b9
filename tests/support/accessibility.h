#pragma once

#include <QStringList>

class QWidget;

namespace kovalta::testing {

// Every visible, enabled control under root (root included) that a person
// can act on but a screen reader cannot name, as "objectName (ClassName)".
// Show root first: hidden widgets are not looked at.
QStringList unnamedControls(QWidget* root);

}  // namespace kovalta::testing
