/*
 * Paints the audit list as cards. Each owner row is the top of a card, with an avatar, the name,
 * role badges, a contact line and an active trips pill. When the owner is open, the trip rows
 * below carry that card's border down around inset trip tiles, and the last trip rounds off its
 * bottom. sizeHint and the paint methods agree on the gaps: a closed owner row keeps a card gap
 * below it, row 0 adds a gap under the divider, and the last trip adds the closing gaps. Colours
 * are read from the current theme on every paint.
 */
#include "features/trips/presentation/widgets/audit_card_delegate.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/material_icons.h"
#include "features/trips/presentation/widgets/audit_trips_model.h"

#include <QPainter>
#include <QPainterPath>

namespace kovalta {

namespace {

// Horizontal inset of the content inside a card, in pixels.
constexpr int kPadding = 16;
constexpr int kRadius = AppTheme::kCardRadius;

// The audit cards' colours of meaning, from the theme's status colours.
struct AuditColors {
    QColor green, onGreen, blueGrey, onBlueGrey, amberBackground, amberText, greyBackground, greyText;

    // Built on each paint, so a theme change shows on the next repaint.
    static AuditColors current() {
        const AppTheme& theme = AppTheme::current();
        const auto& s = theme.scheme();
        const StatusColors status = StatusColors::of(theme);
        // Icons on a green or blue-grey disc: white on the dark shades of the light theme, dark on the light ones.
        const QColor onDisc = status.onSuccess;
        return {status.success,         onDisc,           status.blueGrey,  onDisc,
                status.amberBackground, status.amberText, s.surfaceVariant, s.onSurfaceVariant};
    }
};

// Scales a copy of the font and sets bold and italic explicitly. For example, factor 0.85 on a 10
// pt font gives 8.5 pt, and italic is cleared unless it is asked for.
QFont withSize(QFont font, qreal factor, bool bold = false, bool italic = false) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// A rounded badge of text (and an optional icon) whose left edge is at x,
// vertically centred on centreY; answers its right edge.
int drawBadge(QPainter* p, int x, int centreY, const QString& text, const QFont& font, const QColor& fg,
              const QColor& bg, const QString& icon = {}) {
    // The width is 8 px of padding on each side plus the text, plus the icon and a 4 px gap when
    // there is an icon. The height is the line plus 6. Example: text 50 px wide with line height
    // 14 and an icon gives 50 + 16 + 18 = 84 px wide and 20 px tall.
    const QFontMetrics fm(font);
    const int iconSize = icon.isEmpty() ? 0 : fm.height();
    const int width = fm.horizontalAdvance(text) + 16 + (iconSize ? iconSize + 4 : 0);
    const QRect box(x, centreY - fm.height() / 2 - 3, width, fm.height() + 6);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    // A radius of half the height makes both ends fully round.
    p->drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    p->setPen(fg);
    int textX = box.left() + 8;
    if (iconSize) {
        p->setFont(MaterialIcons::font(iconSize));
        p->drawText(QRect(textX, box.top(), iconSize, box.height()), Qt::AlignCenter, icon);
        textX += iconSize + 4;
    }
    p->setFont(font);
    p->drawText(QRect(textX, box.top(), box.right() - textX, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    // QRect::right() is left + width - 1, so callers add their own gap after it.
    return box.right();
}

void drawIcon(QPainter* p, const QRect& box, const QString& icon, const QColor& color, int size) {
    p->setPen(color);
    p->setFont(MaterialIcons::font(size));
    p->drawText(box, Qt::AlignCenter, icon);
}

// The owner card's outline: its rounded top on the owner row, its sides on
// the trip rows, its rounded bottom on the last trip row.
void drawCardOutline(QPainter* p, const QRect& card, bool roundTop, bool roundBottom, const QColor& fill,
                     const QPen& border) {
    // The sides that should not be round are pushed 2 × kRadius past the row and clipped away, so
    // only the wanted corners appear and the border runs straight into the neighbouring rows. The
    // clip is widened 2 px sideways so the stroke is not cut, and downward only when the bottom is
    // round.
    QRect shape = card;
    if (!roundTop) shape.setTop(card.top() - 2 * kRadius);
    if (!roundBottom) shape.setBottom(card.bottom() + 2 * kRadius);
    p->save();
    p->setClipRect(card.adjusted(-2, 0, 2, roundBottom ? 2 : 0));
    p->setPen(border);
    p->setBrush(fill);
    // Insetting by half the pen width keeps the whole stroke inside the shape.
    const qreal inset = border.widthF() / 2;
    p->drawRoundedRect(QRectF(shape).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    p->restore();
}

QColor cardFill() {
    const AppTheme& theme = AppTheme::current();
    return theme.cardSurface();
}

}  // namespace

// isOpen says whether an owner row is expanded; it is called on every size and paint request.
AuditCardDelegate::AuditCardDelegate(const AuditTripsModel* model, std::function<bool(const QModelIndex&)> isOpen,
                                     QObject* parent)
    : QStyledItemDelegate(parent), _model(model), _isOpen(std::move(isOpen)) {}

// An owner row has a fixed height, plus the card gap when closed, because an open card continues
// into its trips. A trip row is the tile plus one gap, another gap on row 0, and on the last trip
// another gap and the card gap. For example, a trip on row 0 that is also last gets kTripHeight +
// 3 × kTripGap + kCardGap.
QSize AuditCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = option.rect.width();
    if (_model->groupAt(index)) return {width, kOwnerHeight + (_isOpen(index) ? 0 : kCardGap)};
    int height = kTripHeight + kTripGap;
    if (index.row() == 0) height += kTripGap;  // under the divider
    if (_model->isLastTrip(index)) height += kTripGap + kCardGap;
    return {width, height};
}

// Rows that are neither an owner nor a trip paint nothing. The painter is saved and restored so
// the settings made here do not carry over to other rows.
void AuditCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (_model->groupAt(index))
        paintOwner(painter, option, index);
    else if (_model->tripAt(index))
        paintTrip(painter, option, index);
    painter->restore();
}

void AuditCardDelegate::paintOwner(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AuditUserGroup& group = *_model->groupAt(index);
    const User& user = group.user;
    const auto& scheme = AppTheme::current().scheme();
    const AuditColors colors = AuditColors::current();
    const bool open = _isOpen(index);
    // A closed card leaves kCardGap empty below it, matching sizeHint. An open card fills the row
    // and keeps its bottom square so the trip rows can continue it.
    const QRect card = open ? option.rect : option.rect.adjusted(0, 0, 0, -kCardGap);

    // An open owner gets the 2 px primary pen that paintTrip also uses for the continued sides.
    const QPen border = open ? QPen(scheme.primary, 2) : QPen(AppTheme::current().cardBorder(), 1);
    drawCardOutline(p, card, true, !open, cardFill(), border);
    // The header is inset inside the border so the hover fill does not cover it.
    const QRect header = card.adjusted(2, 2, -2, open ? 0 : -2);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        QColor hover = scheme.onSurface;
        // Focus gives a stronger tint (10%) than hover (5%).
        hover.setAlphaF(option.state & QStyle::State_HasFocus ? 0.10f : 0.05f);
        p->setPen(Qt::NoPen);
        p->setBrush(hover);
        p->drawRoundedRect(header, kRadius - 2, kRadius - 2);
    }

