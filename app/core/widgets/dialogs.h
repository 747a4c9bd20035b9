#pragma once

#include <QDialog>
#include <QPointer>
#include <QCoroSignal>
#include <QCoroTask>

#include <optional>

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

// Opens the dialog as openAndWait does and answers what it holds under
// `answer` once accepted (read before it is deleted); nothing otherwise.
template <typename D, typename T>
QCoro::Task<std::optional<T>> openForAnswer(D* dialog, const std::optional<T>& (D::*answer)() const) {
    QPointer<D> guard(dialog);
    const int code = co_await openAndWait(dialog);
    if (code != QDialog::Accepted || !guard) co_return std::nullopt;
    std::optional<T> value = ((*guard).*answer)();
    co_return value;
}

}  // namespace kovalta
