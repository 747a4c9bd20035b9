/*
 * Pins the exact JSON each writer sends and the exact FormatError message each reader raises on
 * one malformed key. Builders give a minimal and a filled field set per record. WriteBody compares
 * each writer's output against a whole expected object, so an extra, missing or renamed key fails
 * as surely as a wrong value. BadShape starts from a valid server trip, a stored map or a literal
 * object, changes one key with withValue, and expects the reader to throw FormatError with a
 * message naming that key. A last test checks how a trip read from the server treats a count the
 * server may leave out.
 */
#include "core/common/errors.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "features/expenses/data/sync/expense_uploader.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "records/company.h"
#include "records/expense.h"
#include "records/trip.h"
#include "records/user.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

// What the client writes to the server and which errors a bad answer or a bad
// stored copy gives, key by key: the server and older copies depend on both.

using namespace kovalta;

namespace {

// An explicit JSON null, unlike kAbsent below, which makes withValue drop the key altogether.
const QJsonValue kNull(QJsonValue::Null);

// Whole hours only; the write bodies keep just the date, so a late hour shows the time is dropped
// rather than shifted.
QDateTime local(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime); }

// Leaves every optional field and formaPago unset; expenseMinimal shows these going out as null
// and "sin_especificar".
ExpenseFields expenseFields() {
    ExpenseFields f;
    f.id = "g-1";
    f.viajeId = "t-1";
    f.monto = 850.75;
    f.fecha = local(2024, 3, 5, 23);
    f.proveedor = "Hotel Río";
    f.categoria = "Hospedaje";
    f.createdAt = local(2024, 3, 5);
    f.updatedAt = local(2024, 3, 6);
    return f;
}

// Builds on the minimal set, so both cases share the required fields and differ only in the
// optional ones.
ExpenseFields filledExpenseFields() {
    ExpenseFields f = expenseFields();
    f.subcategoria = "Hotel";
    f.descripcion = "Dos noches";
    f.rutaArchivoPdf = "/api/v1/files/a/f.pdf";
    f.rutaArchivoXml = "/tmp/f.xml";
    f.rutaArchivoFoto = "https://files.example.com/f.jpg";
    f.uuidFactura = "6F1E2D3C-0000-4000-8000-123456789ABC";
    f.formaPago = FormaPago::transferencia;
    f.isPendingSync = true;
    // The server's to set: never sent.
    f.sat = {.estado = SatState::vigente, .validacionEfos = "200", .verificadoEn = local(2024, 3, 7)};
    return f;
}

// Leaves origen, destino, notas and ambito unset; tripUpdate shows them as null and "nacional".
TripFields tripFields() {
    TripFields f;
    f.id = "t-1";
    f.nombre = "Visita Monterrey";
    f.presupuestoAsignado = 15000.5;
    f.fechaInicio = local(2024, 3, 4);
    f.fechaFin = local(2024, 3, 8, 18);
    f.usuarioId = "u-1";
    f.createdAt = local(2024, 3, 1);
    f.updatedAt = local(2024, 3, 2);
    return f;
}

// Sets code, company, status, closing time and reopening reason, none of which tripCreate expects
// in the body, so the case proves they are left out.
TripFields filledTripFields() {
    TripFields f = tripFields();
    f.notas = "Con cliente";
    f.origen = "CDMX";
    f.destino = "Monterrey";
    f.codigo = "VIA-2024-000001";
    f.empresaId = "e-1";
    f.estatus = TripStatus::cerrado;
    f.cerradoAt = local(2024, 3, 9);
    f.motivoReapertura = "Faltó un gasto";
    f.ambito = TripAmbito::extranjero;
    f.dentro50km = true;
    return f;
}

// No password, company or contact data; userMinimal expects each of them as null.
UserFields userFields() {
    UserFields f;
    f.id = "u-1";
    f.nombre = "Ana López";
    f.email = "ana@empresa.mx";
    f.rol = UserRole::contador;
    f.createdAt = local(2024, 1, 10);
    f.updatedAt = local(2024, 1, 11);
    return f;
}

