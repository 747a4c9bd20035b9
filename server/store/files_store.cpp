/*
 * Keeps uploaded files and key/value settings as rows of the shared database. find reads a file
 * with its content, describe only its description, optionally with a row lock appended to the
 * query. lockForReference takes that lock in shared mode so a transaction writing an expense holds
 * the file, while removeIfUnreferenced locks the row for update before deleting. Settings are read
 * by key and written as an upsert.
 */
#include "store/files_store.h"

#include "store/database.h"

namespace kovalta::server {

void FilesStore::insert(const StoredFile& f, const QString& userId, const QString& createdAt) {
    _db.execute(
        QStringLiteral("INSERT INTO archivos (id, nombre, tamano, empresa_id, usuario_id, contenido, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {f.id, f.nombre, f.tamano, textOrNull(f.empresaId), userId, f.contenido, createdAt});
}

std::optional<StoredFile> FilesStore::find(const QString& id) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT id, nombre, tamano, empresa_id, contenido FROM archivos WHERE id = ?"), {id});
    if (!row) return std::nullopt;
    return StoredFile{row->text("id"), row->text("nombre"), row->integer("tamano"), row->optionalText("empresa_id"),
                      row->bytes("contenido")};
}

std::optional<StoredFile> FilesStore::describe(const QString& id) { return describe(id, {}); }

// Shared locks let many expense writes name one file at once, yet each one conflicts with the
// update lock that removeIfUnreferenced takes.
std::optional<StoredFile> FilesStore::lockForReference(const QString& id) { return describe(id, _db.rowLock("SHARE")); }

// The lock text goes verbatim after the WHERE clause; the public describe passes an empty one for
// a plain read.
std::optional<StoredFile> FilesStore::describe(const QString& id, const QString& lock) {
    const auto row =
        _db.selectOne(QStringLiteral("SELECT id, nombre, tamano, empresa_id FROM archivos WHERE id = ?") + lock, {id});
    if (!row) return std::nullopt;
    return StoredFile{
        row->text("id"), row->text("nombre"), row->integer("tamano"), row->optionalText("empresa_id"), {}};
}

// For id ab12 the pattern is %/api/v1/files/ab12/%, which matches both
// /api/v1/files/ab12/factura.xml and a full address ending in it. False when the row is missing or
// still referenced.
bool FilesStore::removeIfUnreferenced(const QString& id) {
    // Ids are hexadecimal, so the pattern holds no wildcard of its own.
    const QString named = QStringLiteral("%/api/v1/files/") + id + QStringLiteral("/%");
    return _db.inTransaction([&] {
        // An expense being written with the file holds it until it commits; the
        // check below, a statement of its own, then sees that expense.
        if (!_db.selectOne(QStringLiteral("SELECT id FROM archivos WHERE id = ?") + _db.rowLock("UPDATE"), {id}))
            return false;
        return _db.execute(QStringLiteral("DELETE FROM archivos WHERE id = ? AND NOT EXISTS (SELECT 1 FROM gastos "
                                          "WHERE ruta_archivo_pdf LIKE ? OR ruta_archivo_xml LIKE ? "
                                          "OR ruta_archivo_foto LIKE ?)"),
                           {id, named, named, named}) > 0;
    });
}

std::optional<QString> SettingsStore::get(const QString& key) {
    const auto row = _db.selectOne(QStringLiteral("SELECT valor FROM ajustes WHERE clave = ?"), {key});
    if (!row) return std::nullopt;
    return row->text("valor");
}

void SettingsStore::set(const QString& key, const QString& value) {
    _db.execute(QStringLiteral("INSERT INTO ajustes (clave, valor) VALUES (?, ?) "
                               "ON CONFLICT (clave) DO UPDATE SET valor = excluded.valor"),
                {key, value});
}

}  // namespace kovalta::server
