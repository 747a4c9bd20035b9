/*
 * Runs a save while the dialog stays open. runSave sets _saving, which disables the buttons
 * registered through setSaveButtons and makes reject do nothing, awaits the save, then hands the
 * buttons back. On failure it puts the prefix and the describeFailure text into the error box at
 * the head of the content and scrolls it into view.
 */
#include "core/widgets/form_dialog.h"

#include "core/common/errors.h"
#include "core/widgets/plain_label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kovalta {

FormDialog::FormDialog(const QString& title, const QString& iconName, const QColor& iconColor, int maxContentWidth,
                       QWidget* parent)
    : AppDialog(title, iconName, iconColor, maxContentWidth, parent) {
    // The box is added to the content in this constructor, so it sits above every field a subclass
    // adds afterwards.
    _errorBox = plainLabel(this);
    _errorBox->setObjectName(QStringLiteral("form_save_error"));
    _errorBox->setProperty("role", QStringLiteral("messageBox"));
    _errorBox->setProperty("tone", QStringLiteral("error"));
    _errorBox->setWordWrap(true);
    _errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _errorBox->hide();
    content()->addWidget(_errorBox);
}

void FormDialog::reject() {
    if (!_saving) AppDialog::reject();
}

void FormDialog::setSaveButtons(QPushButton* save, QPushButton* cancel, QString busyText) {
    _save = save;
    _cancel = cancel;
    // The idle text is captured now, so the save button's label must be final before this call.
    _idleText = save->text();
    _busyText = std::move(busyText);
}

void FormDialog::_setSaving(bool saving) {
    _saving = saving;
    if (_save) {
        _save->setEnabled(!saving);
        // The save button's text changes only when a busy text was given.
        if (!_busyText.isEmpty()) _save->setText(saving ? _busyText : _idleText);
    }
    if (_cancel) _cancel->setEnabled(!saving);
}

QString FormDialog::describeFailure(const std::exception& error) const { return errorText(error); }

QCoro::Task<bool> FormDialog::runSave(QCoro::Task<> save, QString failurePrefix) {
    // A second save started while one is running is refused at once.
    if (_saving) co_return false;
    // The guard reveals whether the dialog was destroyed while the save was awaited.
    QPointer self(this);
    _setSaving(true);
    _errorBox->hide();
    std::optional<QString> failure;
    try {
        co_await std::move(save);
    } catch (const std::exception& e) {
        // The virtual describeFailure is called only while the dialog still exists.
        failure = self ? failurePrefix + describeFailure(e) : QString();
    }
    // Once the dialog is gone, nothing of it is touched.
    if (!self) co_return false;
    _setSaving(false);
    if (!failure) co_return true;
    _errorBox->setText(*failure);
    _errorBox->show();
    // The box leads the form; bring it into view wherever the form was scrolled.
    for (QWidget* w = _errorBox->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
            break;
        }
    if (_save) _save->setFocus();
    co_return false;
}

}  // namespace kovalta
