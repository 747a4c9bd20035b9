#include "store/data_versions.h"

#include "store/database.h"
#include "store/trips_store.h"

namespace kovalta::server {

QString DataVersions::tripsOf(const std::optional<QString>& empresaId) {
    return QStringLiteral("viajes:") + tripCodeCompanyKey(empresaId);
}

qint64 DataVersions::current(const QString& key) {
    const auto row = _db.selectOne(QStringLiteral("SELECT version FROM versiones_datos WHERE clave = ?"), {key});
    return row ? row->integer("version") : 0;
}

void DataVersions::bump(const QString& key) {
    _db.execute(QStringLiteral("INSERT INTO versiones_datos (clave, version) VALUES (?, 1) "
                               "ON CONFLICT (clave) DO UPDATE SET version = versiones_datos.version + 1"),
                {key});
}

void DataVersions::tripsChanged(const std::optional<QString>& empresaId) {
    bump(tripsOf(empresaId));
    bump(allTrips());
}

}  // namespace kovalta::server
