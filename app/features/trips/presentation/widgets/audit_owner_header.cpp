/*
 * Paints one owner's head in the audit list from what setOwner stores: the user, their active-trip
 * count, whether they are the signed-in user and whether the card is open. setOwner also sets the
 * object name, text, accessible name and description, and paintEvent reuses that description as
 * the details line. When closed the head draws its own card; when open it only veils its area. The
 * right side is laid out from the chevron leftwards, and the name gets the room that remains after
 * its badges.
 */
#include "features/trips/presentation/widgets/audit_owner_header.h"

#include "core/theme/app_theme.h"
#include "core/widgets/text_style.h"
#include "features/trips/presentation/widgets/audit_card_painting.h"

#include <QPainter>

namespace kovalta {

namespace {
constexpr int kPadding = 16;
constexpr int kAvatar = 40;
constexpr int kChevron = 24;

QFont weighted(const QFont& base, TextSize size, QFont::Weight weight) {
    QFont font = sizedFont(base, size);
    font.setWeight(weight);
    return font;
}
}  // namespace

AuditOwnerHeader::AuditOwnerHeader(QWidget* parent) : CardButton(parent) {}

// Called on each bind. It replaces all the shown state and schedules a repaint.
void AuditOwnerHeader::setOwner(const AuditUserGroup& group, bool isSignedInUser, bool open) {
    const User& user = group.user;
    _user = user;
    _activeTrips = group.activeTrips.size();
    _isSignedInUser = isSignedInUser;
    _open = open;
    setObjectName(QStringLiteral("audit_user_header_") + user.id());
    setText(user.nombre());
    setAccessibleName(QStringLiteral("%1, %2").arg(user.nombre(), activeTripsText(_activeTrips)));
    QString details = user.email();
    // The department is appended only when present and not empty, giving "email • department".
    if (user.departamento() && !user.departamento()->isEmpty()) details += QStringLiteral(" • ") + *user.departamento();
    setAccessibleDescription(details);
    update();
}

void AuditOwnerHeader::paintEvent(QPaintEvent*) {
    // Nothing is painted before the first setOwner.
    if (!_user) return;
    const AppTheme& theme = AppTheme::current();
    const auto& scheme = theme.scheme();
    const AuditColors colors = AuditColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Inset by 2 px on each side. When open, the bottom is not inset, so the head meets the trips
    // below.
    const QRect header = rect().adjusted(2, 2, -2, _open ? 0 : -2);
    if (!_open) {
        paintCard(p, rect(), theme, cardState());
    } else {
        // The list draws the open card around the owner and the trips; the head shows the pointer and the focus.
        CardState state = cardState();
        state.open = true;
        // Only a veil with some opacity is drawn; otherwise the list's card shows through
        // untouched.
        if (const QColor veil = theme.cardVeil(state); veil.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(veil);
            p.drawRoundedRect(header, AppTheme::kCardRadius - 2, AppTheme::kCardRadius - 2);
        }
    }

    const QFont base = font();
    const QFont nameFont = weighted(base, TextSize::subtitle, QFont::Bold);
    const QFont pillFont = weighted(base, TextSize::caption, QFont::Bold);
    const int centreY = header.center().y();

    // The avatar with the first letter.
    const QRect avatar(header.left() + kPadding, centreY - kAvatar / 2, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.primaryContainer);
    p.drawEllipse(avatar);
    p.setPen(scheme.onPrimaryContainer);
    p.setFont(weighted(base, TextSize::subtitle, QFont::Bold));
    const QString& name = _user->nombre();
    // An empty name shows "U".
    p.drawText(avatar, Qt::AlignCenter, name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper());

    // Right side: the chevron, then the active trips.
    const QRect chevron(header.right() - kPadding - kChevron, centreY - kChevron / 2, kChevron, kChevron);
    paintIcon(p, chevron, _open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
              scheme.onSurfaceVariant, kChevron);
    const bool anyActive = _activeTrips > 0;
    QColor activeBackground = colors.green;
    // Green text on green at 16% opacity; with no active trips the pill uses the grey pair
    // instead.
    activeBackground.setAlphaF(0.16f);
    const Pill active{activeTripsText(_activeTrips), anyActive ? colors.green : colors.greyText,
                      anyActive ? activeBackground : colors.greyBackground, QStringLiteral("flight")};
    // The pill's left edge comes from its width, so its right edge lands 12 px left of the
    // chevron.
    const int activeLeft = chevron.left() - 12 - active.width(pillFont);
    active.paint(p, activeLeft, centreY, pillFont);

    // The name and its badges; the e-mail and department under them.
    const Pill role{_user->rol().displayName(), scheme.onSecondaryContainer, scheme.secondaryContainer};
    const Pill self{QStringLiteral("Tu usuario"), colors.amberText, colors.amberBackground};
    const int textLeft = avatar.right() + 14;
    const int textRight = activeLeft - 12;
    const QFontMetrics nameMetrics(nameFont);
    // The room the badges need after the name: an 8 px gap and the role pill, plus 6 px and the
    // self pill for the signed-in user.
    const int badgesWidth = 8 + role.width(pillFont) + (_isSignedInUser ? 6 + self.width(pillFont) : 0);
    // The name gets its own width plus 2, reduced to leave room for the badges but never below 40.
    // Example: with 300 px between the text edges and 120 px of badges, a 250 px name gets 180 px
    // and is elided.
    const int nameWidth =
        std::max(40, std::min(nameMetrics.horizontalAdvance(name) + 2, textRight - textLeft - badgesWidth));
    // The name line sits 9 px above the centre, which leaves room for the details line below it.
    const QRect nameBox(textLeft, centreY - nameMetrics.height() / 2 - 9, nameWidth, nameMetrics.height());
    p.setPen(scheme.onSurface);
    p.setFont(nameFont);
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, nameMetrics.elidedText(name, Qt::ElideRight, nameWidth));
    // The badges are centred on the name's line and chained from its right edge.
    const int roleRight = role.paint(p, nameBox.right() + 8, nameBox.center().y(), pillFont);
    if (_isSignedInUser) self.paint(p, roleRight + 6, nameBox.center().y(), pillFont);

    const QFont detailsFont = sizedFont(base, TextSize::bodySmall);
    const QFontMetrics detailsMetrics(detailsFont);
    p.setFont(detailsFont);
    p.setPen(scheme.onSurfaceVariant);
    // The details line sits 6 px under the name, spans the full text width, and is elided at the
    // right.
    p.drawText(QRect(textLeft, nameBox.bottom() + 6, textRight - textLeft, detailsMetrics.height()),
               Qt::AlignVCenter | Qt::AlignLeft,
               detailsMetrics.elidedText(accessibleDescription(), Qt::ElideRight, textRight - textLeft));
}

}  // namespace kovalta
