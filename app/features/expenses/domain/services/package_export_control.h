#pragma once

#include "core/common/cancel_control.h"
#include "core/common/errors.h"

namespace kovalta {

// Where one package export stands: receipts are counted as they are taken in
// (packed or left out), then the archive is written.
struct PackageProgress {
    enum class Stage { receipts, writingArchive, finished };
    Stage stage = Stage::receipts;
    int receiptsDone = 0;
    int receiptsTotal = 0;
    // One scale for a progress bar: it never goes down, and `total` is
    // reached once, when the package is in place.
    int done = 0;
    int total = 0;
};

// The export was stopped on request; nothing was left at the destination.
class PackageExportCancelled : public AppError {
public:
    PackageExportCancelled() : AppError(QStringLiteral("Exportación cancelada.")) {}
};

// Follows one package export: hears its progress and may stop it (the
// export then ends with PackageExportCancelled).
class PackageExportControl : public CancelControl {
    Q_OBJECT
public:
    using CancelControl::CancelControl;

Q_SIGNALS:
    void progressChanged(const kovalta::PackageProgress& progress);
};

}  // namespace kovalta
