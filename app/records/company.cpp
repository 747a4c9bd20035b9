/*
 * Maps a company between the server's JSON and CompanyFields through one static field table, and
 * answers its status checks and log text. fromMap and companyBody both go through fieldTable, so
 * each key name is written once. companyBody builds a record with only the four form fields set
 * and leaves the rest at their defaults.
 */
#include "records/company.h"

#include "core/common/field_table.h"

namespace kovalta {

const fields::FieldTable<CompanyFields>& Company::fieldTable() {
    using namespace fields;
    using F = CompanyFields;
    // Built on the first call and then shared by fromMap and companyBody; C++ runs that
    // construction once even with concurrent callers.
    static const FieldTable<F> table{
        anyText(&F::id, {.server = {"id"}}),
        anyText(&F::nombre, {.server = {"nombre"}, .body = "nombre"}),
        anyText(&F::rfc, {.server = {"rfc"}, .body = "rfc"}),
        optionalAnyText(&F::telefono, {.server = {"telefono"}, .body = "telefono"}),
        optionalAnyText(&F::emailContacto, {.server = {"email_contacto"}, .body = "email_contacto"}),
        anyText(&F::estatus, {.server = {"estatus"}}),
        count(&F::usuariosActivos, {.server = {"usuarios_activos"}}),
    };
    return table;
}

Company Company::fromMap(const QJsonObject& map) { return Company(fieldTable().fromServer(map)); }

// The comparison ignores case, so "Activo" counts; an empty estatus is neither active nor
// suspended.
bool Company::isActive() const { return _f.estatus.toLower() == u"activo"; }

bool Company::isSuspended() const { return _f.estatus.toLower() == u"suspendido"; }

QString Company::toString() const {
    return QStringLiteral("Company(id: %1, nombre: %2, rfc: %3, estatus: %4, usuariosActivos: %5)")
        .arg(_f.id, _f.nombre, _f.rfc, _f.estatus, QString::number(_f.usuariosActivos));
}

QJsonObject companyBody(const QString& nombre, const QString& rfc, const std::optional<QString>& telefono,
                        const std::optional<QString>& emailContacto) {
    return Company::fieldTable().body(
        CompanyFields{.nombre = nombre, .rfc = rfc, .telefono = telefono, .emailContacto = emailContacto});
}

}  // namespace kovalta
