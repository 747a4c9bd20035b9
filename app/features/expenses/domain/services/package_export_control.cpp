/*
 * Cancels once: later calls neither set the flag nor signal again.
 */
#include "features/expenses/domain/services/package_export_control.h"

namespace kovalta {

void PackageExportControl::cancel() {
    if (_cancelled) return;
    _cancelled = true;
    Q_EMIT cancelRequested();
}

}  // namespace kovalta
