#pragma once

#include <QDialog>
#include <QPointer>
#include <QCoroSignal>
#include <QCoroTask>

namespace kovalta {

// Opens a modal dialog without a nested event loop and waits for it to
// close; answers QDialog's result code. The dialog is deleted afterwards.
// Every dialog class offers `static QCoro::Task<R> show(...)` built on this.
inline QCoro::Task<int> openAndWait(QDialog* dialog) {
    QPointer guard(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard) guard->deleteLater();
    co_return result;
}

}  // namespace kovalta
