/*
 * Checks, for each record type, that writing a record's fields into one of its forms and reading
 * them back gives equal fields. A Sample specialization per record supplies a minimal field set, a
 * filled one and the reader that parses server JSON, and RecordForms turns these into named cases
 * for a typed test. All four records go through the server form written by their field table's
 * toServer. The three stored records also go through toMap and fromMap. A last test pins that a
 * user's password is written into a request body but read back from neither form.
 */
#include "core/common/field_table.h"
#include "records/company.h"
#include "records/expense.h"
#include "records/trip.h"
#include "records/user.h"

#include <gtest/gtest.h>

#include <vector>

// Every record read back from each form its table writes equals the record:
// a field missing from one form, or written under a key that form does not
// read, fails here. A new field goes into its table and into `filled` below.

using namespace kovalta;

namespace {

// Builds a time in the machine's zone; unset parts default to zero, so local(2024, 3, 4) is
// midnight on that day.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// Same as local but in UTC; mixing both zones in one record checks that each field keeps its own
// zone through a round trip.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC);
}

template <class Record>
struct Sample;

template <>
struct Sample<Trip> {
    static Trip fromServer(const QJsonObject& json) { return Trip::fromDatabaseMap(json); }
    // Sets only a few fields and leaves the rest at their defaults, so defaults must also come
    // back unchanged.
    static TripFields minimal() {
        TripFields f;
        f.id = "t-1";
        f.nombre = "Visita";
        f.fechaInicio = local(2024, 3, 4);
        f.fechaFin = local(2024, 3, 4);
        f.createdAt = utc(2024, 3, 1, 10);
        f.updatedAt = utc(2024, 3, 1, 10);
        return f;
    }
    // Uses values that are easy to lose: 0.1 + 0.2, which is not exactly 0.3 as a double, so any
    // decimal rounding shows; a span crossing a year end; milliseconds; and both zones in one
    // record.
    static TripFields filled() {
        TripFields f;
        f.id = "t-7";
        f.nombre = "Feria Guadalajara";
        f.presupuestoAsignado = 0.1 + 0.2;
        f.fechaInicio = local(2024, 12, 30);
        f.fechaFin = utc(2025, 1, 2, 5, 6, 7, 890);
        f.createdAt = local(2024, 12, 1, 8, 15, 30, 250);
        f.updatedAt = local(2024, 12, 2);
        f.notas = "Stand 14";
        f.usuarioId = "u-3";
        f.estatus = TripStatus::cerrado;
        f.cerradoAt = utc(2025, 1, 3, 1);
        f.motivoReapertura = "Corrección";
        f.empresaId = "e-1";
        f.codigo = "VIA-2024-000007";
        f.origen = "Puebla";
        f.destino = "Guadalajara";
        f.ambito = TripAmbito::extranjero;
        f.dentro50km = true;
        f.cfdiCancelados = 3;
        return f;
    }
};

template <>
struct Sample<Expense> {
    static Expense fromServer(const QJsonObject& json) { return Expense::fromJson(json); }
    static ExpenseFields minimal() {
        ExpenseFields f;
        f.id = "g-1";
        f.viajeId = "t-1";
        f.monto = 0.01;
        f.fecha = local(2024, 3, 5);
        f.proveedor = "Oxxo";
        f.categoria = "Alimentos";
        f.createdAt = utc(2024, 3, 5, 20);
        f.updatedAt = utc(2024, 3, 5, 20);
        return f;
    }
    static ExpenseFields filled() {
        ExpenseFields f;
        f.id = "g-2";
        f.viajeId = "t-7";
        f.monto = 850.75;
        f.fecha = local(2024, 3, 5, 13, 45);
        f.proveedor = "Hotel Río";
        f.categoria = "Hospedaje";
        f.subcategoria = "Hotel";
        f.descripcion = "Dos noches";
        f.rutaArchivoPdf = "/api/v1/files/abc/factura.pdf";
        // A backslash path, a URL and accented text check that strings come back unchanged in
        // every form.
        f.rutaArchivoXml = "C:\\Users\\ana\\factura.xml";
        f.rutaArchivoFoto = "https://files.example.com/foto.jpg";
        f.uuidFactura = "6F1E2D3C-0000-4000-8000-123456789ABC";
        f.formaPago = FormaPago::tarjeta_debito;
        f.createdAt = utc(2024, 3, 5, 20, 0, 0, 5);
        f.updatedAt = local(2024, 3, 6, 9);
        f.isPendingSync = true;
        // Every nested field is set, so a nested key that one form misses fails too.
        f.sat = {.estado = SatState::cancelado,
                 .codigoEstatus = "S - Comprobante obtenido satisfactoriamente.",
                 .esCancelable = "Cancelable con aceptación",
                 .estatusCancelacion = "Cancelado con aceptación",
                 .validacionEfos = "200",
                 .verificadoEn = utc(2024, 3, 7, 6, 30, 0, 120)};
        return f;
    }
};

