/*
 * Finds which stored files expense receipts point at and deletes the company's ones that no longer
 * have any reference. Each file gets its own transaction, so one failure leaves the rest to be
 * tried.
 */
#include "http/receipt_cleanup.h"

#include "files/file_names.h"
#include "context/server_context.h"

#include <cstdio>
#include <exception>

namespace kovalta::server {

// References that do not parse as stored-file paths, such as full addresses or local disk paths,
// are skipped; an id named twice is listed once.
QStringList storedReceiptIds(const std::vector<ExpenseRecord>& expenses) {
    QStringList ids;
    for (const ExpenseRecord& e : expenses)
        for (const auto* reference : {&e.rutaArchivoPdf, &e.rutaArchivoXml, &e.rutaArchivoFoto})
            if (*reference)
                if (const auto parts = parseStoredFilePath(**reference); parts && !ids.contains(parts->id))
                    ids << parts->id;
    return ids;
}

void removeOrphanedReceipts(ServerContext& server, const QStringList& fileIds,
                            const std::optional<QString>& empresaId) {
    for (const QString& id : fileIds) {
        try {
            server.db.inTransaction([&] {
                // Only the company's own files: a full address may name anybody's.
                const auto file = server.files.describe(id);
                // Files of another company, or with a different empresaId, are left alone.
                if (file && file->empresaId == empresaId) server.files.removeIfUnreferenced(id);
            });
        } catch (const std::exception& error) {
            // Logged only; the loop goes on to the next id.
            std::fprintf(stderr, "no se pudo eliminar el comprobante %s: %s\n", qPrintable(id), error.what());
        }
    }
}

}  // namespace kovalta::server
