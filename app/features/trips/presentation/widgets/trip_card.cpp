/*
 * Paints one trip of the my trips list by hand and places three tool buttons over it that forward
 * to MyTripsActions. setTrip stores the trip and rebuilds names and texts only when the look has
 * changed. It then calls _layoutText, which elides the title and the three detail lines to widths
 * from _geometry and moves the buttons; resizeEvent runs that layout again. paintEvent draws the
 * cached lines at the same geometry, so layout and painting stay in step only while both take
 * their positions from _geometry.
 */
#include "features/trips/presentation/widgets/trip_card.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/text_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace kovalta {

namespace {
constexpr int kPadding = 16;
constexpr int kBadge = 44;
constexpr int kButton = 36;
constexpr int kArrow = 20;
}  // namespace

// `actions` is kept as a pointer and dereferenced on every click, so it must outlive the card.
TripCard::TripCard(const MyTripsActions* actions, QWidget* parent) : CardButton(parent), _actions(actions) {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    // The buttons are created in the order close, edit, delete, which is also their left-to-right
    // order in _layoutText.
    _closeButton = _addButton(QStringLiteral("lock"), QStringLiteral("Cerrar comprobación de viaje"), c.primary,
                              &MyTripsActions::close);
    _editButton =
        _addButton(QStringLiteral("edit"), QStringLiteral("Editar viaje"), c.onSurfaceVariant, &MyTripsActions::edit);
    _deleteButton =
        _addButton(QStringLiteral("delete"), QStringLiteral("Eliminar viaje"), c.error, &MyTripsActions::remove);
    // Clicks before the first setTrip do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_trip) _actions->open(*_trip);
    });
}

// `action` points to a member of MyTripsActions, so one helper wires all three buttons; each click
// calls that function with the trip held at click time, not the trip held at creation.
QToolButton* TripCard::_addButton(const QString& icon, const QString& tooltip, const QColor& color,
                                  std::function<void(const Trip&)> MyTripsActions::*action) {
    auto* button = new QToolButton(this);
    button->setIcon(MaterialIcons::icon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(kButton, kButton);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, action] {
        if (_trip) (_actions->*action)(*_trip);
    });
    return button;
}

namespace {

QFont titleFont(const QFont& base) {
    QFont bold = sizedFont(base, TextSize::subtitle);
    bold.setWeight(QFont::Bold);
    return bold;
}

// A trip without a code shows "Pendiente".
QString statusAndCode(const Trip& trip) {
    return (trip.isClosed() ? QStringLiteral("🔒 Cerrado • ") : QString()) + QStringLiteral("Código: ") +
           trip.codigo().value_or(QStringLiteral("Pendiente"));
}

QString budget(const Trip& trip) {
    return QStringLiteral("Presupuesto: ") + formatMoney(trip.presupuestoAsignado()) + QStringLiteral(" MXN");
}

QString dates(const Trip& trip) {
    return formatDate(trip.fechaInicio()) + QStringLiteral(" al ") + formatDate(trip.fechaFin());
}

}  // namespace

// The same three pieces that are painted on separate lines, joined into one string with " • ".
QString TripCard::subtitleFor(const Trip& trip) {
    return statusAndCode(trip) + QStringLiteral(" • ") + budget(trip) + QStringLiteral(" • ") + dates(trip);
}

void TripCard::setTrip(const Trip& trip) {
    QString subtitle = subtitleFor(trip);
    // The look counts as unchanged only if id, name and the full subtitle all match the previous
    // trip.
    const bool sameLook =
        _trip && _trip->id() == trip.id() && _trip->nombre() == trip.nombre() && _subtitle == subtitle;
    // The trip is stored even when the look is unchanged, so the actions always receive the latest
    // record.
    _trip = trip;
    if (sameLook) return;
    setObjectName(QStringLiteral("trip_card_") + trip.id());
    setText(trip.nombre());
    setAccessibleName(trip.nombre());
    _subtitle = std::move(subtitle);
    setAccessibleDescription(_subtitle);
    // The buttons appear only for editable trips, and _layoutText narrows the dates line by the
    // same rule.
    const bool active = trip.isEditable();
    _closeButton->setObjectName(QStringLiteral("close_trip_button_") + trip.id());
    _editButton->setObjectName(QStringLiteral("edit_trip_button_") + trip.id());
    _deleteButton->setObjectName(QStringLiteral("delete_trip_button_") + trip.id());
    for (auto* b : {_closeButton, _editButton, _deleteButton}) b->setVisible(active);
    _layoutText();
    update();
}

