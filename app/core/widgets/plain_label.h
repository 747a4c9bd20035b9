#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kovalta {

// The application's labels are made here, and show their text as written: Qt
// would take text that merely looks like markup (a supplier named
// "<b>Aprobado</b>", a user named "<img src=…>") for rich text, changing what
// a prompt says or loading an image. No label of ours means markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
QLabel* plainLabel(QWidget* parent = nullptr);

// A tooltip for data: tooltips read markup as labels do, so text that looks
// like markup is handed over escaped; any other text is left as it is.
QString plainToolTip(const QString& text);

}  // namespace kovalta
