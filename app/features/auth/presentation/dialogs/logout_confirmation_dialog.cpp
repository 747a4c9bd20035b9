/*
 * Builds a logout confirmation in the error colour, with Cancelar wired to reject and Cerrar
 * sesión to accept. show() opens it and reports true only on accept.
 */
#include "features/auth/presentation/dialogs/logout_confirmation_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"

#include <QPushButton>

namespace kovalta {

LogoutConfirmationDialog::LogoutConfirmationDialog(const std::optional<QString>& name, QWidget* parent)
    : AppDialog(QStringLiteral("¿Cerrar sesión?"), QStringLiteral("logout"), AppTheme::current().scheme().error, 440,
                parent) {
    setObjectName(QStringLiteral("logout_dialog"));
    setDismissible(true);
    addParagraph(
        QStringLiteral("Se cerrará la sesión activa de \"%1\" y volverás a la pantalla de selección de usuario / "
                       "inicio de sesión.")
            .arg(name.value_or(QStringLiteral("tu usuario"))));
    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_logout_button"));
    auto* confirm =
        addButton(QStringLiteral("Cerrar sesión"), QStringLiteral("filled"), QStringLiteral("confirm_logout_button"),
                  QStringLiteral("logout"), QStringLiteral("error"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    confirm->setFocus();
}

QCoro::Task<bool> LogoutConfirmationDialog::show(QWidget* context, std::optional<QString> name) {
    // Any result other than Accepted, Cancelar included, returns false.
    const int result = co_await openAndWait(new LogoutConfirmationDialog(name, context));
    co_return result == QDialog::Accepted;
}

}  // namespace kovalta