template <>
struct Sample<User> {
    static User fromServer(const QJsonObject& json) { return User::fromJson(json); }
    static UserFields minimal() {
        UserFields f;
        f.id = "u-1";
        f.nombre = "Ana";
        f.email = "ana@empresa.mx";
        f.createdAt = utc(2024, 1, 10, 9);
        f.updatedAt = utc(2024, 1, 10, 9);
        return f;
    }
    static UserFields filled() {
        UserFields f;
        f.id = "u-9";
        f.nombre = "José Núñez";
        f.email = "jose@empresa.mx";
        f.rol = UserRole::administrador;
        f.activo = false;
        f.rfc = "NUNJ800101AB1";
        f.curp = "NUNJ800101HDFXXX01";
        f.telefono = "5551234567";
        f.whatsapp = "5557654321";
        f.domicilio = "Av. Reforma 1";
        f.puesto = "Gerente";
        f.departamento = "Ventas";
        f.sucursal = "Centro";
        f.contactoEmergenciaNombre = "María";
        f.contactoEmergenciaTelefono = "5550000000";
        f.empresaId = "e-1";
        f.empresaNombre = "Acme";
        f.empresaRfc = "ACM010101AAA";
        f.empresaEstatus = "activo";
        f.createdAt = utc(2024, 1, 10, 9, 0, 0, 123);
        f.updatedAt = local(2024, 2, 11, 10, 30, 5, 7);
        return f;
    }
};

template <>
struct Sample<Company> {
    static Company fromServer(const QJsonObject& json) { return Company::fromMap(json); }
    // All defaults: the server form must carry an empty company as well.
    static CompanyFields minimal() { return CompanyFields{}; }
    static CompanyFields filled() {
        return CompanyFields{.id = "e-1",
                             .nombre = "Acme",
                             .rfc = "ACM010101AAA",
                             .telefono = "5551234",
                             .emailContacto = "conta@acme.mx",
                             .estatus = "suspendido",
                             .usuariosActivos = 12};
    }
};

// Fields strips reference and const from what fields() returns, so each case holds its own copy to
// compare against.
template <class Record>
class RecordForms : public ::testing::Test {
protected:
    using Fields = std::decay_t<decltype(std::declval<Record>().fields())>;

    // Each case carries a label; SCOPED_TRACE adds it to any failure inside the test's loop.
    static std::vector<std::pair<const char*, Fields>> cases() {
        return {{"minimal", Sample<Record>::minimal()}, {"filled", Sample<Record>::filled()}};
    }
};

using Records = ::testing::Types<Trip, Expense, User, Company>;
TYPED_TEST_SUITE(RecordForms, Records);

TYPED_TEST(RecordForms, ServerFormReadsBackEveryField) {
    for (const auto& [name, fields] : TestFixture::cases()) {
        SCOPED_TRACE(name);
        // create builds the record from the fields, the table writes them under the server's keys,
        // and the record's own server reader must recover every one.
        const QJsonObject json = TypeParam::fieldTable().toServer(TypeParam::create(fields).fields());
        EXPECT_EQ(Sample<TypeParam>::fromServer(json).fields(), fields);
    }
}

// Company is left out of this suite: only these three are checked through the stored form.
template <class Record>
class StoredRecordForms : public RecordForms<Record> {};

using StoredRecords = ::testing::Types<Trip, Expense, User>;
TYPED_TEST_SUITE(StoredRecordForms, StoredRecords);

TYPED_TEST(StoredRecordForms, ReadBackEveryField) {
    for (const auto& [name, fields] : TestFixture::cases()) {
        SCOPED_TRACE(name);
        // Writing the read-back record again must give the same map, so a value that is
        // reformatted on each pass, or written under one key and read under another, shows up.
        const QJsonObject map = TypeParam::create(fields).toMap();
        const TypeParam back = TypeParam::fromMap(map);
        EXPECT_EQ(back.fields(), fields);
        EXPECT_EQ(back.toMap(), map);
    }
}

TEST(RecordForms, APasswordIsSentButNeverStoredNorRead) {
    UserFields fields = Sample<User>::filled();
    fields.password = "secreto";
    const User user = User::create(fields);
    // body carries the password out in a request.
    EXPECT_EQ(User::fieldTable().body(user.fields()).value("password"), QJsonValue("secreto"));
    // The stored map drops it, so a record read back from storage has none.
    EXPECT_EQ(User::fromMap(user.toMap()).password(), std::nullopt);
    QJsonObject json = User::fieldTable().toServer(user.fields());
    // Even a server answer that carries a password is not read.
    json["password"] = "secreto";
    EXPECT_EQ(User::fromJson(json).password(), std::nullopt);
}

}  // namespace
