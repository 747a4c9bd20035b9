#pragma once

#include "features/expenses/domain/services/cfdi_invoice_data.h"
#include "features/expenses/domain/services/pdf_fiscal_uuids.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace kovalta {

// One file of an import: on the disk where the user keeps it, or extracted
// from a ZIP into the import's own folder (where it stays until it is sent).
struct ImportFile {
    QString path{};
    QString name{};  // as shown: the file's name, or "archivo.zip › carpeta/nombre.xml"
};

struct ReadInvoice {
    ImportFile file{};
    std::optional<CfdiInvoiceData> invoice{};
    // Set when the file is no CFDI at all (another XML, a retention certificate).
    bool notCfdi = false;
    // Why the file could not be read, when it could not.
    std::optional<QString> error{};
};

struct ReadPdf {
    ImportFile file{};
    QStringList uuids{};  // the fiscal UUIDs its text prints
};

struct CfdiImportScan {
    QList<ReadInvoice> invoices{};
    QList<ReadPdf> pdfs{};
    QList<ImportFile> photos{};
    // Set when the import is over its limits: nothing of it is offered.
    std::optional<QString> refusal{};
    bool cancelled = false;
};

struct CfdiImportLimits {
    qsizetype maxFiles = 5000;
    qint64 maxBytes = 500LL * 1024 * 1024;  // uncompressed, all files together
    PdfReadLimits pdf{};
};

// Shared with the thread that reads: how far it got, and whether to stop.
struct CfdiImportProgress {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> cancelled{false};
};

// Reads what the user picked or dropped: files, folders (with their
// subfolders) and ZIPs, keeping XML, PDF and photo files and ignoring the
// rest. ZIP entries are extracted under `workDir`. Synchronous: run it off the
// user-interface thread. Never throws; a file that cannot be read is reported
// in its own entry.
CfdiImportScan readCfdiImport(const QStringList& inputs, const QString& workDir, CfdiImportProgress& progress,
                              const CfdiImportLimits& limits = {});

// The same rule the single import applies to a receipt's type, by extension.
enum class ImportFileKind { xml, pdf, photo, zip, other };
ImportFileKind importFileKind(const QString& name);

}  // namespace kovalta
