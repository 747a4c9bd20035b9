#include "records/company.h"

#include "core/common/errors.h"
#include "core/common/json_fields.h"

#include <cmath>
#include <limits>

namespace kovalta {

namespace {

std::optional<QString> textOf(const QJsonObject& map, const QString& key) {
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return json::textForm(value);
}

int countOf(const QJsonObject& map, const QString& key) {
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull()) return 0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw FormatError(QStringLiteral("El campo \"%1\" debe ser un número.").arg(key));
    const double whole = std::trunc(value.toDouble());
    if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min())
        throw FormatError(QStringLiteral("El campo \"%1\" está fuera de rango.").arg(key));
    return static_cast<int>(whole);
}

}  // namespace

Company Company::fromMap(const QJsonObject& m) {
    CompanyFields f;
    f.id = textOf(m, QStringLiteral("id")).value_or(QString());
    f.nombre = textOf(m, QStringLiteral("nombre")).value_or(QString());
    f.rfc = textOf(m, QStringLiteral("rfc")).value_or(QString());
    f.telefono = textOf(m, QStringLiteral("telefono"));
    f.emailContacto = textOf(m, QStringLiteral("email_contacto"));
    f.estatus = textOf(m, QStringLiteral("estatus")).value_or(QString());
    f.usuariosActivos = countOf(m, QStringLiteral("usuarios_activos"));
    return Company(std::move(f));
}

bool Company::isActive() const { return _f.estatus.toLower() == u"activo"; }

bool Company::isSuspended() const { return _f.estatus.toLower() == u"suspendido"; }

QString Company::toString() const {
    return QStringLiteral("Company(id: %1, nombre: %2, rfc: %3, estatus: %4, usuariosActivos: %5)")
        .arg(_f.id, _f.nombre, _f.rfc, _f.estatus, QString::number(_f.usuariosActivos));
}

QJsonObject companyBody(const QString& nombre, const QString& rfc, const std::optional<QString>& telefono,
                        const std::optional<QString>& emailContacto) {
    return QJsonObject{{QStringLiteral("nombre"), nombre},
                       {QStringLiteral("rfc"), rfc},
                       {QStringLiteral("telefono"), telefono.value_or(QString())},
                       {QStringLiteral("email_contacto"), emailContacto.value_or(QString())}};
}

}  // namespace kovalta
