#pragma once

#include <QString>
#include <QCoroTask>

class QWidget;

namespace kovalta {

// The unlink question of a receipt row: "¿Desvincular {name}?"; true on "Desvincular".
QCoro::Task<bool> confirmUnlink(QWidget* parent, QString name);

}  // namespace kovalta
