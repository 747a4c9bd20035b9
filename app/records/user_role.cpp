/*
 * Maps role text to UserRole and back, for the wire and for screens.
 */
#include "records/user_role.h"

namespace kovalta {

UserRole UserRole::fromString(const std::optional<QString>& text) {
    if (!text) return colaborador;
    const QString word = text->trimmed().toLower();
    // Aliases are accepted on read, while name() always writes the canonical word. So reading
    // "admin" and writing it back yields "administrador".
    if (word == u"superadmin" || word == u"super_admin") return superadmin;
    if (word == u"contador") return contador;
    if (word == u"administrador" || word == u"admin") return administrador;
    return colaborador;
}

QString UserRole::name() const {
    switch (_value) {
    case colaborador: return QStringLiteral("colaborador");
    case contador: return QStringLiteral("contador");
    case administrador: return QStringLiteral("administrador");
    case superadmin: return QStringLiteral("superadmin");
    }
    // Reached only for a value outside the enum, which then reads as colaborador, as unknown text
    // does.
    return QStringLiteral("colaborador");
}

QString UserRole::displayName() const {
    switch (_value) {
    case colaborador: return QStringLiteral("Colaborador");
    case contador: return QStringLiteral("Contador");
    case administrador: return QStringLiteral("Administrador");
    case superadmin: return QStringLiteral("Super Administrador");
    }
    return QStringLiteral("Colaborador");
}

}  // namespace kovalta
