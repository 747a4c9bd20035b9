#pragma once

#include "core/common/errors.h"

#include <QObject>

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

// Follows one package export: hears its progress and may stop it.
class PackageExportControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The export then ends with PackageExportCancelled.
    void cancel();
    bool isCancelled() const { return _cancelled; }

Q_SIGNALS:
    void progressChanged(const kovalta::PackageProgress& progress);
    void cancelRequested();

private:
    bool _cancelled = false;
};

}  // namespace kovalta
