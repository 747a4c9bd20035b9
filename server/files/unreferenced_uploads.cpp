/*
 * Deletes uploaded files that are older than a cutoff and named by no expense, and repeats that
 * sweep on a background thread. removeUnreferencedUploads first gathers every file id found in the
 * three receipt columns of gastos. It then walks the older archivos rows and asks FilesStore to
 * delete each id not gathered, which checks again as it deletes. The sweeper turns its maximum age
 * into the cutoff, writes counts and errors to stderr, and loops on a condition variable until
 * stop() sets _stopping.
 */
#include "files/unreferenced_uploads.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdio>

#include "core/clock.h"
#include "files/file_names.h"
#include "store/database.h"
#include "store/files_store.h"

namespace kovalta::server {

namespace {

QSet<QString> referencedFileIds(Database& db) {
    // A reference may be a full address, so the id is looked for anywhere in it.
    static const QRegularExpression storedId(QLatin1String(kStoredFilePrefix) + QStringLiteral("([0-9a-f]{32})/"),
                                             QRegularExpression::CaseInsensitiveOption);
    QSet<QString> ids;
    const auto rows = db.select(QStringLiteral(
        "SELECT ruta_archivo_pdf, ruta_archivo_xml, ruta_archivo_foto FROM gastos "
        "WHERE ruta_archivo_pdf IS NOT NULL OR ruta_archivo_xml IS NOT NULL OR ruta_archivo_foto IS NOT NULL"));
    for (const Row& row : rows) {
        for (const char* column : {"ruta_archivo_pdf", "ruta_archivo_xml", "ruta_archivo_foto"}) {
            const auto path = row.optionalText(column);
            if (!path) continue;
            // globalMatch collects every id in the column, not just the first.
            for (auto it = storedId.globalMatch(*path); it.hasNext();) ids.insert(it.next().captured(1).toLower());
        }
    }
    return ids;
}

}  // namespace

int removeUnreferencedUploads(Database& db, const QString& cutoffIso) {
    const QSet<QString> referenced = referencedFileIds(db);
    int removed = 0;
    // created_at is compared with the cutoff as text, so both must use the same ISO form to order
    // correctly.
    for (const Row& row : db.select(QStringLiteral("SELECT id FROM archivos WHERE created_at < ?"), {cutoffIso})) {
        const QString id = row.text("id");
        if (referenced.contains(id)) continue;
        // Checked again in the statement itself: an expense may have taken the
        // file since the references were read.
        if (FilesStore(db).removeIfUnreferenced(id)) ++removed;
    }
    return removed;
}

UnreferencedUploadSweeper::UnreferencedUploadSweeper(Database& db, std::chrono::seconds maxAge,
                                                     std::chrono::seconds interval)
    : _db(db), _maxAge(maxAge), _interval(interval) {}

UnreferencedUploadSweeper::~UnreferencedUploadSweeper() { stop(); }

void UnreferencedUploadSweeper::sweepNow() {
    try {
        // The age is passed negated, e.g. -86400 for a maxAge of one day.
        const int removed = removeUnreferencedUploads(_db, isoAfterSeconds(-_maxAge.count()));
        if (removed > 0) {
            std::fprintf(stderr, "Archivos subidos sin gasto que los use, eliminados: %d\n", removed);
            std::fflush(stderr);
        }
    } catch (const std::exception& error) {
        // The next sweep tries again; serving goes on.
        std::fprintf(stderr, "No se pudieron eliminar los archivos sin referencia: %s\n", error.what());
    }
}

void UnreferencedUploadSweeper::startPeriodic() {
    _thread = std::thread([this] {
        std::unique_lock lock(_mutex);
        // With a predicate, wait_for returns true only once _stopping is set, so each full
        // interval that passes without stop() runs one sweep. Spurious wakeups re-check the flag.
        while (!_wake.wait_for(lock, _interval, [this] { return _stopping; })) {
            // The mutex is released during the sweep so stop() can set the flag without waiting
            // for it.
            lock.unlock();
            sweepNow();
            lock.lock();
        }
        // Closes the database connection on the thread that used it, before the thread ends.
        _db.closeThreadConnection();
    });
}

void UnreferencedUploadSweeper::stop() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex so the worker cannot check the flag, miss the notify, and then sleep
        // a whole interval.
        _stopping = true;
    }
    _wake.notify_all();
    // Not joinable if startPeriodic was never called or stop already ran, so the destructor's call
    // is harmless then.
    if (_thread.joinable()) _thread.join();
}

}  // namespace kovalta::server
