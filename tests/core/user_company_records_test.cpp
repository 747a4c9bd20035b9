/*
 * Tests for how User and Company records are read from server JSON, written to and read back from
 * stored maps, copied, compared and printed. Most User tests copy one valid server record, change
 * a single key, then check the result of User::fromJson, User::fromMap or User::toMap. Wrong JSON
 * types must raise FormatError, while blank required text must raise ArgumentError. Parameterized
 * suites use each case's name or wire text as the gtest suffix, so names must be unique within a
 * suite. Company tests check how numbers are turned into text and how status words are matched.
 */
#include "core/common/errors.h"
#include "records/user.h"
#include "records/company.h"

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

using namespace kovalta;

namespace {

// Valid baseline user that every User test starts from. created_at carries a trailing Z and
// updated_at has a space separator and no zone, so the date tests below can tell the two parsing
// paths apart.
QJsonObject serverUser() {
    return QJsonObject{{"id", "u-1"},
                       {"nombre", "Ana López"},
                       {"email", "ana@empresa.mx"},
                       {"rol", "contador"},
                       {"activo", true},
                       {"created_at", "2024-01-10T09:00:00Z"},
                       {"updated_at", "2024-02-11 10:30:00"}};
}

using Edit = std::function<void(QJsonObject&)>;

}  // namespace

// One role spelling. A nullopt text means the "rol" key is removed entirely, which differs from an
// empty string.
struct RoleCase {
    const char* name;
    std::optional<QString> text;
    UserRole::Value role;
};

class RoleWords : public ::testing::TestWithParam<RoleCase> {};

// Checks UserRole::fromString directly and again through User::fromJson, so the standalone parser
// and the record parser must agree on every spelling.
TEST_P(RoleWords, ReadLeniently) {
    EXPECT_EQ(UserRole::fromString(GetParam().text), GetParam().role);
    QJsonObject json = serverUser();
    // Removing the key rather than storing null tests the missing-key default on its own.
    if (GetParam().text)
        json["rol"] = *GetParam().text;
    else
        json.remove("rol");
    EXPECT_EQ(User::fromJson(json).rol(), GetParam().role);
}

// Spellings are matched after trimming and without regard to case, so "ADMIN " and " superadmin"
// are still recognised. Unknown words, empty text and a missing key all fall back to colaborador
// instead of failing.
INSTANTIATE_TEST_SUITE_P(Cases, RoleWords,
                         ::testing::Values(RoleCase{"adminInCapitalsWithBlank", "ADMIN ", UserRole::administrador},
                                           RoleCase{"administrador", "administrador", UserRole::administrador},
                                           RoleCase{"superAdminMixedCase", "Super_Admin", UserRole::superadmin},
                                           RoleCase{"superadmin", " superadmin", UserRole::superadmin},
                                           RoleCase{"contador", "Contador", UserRole::contador},
                                           RoleCase{"colaborador", "colaborador", UserRole::colaborador},
                                           RoleCase{"unknownWord", "gerente", UserRole::colaborador},
                                           RoleCase{"empty", "", UserRole::colaborador},
                                           RoleCase{"missing", std::nullopt, UserRole::colaborador}),
                         [](const auto& i) { return std::string(i.param.name); });

// wire is the stored role name, shown is the UTF-8 label for display, and the two flags are the
// permissions expected for that role.
struct PermissionCase {
    UserRole::Value role;
    const char* wire;
    const char* shown;
    bool manageUsers;
    bool audit;
};

class RolePermissions : public ::testing::TestWithParam<PermissionCase> {};

// Reading name() back through fromString must return the same role, so the wire names stay stable
// for storage. The permission checks go through a parsed User rather than the role alone.
TEST_P(RolePermissions, FollowTheRole) {
    const auto& c = GetParam();
    const UserRole role = c.role;
    EXPECT_EQ(role.name(), c.wire);
    EXPECT_EQ(role.displayName(), QString::fromUtf8(c.shown));
    EXPECT_EQ(UserRole::fromString(role.name()), c.role);
    QJsonObject json = serverUser();
    json["rol"] = c.wire;
    const User user = User::fromJson(json);
    EXPECT_EQ(user.canManageUsers(), c.manageUsers);
    EXPECT_EQ(user.canAudit(), c.audit);
}

