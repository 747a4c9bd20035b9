#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"

#include <QPushButton>

namespace kovalta {

AppDialog* newConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& actionLabel,
                            const QString& tone, const QString& actionObjectName) {
    auto* dialog = new AppDialog(title, {}, {}, 460, parent);
    dialog->setDismissible(true);
    dialog->addParagraph(text);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_button"));
    QPushButton* action = dialog->addButton(actionLabel, QStringLiteral("filled"), actionObjectName, {}, tone);
    action->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialog, &QDialog::accept);
    action->setFocus();
    return dialog;
}

QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName) {
    AppDialog* dialog = newConfirmDialog(context, title, text, actionLabel, tone, actionObjectName);
    co_return co_await openAndWait(dialog) == QDialog::Accepted;
}

}  // namespace kovalta
