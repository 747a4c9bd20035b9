#pragma once

#include <QString>
#include <QCoroTask>

class QWidget;

namespace kovalta {

// Awaits a change the user asked for; a failure is told in the snack bar of
// context's window as failurePrefix + the error's text. Answers whether it went
// through; false, with nothing shown, when context is gone by then.
QCoro::Task<bool> runChange(QWidget* context, QCoro::Task<> change, QString failurePrefix);

}  // namespace kovalta
