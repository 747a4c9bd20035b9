#pragma once

#include <QString>
#include <QCoroTask>


class QDialog;
class QWidget;

namespace kovalta {

// The unlink question of a receipt row: "¿Desvincular {name}?"; true on "Desvincular".
QCoro::Task<bool> confirmUnlink(QWidget* parent, QString name);

// At most `maxContentWidth` of content, and never wider or taller than the
// window it opens over (the content scrolls then).
void fitDialogToWindow(QDialog* dialog, QWidget* parent, int maxContentWidth);

}  // namespace kovalta
