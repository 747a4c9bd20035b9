/*
 * Builds yes-or-no questions on AppDialog. newConfirmDialog fills in the text, an optional note
 * and the two buttons. confirm opens the dialog and answers true only on accept. confirmAction
 * packs its arguments into a Confirmation and forwards them.
 */
#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"

#include <QPushButton>

namespace kovalta {

QPushButton* addQuestionButtons(AppDialog* dialog, const QuestionAction& action, const QString& cancelObjectName) {
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), cancelObjectName);
    QPushButton* button =
        dialog->addButton(action.label, QStringLiteral("filled"), action.objectName, action.icon, action.tone);
    // A destructive action gives Cancelar the default and the first focus; otherwise the action's
    // button gets both. Both buttons get setDefault explicitly, which replaces the first-filled
    // default that addButton assigns.
    QPushButton* first = action.destructive ? cancel : button;
    button->setDefault(!action.destructive);
    cancel->setDefault(action.destructive);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    first->setFocus();
    return button;
}

AppDialog* newConfirmDialog(QWidget* parent, const Confirmation& q) {
    auto* dialog = new AppDialog(q.title, q.iconName, q.iconColor, q.maxWidth, parent);
    // Dismissible, so Escape rejects and the answer is false.
    dialog->setDismissible(true);
    dialog->addParagraph(q.text);
    // The note appears only when it has text, and it carries no heading.
    if (!q.noteText.isEmpty()) dialog->addTintedBox(q.noteTone, {}, {q.noteText}, q.noteIcon);
    addQuestionButtons(dialog, {.label = q.actionLabel,
                                .objectName = q.actionObjectName,
                                .icon = q.actionIcon,
                                .tone = q.tone,
                                .destructive = q.destructive});
    return dialog;
}

QCoro::Task<bool> confirm(QWidget* context, Confirmation question) {
    // Any result other than Accepted is false, including Escape or a closed window.
    co_return co_await openAndWait(newConfirmDialog(context, question)) == QDialog::Accepted;
}

QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName, bool destructive) {
    return confirm(context, {.title = std::move(title),
                             .text = std::move(text),
                             .actionLabel = std::move(actionLabel),
                             .actionObjectName = std::move(actionObjectName),
                             .tone = std::move(tone),
                             .destructive = destructive});
}

}  // namespace kovalta
