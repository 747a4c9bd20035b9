/*
 * Builds a yes/no question from its Options and turns the answer into a bool. The constructor lays
 * out the text, an optional note and the two buttons. Cancel is wired to reject and confirm to
 * accept. ask opens the dialog and waits for it to close.
 */
#include "features/expenses/presentation/dialogs/confirmation_dialog.h"

#include "core/widgets/dialogs.h"

#include <QLabel>
#include <QPushButton>

namespace kovalta {

ConfirmationDialog::ConfirmationDialog(const Options& o, QWidget* parent)
    : AppDialog(o.title, o.iconName, o.iconColor, o.maxWidth, parent) {
    setDismissible(true);
    addParagraph(o.text)->setObjectName(QStringLiteral("confirmation_text"));
    // The tinted note appears only when noteText is set, in the tone named by noteTone.
    if (!o.noteText.isEmpty()) addTintedBox(o.noteTone, {}, {o.noteText}, o.noteIcon);
    auto* cancel = addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("confirmation_cancel_button"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* confirm = addButton(o.confirmLabel, QStringLiteral("filled"), o.confirmObjectName, o.confirmIcon, o.confirmTone);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Focus starts on the confirm button, not on Cancel.
    confirm->setFocus();
}

QCoro::Task<bool> ConfirmationDialog::ask(QWidget* context, Options options) {
    auto* dialog = new ConfirmationDialog(options, context);
    // Any result other than Accepted, such as a reject or Escape, gives false.
    co_return co_await openAndWait(dialog) == QDialog::Accepted;
}

}  // namespace kovalta
