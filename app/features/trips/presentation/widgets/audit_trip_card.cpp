/*
 * Paints one trip inside an owner's open card from the Trip stored by setTrip and whether it
 * belongs to the signed-in user. setTrip also sets the object name, text, accessible name and
 * description, and the description doubles as the details line under the name. paintEvent draws a
 * nested card, a status disc on the left and an arrow on the right. _paintLines then fills the
 * space between them with the name, the details and the status chips.
 */
#include "features/trips/presentation/widgets/audit_trip_card.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text_style.h"
#include "records/sat_status.h"
#include "features/trips/presentation/widgets/audit_card_painting.h"

#include <QPainter>

namespace kovalta {

namespace {
constexpr int kPadding = 14;
constexpr int kDisc = 36;
constexpr int kArrow = 16;

QString detailsOf(const Trip& trip) {
    // A trip without a code shows "Pendiente"; the budget and dates go through the shared
    // formatters.
    return QStringLiteral("Código: %1 • Presupuesto: %2 MXN • %3 al %4")
        .arg(trip.codigo().value_or(QStringLiteral("Pendiente")), formatMoney(trip.presupuestoAsignado()),
             formatDate(trip.fechaInicio()), formatDate(trip.fechaFin()));
}

// What a screen reader says of the card: its name, then what needs attention.
QString spokenName(const Trip& trip) {
    // The count is appended only for trips with cancelled invoices, so otherwise the spoken name
    // equals the shown name.
    if (trip.cfdiCancelados() == 0) return trip.nombre();
    return QStringLiteral("%1, %2").arg(trip.nombre(), cancelledInvoicesText(trip.cfdiCancelados()));
}

// Green for active and blue-grey for any other status; the disc and the status chip share this
// colour.
QColor statusColor(bool active) {
    const AuditColors colors = AuditColors::current();
    return active ? colors.green : colors.blueGrey;
}
}  // namespace

AuditTripCard::AuditTripCard(QWidget* parent) : CardButton(parent) {}

// Called on each bind. It replaces the trip and schedules a repaint.
void AuditTripCard::setTrip(const Trip& trip, bool own) {
    _trip = trip;
    _own = own;
    setObjectName(QStringLiteral("audit_trip_card_") + trip.id());
    setText(trip.nombre());
    setAccessibleName(spokenName(trip));
    setAccessibleDescription(detailsOf(trip));
    update();
}

// Only valid once a trip is set; its callers are reached only from paintEvent, which returns first
// when none is set.
bool AuditTripCard::_isActive() const { return _trip->estatus() == TripStatus::activo; }

QList<Pill> AuditTripCard::_chips() const {
    const bool active = _isActive();
    QColor background = statusColor(active);
    background.setAlphaF(0.16f);
    // The status chip always comes first, and any status other than activo reads as closed for
    // review.
    QList<Pill> chips{{active ? QStringLiteral("Activo (En captura)") : QStringLiteral("Cerrado para revisión"),
                       statusColor(active), background}};
    // A second chip, on the error colours with a cancel icon, appears only when the trip has
    // cancelled invoices.
    if (const int cancelled = _trip->cfdiCancelados(); cancelled > 0) {
        const AuditColors colors = AuditColors::current();
        chips.append(
            {cancelledInvoicesText(cancelled), colors.errorText, colors.errorBackground, QStringLiteral("cancel")});
    }
    return chips;
}

void AuditTripCard::paintEvent(QPaintEvent*) {
    if (!_trip) return;
    const AppTheme& theme = AppTheme::current();
    const AuditColors colors = AuditColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardState state = cardState();
    // Marks the card as nested inside the owner's open card.
    state.nested = true;
    paintCard(p, rect(), theme, state);

    const bool active = _isActive();
    const QRect disc(kPadding, height() / 2 - kDisc / 2, kDisc, kDisc);
    p.setPen(Qt::NoPen);
    p.setBrush(statusColor(active));
    p.drawEllipse(disc);
    paintIcon(p, disc, active ? QStringLiteral("work") : QStringLiteral("lock"),
              active ? colors.onGreen : colors.onBlueGrey, 20);
    // Both the disc and the arrow are centred vertically; the extra 1 px keeps the arrow off the
    // right edge.
    const QRect arrow(width() - 1 - kPadding - kArrow, height() / 2 - kArrow / 2, kArrow, kArrow);
    paintIcon(p, arrow, QStringLiteral("arrow_forward_ios"), theme.scheme().onSurfaceVariant, 14);

    // The text fills the space from 14 px past the disc to 12 px before the arrow.
    _paintLines(p, disc.right() + 14, arrow.left() - 12);
}

void AuditTripCard::_paintLines(QPainter& p, int left, int right) const {
    const auto& scheme = AppTheme::current().scheme();
    const AuditColors colors = AuditColors::current();
    QFont nameFont = font();
    nameFont.setBold(true);
    const QFont detailsFont = sizedFont(font(), TextSize::bodySmall);
    QFont chipFont = sizedFont(font(), TextSize::caption);
    chipFont.setBold(true);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailsMetrics(detailsFont);
    const QFontMetrics chipMetrics(chipFont);

    // The name, and whose trip it is when it is the signed-in user's.
    const Pill own{QStringLiteral("Tu viaje personal"), colors.amberText, colors.amberBackground,
                   QStringLiteral("person")};
    // Space for the own-trip pill plus its 8 px gap is reserved only on the signed-in user's
    // trips.
    const int ownWidth = _own ? own.width(chipFont) + 8 : 0;
    const QString& name = _trip->nombre();
    // Sized like the owner's name: its own width plus 2, reduced to leave room for the pill, never
    // below 40.
    const int nameWidth = std::max(40, std::min(nameMetrics.horizontalAdvance(name) + 2, right - left - ownWidth));
    const QRect nameBox(left, 10, nameWidth, nameMetrics.height());
    p.setFont(nameFont);
    p.setPen(scheme.onSurface);
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, nameMetrics.elidedText(name, Qt::ElideRight, nameWidth));
    if (_own) own.paint(p, nameBox.right() + 8, nameBox.center().y(), chipFont);

    // Code, budget and dates.
    const QRect detailsBox(left, nameBox.bottom() + 5, right - left, detailsMetrics.height());
    p.setFont(detailsFont);
    p.setPen(scheme.onSurfaceVariant);
    p.drawText(detailsBox, Qt::AlignVCenter | Qt::AlignLeft,
               detailsMetrics.elidedText(accessibleDescription(), Qt::ElideRight, right - left));

    // The chips, then the signed-in user's note on their own trip.
    const int chipsTop = detailsBox.bottom() + 6;
    int x = left;
    // Each chip is centred on the chip row with 10 px after it, so x ends where the note can
    // begin.
    for (const Pill& chip : _chips()) x = chip.paint(p, x, chipsTop + chipMetrics.height() / 2 + 3, chipFont) + 10;
    if (_own) {
        QFont note = sizedFont(font(), TextSize::caption);
        note.setItalic(true);
        p.setFont(note);
        p.setPen(scheme.onSurfaceVariant);
        // Shown only on the user's own trips, in italic caption, filling the rest of the chip row.
        p.drawText(QRect(x, chipsTop, right - x, chipMetrics.height() + 6), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("🔒 Candado antifraude activo"));
    }
}

}  // namespace kovalta