    const QFont base = option.font;
    const QFont bold = withSize(base, 1.05, true);
    const QFont small = withSize(base, 0.85, true);
    const int centreY = header.center().y();

    // Avatar with the first letter.
    const QRect avatar(header.left() + kPadding, centreY - 20, 40, 40);
    p->setPen(Qt::NoPen);
    p->setBrush(scheme.primaryContainer);
    p->drawEllipse(avatar);
    p->setPen(scheme.onPrimaryContainer);
    p->setFont(withSize(base, 1.15, true));
    // An empty name shows U.
    p->drawText(avatar, Qt::AlignCenter,
                user.nombre().isEmpty() ? QStringLiteral("U") : user.nombre().left(1).toUpper());

    // Right side: chevron, then the active trips pill.
    const QRect chevron(header.right() - kPadding - 24, centreY - 12, 24, 24);
    drawIcon(p, chevron, open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), scheme.onSurfaceVariant,
             24);
    // The pill is green with a 16% tint when the user has any active trip, grey otherwise.
    const QString pillText = activeTripsText(group.activeTrips.size());
    const bool anyActive = !group.activeTrips.isEmpty();
    const QColor pillFg = anyActive ? colors.green : colors.greyText;
    QColor pillBg = anyActive ? colors.green : colors.greyBackground;
    if (anyActive) pillBg.setAlphaF(0.16f);
    // Sized the way drawBadge sizes a badge with an icon, so the pill ends 12 px left of the
    // chevron.
    const int pillWidth = QFontMetrics(small).horizontalAdvance(pillText) + 16 + QFontMetrics(small).height() + 4;
    const int pillLeft = chevron.left() - 12 - pillWidth;
    drawBadge(p, pillLeft, centreY, pillText, small, pillFg, pillBg, QStringLiteral("flight"));

