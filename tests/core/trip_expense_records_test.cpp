/*
 * Tests the Trip and Expense records: reading them from the server's snake_case JSON through
 * fromDatabaseMap and fromJson, and round-tripping them through the camelCase cache form with
 * toMap and fromMap. It also covers the checks that create and copyWith run, and derived flags
 * such as closed, editable, expired and having a receipt. Two builders give one valid server trip
 * and one valid expense, and each parameterised suite changes one thing from them and states the
 * outcome. Failed checks throw ArgumentError with a Spanish message, while malformed server data
 * throws FormatError. Equality and hashing depend on the id alone.
 */
#include "core/common/errors.h"
#include "records/expense.h"
#include "records/trip.h"
#include "support/fake_platform.h"

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

using namespace kovalta;

namespace {

using Edit = std::function<void(QJsonObject&)>;

// A valid server trip tied to user u-1: the start and end are plain days, the timestamps carry a
// Z, and optional keys are left out so tests can add or remove single keys.
QJsonObject serverTrip() {
    return QJsonObject{{"id", "t-1"},
                       {"nombre", "Visita Monterrey"},
                       {"presupuesto_asignado", 15000.5},
                       {"fecha_inicio", "2024-03-04"},
                       {"fecha_fin", "2024-03-08"},
                       {"usuario_id", "u-1"},
                       {"estatus", "activo"},
                       {"created_at", "2024-03-01T10:00:00.000Z"},
                       {"updated_at", "2024-03-01T10:00:00.000Z"}};
}

// A valid server expense belonging to trip t-1, with no receipt paths, invoice UUID, SAT block or
// pending flag.
QJsonObject serverExpense() {
    return QJsonObject{{"id", "g-1"},
                       {"viaje_id", "t-1"},
                       {"monto", 850.75},
                       {"fecha", "2024-03-05"},
                       {"proveedor", "Hotel Río"},
                       {"categoria", "Hospedaje"},
                       {"created_at", "2024-03-05T20:00:00Z"},
                       {"updated_at", "2024-03-05T20:00:00Z"}};
}

// Builds a local-time value; server dates given as plain days are expected back as local midnight
// of that day.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// Returns the ArgumentError message, or an empty string when the action throws nothing; other
// exception types are not caught, so a FormatError fails the test instead of passing for valid
// input.
std::string argumentMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArgumentError& e) {
        return e.message().toStdString();
    }
    return "";
}

}  // namespace

// ---- TripStatus and server trips ----

struct StatusCase {
    const char* name;
    QJsonValue estatus;  // undefined: key absent
    TripStatus::Value status;
};

class TripStatusWords : public ::testing::TestWithParam<StatusCase> {};

