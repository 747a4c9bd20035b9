/*
 * Counts failed sign-ins per key in intentos_login, with when the current window began and an
 * optional lock end. recordFailure reads and upserts the row inside one transaction, and clear
 * drops the row. Times are compared as text, so callers pass them in the same ISO form as nowIso.
 */
#include "store/login_attempts_store.h"

#include "core/clock.h"
#include "store/database.h"

namespace kovalta::server {

std::optional<QString> LoginAttemptsStore::lockedUntil(const QString& key, const QString& now) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT bloqueado_hasta FROM intentos_login WHERE clave = ? AND bloqueado_hasta > ?"),
        {key, now});
    if (!row) return std::nullopt;
    return row->text("bloqueado_hasta");
}

void LoginAttemptsStore::recordFailure(const QString& key, int maxFailures, qint64 windowSeconds, qint64 lockSeconds) {
    const QString now = nowIso();
    const QString windowStart = isoAfterSeconds(-windowSeconds);
    _db.inTransaction([&] {
        const auto row =
            _db.selectOne(QStringLiteral("SELECT fallos, primer_fallo_at FROM intentos_login WHERE clave = ?"), {key});
        // A window older than windowSeconds restarts the count: with 900 seconds and a first
        // failure 20 minutes ago, this failure counts 1.
        const bool freshWindow = !row || row->text("primer_fallo_at") <= windowStart;
        const qint64 failures = freshWindow ? 1 : row->integer("fallos") + 1;
        const QString firstFailure = freshWindow ? now : row->text("primer_fallo_at");
        const QVariant lockedUntil =
            failures >= maxFailures ? QVariant(isoAfterSeconds(lockSeconds)) : QVariant(QMetaType::fromType<QString>());
        // A lock starts a new count once it ends.
        const qint64 stored = failures >= maxFailures ? 0 : failures;
        // With maxFailures 5, the fifth failure stores 0 and a lock end; the next failure counts 1
        // whichever window it falls in.
        _db.execute(
            QStringLiteral("INSERT INTO intentos_login (clave, fallos, primer_fallo_at, bloqueado_hasta) "
                           "VALUES (?, ?, ?, ?) ON CONFLICT (clave) DO UPDATE SET fallos = excluded.fallos, "
                           "primer_fallo_at = excluded.primer_fallo_at, bloqueado_hasta = excluded.bloqueado_hasta"),
            {key, stored, firstFailure, lockedUntil});
    });
}

void LoginAttemptsStore::clear(const QString& key) {
    _db.execute(QStringLiteral("DELETE FROM intentos_login WHERE clave = ?"), {key});
}

}  // namespace kovalta::server