    // Name, badges; email and department under them.
    const int textLeft = avatar.right() + 14;
    const int textRight = pillLeft - 12;
    const QFontMetrics boldMetrics(bold);
    // The name line sits above the centre, leaving room for the contact line below it.
    const int line1 = centreY - boldMetrics.height() / 2 - 9;
    const QFont badgeFont = withSize(base, 0.78, true);
    // Room for the role badge and, on the signed-in user's own card, the Tu usuario badge; each
    // badge gets 24 px on top of its text for padding and spacing.
    const int badgesWidth = QFontMetrics(badgeFont).horizontalAdvance(user.rol().displayName()) + 24 +
                            (user.id() == _model->signedInUserId()
                                 ? QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("Tu usuario")) + 24
                                 : 0);
    // The name gets its natural width, but never more than what is left after the badges and never
    // less than 40 px. A long name is elided, and the badges follow right after it.
    const int nameWidth =
        std::max(40, std::min(boldMetrics.horizontalAdvance(user.nombre()) + 2, textRight - textLeft - badgesWidth));
    p->setPen(scheme.onSurface);
    p->setFont(bold);
    const QRect nameBox(textLeft, line1, nameWidth, boldMetrics.height());
    p->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                boldMetrics.elidedText(user.nombre(), Qt::ElideRight, nameWidth));
    // Each badge starts after the previous badge's right edge plus a gap.
    int x = nameBox.right() + 8;
    x = drawBadge(p, x, nameBox.center().y(), user.rol().displayName(), badgeFont, scheme.onSecondaryContainer,
                  scheme.secondaryContainer) +
        6;
    if (user.id() == _model->signedInUserId())
        drawBadge(p, x, nameBox.center().y(), QStringLiteral("Tu usuario"), badgeFont, colors.amberText,
                  colors.amberBackground);

    QString second = user.email();
    // The department is appended only when it is present and not empty.
    if (user.departamento() && !user.departamento()->isEmpty()) second += QStringLiteral(" • ") + *user.departamento();
    const QFont regular = withSize(base, 0.92);
    const QFontMetrics regularMetrics(regular);
    p->setFont(regular);
    p->setPen(scheme.onSurfaceVariant);
    p->drawText(QRect(textLeft, nameBox.bottom() + 6, textRight - textLeft, regularMetrics.height()),
                Qt::AlignVCenter | Qt::AlignLeft,
                regularMetrics.elidedText(second, Qt::ElideRight, textRight - textLeft));
}

