#pragma once

#include "core/widgets/app_dialog.h"

#include <QCoroTask>

#include <exception>
#include <optional>

class QLabel;
class QPushButton;

namespace kovalta {

// A form that saves while it stays open: the save and cancel buttons wait,
// closing is refused until the save ends, and a failure is told in a box at
// the top of the form with every field left as typed, ready for another try.
class FormDialog : public AppDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, const QString& iconName, const QColor& iconColor, int maxContentWidth,
               QWidget* parent);

    bool isSaving() const { return _saving; }
    QLabel* saveErrorBox() const { return _errorBox; }
    // Refused while a save runs: its outcome must still reach the form.
    void reject() override;

protected:
    // The buttons that wait during a save; busyText, when given, stands on the save button meanwhile.
    void setSaveButtons(QPushButton* save, QPushButton* cancel, QString busyText = {});
    // Awaits the save. On failure shows failurePrefix + the reason in the box and
    // gives the buttons back. Answers whether it went through; false as well when
    // the form is gone by then or a save is already running.
    QCoro::Task<bool> runSave(QCoro::Task<> save, QString failurePrefix);
    // The same for a save that answers a value (the record as stored): that value,
    // or nothing when it failed.
    template <typename T>
    QCoro::Task<std::optional<T>> runSave(QCoro::Task<T> save, QString failurePrefix);
    // The reason told after the prefix.
    virtual QString describeFailure(const std::exception& error) const;

private:
    void _setSaving(bool saving);

    QLabel* _errorBox;
    QPushButton* _save = nullptr;
    QPushButton* _cancel = nullptr;
    QString _idleText;
    QString _busyText;
    bool _saving = false;
};

template <typename T>
QCoro::Task<std::optional<T>> FormDialog::runSave(QCoro::Task<T> save, QString failurePrefix) {
    std::optional<T> saved;
    auto keep = [](QCoro::Task<T> task, std::optional<T>* out) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
    };
    const bool done = co_await runSave(keep(std::move(save), &saved), std::move(failurePrefix));
    if (!done) co_return std::nullopt;
    co_return saved;
}

// A save step for a record the server stores as sent: awaits the sending, then answers the record.
template <typename T>
QCoro::Task<T> answerAfter(QCoro::Task<> send, T record) {
    co_await std::move(send);
    co_return record;
}

}  // namespace kovalta
