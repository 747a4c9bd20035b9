/*
 * Defines the users section, visible only to sessions that can manage users, and a sign-out
 * prompt. One SectionHandle is shared by the view factory and refreshThrough, so the section's
 * refresh button reaches the view built by makeView.
 */
#include "features/auth/presentation/users_section.h"

#include "core/widgets/section_handle.h"
#include "features/auth/presentation/dialogs/logout_confirmation_dialog.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "session/session_service.h"

#include <QPointer>

#include <memory>

namespace kovalta {

AppSection usersSection(UsersRepository* users, SessionService* session) {
    // A shared_ptr keeps the handle alive for as long as any copy of the section holds these
    // lambdas.
    auto handle = std::make_shared<SectionHandle>();
    AppSection section{
        .id = QStringLiteral("manage_users"),
        .title = QStringLiteral("Usuarios y Roles"),
        .icon = QStringLiteral("groups"),
        .visible = [session] { return session->canManageUsers(); },
        .makeView =
            [users, session, handle] {
                return new UsersManagementView(users, session, std::nullopt, std::nullopt, {}, handle.get());
            },
    };
    refreshThrough(section, handle, QStringLiteral("refresh_users_button"), QStringLiteral("Actualizar usuarios"));
    return section;
}

QCoro::Task<> askToSignOut(QWidget* host, SessionService* session) {
    QPointer guard(host);
    std::optional<QString> name;
    if (session->hasCurrentUser()) name = session->currentUser().nombre();
    // Uses the signed-in user's name when there is one, and nullopt otherwise.
    const bool confirmed = co_await LogoutConfirmationDialog::show(host, name);
    // Logs out only if the user confirmed and the host still exists.
    if (!guard || !confirmed) co_return;
    co_await session->logout();
}

}  // namespace kovalta