TripCard::Geometry TripCard::_geometry() const {
    Geometry g;
    // The text starts after the padding, the badge and a 14 px gap: 16 + 44 + 14 = 74.
    g.textLeft = kPadding + kBadge + 14;
    // Room is kept for the right padding, the arrow and 8 px, with a floor of 40; at width 400
    // that gives 400 - 16 - 20 - 8 - 74 = 282.
    g.textWidth = qMax(40, width() - kPadding - kArrow - 8 - g.textLeft);
    const QFontMetrics titleMetrics(titleFont(font()));
    const QFontMetrics fm(font());
    // At least one title line is counted, so the block has a height even before the title has been
    // laid out.
    const int titleHeight = titleMetrics.lineSpacing() * int(qMax<qsizetype>(1, _titleLines.size()));
    // The dates share their line with the buttons, so that line is as tall as a button.
    const int blockHeight = titleHeight + 4 + 2 * fm.lineSpacing() + qMax(fm.lineSpacing(), kButton);
    // Centres the block vertically, and pins it to the top when the card is shorter than the
    // block.
    g.top = qMax(0, (height() - blockHeight) / 2);
    g.detailsTop = g.top + titleHeight + 4;
    // The buttons' row is the third detail line, the dates.
    g.buttonsTop = g.detailsTop + 2 * fm.lineSpacing();
    return g;
}

void TripCard::resizeEvent(QResizeEvent* event) {
    CardButton::resizeEvent(event);
    // The elided texts depend on the width, so they are rebuilt after every resize.
    _layoutText();
}

void TripCard::_layoutText() {
    // Nothing to lay out before a trip is set.
    if (!_trip) return;
    const int textWidth = _geometry().textWidth;
    _titleLines = elidedLines(_trip->nombre(), titleFont(font()), textWidth, 2);
    const QFontMetrics fm(font());
    const bool active = _trip->isEditable();
    // With buttons, the dates lose three buttons and 8 px: from 282, that leaves 282 - 108 - 8 =
    // 166, with a floor of 40.
    const int datesWidth = active ? qMax(40, textWidth - 3 * kButton - 8) : textWidth;
    _detailLines = {fm.elidedText(statusAndCode(*_trip), Qt::ElideRight, textWidth),
                    fm.elidedText(budget(*_trip), Qt::ElideRight, textWidth),
                    fm.elidedText(dates(*_trip), Qt::ElideRight, datesWidth)};
    // The geometry is taken again because the new title's line count moves both the details and
    // the buttons' row.
    const Geometry g = _geometry();
    // The three buttons end flush with the text column's right edge, starting at textLeft +
    // textWidth - 108.
    int x = g.textLeft + g.textWidth - 3 * kButton;
    for (auto* b : {_closeButton, _editButton, _deleteButton}) {
        b->move(x, g.buttonsTop);
        x += kButton;
    }
}

QStringList TripCard::paintedLines() const { return _titleLines + _detailLines; }

void TripCard::paintEvent(QPaintEvent*) {
    if (!_trip) return;
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Card background and press/hover state first; the content is painted over it.
    paintCard(p, rect(), theme, cardState());

    const bool closed = _trip->isClosed();
    const QColor badgeColor = closed ? StatusColors::of(theme).blueGrey : c.onPrimaryContainer;
    QColor badgeFill = closed ? badgeColor : c.primaryContainer;
    // A closed trip's badge is a 16% tint of its blue-grey icon colour.
    if (closed) badgeFill.setAlphaF(0.16f);
    const Geometry g = _geometry();
    const QRect badge(kPadding, g.top, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeFill);
    p.drawEllipse(badge);
    p.setPen(badgeColor);
    p.setFont(MaterialIcons::font(22));
    // The icon font turns the name into its glyph.
    p.drawText(badge, Qt::AlignCenter, closed ? QStringLiteral("lock") : QStringLiteral("work"));

    const QFont bold = titleFont(font());
    const QFontMetrics titleMetrics(bold);
    const QFontMetrics fm(font());
    int y = g.top;
    p.setFont(bold);
    p.setPen(c.onSurface);
    for (const auto& line : _titleLines) {
        p.drawText(QRect(g.textLeft, y, g.textWidth, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   line);
        y += titleMetrics.lineSpacing();
    }
    y = g.detailsTop;
    p.setFont(font());
    p.setPen(c.onSurfaceVariant);
    for (qsizetype i = 0; i < _detailLines.size(); ++i) {
        // The dates sit level with the buttons.
        const int lineHeight = i == 2 ? qMax(fm.lineSpacing(), kButton) : fm.lineSpacing();
        p.drawText(QRect(g.textLeft, y, g.textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, _detailLines[i]);
        y += lineHeight;
    }
    p.setFont(MaterialIcons::font(kArrow));
    // The arrow is centred over the card's full height, not over the text block.
    p.drawText(QRect(width() - kPadding - kArrow, 0, kArrow, height()), Qt::AlignCenter,
               QStringLiteral("chevron_right"));
}

}  // namespace kovalta
