#pragma once

#include <QList>

class QWidget;

namespace kovalta {

// Puts the Tab order in the order of the given regions (top to bottom as
// shown), each region's own controls keeping their order. Widgets built
// again after a reload join the focus chain at its end, behind everything
// else; a screen that rebuilds parts of itself calls this afterwards.
void orderFocusChain(const QList<QWidget*>& regions);

}  // namespace kovalta
