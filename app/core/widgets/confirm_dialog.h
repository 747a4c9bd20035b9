#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace kovalta {

// A yes-or-no question: the text, "Cancelar" and the action's button in the
// given variant ("danger", "warning", "success", "filled"). Escape or closing
// the window count as no.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString variant,
                                QString actionObjectName = {});

}  // namespace kovalta
