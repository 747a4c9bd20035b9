#include "features/expenses/presentation/dialogs/receipt_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"

#include <QDialog>
#include <QScrollArea>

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

void fitDialogToWindow(QDialog* dialog, QWidget* parent, int maxContentWidth) {
    constexpr int kChrome = 52;         // the dialog's margins around its content
    constexpr int kInsetX = 40, kInsetY = 24;  // what stays visible of the window around it
    int width = maxContentWidth + kChrome;
    int maxHeight = QWIDGETSIZE_MAX;
    if (const QWidget* window = parent ? parent->window() : nullptr; window && window->isVisible()) {
        width = std::min(width, window->width() - 2 * kInsetX);
        maxHeight = window->height() - 2 * kInsetY;
    }
    // The scroll area's own hint stops short of its content; the content says how tall it wants to be.
    int natural = dialog->sizeHint().height();
    if (auto* scroll = dialog->findChild<QScrollArea*>(); scroll && scroll->widget())
        natural += scroll->widget()->sizeHint().height() - scroll->sizeHint().height() + 2 * scroll->frameWidth();
    dialog->setMaximumHeight(maxHeight);
    dialog->resize(width, std::min(natural, maxHeight));
}

}  // namespace kovalta