// password here is the stored field, while userBody is handed its own password argument, so the
// filled case shows which of the two is sent.
UserFields filledUserFields() {
    UserFields f = userFields();
    f.password = "guardada";
    f.activo = false;
    f.rfc = "LOPA800101AB1";
    f.curp = "LOPA800101MDFXXX01";
    f.telefono = "5551234567";
    f.whatsapp = "5557654321";
    f.domicilio = "Av. Reforma 1";
    f.puesto = "Auditora";
    f.departamento = "Finanzas";
    f.sucursal = "Centro";
    f.contactoEmergenciaNombre = "Luis";
    f.contactoEmergenciaTelefono = "5550000000";
    f.empresaId = "e-1";
    f.empresaNombre = "Acme";
    f.empresaRfc = "ACM010101AAA";
    f.empresaEstatus = "activo";
    return f;
}

// body is a function called inside the test, so a writer that throws fails its own case rather
// than the whole instantiation.
struct BodyCase {
    const char* name;
    std::function<QJsonObject()> body;
    QJsonObject expected;
};

// Each case's name becomes its test name through the generator at the end of the instantiation, so
// names must be unique and use only letters, digits and underscores.
class WriteBody : public ::testing::TestWithParam<BodyCase> {};

// QJsonObject equality compares the whole key set, so a key sent but not expected fails as well.
TEST_P(WriteBody, SendsTheseKeysExactly) { EXPECT_EQ(GetParam().body(), GetParam().expected); }

