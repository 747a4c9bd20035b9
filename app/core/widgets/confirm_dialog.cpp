#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"

#include <QPushButton>

namespace kovalta {

QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString variant,
                                QString actionObjectName) {
    auto* dialog = new AppDialog(title, {}, {}, 460, context);
    dialog->setDismissible(true);
    dialog->addParagraph(text);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_button"));
    QPushButton* action = dialog->addButton(actionLabel, variant, actionObjectName);
    action->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialog, &QDialog::accept);
    action->setFocus();
    co_return co_await openAndWait(dialog) == QDialog::Accepted;
}

}  // namespace kovalta