void AuditCardDelegate::paintTrip(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Trip rows are drawn as part of their open owner's card.
    const Trip& trip = *_model->tripAt(index);
    const auto& scheme = AppTheme::current().scheme();
    const AuditColors colors = AuditColors::current();
    const bool last = _model->isLastTrip(index);
    const bool first = index.row() == 0;

    // The owner card continues around its trips.
    const QRect container = last ? option.rect.adjusted(0, 0, 0, -kCardGap) : option.rect;
    // Sides square at the top, and round at the bottom only on the last trip, with the same pen as
    // the open owner row.
    drawCardOutline(p, container, false, last, cardFill(), QPen(scheme.primary, 2));
    // Row 0 draws a divider along its top to separate it from the owner header, inset 2 px to meet
    // the border.
    if (first) {
        p->setPen(QPen(scheme.outlineVariant, 1));
        p->drawLine(container.left() + 2, container.top(), container.right() - 2, container.top());
    }

    // Row 0 starts its tile one gap lower to clear the divider, matching the extra gap in
    // sizeHint.
    const int top = container.top() + (first ? 2 * kTripGap : kTripGap);
    const QRect card(container.left() + kPadding, top, container.width() - 2 * kPadding, kTripHeight);
    QColor tripFill = scheme.surfaceVariant;
    // The tile tint is more transparent in the dark theme.
    tripFill.setAlphaF(AppTheme::current().isDark() ? 0.35f : 0.45f);
    p->setPen(QPen(AppTheme::current().cardBorder(), 1));
    p->setBrush(tripFill);
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        QColor hover = scheme.primary;
        hover.setAlphaF(option.state & QStyle::State_HasFocus ? 0.14f : 0.07f);
        // Focus adds a primary outline and a stronger tint, while hover only tints.
        p->setPen(option.state & QStyle::State_HasFocus ? QPen(scheme.primary, 1.5) : Qt::NoPen);
        p->setBrush(hover);
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

    // Any status other than activo is drawn as closed, with the blue-grey colour and the lock
    // icon.
    const bool active = trip.estatus() == TripStatus::activo;
    const bool own = trip.usuarioId() == _model->signedInUserId();
    const QColor statusColor = active ? colors.green : colors.blueGrey;
    const QRect badge(card.left() + 14, card.center().y() - 18, 36, 36);
    p->setPen(Qt::NoPen);
    p->setBrush(statusColor);
    p->drawEllipse(badge);
    drawIcon(p, badge, active ? QStringLiteral("work") : QStringLiteral("lock"),
             active ? colors.onGreen : colors.onBlueGrey, 20);

    const QRect arrow(card.right() - 14 - 16, card.center().y() - 8, 16, 16);
    drawIcon(p, arrow, QStringLiteral("arrow_forward_ios"), scheme.onSurfaceVariant, 14);

    const QFont base = option.font;
    const QFont bold = withSize(base, 1.0, true);
    const QFont regular = withSize(base, 0.88);
    const QFont chipFont = withSize(base, 0.78, true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics regularMetrics(regular);
    const int left = badge.right() + 14;
    const int right = arrow.left() - 12;

    const int line1 = card.top() + 10;
    // Space kept for the own-trip badge: drawBadge's width for a badge with an icon, plus 8 px for
    // the gap before it.
    const int ownWidth = own ? QFontMetrics(chipFont).horizontalAdvance(QStringLiteral("Tu viaje personal")) + 16 +
                                   QFontMetrics(chipFont).height() + 12
                             : 0;
    const int nameWidth =
        std::max(40, std::min(boldMetrics.horizontalAdvance(trip.nombre()) + 2, right - left - ownWidth));
    p->setFont(bold);
    p->setPen(scheme.onSurface);
    const QRect nameBox(left, line1, nameWidth, boldMetrics.height());
    p->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                boldMetrics.elidedText(trip.nombre(), Qt::ElideRight, nameWidth));
    if (own)
        drawBadge(p, nameBox.right() + 8, nameBox.center().y(), QStringLiteral("Tu viaje personal"), chipFont,
                  colors.amberText, colors.amberBackground, QStringLiteral("person"));

    // A trip with no code shows Pendiente; the amount and both dates go through the shared
    // formatters.
    const QString details =
        QStringLiteral("Código: %1 • Presupuesto: %2 MXN • %3 al %4")
            .arg(trip.codigo().value_or(QStringLiteral("Pendiente")), formatMoney(trip.presupuestoAsignado()),
                 formatDate(trip.fechaInicio()), formatDate(trip.fechaFin()));
    p->setFont(regular);
    p->setPen(scheme.onSurfaceVariant);
    const QRect detailsBox(left, nameBox.bottom() + 5, right - left, regularMetrics.height());
    p->drawText(detailsBox, Qt::AlignVCenter | Qt::AlignLeft,
                regularMetrics.elidedText(details, Qt::ElideRight, right - left));

    QColor chipBg = statusColor;
    chipBg.setAlphaF(0.16f);
    // The centre is chosen so the chip's top falls 6 px under the details line, the same top the
    // note's box uses. The returned right edge places the note.
    const int chipRight =
        drawBadge(p, left, detailsBox.bottom() + 6 + QFontMetrics(chipFont).height() / 2 + 3,
                  active ? QStringLiteral("Activo (En captura)") : QStringLiteral("Cerrado para revisión"), chipFont,
                  statusColor, chipBg);
    // Own trips add a note beside the chip, filling the space up to the arrow.
    if (own) {
        const QFont note = withSize(base, 0.82, false, true);
        p->setFont(note);
        p->setPen(scheme.onSurfaceVariant);
        p->drawText(
            QRect(chipRight + 10, detailsBox.bottom() + 6, right - chipRight - 10, QFontMetrics(chipFont).height() + 6),
            Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("🔒 Candado antifraude activo"));
    }
}

}  // namespace kovalta