// Permissions form a ladder. colaborador has neither permission, contador can audit only, and
// administrador and superadmin can do both.
INSTANTIATE_TEST_SUITE_P(
    Roles, RolePermissions,
    ::testing::Values(PermissionCase{UserRole::colaborador, "colaborador", "Colaborador", false, false},
                      PermissionCase{UserRole::contador, "contador", "Contador", false, true},
                      PermissionCase{UserRole::administrador, "administrador", "Administrador", true, true},
                      PermissionCase{UserRole::superadmin, "superadmin", "Super Administrador", true, true}),
    [](const auto& i) { return std::string(i.param.wire); });

// An undefined value stands for the key being absent, which a null JSON value could not express.
struct ActiveCase {
    const char* name;
    QJsonValue value;  // undefined: key absent
    bool active;
};

class ActiveValues : public ::testing::TestWithParam<ActiveCase> {};

// The rule is strict here, unlike the lenient role parsing: only specific JSON values count as
// active.
TEST_P(ActiveValues, OnlyTrueOrOneIsActive) {
    QJsonObject json = serverUser();
    if (GetParam().value.isUndefined())
        json.remove("activo");
    else
        json["activo"] = GetParam().value;
    EXPECT_EQ(User::fromJson(json).activo(), GetParam().active);
}

