/*
 * Draws the signed-in user's initials in a circle tinted by their role, and opens the profile
 * dialog when clicked. The constructor subscribes to the session's change notification. On each
 * change, _follow either hides the chip when nobody is signed in or refreshes its tooltip,
 * accessible name and painting. paintEvent reads the session again on every repaint, so the chip
 * keeps no copy of the user.
 */
#include "features/auth/presentation/widgets/user_profile_chip.h"

#include "core/theme/app_theme.h"
#include "session/session_service.h"
#include "features/auth/presentation/dialogs/user_profile_dialog.h"
#include "features/auth/presentation/widgets/role_colors.h"

#include <QPainter>

namespace kovalta {

UserProfileChip::UserProfileChip(SessionService* sessionService, UsersRepository* usersRepository, QWidget* parent)
    : QAbstractButton(parent), _sessionService(sessionService), _usersRepository(usersRepository) {
    setObjectName(QStringLiteral("user_profile_chip_button"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // sizeHint is kDiameter plus 4, that is 40 by 40. Fixing the size stops layouts from
    // stretching the circle.
    setFixedSize(sizeHint());
    connect(_sessionService, &ChangeNotifier::changed, this, [this] { _follow(); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { UserProfileDialog::show(this, _sessionService, _usersRepository); });
    // Runs once now, so the chip starts hidden or labelled for whoever is already signed in, not
    // only after the first change.
    _follow();
}

QString UserProfileChip::initials() const {
    return _sessionService->hasCurrentUser() ? userInitials(_sessionService->currentUser().nombre()) : QString();
}

void UserProfileChip::_follow() {
    if (!_sessionService->hasCurrentUser()) {
        hide();
        return;
    }
    const User& user = _sessionService->currentUser();
    QString tip = QStringLiteral("%1 (%2)").arg(user.nombre(), user.rol().displayName());
    // The company is appended only when it is present and non-empty, giving "Name (Role) •
    // Company".
    if (!user.empresaNombre().value_or(QString()).isEmpty()) tip += QStringLiteral(" • ") + *user.empresaNombre();
    setToolTip(tip);
    setAccessibleName(tip);
    show();
    update();
}

void UserProfileChip::paintEvent(QPaintEvent*) {
    if (!_sessionService->hasCurrentUser()) return;
    const auto colors = roleBadgeColors(_sessionService->currentUser().rol(), AppTheme::current());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-px inset on each side leaves a 36-wide circle, with room for the 2-px focus ring drawn
    // by the pen.
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(hasFocus() ? QPen(AppTheme::current().scheme().primary, 2) : Qt::NoPen);
    p.setBrush(colors.background);
    p.drawEllipse(circle);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(colors.foreground);
    p.drawText(circle, Qt::AlignCenter, initials());
}

}  // namespace kovalta