// Each case replaces or removes estatus. Only cerrado, after trimming and lowercasing, closes the
// trip; any other word, null or a missing key reads as activo. Editable is exactly the opposite of
// closed, and the status survives the cache round trip.
TEST_P(TripStatusWords, OnlyCerradoCloses) {
    QJsonObject json = serverTrip();
    if (GetParam().estatus.isUndefined())
        json.remove("estatus");
    else
        json["estatus"] = GetParam().estatus;
    const Trip trip = Trip::fromDatabaseMap(json);
    EXPECT_EQ(trip.estatus(), GetParam().status);
    EXPECT_EQ(trip.isClosed(), GetParam().status == TripStatus::cerrado);
    EXPECT_EQ(trip.isEditable(), GetParam().status == TripStatus::activo);
    EXPECT_EQ(Trip::fromMap(trip.toMap()).estatus(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Cases, TripStatusWords,
                         ::testing::Values(StatusCase{"cerrado", "cerrado", TripStatus::cerrado},
                                           StatusCase{"capitalsAndBlank", "CERRADO ", TripStatus::cerrado},
                                           StatusCase{"activo", "activo", TripStatus::activo},
                                           StatusCase{"otherWord", "cancelado", TripStatus::activo},
                                           StatusCase{"nullValue", QJsonValue(QJsonValue::Null), TripStatus::activo},
                                           StatusCase{"missing", QJsonValue(QJsonValue::Undefined),
                                                      TripStatus::activo}),
                         [](const auto& i) { return std::string(i.param.name); });

// Missing usuario_id is not an error: the owner defaults to admin-default.
TEST(TripFromServer, ReadsKeysAndDefaultsTheOwner) {
    QJsonObject json = serverTrip();
    json.remove("usuario_id");
    json["notas"] = "Con cliente";
    json["cerrado_at"] = "2024-03-09T18:00:00-06:00";
    json["motivo_reapertura"] = "Faltó un gasto";
    json["empresa_id"] = "e-1";
    json["codigo"] = "VIA-2024-000001";
    json["origen"] = "CDMX";
    json["destino"] = "Monterrey";
    const Trip trip = Trip::fromDatabaseMap(json);
    EXPECT_EQ(trip.usuarioId(), "admin-default");
    EXPECT_EQ(trip.presupuestoAsignado(), 15000.5);
    EXPECT_EQ(trip.fechaInicio(), local(2024, 3, 4));
    EXPECT_EQ(trip.fechaFin(), local(2024, 3, 8));
    // cerrado_at is compared in UTC: 18:00 at offset -06:00 is 2024-03-10T00:00Z.
    EXPECT_EQ(trip.cerradoAt(), QDateTime(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(trip.notas(), "Con cliente");
    EXPECT_EQ(trip.motivoReapertura(), "Faltó un gasto");
    EXPECT_EQ(trip.empresaId(), "e-1");
    EXPECT_EQ(trip.codigo(), "VIA-2024-000001");
    EXPECT_EQ(trip.origen(), "CDMX");
    EXPECT_EQ(trip.destino(), "Monterrey");
    // toString shows the budget without trailing zeros and the dates as local ISO values with
    // milliseconds and no zone.
    EXPECT_EQ(trip.toString(),
              "Trip(id: t-1, nombre: Visita Monterrey, origen: CDMX, destino: Monterrey, usuarioId: admin-default, "
              "estatus: activo, presupuesto: 15000.5, inicio: 2024-03-04T00:00:00.000, fin: 2024-03-08T00:00:00.000)");
}

// Holds one edit that breaks a valid record; the expense suite reuses it too.
struct BadTripCase {
    const char* name;
    Edit edit;
};

class BadServerTrip : public ::testing::TestWithParam<BadTripCase> {};

// A wrong type, a missing required key or a non-ISO date each throw FormatError rather than
// falling back to a default. Optional keys given with the wrong type, such as numeric notes or
// owner, fail as well, even though an absent owner is accepted.
TEST_P(BadServerTrip, FailsWithFormatError) {
    QJsonObject json = serverTrip();
    GetParam().edit(json);
    EXPECT_THROW(Trip::fromDatabaseMap(json), FormatError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadServerTrip,
    ::testing::Values(BadTripCase{"missingName", [](QJsonObject& j) { j.remove("nombre"); }},
                      BadTripCase{"budgetAsText", [](QJsonObject& j) { j["presupuesto_asignado"] = "1500"; }},
                      BadTripCase{"missingBudget", [](QJsonObject& j) { j.remove("presupuesto_asignado"); }},
                      BadTripCase{"startNotIso", [](QJsonObject& j) { j["fecha_inicio"] = "04/03/2024"; }},
                      BadTripCase{"missingEnd", [](QJsonObject& j) { j.remove("fecha_fin"); }},
                      BadTripCase{"numericNotes", [](QJsonObject& j) { j["notas"] = 5; }},
                      BadTripCase{"numericOwner", [](QJsonObject& j) { j["usuario_id"] = 3; }},
                      BadTripCase{"closedAtNotIso", [](QJsonObject& j) { j["cerrado_at"] = "ayer"; }},
                      BadTripCase{"missingUpdatedAt", [](QJsonObject& j) { j.remove("updated_at"); }}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Trip construction checks ----

struct TripCheckCase {
    const char* name;
    const char* nombre;
    double budget;
    int endOffsetDays;
    const char* message;  // empty: valid
};

class TripChecks : public ::testing::TestWithParam<TripCheckCase> {};

// Builds a trip from the case's name, budget and end offset and compares the first check message;
// the all-wrong case shows the name is checked before the budget and the dates.
TEST_P(TripChecks, RunInOrder) {
    const auto& c = GetParam();
    TripFields f;
    f.id = "t-1";
    f.nombre = c.nombre;
    f.presupuestoAsignado = c.budget;
    f.fechaInicio = local(2024, 3, 4);
    // The end is the fixed start moved by endOffsetDays, so 0 makes the end equal to the start and
    // -1 puts it one day earlier.
    f.fechaFin = f.fechaInicio.addDays(c.endOffsetDays);
    EXPECT_EQ(argumentMessage([&] { Trip::create(f); }), c.message);
}

// The limits are strict: a zero budget and a same-day end are valid, while -0.01 and one day
// earlier fail; a name made only of spaces counts as empty.
INSTANTIATE_TEST_SUITE_P(Cases, TripChecks,
                         ::testing::Values(TripCheckCase{"endEqualsStart", "Viaje", 100, 0, ""},
                                           TripCheckCase{"endOneDayEarlier", "Viaje", 100, -1,
                                                         "La fecha de fin no puede ser anterior a la fecha de inicio."},
                                           TripCheckCase{"zeroBudget", "Viaje", 0, 2, ""},
                                           TripCheckCase{"negativeBudget", "Viaje", -0.01, 2,
                                                         "El presupuesto asignado no puede ser negativo."},
                                           TripCheckCase{"blankName", "   ", 100, 2,
                                                         "El nombre del viaje no puede estar vacío."},
                                           TripCheckCase{"everythingWrongReportsName", "", -1, -1,
                                                         "El nombre del viaje no puede estar vacío."}),
                         [](const auto& i) { return std::string(i.param.name); });

struct ExpiryCase {
    const char* name;
    QDateTime now;
    bool expired;
};

class TripExpiry : public ::testing::TestWithParam<ExpiryCase> {};

// isExpired is true only after the end instant: 23:59:59 the day before and exactly local midnight
// of 2024-03-08 are not expired, while one millisecond past that midnight already is.
TEST_P(TripExpiry, ComparesTheClockWithTheLastDay) {
    // The fake platform supplies the clock that isExpired reads, and setting current fixes the
    // moment the trip is compared with.
    kovalta::testing::FakePlatform platform;
    platform.clock->current = GetParam().now;
    const Trip trip = Trip::fromDatabaseMap(serverTrip());  // ends 2024-03-08 at local midnight
    EXPECT_EQ(trip.isExpired(), GetParam().expired);
}

INSTANTIATE_TEST_SUITE_P(Cases, TripExpiry,
                         ::testing::Values(ExpiryCase{"dayBefore", local(2024, 3, 7, 23, 59, 59), false},
                                           ExpiryCase{"exactlyMidnight", local(2024, 3, 8), false},
                                           ExpiryCase{"firstMomentOfLastDay", local(2024, 3, 8, 0, 0, 0, 1), true},
                                           ExpiryCase{"weekLater", local(2024, 3, 15, 12), true}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Trip cache form ----

TEST(TripMap, RoundTripKeepsEveryField) {
    // The values test exactness: 0.1 + 0.2 is not exactly 0.3 as a double, so equality after the
    // round trip shows the budget is kept unchanged; fechaFin is UTC with milliseconds while the
    // other dates are local, and the dates cross a year boundary.
    TripFields f;
    f.id = "t-7";
    f.nombre = "Feria Guadalajara";
    f.presupuestoAsignado = 0.1 + 0.2;
    f.fechaInicio = local(2024, 12, 30);
    f.fechaFin = QDateTime(QDate(2025, 1, 2), QTime(5, 6, 7, 890), Qt::UTC);
    f.createdAt = local(2024, 12, 1, 8, 15, 30, 250);
    f.updatedAt = local(2024, 12, 2);
    f.notas = "Stand 14";
    f.usuarioId = "u-3";
    f.estatus = TripStatus::cerrado;
    f.cerradoAt = QDateTime(QDate(2025, 1, 3), QTime(1, 0), Qt::UTC);
    f.motivoReapertura = "Corrección";
    f.empresaId = "e-1";
    f.codigo = "VIA-2024-000007";
    f.origen = "Puebla";
    f.destino = "Guadalajara";
    f.cfdiCancelados = 2;
    const Trip trip = Trip::create(f);

    const QJsonObject map = trip.toMap();
    EXPECT_EQ(map.size(), 19);  // with ambito, dentro50km and cfdiCancelados
    EXPECT_EQ(map.value("estatus").toString(), "cerrado");
    // UTC values are written in ISO form with milliseconds and a trailing Z.
    EXPECT_EQ(map.value("fechaFin").toString(), "2025-01-02T05:06:07.890Z");
    const Trip back = Trip::fromMap(map);
    // Rebuilding from the map and writing it again gives the same object, key for key.
    EXPECT_EQ(back.toMap(), map);
    EXPECT_EQ(back.presupuestoAsignado(), f.presupuestoAsignado);
    EXPECT_EQ(back.fechaFin(), f.fechaFin);
    EXPECT_EQ(back.createdAt(), f.createdAt);
    EXPECT_EQ(back.cerradoAt(), f.cerradoAt);
    EXPECT_EQ(back.codigo(), "VIA-2024-000007");
    EXPECT_EQ(back.cfdiCancelados(), 2);
}

// Absent optional values are written as JSON null and read back as nullopt, not as empty strings.
TEST(TripMap, NoneStaysNoneAndOldKeysAreAccepted) {
    QJsonObject json = serverTrip();
    const QJsonObject map = Trip::fromDatabaseMap(json).toMap();
    EXPECT_TRUE(map.value("cerradoAt").isNull());
    EXPECT_TRUE(map.value("notas").isNull());
    const Trip back = Trip::fromMap(map);
    EXPECT_EQ(back.cerradoAt(), std::nullopt);
    EXPECT_EQ(back.notas(), std::nullopt);

    // An older cache form is still read: without usuarioId the owner defaults to admin-default,
    // and the snake_case empresa_id and codigo_viaje keys are taken in place of empresaId and
    // codigo.
    QJsonObject old = map;
    old.remove("usuarioId");
    old.remove("empresaId");
    old.remove("codigo");
    old["empresa_id"] = "e-9";
    old["codigo_viaje"] = "VIA-2023-000002";
    const Trip legacy = Trip::fromMap(old);
    EXPECT_EQ(legacy.usuarioId(), "admin-default");
    EXPECT_EQ(legacy.empresaId(), "e-9");
    EXPECT_EQ(legacy.codigo(), "VIA-2023-000002");
}

// copyWith takes status, cerradoAt, motivoReapertura and updatedAt in that order; a nullopt
// argument keeps the current value instead of clearing it, so reopening keeps both the closing
// time and its updatedAt.
TEST(TripCopy, SetsTheStatusAndKeepsWhatIsNotGiven) {
    const Trip open = Trip::fromDatabaseMap(serverTrip());
    const QDateTime closedAt = local(2024, 3, 9, 18);
    const Trip closed = open.copyWith(TripStatus::cerrado, closedAt, std::nullopt, closedAt);
    EXPECT_TRUE(closed.isClosed());
    EXPECT_EQ(closed.cerradoAt(), closedAt);
    EXPECT_EQ(closed.updatedAt(), closedAt);
    EXPECT_EQ(closed.motivoReapertura(), std::nullopt);
    EXPECT_EQ(closed.nombre(), open.nombre());

    const Trip reopened = closed.copyWith(TripStatus::activo, std::nullopt, QStringLiteral("Faltó un gasto"));
    EXPECT_TRUE(reopened.isEditable());
    EXPECT_EQ(reopened.cerradoAt(), closedAt);
    EXPECT_EQ(reopened.motivoReapertura(), "Faltó un gasto");
    EXPECT_EQ(reopened.updatedAt(), closedAt);
    // Equality compares ids only, so the reopened copy equals the original trip despite its
    // changed status and reason.
    EXPECT_EQ(reopened, open);
}

// ---- Expenses ----

struct ExpenseCheckCase {
    const char* name;
    const char* viajeId;
    double monto;
    const char* proveedor;
    const char* categoria;
    const char* message;  // empty: valid
};

class ExpenseChecks : public ::testing::TestWithParam<ExpenseCheckCase> {};

// Builds an expense from the case's trip, amount, supplier and category and compares the first
// check message; the all-wrong case shows the trip is checked first.
TEST_P(ExpenseChecks, RunInOrder) {
    const auto& c = GetParam();
    ExpenseFields f;
    f.id = "g-1";
    f.viajeId = c.viajeId;
    f.monto = c.monto;
    f.proveedor = c.proveedor;
    f.categoria = c.categoria;
    EXPECT_EQ(argumentMessage([&] { Expense::create(f); }), c.message);
}

// The amount must be strictly positive, so one cent passes and zero fails; the trip id, supplier
// and category must not be empty or blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpenseChecks,
    ::testing::Values(
        ExpenseCheckCase{"oneCent", "t-1", 0.01, "Oxxo", "Alimentos", ""},
        ExpenseCheckCase{"zeroAmount", "t-1", 0, "Oxxo", "Alimentos", "El importe del gasto debe ser mayor que cero."},
        ExpenseCheckCase{"negativeAmount", "t-1", -5, "Oxxo", "Alimentos",
                         "El importe del gasto debe ser mayor que cero."},
        ExpenseCheckCase{"blankTrip", " ", 10, "Oxxo", "Alimentos", "El gasto debe estar vinculado a un viaje válido."},
        ExpenseCheckCase{"blankSupplier", "t-1", 10, "  ", "Alimentos", "El proveedor o emisor no puede estar vacío."},
        ExpenseCheckCase{"blankCategory", "t-1", 10, "Oxxo", "", "La categoría del gasto no puede estar vacía."},
        ExpenseCheckCase{"everythingWrongReportsTrip", "", 0, "", "",
                         "El gasto debe estar vinculado a un viaje válido."}),
    [](const auto& i) { return std::string(i.param.name); });

struct UuidCase {
    const char* name;
    QJsonValue uuidFactura;
    QJsonValue uuidCfdi;
    std::optional<QString> expected;
};

class ExpenseInvoiceUuid : public ::testing::TestWithParam<UuidCase> {};

// uuid_factura wins when present and not null; otherwise uuid_cfdi is used, and with neither the
// UUID is nullopt.
TEST_P(ExpenseInvoiceUuid, FallsBackToUuidCfdi) {
    QJsonObject json = serverExpense();
    if (!GetParam().uuidFactura.isUndefined()) json["uuid_factura"] = GetParam().uuidFactura;
    if (!GetParam().uuidCfdi.isUndefined()) json["uuid_cfdi"] = GetParam().uuidCfdi;
    EXPECT_EQ(Expense::fromJson(json).uuidFactura(), GetParam().expected);
}

// Marks a key that the test leaves out of the JSON.
const QJsonValue kAbsent(QJsonValue::Undefined);

INSTANTIATE_TEST_SUITE_P(Cases, ExpenseInvoiceUuid,
                         ::testing::Values(UuidCase{"onlyCfdi", kAbsent, "AAA-111", "AAA-111"},
                                           UuidCase{"both", "BBB-222", "AAA-111", "BBB-222"},
                                           UuidCase{"facturaNull", QJsonValue(QJsonValue::Null), "AAA-111", "AAA-111"},
                                           UuidCase{"neither", kAbsent, kAbsent, std::nullopt}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- The SAT status the server keeps with each expense ----

struct SatCase {
    const char* name;
    QJsonValue sat;  // undefined: an older server that does not send it
    SatState::Value estado;
    bool issuerOnEfosList;
};

class ExpenseSatStatus : public ::testing::TestWithParam<SatCase> {};

// Each case sets or omits the server's sat block and checks the state, the EFOS flag and that the
// block survives the cache round trip.
TEST_P(ExpenseSatStatus, ReadsTheServersAnswer) {
    QJsonObject json = serverExpense();
    if (!GetParam().sat.isUndefined()) json["sat"] = GetParam().sat;
    const Expense expense = Expense::fromJson(json);
    EXPECT_EQ(expense.sat().estado, GetParam().estado);
    EXPECT_EQ(expense.sat().issuerOnEfosList(), GetParam().issuerOnEfosList);
    EXPECT_EQ(Expense::fromMap(expense.toMap()).sat(), expense.sat());
}

// Builds a sat block in which only estado and validacion_efos vary; the other keys keep the same
// values in every case.
QJsonObject satAnswer(const char* estado, const QJsonValue& efos = QJsonValue::Null) {
    return {{"estado", estado},
            {"codigo_estatus", "S - Comprobante obtenido satisfactoriamente."},
            {"es_cancelable", "Cancelable sin aceptación"},
            {"estatus_cancelacion", QJsonValue::Null},
            {"validacion_efos", efos},
            {"verificado_en", "2024-03-07T06:30:00Z"}};
}

// A missing or null block reads as sinVerificar, estado is matched after trimming and lowercasing,
// and an unknown word also gives sinVerificar. The issuer is flagged only when validacion_efos is
// 100, as text or as a number; 200, 201, null and blank leave it unflagged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpenseSatStatus,
    ::testing::Values(SatCase{"olderServer", QJsonValue(QJsonValue::Undefined), SatState::sinVerificar, false},
                      SatCase{"nullStatus", QJsonValue(QJsonValue::Null), SatState::sinVerificar, false},
                      SatCase{"unchecked", satAnswer("sin_verificar"), SatState::sinVerificar, false},
                      SatCase{"valid", satAnswer("vigente", "200"), SatState::vigente, false},
                      SatCase{"cancelled", satAnswer("cancelado", "201"), SatState::cancelado, false},
                      SatCase{"notFound", satAnswer("no_encontrado"), SatState::noEncontrado, false},
                      SatCase{"notVerifiable", satAnswer("no_verificable"), SatState::noVerificable, false},
                      SatCase{"queryFailed", satAnswer("error_consulta"), SatState::errorConsulta, false},
                      SatCase{"capitalsAndBlank", satAnswer(" CANCELADO"), SatState::cancelado, false},
                      SatCase{"newerWord", satAnswer("en_revision"), SatState::sinVerificar, false},
                      SatCase{"issuerListed", satAnswer("vigente", "100"), SatState::vigente, true},
                      SatCase{"issuerListedAsNumber", satAnswer("vigente", 100), SatState::vigente, true},
                      SatCase{"efosBlank", satAnswer("vigente", " "), SatState::vigente, false}),
    [](const auto& i) { return std::string(i.param.name); });

// Reuses BadTripCase because it only holds a JSON edit.
class BadServerExpense : public ::testing::TestWithParam<BadTripCase> {};

// Types must match exactly: an amount as text, the pending flag as text, the category as an object
// and sat as an array all fail, as does a non-ISO date inside the sat block.
TEST_P(BadServerExpense, FailsWithFormatError) {
    QJsonObject json = serverExpense();
    GetParam().edit(json);
    EXPECT_THROW(Expense::fromJson(json), FormatError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadServerExpense,
    ::testing::Values(BadTripCase{"amountAsText", [](QJsonObject& j) { j["monto"] = "850.75"; }},
                      BadTripCase{"missingTrip", [](QJsonObject& j) { j.remove("viaje_id"); }},
                      BadTripCase{"dateNotIso", [](QJsonObject& j) { j["fecha"] = "5 de marzo"; }},
                      BadTripCase{"numericPdfPath", [](QJsonObject& j) { j["ruta_archivo_pdf"] = 1; }},
                      BadTripCase{"pendingAsText", [](QJsonObject& j) { j["is_pending_sync"] = "true"; }},
                      BadTripCase{"objectCategory", [](QJsonObject& j) { j["categoria"] = QJsonObject{}; }},
                      BadTripCase{"satAsList", [](QJsonObject& j) { j["sat"] = QJsonArray{"vigente"}; }},
                      BadTripCase{"satDateNotIso",
                                  [](QJsonObject& j) {
                                      j["sat"] = QJsonObject{{"estado", "vigente"}, {"verificado_en", "ayer"}};
                                  }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ExpenseMap, RoundTripKeepsEveryField) {
    QJsonObject json = serverExpense();
    json["subcategoria"] = "Hotel";
    json["descripcion"] = "Dos noches";
    json["ruta_archivo_pdf"] = "/api/v1/files/abc/factura.pdf";
    // Paths are kept as given, whether a server path, a Windows path with backslashes or a full
    // URL.
    json["ruta_archivo_xml"] = "C:\\Users\\ana\\factura.xml";
    json["ruta_archivo_foto"] = "https://files.example.com/foto.jpg";
    json["uuid_factura"] = "6F1E2D3C-0000-4000-8000-123456789ABC";
    json["is_pending_sync"] = true;
    const Expense expense = Expense::fromJson(json);
    EXPECT_TRUE(expense.isPendingSync());

    const QJsonObject map = expense.toMap();
    EXPECT_EQ(map.size(), 17);  // with sat and formaPago
    EXPECT_EQ(map.value("monto"), QJsonValue(850.75));
    const Expense back = Expense::fromMap(map);
    EXPECT_EQ(back.toMap(), map);
    // The plain-day fecha comes back as local midnight, while createdAt, written with a Z, comes
    // back as UTC.
    EXPECT_EQ(back.fecha(), local(2024, 3, 5));
    EXPECT_EQ(back.createdAt(), QDateTime(QDate(2024, 3, 5), QTime(20, 0), Qt::UTC));
    EXPECT_EQ(back.rutaArchivoXml(), "C:\\Users\\ana\\factura.xml");
    EXPECT_EQ(back.uuidFactura(), "6F1E2D3C-0000-4000-8000-123456789ABC");

    // A cache form without isPendingSync reads the flag as false, and optional paths that were
    // never set come back as nullopt.
    QJsonObject withoutFlag = Expense::fromJson(serverExpense()).toMap();
    withoutFlag.remove("isPendingSync");
    const Expense plain = Expense::fromMap(withoutFlag);
    EXPECT_FALSE(plain.isPendingSync());
    EXPECT_EQ(plain.subcategoria(), std::nullopt);
    EXPECT_EQ(plain.rutaArchivoFoto(), std::nullopt);
}

struct ReceiptCopyCase {
    const char* name;
    ExpenseChanges changes;
    std::optional<QString> pdf;
    std::optional<QString> photo;
};

class ExpenseReceiptCopy : public ::testing::TestWithParam<ReceiptCopyCase> {};

// A clear flag empties its path even when a new path is given in the same change. Fields not named
// in the change are kept, including the id, trip, UUID and creation time. The XML path was never
// set, so it stays nullopt whether or not it is cleared.
TEST_P(ExpenseReceiptCopy, ClearFlagsWin) {
    QJsonObject json = serverExpense();
    json["ruta_archivo_pdf"] = "/tmp/viejo.pdf";
    json["ruta_archivo_foto"] = "/tmp/foto.jpg";
    json["uuid_factura"] = "UUID-1";
    const Expense original = Expense::fromJson(json);
    const Expense copy = original.copyWith(GetParam().changes);
    EXPECT_EQ(copy.rutaArchivoPdf(), GetParam().pdf);
    EXPECT_EQ(copy.rutaArchivoFoto(), GetParam().photo);
    EXPECT_EQ(copy.rutaArchivoXml(), std::nullopt);
    EXPECT_EQ(copy.id(), original.id());
    EXPECT_EQ(copy.viajeId(), original.viajeId());
    EXPECT_EQ(copy.uuidFactura(), "UUID-1");
    EXPECT_EQ(copy.createdAt(), original.createdAt());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpenseReceiptCopy,
    ::testing::Values(
        ReceiptCopyCase{"nothingGiven", {}, "/tmp/viejo.pdf", "/tmp/foto.jpg"},
        ReceiptCopyCase{"newPdf", {.rutaArchivoPdf = "/tmp/nuevo.pdf"}, "/tmp/nuevo.pdf", "/tmp/foto.jpg"},
        ReceiptCopyCase{"newPdfButCleared",
                        {.rutaArchivoPdf = "/tmp/nuevo.pdf", .clearRutaArchivoPdf = true},
                        std::nullopt,
                        "/tmp/foto.jpg"},
        ReceiptCopyCase{"clearPhotoOnly", {.clearRutaArchivoFoto = true}, "/tmp/viejo.pdf", std::nullopt},
        ReceiptCopyCase{"clearXmlLeavesOthers", {.clearRutaArchivoXml = true}, "/tmp/viejo.pdf", "/tmp/foto.jpg"}),
    [](const auto& i) { return std::string(i.param.name); });

// copyWith replaces only the given fields and keeps the rest, such as fecha; the copy still equals
// the original because equality uses the id. It runs the create checks again, so a zero amount or
// a blank supplier throws ArgumentError.
TEST(ExpenseCopy, ChangesValuesAndRunsTheChecksAgain) {
    const Expense original = Expense::fromJson(serverExpense());
    const QDateTime later = local(2024, 3, 6, 9);
    const Expense copy = original.copyWith({.monto = 99.5,
                                            .proveedor = QStringLiteral("Uber"),
                                            .categoria = QStringLiteral("Transporte"),
                                            .subcategoria = QStringLiteral("Taxi"),
                                            .isPendingSync = true,
                                            .updatedAt = later});
    EXPECT_EQ(copy.monto(), 99.5);
    EXPECT_EQ(copy.proveedor(), "Uber");
    EXPECT_EQ(copy.categoria(), "Transporte");
    EXPECT_EQ(copy.subcategoria(), "Taxi");
    EXPECT_TRUE(copy.isPendingSync());
    EXPECT_EQ(copy.updatedAt(), later);
    EXPECT_EQ(copy.fecha(), original.fecha());
    EXPECT_EQ(copy, original);
    EXPECT_EQ(argumentMessage([&] { original.copyWith({.monto = 0}); }),
              "El importe del gasto debe ser mayor que cero.");
    EXPECT_EQ(argumentMessage([&] { original.copyWith({.proveedor = QStringLiteral(" ")}); }),
              "El proveedor o emisor no puede estar vacío.");
}

struct ReceiptCase {
    const char* name;
    std::optional<QString> pdf, xml, photo;
    bool has;
};

class ExpenseHasReceipt : public ::testing::TestWithParam<ReceiptCase> {};

// Starts from the fields of a valid expense and replaces only the three receipt paths before
// building it again.
TEST_P(ExpenseHasReceipt, NeedsOneNonBlankReference) {
    ExpenseFields f = Expense::fromJson(serverExpense()).fields();
    f.rutaArchivoPdf = GetParam().pdf;
    f.rutaArchivoXml = GetParam().xml;
    f.rutaArchivoFoto = GetParam().photo;
    EXPECT_EQ(Expense::create(f).hasReceipt(), GetParam().has);
}

// A receipt needs at least one path that is not blank: empty strings, spaces and a tab count as
// none, and any one real path is enough.
INSTANTIATE_TEST_SUITE_P(Cases, ExpenseHasReceipt,
                         ::testing::Values(ReceiptCase{"none", {}, {}, {}, false},
                                           ReceiptCase{"blanksOnly", "", "  ", "\t", false},
                                           ReceiptCase{"xmlOnly", {}, "/tmp/f.xml", {}, true},
                                           ReceiptCase{"photoOnly", "", {}, "/api/v1/files/x/f.jpg", true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Trips that differ in name and budget but share an id are equal and hash the same. Of the three
// expenses put in the set, the copy with amount 3 keeps the first one's id, so only two entries
// remain.
TEST(RecordIdentity, TripsAndExpensesAreEqualByIdAndHashTheSame) {
    QJsonObject a = serverTrip();
    QJsonObject b = serverTrip();
    b["nombre"] = "Otro nombre";
    b["presupuesto_asignado"] = 1;
    EXPECT_EQ(Trip::fromDatabaseMap(a), Trip::fromDatabaseMap(b));
    EXPECT_EQ(qHash(Trip::fromDatabaseMap(a)), qHash(Trip::fromDatabaseMap(b)));
    QJsonObject c = serverExpense();
    c["id"] = "g-2";
    QSet<Expense> set{Expense::fromJson(serverExpense()), Expense::fromJson(c),
                      Expense::fromJson(serverExpense()).copyWith({.monto = 3})};
    EXPECT_EQ(set.size(), 2);
}
