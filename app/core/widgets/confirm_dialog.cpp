#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"

#include <QPushButton>

namespace kovalta {

AppDialog* newConfirmDialog(QWidget* parent, const Confirmation& q) {
    auto* dialog = new AppDialog(q.title, q.iconName, q.iconColor, q.maxWidth, parent);
    dialog->setDismissible(true);
    dialog->addParagraph(q.text);
    if (!q.noteText.isEmpty()) dialog->addTintedBox(q.noteTone, {}, {q.noteText}, q.noteIcon);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_button"));
    QPushButton* action = dialog->addButton(q.actionLabel, QStringLiteral("filled"), q.actionObjectName, q.actionIcon, q.tone);
    action->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialog, &QDialog::accept);
    action->setFocus();
    return dialog;
}

QCoro::Task<bool> confirm(QWidget* context, Confirmation question) {
    co_return co_await openAndWait(newConfirmDialog(context, question)) == QDialog::Accepted;
}

QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName) {
    return confirm(context, {.title = std::move(title),
                             .text = std::move(text),
                             .actionLabel = std::move(actionLabel),
                             .actionObjectName = std::move(actionObjectName),
                             .tone = std::move(tone)});
}

}  // namespace kovalta
