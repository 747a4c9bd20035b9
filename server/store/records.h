#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "auth/roles.h"

namespace kovalta::server {

// Optional personal fields of a user, stored in columns of the same names.
inline constexpr std::array<const char*, 10> kUserProfileColumns = {
    "rfc", "curp", "telefono", "whatsapp", "domicilio", "puesto", "departamento", "sucursal",
    "contacto_emergencia_nombre", "contacto_emergencia_telefono"};

struct UserRecord {
    QString id;
    std::optional<QString> empresaId;
    QString nombre;
    QString email;
    Role rol = Role::Colaborador;
    bool activo = true;
    QString passwordHash;
    std::array<std::optional<QString>, kUserProfileColumns.size()> profile;
    QString createdAt;
    QString updatedAt;
    // From the user's company, when there is one.
    std::optional<QString> empresaNombre;
    std::optional<QString> empresaRfc;
    std::optional<QString> empresaEstatus;
};

inline constexpr const char* kCompanyActive = "activo";
inline constexpr const char* kCompanySuspended = "suspendido";

struct CompanyRecord {
    QString id;
    QString nombre;
    QString rfc;
    std::optional<QString> telefono;
    std::optional<QString> emailContacto;
    QString estatus = QString::fromLatin1(kCompanyActive);
    QString createdAt;
    QString updatedAt;
    int usuariosActivos = 0;
};

struct StoredFile {
    QString id;
    QString nombre;
    qint64 tamano = 0;
    std::optional<QString> empresaId;
    QByteArray contenido;  // empty when only the description was read
};

}  // namespace kovalta::server
