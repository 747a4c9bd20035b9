/*
 * Keeps a one-way cancelled flag; only the first cancel() emits cancelRequested.
 */
#include "core/common/cancel_control.h"

namespace kovalta {

void CancelControl::cancel() {
    if (_cancelled) return;
    _cancelled = true;
    Q_EMIT cancelRequested();
}

}  // namespace kovalta
