/*
 * Declares the profile dialog, which show() builds and awaits. It holds raw SessionService and
 * UsersRepository pointers that are used without null checks, also after awaits. It also holds a
 * copy of the signed-in user, which _render draws into _body.
 */
#pragma once

#include "core/widgets/app_dialog.h"
#include "records/user.h"

#include <QCoroTask>

#include <optional>

class QToolButton;

namespace kovalta {

class SessionService;
class UsersRepository;

// The signed-in user's employee record, with copy buttons, "Editar mis datos"
// and sign-out. Clicking outside or Escape closes it.
class UserProfileDialog : public AppDialog {
    Q_OBJECT
public:
    UserProfileDialog(SessionService* sessionService, UsersRepository* usersRepository, QWidget* parent);
    static QCoro::Task<> show(QWidget* context, SessionService* sessionService, UsersRepository* usersRepository);

    QCoro::Task<> editProfile();
    QCoro::Task<> confirmLogout();
    void copyToClipboard(const QString& label, const QString& value);
    const std::optional<User>& currentUser() const { return _currentUser; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _render();
    QWidget* _buildHeader(const User& user);
    QWidget* _buildCompanyBox(const User& user);
    // Only the key, label and value are required; without a copy label there is no copy button,
    // and without an icon name no icon.
    void _addLine(QWidget* parent, const QString& key, const QString& label, const std::optional<QString>& value,
                  const QString& copyLabel = {}, const QString& iconName = {}, bool multiLine = false);

    SessionService* _sessionService;
    UsersRepository* _usersRepository;
    std::optional<User> _currentUser;
    QWidget* _body = nullptr;
    // The floating close icon, positioned in resizeEvent rather than by a layout.
    QToolButton* _close;
};

}  // namespace kovalta
