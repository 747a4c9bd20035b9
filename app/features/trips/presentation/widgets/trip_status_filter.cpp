/*
 * Builds the trips' three-segment status filter. Each segment is named by the prefix plus a fixed
 * suffix, and the whole control by the prefix plus "_status_segmented".
 */
#include "features/trips/presentation/widgets/trip_status_filter.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/segmented_buttons.h"

namespace kovalta {

SegmentedButtons* newTripStatusFilter(const QString& prefix, int checked, bool withIcons, QWidget* parent) {
    const QColor ink = AppTheme::current().scheme().onSurface;
    // The lambda captures by reference and is used only within this call; without icons each
    // segment gets an empty QIcon.
    auto segment = [&](const char* name, const char* text, const char* icon) {
        return Segment{prefix + QString::fromLatin1(name), QString::fromUtf8(text),
                       withIcons ? MaterialIcons::icon(QString::fromLatin1(icon), ink, 18) : QIcon()};
    };
    // The order of the segments fixes the indexes that `checked` refers to.
    auto* filter = new SegmentedButtons(
        {segment("_filter_active", "Solo Activos", "flight_takeoff"),
         segment("_filter_all", "Todos los viajes", "view_list"), segment("_filter_closed", "Cerrados", "lock")},
        checked, parent);
    filter->setObjectName(prefix + QStringLiteral("_status_segmented"));
    filter->setAccessibleName(QStringLiteral("Filtrar por estatus"));
    return filter;
}

}  // namespace kovalta
