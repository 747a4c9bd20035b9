#include "store/creation_keys_store.h"

#include "core/clock.h"
#include "store/database.h"

namespace kovalta::server {

std::optional<QString> CreationKeysStore::find(const QString& recurso, const QString& usuarioId, const QString& key) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT respuesta FROM claves_creacion WHERE recurso = ? AND usuario_id = ? AND clave = ?"),
        {recurso, usuarioId, key});
    if (!row) return std::nullopt;
    return row->text("respuesta");
}

bool CreationKeysStore::claim(const QString& recurso, const QString& usuarioId, const QString& key,
                              const QString& answer) {
    return _db.execute(QStringLiteral("INSERT INTO claves_creacion (recurso, usuario_id, clave, respuesta, created_at) "
                                      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (recurso, usuario_id, clave) DO NOTHING"),
                       {recurso, usuarioId, key, answer, nowIso()}) == 1;
}

}  // namespace kovalta::server
