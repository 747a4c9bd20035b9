#pragma once

#include "records/user.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class QToolButton;

namespace kovalta {

struct UserRowActions {
    std::function<void(const User&)> edit;
    std::function<void(const User&)> toggleActive;
    std::function<void(const User&)> remove;
};

// One user of the administration list: avatar, name, e-mail, role, status and
// the row's buttons. It draws its texts itself so that a long list stays
// cheap; activating the row edits the user.
class UserRowCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 84;

    UserRowCard(const UserRowActions* actions, QWidget* parent = nullptr);

    // isSelf: the row of the signed-in user.
    void setUser(const User& user, bool isSelf);
    const User& user() const { return *_user; }

    QSize sizeHint() const override { return {480, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* _button(const QString& tooltip);
    void _placeButtons();

    const UserRowActions* _actions;
    std::optional<User> _user;
    bool _isSelf = false;
    QToolButton* _edit;
    QToolButton* _toggle;
    QToolButton* _delete;
};

}  // namespace kovalta
