#pragma once

#include <QString>

class QWidget;

namespace kovalta {

class SegmentedButtons;

// The trips' status filter: 0 "Solo Activos", 1 "Todos los viajes", 2
// "Cerrados". Named "{prefix}_status_segmented", its segments
// "{prefix}_filter_active", "…_all" and "…_closed".
SegmentedButtons* newTripStatusFilter(const QString& prefix, int checked, bool withIcons, QWidget* parent);

}  // namespace kovalta
