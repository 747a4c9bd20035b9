#include "features/trips/presentation/screens/trip_detail_placeholder.h"

#include "core/theme/app_theme.h"
#include "core/widgets/empty_state_view.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

// Everything is built once here from the given trip; nothing in this page updates it later.
TripDetailPlaceholder::TripDetailPlaceholder(const Trip& trip, QWidget* parent) : StackPage(parent) {
    setObjectName(QStringLiteral("trip_detail_screen"));
    const auto& c = AppTheme::current().scheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    bar->setProperty("role", QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("trip_detail_back_button"));
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface));
    back->setIconSize(QSize(24, 24));
    back->setToolTip(QStringLiteral("Volver"));
    back->setAccessibleName(QStringLiteral("Volver"));
    // Going back finishes this page in the stack, as the real detail screen's back button does.
    connect(back, &QToolButton::clicked, this, &StackPage::finish);
    row->addWidget(back);
    auto* title = new QLabel(trip.nombre(), bar);
    title->setProperty("role", QStringLiteral("title"));
    row->addWidget(title, 1);
    column->addWidget(bar);
    // Stretch factor 1 lets the empty state fill all the height below the title bar.
    column->addWidget(new EmptyStateView(QStringLiteral("Sección en preparación"),
                                         QStringLiteral("El detalle del viaje estará disponible en una próxima versión de Kovalta."),
                                         QStringLiteral("flight_takeoff"), {}, {}, this),
                      1);
    // Focus given to the page lands on the back button, the only control it has.
    setFocusProxy(back);
}

}  // namespace kovalta
