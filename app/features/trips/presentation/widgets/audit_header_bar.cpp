#include "features/trips/presentation/widgets/audit_header_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kovalta {

AuditHeaderBar::AuditHeaderBar(int statusFilter, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("audit_header_bar"));
    const auto& scheme = AppTheme::current().scheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("fact_check"), scheme.primary, 32, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Bandeja de Auditoría Contable"), this);
    title->setProperty("role", QStringLiteral("title"));
    titles->addWidget(title);
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("audit_active_count_text"));
    _count->setProperty("role", QStringLiteral("muted"));
    titles->addWidget(_count);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(16);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("audit_search_field"));
    _search->setAccessibleName(QStringLiteral("Buscar en la bandeja de auditoría"));
    _search->setClearButtonEnabled(true);
    // Qt's own clear button, named for screen readers.
    if (auto* clear = _search->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Borrar búsqueda"));
        clear->setToolTip(QStringLiteral("Borrar búsqueda"));
    }
    auto* searchIcon =
        _search->addAction(MaterialIcons::icon(QStringLiteral("search"), scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    searchIcon->setText(QStringLiteral("Buscar"));
    connect(searchIcon, &QAction::triggered, _search, qOverload<>(&QWidget::setFocus));
    _search->setPlaceholderText(QStringLiteral("Buscar usuario o viaje..."));
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { Q_EMIT searchChanged(text.trimmed()); });
    controls->addWidget(_search, 1);

    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("audit_status_segmented"));
    segments->setAccessibleName(QStringLiteral("Filtrar por estatus"));
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _filter = new QButtonGroup(this);
    _filter->setExclusive(true);
    const struct {
        const char* name;
        const char* text;
        const char* position;
    } options[] = {{"audit_filter_active", "Solo Activos", "first"},
                   {"audit_filter_all", "Todos los viajes", "middle"},
                   {"audit_filter_closed", "Cerrados", "last"}};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QPushButton(QString::fromUtf8(options[i].text), segments);
        segment->setObjectName(QString::fromLatin1(options[i].name));
        segment->setProperty("role", QStringLiteral("segment"));
        segment->setProperty("position", QString::fromLatin1(options[i].position));
        segment->setCheckable(true);
        segment->setChecked(i == statusFilter);
        _filter->addButton(segment, i);
        row->addWidget(segment);
    }
    connect(_filter, &QButtonGroup::idClicked, this, &AuditHeaderBar::statusFilterChanged);
    controls->addWidget(segments);
    column->addLayout(controls);
}

void AuditHeaderBar::setActiveTripCount(qsizetype count) {
    _count->setText(QStringLiteral("%1 viaje(s) activo(s) en curso organizados por colaborador").arg(count));
}

void AuditHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _search->setPlaceholderText(event->size().width() >= kWideHintWidth
                                    ? QStringLiteral("Buscar por colaborador, departamento, viaje o notas...")
                                    : QStringLiteral("Buscar usuario o viaje..."));
}

}  // namespace kovalta