// Only boolean true and the number 1 are active. The string "1", the number 2, zero, false and a
// missing key all read as inactive.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveValues,
                         ::testing::Values(ActiveCase{"one", 1, true}, ActiveCase{"trueValue", true, true},
                                           ActiveCase{"textOne", "1", false}, ActiveCase{"zero", 0, false},
                                           ActiveCase{"falseValue", false, false}, ActiveCase{"two", 2, false},
                                           ActiveCase{"missing", QJsonValue(QJsonValue::Undefined), false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The short key contacto_emergencia wins over contacto_emergencia_nombre when both are set. The
// phone number comes from its own key and does not depend on which name key was used.
TEST(UserFromJson, EmergencyContactPrefersTheShortKey) {
    QJsonObject json = serverUser();
    json["contacto_emergencia"] = "Luis";
    json["contacto_emergencia_nombre"] = "Pedro";
    json["contacto_emergencia_telefono"] = "555";
    EXPECT_EQ(User::fromJson(json).contactoEmergenciaNombre(), "Luis");
    // A null short key counts as absent, so the reader falls through to the long key, "Pedro".
    json["contacto_emergencia"] = QJsonValue::Null;
    EXPECT_EQ(User::fromJson(json).contactoEmergenciaNombre(), "Pedro");
    json.remove("contacto_emergencia_nombre");
    EXPECT_EQ(User::fromJson(json).contactoEmergenciaNombre(), std::nullopt);
    EXPECT_EQ(User::fromJson(json).contactoEmergenciaTelefono(), "555");
}

// Each optional key gets a distinct value, so any getter wired to the wrong key shows up as a
// mismatch. The password in server JSON must be ignored.
TEST(UserFromJson, ReadsEveryServerKeyAndNeverAPassword) {
    QJsonObject json = serverUser();
    const char* optional[] = {"rfc",        "curp",           "telefono",     "whatsapp",
                              "domicilio",  "puesto",         "departamento", "sucursal",
                              "empresa_id", "empresa_nombre", "empresa_rfc",  "empresa_estatus"};
    // The arg() call fills the key into the template, so "rfc" becomes "v-rfc" and "empresa_id"
    // becomes "v-empresa_id".
    for (const char* key : optional) json[key] = QStringLiteral("v-%1").arg(key);
    json["password"] = "secreto";
    const User user = User::fromJson(json);
    EXPECT_EQ(user.rfc(), "v-rfc");
    EXPECT_EQ(user.curp(), "v-curp");
    EXPECT_EQ(user.telefono(), "v-telefono");
    EXPECT_EQ(user.whatsapp(), "v-whatsapp");
    EXPECT_EQ(user.domicilio(), "v-domicilio");
    EXPECT_EQ(user.puesto(), "v-puesto");
    EXPECT_EQ(user.departamento(), "v-departamento");
    EXPECT_EQ(user.sucursal(), "v-sucursal");
    EXPECT_EQ(user.empresaId(), "v-empresa_id");
    EXPECT_EQ(user.empresaNombre(), "v-empresa_nombre");
    EXPECT_EQ(user.empresaRfc(), "v-empresa_rfc");
    EXPECT_EQ(user.empresaEstatus(), "v-empresa_estatus");
    EXPECT_EQ(user.password(), std::nullopt);
    EXPECT_FALSE(user.hasPassword());
    // A timestamp with a Z suffix is read as UTC. A timestamp with no zone and a space instead of
    // T is read as local time.
    EXPECT_EQ(user.createdAt(), QDateTime(QDate(2024, 1, 10), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(user.updatedAt(), QDateTime(QDate(2024, 2, 11), QTime(10, 30), Qt::LocalTime));
}

// edit changes the baseline record into one with a wrong type or format.
struct BadUserCase {
    const char* name;
    Edit edit;
};

class BadServerUser : public ::testing::TestWithParam<BadUserCase> {};

// Every case must throw FormatError, not any other exception and not a silent default.
TEST_P(BadServerUser, FailsWithFormatError) {
    QJsonObject json = serverUser();
    GetParam().edit(json);
    EXPECT_THROW(User::fromJson(json), FormatError);
}

// Wrong types are rejected even where a missing key would be allowed. A numeric rfc fails even
// though rfc is optional, and an array role fails even though unknown role words fall back. Dates
// must be ISO text, so day/month/year text and epoch numbers both fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadServerUser,
    ::testing::Values(BadUserCase{"missingId", [](QJsonObject& j) { j.remove("id"); }},
                      BadUserCase{"numericId", [](QJsonObject& j) { j["id"] = 7; }},
                      BadUserCase{"nullEmail", [](QJsonObject& j) { j["email"] = QJsonValue::Null; }},
                      BadUserCase{"numericRfc", [](QJsonObject& j) { j["rfc"] = 12; }},
                      BadUserCase{"listRole", [](QJsonObject& j) { j["rol"] = QJsonArray{"admin"}; }},
                      BadUserCase{"missingCreatedAt", [](QJsonObject& j) { j.remove("created_at"); }},
                      BadUserCase{"dayMonthYearDate", [](QJsonObject& j) { j["updated_at"] = "11/02/2024"; }},
                      BadUserCase{"numericDate", [](QJsonObject& j) { j["updated_at"] = 1700000000; }}),
    [](const auto& i) { return std::string(i.param.name); });

// message is the UTF-8 text expected after the "Invalid argument(s): " prefix that
// ArgumentError::toString adds.
struct BlankUserCase {
    const char* name;
    Edit edit;
    const char* message;
};

class BlankUserField : public ::testing::TestWithParam<BlankUserCase> {};

// Only ArgumentError is caught. Any other exception escapes and fails the test, and returning
// normally reaches FAIL().
TEST_P(BlankUserField, FailsConstructionWithItsMessage) {
    QJsonObject json = serverUser();
    GetParam().edit(json);
    try {
        User::fromJson(json);
        FAIL() << "se esperaba un error";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("Invalid argument(s): ") + QString::fromUtf8(GetParam().message));
    }
}

// Text made only of whitespace, such as two spaces or a tab, counts as blank. When several fields
// are blank the id message wins, so id is validated before nombre and email.
INSTANTIATE_TEST_SUITE_P(Cases, BlankUserField,
                         ::testing::Values(BlankUserCase{"blankId", [](QJsonObject& j) { j["id"] = "  "; },
                                                         "El ID de usuario no puede estar vacío."},
                                           BlankUserCase{"blankName", [](QJsonObject& j) { j["nombre"] = ""; },
                                                         "El nombre del usuario no puede estar vacío."},
                                           BlankUserCase{"blankEmail", [](QJsonObject& j) { j["email"] = "\t"; },
                                                         "El correo electrónico no puede estar vacío."},
                                           BlankUserCase{"allBlankReportsIdFirst",
                                                         [](QJsonObject& j) {
                                                             j["id"] = "";
                                                             j["nombre"] = "";
                                                             j["email"] = "";
                                                         },
                                                         "El ID de usuario no puede estar vacío."}),
                         [](const auto& i) { return std::string(i.param.name); });

// Round trip through create, toMap and fromMap with every field set. The stored password must
// never reach the map.
TEST(UserMap, RoundTripKeepsEveryFieldButThePassword) {
    UserFields f;
    f.id = "u-9";
    f.nombre = "José Núñez";
    f.email = "jose@empresa.mx";
    f.rol = UserRole::administrador;
    f.password = "secreto";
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
    // The millisecond parts, 123 and 7, and the mix of UTC and local time make the later equality
    // checks require the map form to keep sub-second precision and the time spec.
    f.createdAt = QDateTime(QDate(2024, 1, 10), QTime(9, 0, 0, 123), Qt::UTC);
    f.updatedAt = QDateTime(QDate(2024, 2, 11), QTime(10, 30, 5, 7), Qt::LocalTime);
    const User user = User::create(f);

    const QJsonObject map = user.toMap();
    // value() returns undefined for a missing key, so isNull being true means both keys are
    // present and explicitly null.
    EXPECT_TRUE(map.value("password").isNull());
    EXPECT_TRUE(map.value("pin").isNull());
    EXPECT_EQ(map.value("rol").toString(), "administrador");
    EXPECT_EQ(map.value("activo"), QJsonValue(false));
    // 21 record fields plus the null password and pin keys give 23 entries.
    EXPECT_EQ(map.size(), 23);

    const User back = User::fromMap(map);
    EXPECT_EQ(back.password(), std::nullopt);
    // Writing the read-back user again must produce the identical map, so toMap and fromMap are
    // inverse on this form.
    EXPECT_EQ(back.toMap(), map);
    EXPECT_EQ(back.createdAt(), f.createdAt);
    EXPECT_EQ(back.updatedAt(), f.updatedAt);
    EXPECT_EQ(back.contactoEmergenciaNombre(), "María");
    EXPECT_EQ(back.empresaRfc(), "ACM010101AAA");
}

// Absent optional fields are written as explicit nulls rather than left out, and a null reads back
// as nullopt.
TEST(UserMap, AbsentFieldsAreWrittenAsNullAndReadBackAsNone) {
    const User user = User::fromJson(serverUser());
    const QJsonObject map = user.toMap();
    EXPECT_TRUE(map.contains("sucursal"));
    EXPECT_TRUE(map.value("sucursal").isNull());
    const User back = User::fromMap(map);
    EXPECT_EQ(back.sucursal(), std::nullopt);
    EXPECT_EQ(back.toMap(), map);
}

// fromMap also accepts snake_case company keys, reads pin as the password, and accepts date-only
// timestamps. When both empresaRfc and empresa_rfc exist, the camelCase key wins.
TEST(UserMap, AcceptsSnakeCaseCompanyKeysAndThePin) {
    const QJsonObject stored{{"id", "u-1"},
                             {"nombre", "Ana"},
                             {"email", "ana@empresa.mx"},
                             {"rol", "contador"},
                             {"activo", 1},
                             {"pin", "1234"},
                             {"empresa_id", "e-2"},
                             {"empresa_nombre", "Beta"},
                             {"empresaRfc", "BET"},
                             {"empresa_rfc", "ignorado"},
                             {"empresa_estatus", "suspendido"},
                             {"createdAt", "2024-01-10"},
                             {"updatedAt", "2024-01-10"}};
    const User user = User::fromMap(stored);
    EXPECT_EQ(user.password(), "1234");
    EXPECT_TRUE(user.hasPassword());
    EXPECT_TRUE(user.activo());
    EXPECT_EQ(user.empresaId(), "e-2");
    EXPECT_EQ(user.empresaNombre(), "Beta");
    EXPECT_EQ(user.empresaRfc(), "BET");
    EXPECT_EQ(user.empresaEstatus(), "suspendido");
}

// create treats an empty password as no password. copyWith returns a new user with only activo and
// updatedAt replaced.
TEST(UserCopy, ChangesActiveAndTimeAndKeepsThePassword) {
    UserFields f;
    f.id = "u-1";
    f.nombre = "Ana";
    f.email = "ana@empresa.mx";
    f.password = "";
    const User user = User::create(f);
    EXPECT_FALSE(user.hasPassword());
    // The lambda copies f and changes the password in the copy, so f keeps its empty password.
    const User withPassword = User::create([&] {
        UserFields g = f;
        g.password = "nueva";
        return g;
    }());
    // Built without a time spec, so it is local time. The copy must keep it unchanged.
    const QDateTime later(QDate(2025, 5, 1), QTime(8, 0));
    const User copy = withPassword.copyWith(false, later);
    EXPECT_FALSE(copy.activo());
    EXPECT_EQ(copy.updatedAt(), later);
    EXPECT_EQ(copy.password(), "nueva");
    EXPECT_EQ(copy.nombre(), "Ana");
    // The source user is not modified by copyWith.
    EXPECT_TRUE(withPassword.activo());
}

// Equality and the QSet hash use only the id. Users a and b differ by name but share u-1, so the
// three inserts leave two entries.
TEST(UserIdentity, EqualityAndHashFollowTheId) {
    QJsonObject a = serverUser();
    QJsonObject b = serverUser();
    b["nombre"] = "Otra Persona";
    QJsonObject c = serverUser();
    c["id"] = "u-2";
    EXPECT_EQ(User::fromJson(a), User::fromJson(b));
    EXPECT_FALSE(User::fromJson(a) == User::fromJson(c));
    QSet<User> set{User::fromJson(a), User::fromJson(b), User::fromJson(c)};
    EXPECT_EQ(set.size(), 2);
}

// The log text prints missing optionals as null and shows the company name under the label
// "empresa".
TEST(UserText, ForLogs) {
    QJsonObject json = serverUser();
    json["puesto"] = "Auditor";
    json["empresa_nombre"] = "Acme";
    EXPECT_EQ(User::fromJson(json).toString(),
              "User(id: u-1, nombre: Ana López, email: ana@empresa.mx, rol: contador, puesto: Auditor, "
              "sucursal: null, empresa: Acme, activo: true)");
}

// Values are taken by their text form. The number 42 becomes "42", the phone 5551234 becomes
// "5551234", and a usuarios_activos of 3.9 is cut down to 3.
TEST(CompanyFromMap, ReadsValuesByTheirTextForm) {
    const Company company = Company::fromMap(QJsonObject{{"id", 42},
                                                         {"nombre", "Acme"},
                                                         {"rfc", "ACM010101AAA"},
                                                         {"telefono", 5551234},
                                                         {"email_contacto", "conta@acme.mx"},
                                                         {"estatus", "activo"},
                                                         {"usuarios_activos", 3.9}});
    EXPECT_EQ(company.id(), "42");
    EXPECT_EQ(company.nombre(), "Acme");
    EXPECT_EQ(company.rfc(), "ACM010101AAA");
    EXPECT_EQ(company.telefono(), "5551234");
    EXPECT_EQ(company.emailContacto(), "conta@acme.mx");
    EXPECT_EQ(company.usuariosActivos(), 3);

    // An empty map is not an error. Required text becomes "", optionals become nullopt and the
    // count becomes 0.
    const Company empty = Company::fromMap(QJsonObject{});
    EXPECT_EQ(empty.id(), "");
    EXPECT_EQ(empty.nombre(), "");
    EXPECT_EQ(empty.telefono(), std::nullopt);
    EXPECT_EQ(empty.emailContacto(), std::nullopt);
    EXPECT_EQ(empty.usuariosActivos(), 0);
    // A count given as text fails, even though ids given as numbers are turned into text.
    EXPECT_THROW(Company::fromMap(QJsonObject{{"usuarios_activos", "3"}}), FormatError);
}

// An undefined estatus means the key is left out of the map.
struct CompanyStatusCase {
    const char* name;
    QJsonValue estatus;
    bool active;
    bool suspended;
};

class CompanyStatus : public ::testing::TestWithParam<CompanyStatusCase> {};

// Only the id is set, so status checks run on an otherwise empty company.
TEST_P(CompanyStatus, ComparesWithoutCase) {
    QJsonObject map{{"id", "e-1"}};
    if (!GetParam().estatus.isUndefined()) map["estatus"] = GetParam().estatus;
    const Company company = Company::fromMap(map);
    EXPECT_EQ(company.isActive(), GetParam().active);
    EXPECT_EQ(company.isSuspended(), GetParam().suspended);
}

// Matching ignores case, so "ACTIVO" is active and "Suspendido" is suspended. Any other word, or
// no status at all, is neither active nor suspended.
INSTANTIATE_TEST_SUITE_P(Cases, CompanyStatus,
                         ::testing::Values(CompanyStatusCase{"activo", "activo", true, false},
                                           CompanyStatusCase{"capitals", "ACTIVO", true, false},
                                           CompanyStatusCase{"suspendido", "Suspendido", false, true},
                                           CompanyStatusCase{"other", "baja", false, false},
                                           CompanyStatusCase{"missing", QJsonValue(QJsonValue::Undefined), false,
                                                             false}),
                         [](const auto& i) { return std::string(i.param.name); });
