/*
 * Builds the question asked before a receipt is unlinked from an expense: the receipt's name goes
 * into both the title and the text, with a delete icon and the error tone, and the answer from
 * confirm is passed back.
 */
#include "features/expenses/presentation/dialogs/receipt_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"

namespace kovalta {

QCoro::Task<bool> confirmUnlink(QWidget* parent, QString name) {
    Confirmation question;
    question.title = QStringLiteral("¿Desvincular %1?").arg(name);
    question.iconName = QStringLiteral("delete");
    question.iconColor = AppTheme::current().scheme().error;
    question.text = QStringLiteral("Se desvinculará el archivo de %1 adjunto a este gasto.").arg(name);
    question.actionLabel = QStringLiteral("Desvincular");
    question.actionObjectName = QStringLiteral("unlink_receipt_confirm_button");
    question.tone = QStringLiteral("error");
    co_return co_await confirm(parent, question);
}

}  // namespace kovalta
