/*
 * Builds a plain screen with an object name for lookup, a title label styled through its role
 * property, and a stretch that keeps the title at the top.
 */
#include "features/trips/presentation/screens/trips_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kovalta {

TripsScreen::TripsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trips_screen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Mis Viajes"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    layout->addStretch();
}

}  // namespace kovalta
