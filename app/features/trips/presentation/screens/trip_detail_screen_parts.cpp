// The trip detail screen's status alert and information card.

#include "features/trips/presentation/screens/trip_detail_screen.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// A frame named for lookup whose background is the status color tinted at 0.12 against the theme.
// The background fill has to be on, or the palette's Window color would not be painted.
QFrame* tintedFrame(const QString& name, const QColor& color, QWidget* parent) {
    const auto& theme = AppTheme::current();
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, StatusColors::tint(color, theme, 0.12));
    frame->setPalette(p);
    return frame;
}

// An icon, a small grey label and the value below it.
QWidget* detailItem(const QString& name, const QString& icon, const QString& label, const QString& value,
                    QWidget* parent, const QColor& valueColor = {}) {
    const auto& c = AppTheme::current().scheme();
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Aligned to the top so the icon stays beside the caption when a long value wraps onto several
    // lines.
    row->addWidget(MaterialIcons::label(icon, c.onSurfaceVariant, 20, item), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* caption = plainLabel(label, item);
    caption->setProperty("role", QStringLiteral("muted"));
    setTextStyle(caption, TextSize::caption);
    column->addWidget(caption);
    auto* text = plainLabel(value, item);
    // The name goes on the value label, not on the item, so a lookup by name finds the value text
    // itself.
    text->setObjectName(name);
    text->setWordWrap(true);
    // The value can be selected with the mouse so it can be copied, for example a trip's notes.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The default QColor is invalid, so the plain style stays unless a color is passed; a given
    // color also makes the value a bold subtitle.
    if (valueColor.isValid()) {
        setTextStyle(text, TextSize::subtitle, QFont::Bold);
        setTextColor(text, valueColor);
    }
    column->addWidget(text);
    // Stretch 1 gives the caption and value column all the width the icon leaves.
    row->addLayout(column, 1);
    return item;
}

}  // namespace

