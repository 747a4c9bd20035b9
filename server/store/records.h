#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "auth/roles.h"

namespace kovalta::server {

// Optional personal fields of a user, stored in columns of the same names.
inline constexpr std::array<const char*, 10> kUserProfileColumns = {"rfc",
                                                                    "curp",
                                                                    "telefono",
                                                                    "whatsapp",
                                                                    "domicilio",
                                                                    "puesto",
                                                                    "departamento",
                                                                    "sucursal",
                                                                    "contacto_emergencia_nombre",
                                                                    "contacto_emergencia_telefono"};
inline constexpr size_t kEmergencyNameIndex = 8;
static_assert(std::string_view(kUserProfileColumns[kEmergencyNameIndex]) == "contacto_emergencia_nombre");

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

namespace kovalta::server {

inline constexpr const char* kTripOpen = "activo";

// Where a trip goes and how an expense was paid: the words the deductibility rules read.
inline constexpr std::array<const char*, 2> kTripAmbitos = {"nacional", "extranjero"};
inline constexpr std::array<const char*, 8> kFormasPago = {
    "efectivo", "tarjeta_credito", "tarjeta_debito", "transferencia", "cheque", "monedero", "otro", "sin_especificar"};
inline constexpr const char* kTripClosed = "cerrado";

struct TripRecord {
    QString id;
    QString usuarioId;
    std::optional<QString> empresaId;
    QString nombre;
    double presupuestoAsignado = 0;
    QString fechaInicio;  // YYYY-MM-DD
    QString fechaFin;
    std::optional<QString> notas;
    std::optional<QString> origen;
    std::optional<QString> destino;
    QString ambito = QString::fromLatin1(kTripAmbitos[0]);
    bool dentro50km = false;
    QString estatus = QString::fromLatin1(kTripOpen);
    QString codigo;
    std::optional<QString> cerradoAt;
    std::optional<QString> motivoReapertura;
    QString createdAt;
    QString updatedAt;
    // Its expenses whose invoice the SAT reports cancelled; read with the trip, never written.
    int cfdiCancelados = 0;

    bool isClosed() const { return estatus == QLatin1String(kTripClosed); }
};

// What the SAT's status service last said of an expense's CFDI; texts as the SAT sent them.
inline constexpr const char* kSatUnchecked = "sin_verificar";
inline constexpr const char* kSatValid = "vigente";
inline constexpr const char* kSatCancelled = "cancelado";
inline constexpr const char* kSatNotFound = "no_encontrado";
inline constexpr const char* kSatNotVerifiable = "no_verificable";
inline constexpr const char* kSatQueryFailed = "error_consulta";

struct SatStatus {
    QString estado = QString::fromLatin1(kSatUnchecked);
    std::optional<QString> codigoEstatus;
    std::optional<QString> esCancelable;
    std::optional<QString> estatusCancelacion;
    std::optional<QString> validacionEfos;
    std::optional<QString> verificadoEn;

    // The closing of a trip asks for acknowledgement of these.
    bool isInvalidInvoice() const {
        return estado == QLatin1String(kSatCancelled) || estado == QLatin1String(kSatNotFound);
    }
};

struct ExpenseRecord {
    QString id;
    QString viajeId;
    std::optional<QString> empresaId;  // the trip's
    double monto = 0;
    QString fecha;  // YYYY-MM-DD
    QString proveedor;
    QString categoria;
    std::optional<QString> subcategoria;
    std::optional<QString> descripcion;
    std::optional<QString> rutaArchivoPdf;
    std::optional<QString> rutaArchivoXml;
    std::optional<QString> rutaArchivoFoto;
    std::optional<QString> uuidFactura;
    QString formaPago = QString::fromLatin1(kFormasPago.back());
    QString createdAt;
    QString updatedAt;
    SatStatus sat;  // read with the expense; written only by the SAT checks
};

// One company's deductibility limits from a date on, in pesos.
struct DeductibilityRulesRecord {
    QString vigenteDesde;  // YYYY-MM-DD
    double alimentosNacional = 0;
    double alimentosExtranjero = 0;
    std::optional<double> hospedajeNacional;  // none: no cap
    std::optional<double> hospedajeExtranjero;
    double rentaAuto = 0;
    double pagoEfectivoMaximo = 0;
};

}  // namespace kovalta::server
