/*
 * Builds the audit tray's header and turns its controls into signals for the tray's owner: the
 * trimmed search text, the value picked in the status filter, and the cancelled-invoices toggle.
 * Apart from its widgets the header holds no filter state; the owner sends the active-trip count
 * back through setActiveTripCount. On each resize the search hint switches between a short and a
 * long form depending on the width.
 */
#include "features/trips/presentation/widgets/audit_header_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/search_field.h"
#include "core/widgets/segmented_buttons.h"
#include "features/trips/presentation/widgets/trip_status_filter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kovalta {

// statusFilter is the segment shown as selected at first, and it is passed straight to the status
// filter.
AuditHeaderBar::AuditHeaderBar(int statusFilter, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("audit_header_bar"));
    const auto& scheme = AppTheme::current().scheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // Aligned to the top so the icon lines up with the title instead of centring against both
    // lines of text.
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("fact_check"), scheme.primary, 32, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = plainLabel(QStringLiteral("Bandeja de Auditoría Contable"), this);
    title->setProperty("role", QStringLiteral("title"));
    titles->addWidget(title);
    // Stays empty until setActiveTripCount is first called.
    _count = plainLabel(this);
    _count->setObjectName(QStringLiteral("audit_active_count_text"));
    _count->setProperty("role", QStringLiteral("muted"));
    titles->addWidget(_count);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(16);
    _search = new SearchField(QStringLiteral("audit_search_field"), QStringLiteral("Buscar usuario o viaje..."),
                              QStringLiteral("Buscar en la bandeja de auditoría"), this);
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { Q_EMIT searchChanged(text.trimmed()); });
    controls->addWidget(_search, 1);

    auto* filter = newTripStatusFilter(QStringLiteral("audit"), statusFilter, false, this);
    // The picked value is forwarded unchanged as the status filter's int.
    connect(filter, &SegmentedButtons::picked, this, &AuditHeaderBar::statusFilterChanged);
    controls->addWidget(filter);

    // A toggle beside the status: both narrow the list together.
    auto* cancelled = new QPushButton(MaterialIcons::icon(QStringLiteral("cancel"), scheme.error, 18),
                                      QStringLiteral("Con CFDI cancelados"), this);
    cancelled->setObjectName(QStringLiteral("audit_filter_cancelled_cfdi"));
    cancelled->setAccessibleName(QStringLiteral("Con CFDI cancelados"));
    cancelled->setToolTip(QStringLiteral("Mostrar solo los viajes con comprobantes que el SAT reporta cancelados"));
    cancelled->setProperty("role", QStringLiteral("chip"));
    // Being checkable, it reports true through toggled while only trips with cancelled invoices
    // should remain.
    cancelled->setCheckable(true);
    connect(cancelled, &QPushButton::toggled, this, &AuditHeaderBar::cancelledInvoicesFilterChanged);
    controls->addWidget(cancelled);
    column->addLayout(controls);
}

void AuditHeaderBar::setActiveTripCount(qsizetype count) {
    // The same wording serves every count, e.g. 3 gives "3 viaje(s) activo(s) en curso…".
    _count->setText(QStringLiteral("%1 viaje(s) activo(s) en curso organizados por colaborador").arg(count));
}

void AuditHeaderBar::resizeEvent(QResizeEvent* event) {
    // The base handler runs first. At 1000 px wide or more the long hint is set, and below that
    // the short one the constructor also uses.
    QWidget::resizeEvent(event);
    _search->setPlaceholderText(event->size().width() >= kWideHintWidth
                                    ? QStringLiteral("Buscar por colaborador, departamento, viaje o notas...")
                                    : QStringLiteral("Buscar usuario o viaje..."));
}

}  // namespace kovalta