// Checks in order: a closed trip gets the read-only banner, otherwise an expired one gets the
// warning, otherwise there is no banner and nullptr comes back for the caller to handle.
QWidget* TripDetailScreen::_buildTripStatusAlerts() {
    const auto& theme = AppTheme::current();
    if (_currentTrip.isClosed()) {
        const QColor blueGrey = StatusColors::of(theme).blueGrey;
        auto* alert = tintedFrame(QStringLiteral("trip_closed_banner"), blueGrey, _sections);
        auto* row = new QHBoxLayout(alert);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(MaterialIcons::label(QStringLiteral("lock"), blueGrey, 24, alert), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        auto* title = plainLabel(QStringLiteral("🔒 Viaje Cerrado (Solo lectura)"), alert);
        setTextStyle(title, TextSize::body, QFont::Bold);
        column->addWidget(title);
        QString text = QStringLiteral("Los gastos y comprobantes están bloqueados para modificaciones.");
        // The close date is added only when the trip has a close moment.
        if (_currentTrip.cerradoAt())
            text += QStringLiteral(" Cerrado el %1.").arg(formatDate(*_currentTrip.cerradoAt()));
        auto* body = plainLabel(text, alert);
        body->setObjectName(QStringLiteral("trip_closed_banner_text"));
        body->setWordWrap(true);
        column->addWidget(body);
        // A reopening reason that is missing, or only whitespace, shows no history line.
        if (_currentTrip.motivoReapertura() && !_currentTrip.motivoReapertura()->trimmed().isEmpty()) {
            auto* history = plainLabel(
                QStringLiteral("Historial de reapertura previa: %1").arg(*_currentTrip.motivoReapertura()), alert);
            history->setObjectName(QStringLiteral("trip_reopen_history"));
            history->setWordWrap(true);
            setTextStyle(history, TextSize::bodySmall, QFont::Normal, true);
            column->addWidget(history);
        }
        row->addLayout(column, 1);
        return alert;
    }
    // Reached only for a trip that is not closed, so a trip that is both closed and past its end
    // date shows only the closed banner.
    if (_currentTrip.isExpired()) {
        const StatusColors colors = StatusColors::of(theme);
        auto* alert = tintedFrame(QStringLiteral("trip_expired_banner"), colors.warning, _sections);
        auto* row = new QHBoxLayout(alert);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        // The icon and title use amberText rather than the warning color used for the background
        // tint.
        row->addWidget(MaterialIcons::label(QStringLiteral("warning_amber"), colors.amberText, 24, alert), 0,
                       Qt::AlignTop);
        auto* column = new QVBoxLayout;
        auto* title = plainLabel(QStringLiteral("Período programado concluido"), alert);
        setTextStyle(title, TextSize::body, QFont::Bold);
        setTextColor(title, colors.amberText);
        column->addWidget(title);
        // Names the trip's end date and asks the user to register pending receipts and close the
        // trip.
        auto* body = plainLabel(QStringLiteral("La fecha programada para este viaje concluyó el %1. Por favor registra "
                                               "tus comprobantes pendientes y cierra el viaje para enviar a revisión "
                                               "contable.")
                                    .arg(formatDate(_currentTrip.fechaFin())),
                                alert);
        body->setObjectName(QStringLiteral("trip_expired_banner_text"));
        body->setWordWrap(true);
        column->addWidget(body);
        row->addLayout(column, 1);
        return alert;
    }
    return nullptr;
}

QWidget* TripDetailScreen::_buildTripInfoCard() {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    auto* card = new QFrame(_sections);
    card->setObjectName(QStringLiteral("trip_info_card"));
    card->setProperty("role", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(14);
    QLabel* icon = iconBadge(QStringLiteral("work"), 52, 28, card);
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* name = plainLabel(_currentTrip.nombre(), card);
    name->setObjectName(QStringLiteral("trip_info_name"));
    name->setWordWrap(true);
    setTextStyle(name, TextSize::title, QFont::Bold);
    titles->addWidget(name);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    // The chip follows isEditable, not the stored status, so "Activo" always matches whether the
    // trip can still be changed.
    const bool active = _currentTrip.isEditable();
    const QColor chipColor = active ? StatusColors::of(theme).success : StatusColors::of(theme).blueGrey;
    auto* status = new Badge(active ? QStringLiteral("Activo (En captura)") : QStringLiteral("Cerrado para revisión"),
                             active ? QStringLiteral("check_circle") : QStringLiteral("lock"), chipColor,
                             StatusColors::tint(chipColor, theme, 0.16), card);
    status->setObjectName(QStringLiteral("trip_status_chip"));
    chips->addWidget(status);
    // A missing or empty code shows as "Pendiente".
    const QString code = _currentTrip.codigo() && !_currentTrip.codigo()->isEmpty() ? *_currentTrip.codigo()
                                                                                    : QStringLiteral("Pendiente");
    auto* codeLabel = plainLabel(QStringLiteral("Código de viaje: %1").arg(code), card);
    codeLabel->setObjectName(QStringLiteral("trip_code_text"));
    codeLabel->setProperty("role", QStringLiteral("muted"));
    chips->addWidget(codeLabel);
    chips->addStretch();
    titles->addLayout(chips);
    heading->addLayout(titles, 1);
    column->addLayout(heading);

    auto* divider = new QFrame(card);
    divider->setProperty("role", QStringLiteral("divider"));
    column->addWidget(divider);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(16);
    // Start and end dates share a row with stretch 1 each, so both get equal width.
    dates->addWidget(detailItem(QStringLiteral("trip_start_date"), QStringLiteral("event"),
                                QStringLiteral("Fecha de inicio"), formatDate(_currentTrip.fechaInicio()), card),
                     1);
    dates->addWidget(detailItem(QStringLiteral("trip_end_date"), QStringLiteral("event_available"),
                                QStringLiteral("Fecha de fin"), formatDate(_currentTrip.fechaFin()), card),
                     1);
    column->addLayout(dates);
    // Passing the primary color makes the budget the only bold subtitle value on the card.
    column->addWidget(detailItem(QStringLiteral("trip_budget_value"), QStringLiteral("payments"),
                                 QStringLiteral("Presupuesto fijado"),
                                 formatMoneyMxn(_currentTrip.presupuestoAsignado()), card, c.primary));
    // Notes that are missing or only whitespace leave the notes item out.
    if (_currentTrip.notas() && !_currentTrip.notas()->trimmed().isEmpty())
        column->addWidget(detailItem(QStringLiteral("trip_notes"), QStringLiteral("notes"),
                                     QStringLiteral("Notas / Observaciones"), *_currentTrip.notas(), card));
    return card;
}

}  // namespace kovalta