// Across the cases: a date-time goes out as its date alone, so 23:00 on the fifth becomes
// "2024-03-05"; ids, timestamps, the sync flag and SAT data are not sent; an unset optional goes
// out as null instead of being left out; the invoice UUID goes under "uuid_cfdi"; a trip sends
// usuario_id only on create; and companyBody sends an empty string, not null, for missing contact
// details.
INSTANTIATE_TEST_SUITE_P(
    Records, WriteBody,
    ::testing::Values(
        BodyCase{"expenseFilled",
                 [] { return ExpenseUploader::body(Expense::create(filledExpenseFields())); },
                 {{"monto", 850.75},
                  {"fecha", "2024-03-05"},
                  {"proveedor", "Hotel Río"},
                  {"categoria", "Hospedaje"},
                  {"subcategoria", "Hotel"},
                  {"descripcion", "Dos noches"},
                  {"ruta_archivo_pdf", "/api/v1/files/a/f.pdf"},
                  {"ruta_archivo_xml", "/tmp/f.xml"},
                  {"ruta_archivo_foto", "https://files.example.com/f.jpg"},
                  {"uuid_cfdi", "6F1E2D3C-0000-4000-8000-123456789ABC"},
                  {"forma_pago", "transferencia"}}},
        BodyCase{"expenseMinimal",
                 [] { return ExpenseUploader::body(Expense::create(expenseFields())); },
                 {{"monto", 850.75},
                  {"fecha", "2024-03-05"},
                  {"proveedor", "Hotel Río"},
                  {"categoria", "Hospedaje"},
                  {"subcategoria", kNull},
                  {"descripcion", kNull},
                  {"ruta_archivo_pdf", kNull},
                  {"ruta_archivo_xml", kNull},
                  {"ruta_archivo_foto", kNull},
                  {"uuid_cfdi", kNull},
                  {"forma_pago", "sin_especificar"}}},
        BodyCase{"tripCreate",
                 [] { return HttpTripsRepository::tripBody(Trip::create(filledTripFields()), true); },
                 {{"nombre", "Visita Monterrey"},
                  {"presupuesto_asignado", 15000.5},
                  {"fecha_inicio", "2024-03-04"},
                  {"fecha_fin", "2024-03-08"},
                  {"origen", "CDMX"},
                  {"destino", "Monterrey"},
                  {"notas", "Con cliente"},
                  {"ambito", "extranjero"},
                  {"dentro_50km", true},
                  {"usuario_id", "u-1"}}},
        BodyCase{"tripUpdate",
                 [] { return HttpTripsRepository::tripBody(Trip::create(tripFields()), false); },
                 {{"nombre", "Visita Monterrey"},
                  {"presupuesto_asignado", 15000.5},
                  {"fecha_inicio", "2024-03-04"},
                  {"fecha_fin", "2024-03-08"},
                  {"origen", kNull},
                  {"destino", kNull},
                  {"notas", kNull},
                  {"ambito", "nacional"},
                  {"dentro_50km", false}}},
        BodyCase{
            "userFilled",
            [] { return HttpUsersRepository::userBody(User::create(filledUserFields()), QStringLiteral("nueva")); },
            {{"nombre", "Ana López"},
             {"email", "ana@empresa.mx"},
             {"password", "nueva"},
             {"rol", "contador"},
             {"empresa_id", "e-1"},
             {"rfc", "LOPA800101AB1"},
             {"curp", "LOPA800101MDFXXX01"},
             {"telefono", "5551234567"},
             {"whatsapp", "5557654321"},
             {"domicilio", "Av. Reforma 1"},
             {"puesto", "Auditora"},
             {"departamento", "Finanzas"},
             {"sucursal", "Centro"},
             {"contacto_emergencia", "Luis"},
             {"contacto_emergencia_telefono", "5550000000"}}},
        BodyCase{"userMinimal",
                 [] { return HttpUsersRepository::userBody(User::create(userFields()), std::nullopt); },
                 {{"nombre", "Ana López"},
                  {"email", "ana@empresa.mx"},
                  {"password", kNull},
                  {"rol", "contador"},
                  {"empresa_id", kNull},
                  {"rfc", kNull},
                  {"curp", kNull},
                  {"telefono", kNull},
                  {"whatsapp", kNull},
                  {"domicilio", kNull},
                  {"puesto", kNull},
                  {"departamento", kNull},
                  {"sucursal", kNull},
                  {"contacto_emergencia", kNull},
                  {"contacto_emergencia_telefono", kNull}}},
        BodyCase{
            "companyFilled",
            [] { return companyBody("Acme", "ACM010101AAA", QStringLiteral("5551234"), QStringLiteral("c@acme.mx")); },
            {{"nombre", "Acme"}, {"rfc", "ACM010101AAA"}, {"telefono", "5551234"}, {"email_contacto", "c@acme.mx"}}},
        BodyCase{"companyWithoutContact",
                 [] { return companyBody("Acme", "ACM010101AAA", std::nullopt, std::nullopt); },
                 {{"nombre", "Acme"}, {"rfc", "ACM010101AAA"}, {"telefono", ""}, {"email_contacto", ""}}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Errors of a bad shape ----

QJsonObject serverTrip() { return HttpTripsRepository::tripBody(Trip::create(tripFields()), true); }

// tripBody writes no id or timestamps, which the server reader needs, so they are added to give a
// valid answer that each error case breaks one key at a time.
QJsonObject serverTripWithId() {
    QJsonObject json = serverTrip();
    json["id"] = "t-1";
    json["created_at"] = "2024-03-01T10:00:00Z";
    json["updated_at"] = "2024-03-01T10:00:00Z";
    return json;
}

// Takes the object by value, so each case edits its own copy; the Undefined value kAbsent removes
// the key instead of setting it.
QJsonObject withValue(QJsonObject json, const char* key, const QJsonValue& value) {
    if (value.isUndefined())
        json.remove(key);
    else
        json[key] = value;
    return json;
}

// read must throw; message is the exact text expected from the error.
struct ErrorCase {
    const char* name;
    std::function<void()> read;
    const char* message;
};

class BadShape : public ::testing::TestWithParam<ErrorCase> {};

// A read that throws nothing reaches FAIL; an exception other than FormatError is not caught here
// and ends the test as an error.
TEST_P(BadShape, NamesTheKey) {
    try {
        GetParam().read();
        FAIL() << "se esperaba un error de formato";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message().toStdString(), GetParam().message);
    }
}

// Marks a key for withValue to remove.
const QJsonValue kAbsent(QJsonValue::Undefined);

// From the cases: a missing key and a null one give the same message; a value of the wrong JSON
// type is refused even when its text would parse, as "10" for a number or "true" for a flag; an
// optional key is still type-checked when present; a text that is not ISO 8601 is quoted in the
// message; and stored maps use camelCase keys where the server uses snake_case.
INSTANTIATE_TEST_SUITE_P(
    Records, BadShape,
    ::testing::Values(
        ErrorCase{"missingText", [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "nombre", kAbsent)); },
                  "Falta el campo \"nombre\" (texto)."},
        ErrorCase{"nullText", [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "id", kNull)); },
                  "Falta el campo \"id\" (texto)."},
        ErrorCase{"numberAsText",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "presupuesto_asignado", "10")); },
                  "El campo \"presupuesto_asignado\" debe ser un número."},
        ErrorCase{"missingNumber",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "presupuesto_asignado", kAbsent)); },
                  "Falta el campo \"presupuesto_asignado\" (un número)."},
        ErrorCase{"missingDate", [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "fecha_fin", kAbsent)); },
                  "Falta el campo \"fecha_fin\" (una fecha ISO 8601)."},
        ErrorCase{"dateNotIso",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "fecha_inicio", "04/03/2024")); },
                  "El campo \"fecha_inicio\" no es una fecha ISO 8601 válida: 04/03/2024"},
        ErrorCase{"dateAsNumber",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "updated_at", 1700000000)); },
                  "El campo \"updated_at\" debe ser una fecha ISO 8601."},
        ErrorCase{"optionalDateNotIso",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "cerrado_at", "ayer")); },
                  "El campo \"cerrado_at\" no es una fecha ISO 8601 válida: ayer"},
        ErrorCase{"optionalTextAsNumber", [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "notas", 5)); },
                  "El campo \"notas\" debe ser texto."},
        ErrorCase{"defaultedTextAsNumber",
                  [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "usuario_id", 3)); },
                  "El campo \"usuario_id\" debe ser texto."},
        ErrorCase{"choiceAsList", [] { Trip::fromDatabaseMap(withValue(serverTripWithId(), "estatus", QJsonArray{})); },
                  "El campo \"estatus\" debe ser texto."},
        ErrorCase{"cacheMissingDate",
                  [] { Trip::fromMap(withValue(Trip::create(tripFields()).toMap(), "fechaInicio", kAbsent)); },
                  "Falta el campo \"fechaInicio\" (una fecha ISO 8601)."},
        ErrorCase{"cacheOlderKeyAsNumber",
                  [] {
                      // With the current key gone, the older key is read in its place and
                      // type-checked the same way.
                      QJsonObject map = withValue(Trip::create(tripFields()).toMap(), "codigo", kAbsent);
                      Trip::fromMap(withValue(map, "codigo_viaje", 7));
                  },
                  "El campo \"codigo_viaje\" debe ser texto."},
        ErrorCase{"firstAliasAsNumber",
                  [] {
                      // The first of the two keys read for the invoice UUID holds a number, and
                      // the read fails on it even though the second key holds valid text.
                      Expense::fromJson(QJsonObject{{"id", "g-1"},
                                                    {"viaje_id", "t-1"},
                                                    {"monto", 1},
                                                    {"fecha", "2024-03-05"},
                                                    {"proveedor", "Oxxo"},
                                                    {"categoria", "Otros"},
                                                    {"uuid_factura", 9},
                                                    {"uuid_cfdi", "AAA-111"},
                                                    {"created_at", "2024-03-05"},
                                                    {"updated_at", "2024-03-05"}});
                  },
                  "El campo \"uuid_factura\" debe ser texto."},
        ErrorCase{
            "flagAsText",
            [] { Expense::fromMap(withValue(Expense::create(expenseFields()).toMap(), "isPendingSync", "true")); },
            "El campo \"isPendingSync\" debe ser verdadero o falso."},
        ErrorCase{"nestedAsText",
                  [] { Expense::fromMap(withValue(Expense::create(expenseFields()).toMap(), "sat", "vigente")); },
                  "El campo \"sat\" debe ser un objeto."},
        ErrorCase{"secretAsNumber", [] { User::fromMap(withValue(User::create(userFields()).toMap(), "pin", 1234)); },
                  "El campo \"pin\" debe ser texto."},
        ErrorCase{"countAsText",
                  [] {
                      // The string "3" is refused although it spells a whole number.
                      Company::fromMap(QJsonObject{{"usuarios_activos", "3"}});
                  },
                  "El campo \"usuarios_activos\" debe ser un número."},
        ErrorCase{"countOutOfRange",
                  [] {
                      // 1e12 is a valid JSON number but lies outside the range the count accepts,
                      // which gets its own message.
                      Company::fromMap(QJsonObject{{"usuarios_activos", 1e12}});
                  },
                  "El campo \"usuarios_activos\" está fuera de rango."}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(TripServerForm, AServerThatDoesNotCountCancelledInvoicesGivesNone) {
    // Guards the premise: if the body carried this key, the next check would no longer test the
    // absent case.
    ASSERT_FALSE(serverTripWithId().contains("cfdi_cancelados"));
    // A missing count reads as 0, while a given one is read as it stands.
    EXPECT_EQ(Trip::fromDatabaseMap(serverTripWithId()).cfdiCancelados(), 0);
    EXPECT_EQ(Trip::fromDatabaseMap(withValue(serverTripWithId(), "cfdi_cancelados", 2)).cfdiCancelados(), 2);
}

}  // namespace
