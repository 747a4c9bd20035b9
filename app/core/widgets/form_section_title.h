#pragma once

#include <QString>

class QWidget;

namespace kovalta {

// A form or record section's heading: an icon, the title in bold and a thin rule.
QWidget* formSectionTitle(const QString& title, const QString& iconName, QWidget* parent = nullptr);

}  // namespace kovalta
