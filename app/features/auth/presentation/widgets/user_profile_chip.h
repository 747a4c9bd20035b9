#pragma once

#include <QAbstractButton>

namespace kovalta {

class SessionService;
class UsersRepository;

// The signed-in user's initials in a circle of the role's colours, for the
// main screen's title bar; it opens the profile dialog. Hidden while nobody
// is signed in, redrawn when the session changes.
class UserProfileChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;

    UserProfileChip(SessionService* sessionService, UsersRepository* usersRepository, QWidget* parent = nullptr);

    QString initials() const;
    QSize sizeHint() const override { return {kDiameter + 4, kDiameter + 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _follow();
    SessionService* _sessionService;
    UsersRepository* _usersRepository;
};

}  // namespace kovalta
