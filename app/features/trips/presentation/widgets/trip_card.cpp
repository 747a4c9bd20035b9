#include "features/trips/presentation/widgets/trip_card.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"

#include <QKeyEvent>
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

TripCard::TripCard(const MyTripsActions* actions, QWidget* parent) : QAbstractButton(parent), _actions(actions) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    _closeButton = _addButton(QStringLiteral("lock"), QStringLiteral("Cerrar comprobación de viaje"), c.primary,
                              &MyTripsActions::close);
    _editButton = _addButton(QStringLiteral("edit"), QStringLiteral("Editar viaje"), c.onSurfaceVariant, &MyTripsActions::edit);
    _deleteButton = _addButton(QStringLiteral("delete"), QStringLiteral("Eliminar viaje"), c.error, &MyTripsActions::remove);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_trip) _actions->open(*_trip);
    });
}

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

QString TripCard::subtitleFor(const Trip& trip) {
    QString text;
    if (trip.isClosed()) text += QStringLiteral("🔒 Cerrado • ");
    text += QStringLiteral("Código: ") + trip.codigo().value_or(QStringLiteral("Pendiente"));
    text += QStringLiteral(" • Presupuesto: ") + formatMoney(trip.presupuestoAsignado()) + QStringLiteral(" MXN • ");
    text += formatDate(trip.fechaInicio()) + QStringLiteral(" al ") + formatDate(trip.fechaFin());
    return text;
}

void TripCard::setTrip(const Trip& trip) {
    QString subtitle = subtitleFor(trip);
    const bool sameLook = _trip && _trip->id() == trip.id() && _trip->nombre() == trip.nombre() && _subtitle == subtitle;
    _trip = trip;
    if (sameLook) return;
    setObjectName(QStringLiteral("trip_card_") + trip.id());
    setText(trip.nombre());
    setAccessibleName(trip.nombre());
    _subtitle = std::move(subtitle);
    setAccessibleDescription(_subtitle);
    const bool active = trip.isEditable();
    _closeButton->setObjectName(QStringLiteral("close_trip_button_") + trip.id());
    _editButton->setObjectName(QStringLiteral("edit_trip_button_") + trip.id());
    _deleteButton->setObjectName(QStringLiteral("delete_trip_button_") + trip.id());
    for (auto* b : {_closeButton, _editButton, _deleteButton}) b->setVisible(active);
    _layoutText();
    update();
}

int TripCard::_textRight() const {
    int right = width() - kPadding - kArrow - 4;
    if (_trip && _trip->isEditable()) right -= 3 * kButton + 8;
    return right;
}

void TripCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    int x = width() - kPadding - kArrow - 4 - 3 * kButton;
    const int y = (height() - kButton) / 2;
    for (auto* b : {_closeButton, _editButton, _deleteButton}) {
        b->move(x, y);
        x += kButton;
    }
    _layoutText();
}

void TripCard::_layoutText() {
    if (!_trip) return;
    const int textLeft = kPadding + kBadge + 14;
    const int width = qMax(40, _textRight() - textLeft);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    bold.setPointSizeF(font().pointSizeF() * 1.08);
    _titleLine = QFontMetrics(bold).elidedText(_trip->nombre(), Qt::ElideRight, width);
    _subtitleLines = elidedLines(_subtitle, font(), width, 2);
}

QStringList TripCard::paintedLines() const { return QStringList{_titleLine} + _subtitleLines; }

void TripCard::paintEvent(QPaintEvent*) {
    if (!_trip) return;
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? c.primary : theme.cardBorder(), hasFocus() ? 2 : 1));
    p.setBrush(theme.isDark() ? c.surfaceContainer : QColor(Qt::white));
    p.drawRoundedRect(frame, AppTheme::kCardRadius, AppTheme::kCardRadius);
    if (underMouse() || isDown()) {
        QColor hover = c.onSurface;
        hover.setAlphaF(isDown() ? 0.08f : 0.04f);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(frame, AppTheme::kCardRadius, AppTheme::kCardRadius);
    }

    const bool closed = _trip->isClosed();
    const QColor badgeColor = closed ? StatusColors::of(theme).blueGrey : c.onPrimaryContainer;
    QColor badgeFill = closed ? badgeColor : c.primaryContainer;
    if (closed) badgeFill.setAlphaF(0.16f);
    const QRect badge(kPadding, (height() - kBadge) / 2, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeFill);
    p.drawEllipse(badge);
    p.setPen(badgeColor);
    p.setFont(MaterialIcons::font(22));
    p.drawText(badge, Qt::AlignCenter, closed ? QStringLiteral("lock") : QStringLiteral("work"));

    const int textLeft = kPadding + kBadge + 14;
    const int textWidth = qMax(40, _textRight() - textLeft);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    bold.setPointSizeF(font().pointSizeF() * 1.08);
    const QFontMetrics titleMetrics(bold);
    const QFontMetrics fm(font());
    const int blockHeight = titleMetrics.height() + 4 + fm.lineSpacing() * int(_subtitleLines.size());
    int y = (height() - blockHeight) / 2;
    p.setFont(bold);
    p.setPen(c.onSurface);
    p.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, _titleLine);
    y += titleMetrics.height() + 4;
    p.setFont(font());
    p.setPen(c.onSurfaceVariant);
    for (const auto& line : _subtitleLines) {
        p.drawText(QRect(textLeft, y, textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
    p.setFont(MaterialIcons::font(kArrow));
    p.drawText(QRect(width() - kPadding - kArrow, 0, kArrow, height()), Qt::AlignCenter, QStringLiteral("chevron_right"));
}

void TripCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TripCard::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    if (onFocused) onFocused(this);
}

}  // namespace kovalta
