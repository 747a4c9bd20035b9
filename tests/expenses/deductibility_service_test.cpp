// What of a trip is deductible: the daily caps, the payment and proof
// conditions and the rules in force, at each boundary.

#include "core/common/errors.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "support/sample_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Builds a local time on a given day of the month the cases use. It defaults to noon, so a spend
// sits well inside its day unless a case aims at a boundary.
QDateTime at(int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::LocalTime);
}

// One expense as a case writes it.
struct Spend {
    const char* categoria;
    // In pesos. expensesOf passes it to sampleExpenseFields, and results come back in cents, so
    // 350.01 becomes 35001.
    double monto;
    QDateTime fecha;
    FormaPago::Value forma = FormaPago::tarjeta_credito;
    // When true, the expense gets an invoice UUID; false leaves it without a CFDI.
    bool cfdi = true;
    // When null, the subcategory that sampleExpenseFields sets is kept.
    const char* subcategoria = nullptr;
    bool receipt = false;  // a photo of the ticket
    // The SAT state of the invoice. The test below shows that cancelado and noEncontrado make the
    // invoice count as neither proof nor deductible.
    SatState sat = SatState::sinVerificar;
};

// Transport with its invoice: the proof that lets food and lodging count.
const Spend kBus{"Transporte", 900, at(1, 6)};
// A hotel invoice on day 1, 1,200 pesos by credit card. It is the proof that lets a later meal
// count even when paid by debit card.
const Spend kHotel{"Hospedaje", 1200, at(1, 22)};

// What one expense ends with: deductible cents, non-deductible cents, reasons.
struct Outcome {
    // In cents, so 750 pesos is 75000.
    std::int64_t deducible;
    std::int64_t noDeducible;
    QStringList motivos;
};

// By default the trip is domestic and outside 50 km. The start date chooses which rule version
// applies.
struct TripSetup {
    TripAmbito::Value ambito = TripAmbito::nacional;
    bool dentro50km = false;
    QDate start{2026, 6, 1};
};

// Holds two versions: the defaults, and one from July on that raises the domestic food cap to
// 1,000 pesos (100000 cents). The last two cases show that the trip's start date, not the
// expense's date, picks the version.
DeductibilityRuleTable midYearChange() {
    DeductibilityRules later;
    later.vigenteDesde = QDate(2026, 7, 1);
    later.alimentosNacional = 100000;
    return DeductibilityRuleTable({DeductibilityRules{}, later});
}

struct DeductCase {
    const char* name;
    TripSetup trip;
    std::vector<Spend> spends;
    std::vector<Outcome> expected;  // one per spend, same order
    // When left empty, the default-constructed table applies, which caps domestic food at 750
    // pesos.
    DeductibilityRuleTable rules = {};
};

// Ids are g0, g1, and so on in list order. Invoice UUIDs and receipt paths carry the same index.
std::vector<Expense> expensesOf(const std::vector<Spend>& spends) {
    std::vector<Expense> out;
    for (size_t i = 0; i < spends.size(); ++i) {
        const Spend& s = spends[i];
        ExpenseFields f = sampleExpenseFields(QStringLiteral("g%1").arg(i), s.monto);
        f.categoria = QString::fromUtf8(s.categoria);
        if (s.subcategoria) f.subcategoria = QString::fromUtf8(s.subcategoria);
        f.fecha = s.fecha;
        f.formaPago = s.forma;
        if (s.cfdi) f.uuidFactura = QStringLiteral("UUID-%1").arg(i);
        if (s.receipt) f.rutaArchivoFoto = QStringLiteral("/tmp/ticket%1.jpg").arg(i);
        f.sat.estado = s.sat;
        // Recorded in the order listed: the clock breaks ties within a day.
        f.createdAt = f.updatedAt = QDateTime(QDate(2026, 6, 10), QTime(8, 0)).addSecs(static_cast<int>(i));
        out.push_back(Expense::create(f));
    }
    return out;
}

// The trip runs ten days from midnight of the start date, so every spend in the cases falls inside
// it.
Trip tripOf(const TripSetup& setup) {
    TripFields f = sampleTrip(QStringLiteral("T1")).fields();
    f.ambito = setup.ambito;
    f.dentro50km = setup.dentro50km;
    f.fechaInicio = QDateTime(setup.start, QTime(0, 0));
    f.fechaFin = f.fechaInicio.addDays(10);
    return Trip::create(f);
}

// The reason text for the domestic food cap; abroad, the figure reads $1,500.00.
const QString kFoodCap = QStringLiteral("Excede el tope diario de alimentos ($750.00)");

class Deductibility : public ::testing::TestWithParam<DeductCase> {};

// Besides checking each expense's split, the test requires the trip totals to equal the sums of
// the expected rows, and the total to equal deductible plus non-deductible.
TEST_P(Deductibility, SplitsEachExpenseAndGivesTheReasons) {
    const DeductCase& c = GetParam();
    const std::vector<Expense> expenses = expensesOf(c.spends);
    const TripDeductibility result =
        DeductibilityService::calculate(tripOf(c.trip), QList<Expense>(expenses.begin(), expenses.end()), c.rules);
    ASSERT_EQ(result.expenses.size(), c.expected.size());
    std::int64_t deducible = 0, noDeducible = 0;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ExpenseDeductibility& got = result.expenses[i];
        // Results come in the order the expenses were given, matched by id.
        EXPECT_EQ(got.expenseId, expenses[i].id());
        EXPECT_EQ(got.deducibleCents, c.expected[i].deducible);
        EXPECT_EQ(got.noDeducibleCents, c.expected[i].noDeducible);
        EXPECT_EQ(got.motivos, c.expected[i].motivos);
        deducible += c.expected[i].deducible;
        noDeducible += c.expected[i].noDeducible;
    }
    EXPECT_EQ(result.deducibleCents, deducible);
    EXPECT_EQ(result.noDeducibleCents, noDeducible);
    EXPECT_EQ(result.totalCents, deducible + noDeducible);
}

// Worked examples. At the cap, 400 + 350 = 750 pesos fits exactly. With 350.01, the extra cent
// falls on the 20:00 meal even though it is listed first. Two 500-peso meals at the same instant
// are ordered by recording time, so the second keeps 250 and loses 250. Abroad lodging of 4,000
// pesos is capped at 3,850 and car rental of 1,000 at 850. Above 2,000 pesos, efectivo and
// sin_especificar are refused but monedero is not. Both mid-year cases charge the same meal in
// July, under the rules in force at the trip's start.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Deductibility,
    ::testing::Values(
        DeductCase{"food_at_the_cap",
                   {},
                   {kBus, {"Alimentos", 400, at(2, 9)}, {"Alimentos", 350, at(2, 20)}},
                   {{90000, 0, {}}, {40000, 0, {}}, {35000, 0, {}}}},
        DeductCase{"a_cent_over_falls_on_the_latest",
                   {},
                   {kBus, {"Alimentos", 350.01, at(2, 20)}, {"Alimentos", 400, at(2, 9)}},
                   {{90000, 0, {}}, {35000, 1, {kFoodCap}}, {40000, 0, {}}}},
        DeductCase{"same_time_the_later_recorded_takes_the_excess",
                   {},
                   {kBus, {"Alimentos", 500, at(2, 0, 0)}, {"Alimentos", 500, at(2, 0, 0)}},
                   {{90000, 0, {}}, {50000, 0, {}}, {25000, 25000, {kFoodCap}}}},
        DeductCase{"split_over_two_days",
                   {},
                   {kBus, {"Alimentos", 400, at(2, 9)}, {"Alimentos", 350.01, at(3, 9)}},
                   {{90000, 0, {}}, {40000, 0, {}}, {35001, 0, {}}}},
        DeductCase{"midnight_starts_a_new_day",
                   {},
                   {kBus, {"Alimentos", 700, at(2, 23, 59)}, {"Alimentos", 700, at(3, 0, 0)}},
                   {{90000, 0, {}}, {70000, 0, {}}, {70000, 0, {}}}},
        DeductCase{"mexico_caps_food_at_750",
                   {},
                   {kBus, {"Alimentos", 1500, at(2)}},
                   {{90000, 0, {}}, {75000, 75000, {kFoodCap}}}},
        DeductCase{"abroad_caps_food_at_1500_and_a_ticket_is_proof",
                   {TripAmbito::extranjero},
                   {{"Transporte", 900, at(1), FormaPago::tarjeta_credito, false, nullptr, true},
                    {"Alimentos", 1500.01, at(2), FormaPago::tarjeta_credito, false}},
                   {{90000, 0, {}}, {150000, 1, {"Excede el tope diario de alimentos ($1,500.00)"}}}},
        DeductCase{"abroad_lodging_cap",
                   {TripAmbito::extranjero},
                   {kBus, {"Hospedaje", 4000, at(2), FormaPago::transferencia}},
                   {{90000, 0, {}}, {385000, 15000, {"Excede el tope diario de hospedaje ($3,850.00)"}}}},
        DeductCase{"lodging_in_mexico_has_no_cap",
                   {},
                   {{"Hospedaje", 9000, at(2), FormaPago::transferencia}},
                   {{900000, 0, {}}}},
        DeductCase{"cash_at_2000_counts", {}, {{"Otros", 2000, at(2), FormaPago::efectivo}}, {{200000, 0, {}}}},
        DeductCase{"cash_a_cent_above_2000_does_not",
                   {},
                   {{"Otros", 2000.01, at(2), FormaPago::efectivo},
                    {"Otros", 2000.01, at(2), FormaPago::sin_especificar},
                    {"Otros", 2000.01, at(2), FormaPago::monedero}},
                   {{0, 200001, {"Pago en efectivo mayor a $2,000.00"}},
                    {0, 200001, {"Pago en efectivo mayor a $2,000.00"}},
                    {200001, 0, {}}}},
        DeductCase{
            "fuel_in_cash_at_one_peso",
            {},
            {{"Combustible", 1, at(2), FormaPago::efectivo}, {"Combustible", 1, at(2), FormaPago::tarjeta_debito}},
            {{0, 100, {"Combustible pagado en efectivo"}}, {100, 0, {}}}},
        DeductCase{"food_with_only_transport_proof_needs_a_credit_card",
                   {},
                   {kBus,
                    {"Alimentos", 300, at(2), FormaPago::tarjeta_credito},
                    {"Alimentos", 300, at(3), FormaPago::tarjeta_debito}},
                   {{90000, 0, {}},
                    {30000, 0, {}},
                    {0, 30000, {"Alimentos con solo comprobante de transporte no pagados con tarjeta de crédito"}}}},
        DeductCase{"food_with_lodging_proof_takes_any_card",
                   {},
                   {kHotel, {"Alimentos", 300, at(2), FormaPago::tarjeta_debito}},
                   {{120000, 0, {}}, {30000, 0, {}}}},
        DeductCase{"food_without_lodging_or_transport",
                   {},
                   {{"Alimentos", 300, at(2)}, {"Transporte", 200, at(2), FormaPago::efectivo, false}},
                   {{0, 30000, {"Alimentos sin comprobante de hospedaje o transporte"}}, {0, 20000, {"Sin CFDI"}}}},
        DeductCase{"lodging_abroad_without_transport_proof",
                   {TripAmbito::extranjero},
                   {{"Hospedaje", 2000, at(2), FormaPago::tarjeta_credito}},
                   {{0, 200000, {"Hospedaje sin comprobante de transporte"}}}},
        DeductCase{"minor_expense_never_counts",
                   {},
                   {{"Otros", 50, at(2), FormaPago::efectivo, false, "GASTO MENOR NO DEDUCIBLE"}},
                   {{0, 5000, {"Gasto menor no deducible", "Sin CFDI"}}}},
        DeductCase{
            "trip_within_50_km",
            {TripAmbito::nacional, true},
            {kBus, {"Alimentos", 100, at(2)}},
            {{0, 90000, {"Dentro de 50 km del establecimiento"}}, {0, 10000, {"Dentro de 50 km del establecimiento"}}}},
        DeductCase{"car_rental_cap",
                   {},
                   {{"Transporte", 1000, at(2), FormaPago::tarjeta_credito, true, "RENTA DE AUTO"}},
                   {{85000, 15000, {"Excede el tope diario de renta de automóvil ($850.00)"}}}},
        DeductCase{"rules_of_the_start_date_before_a_mid_year_change",
                   {TripAmbito::nacional, false, QDate(2026, 6, 30)},
                   {kBus, {"Alimentos", 1000, QDateTime(QDate(2026, 7, 2), QTime(12, 0))}},
                   {{90000, 0, {}}, {75000, 25000, {kFoodCap}}},
                   midYearChange()},
        DeductCase{"rules_of_the_start_date_after_a_mid_year_change",
                   {TripAmbito::nacional, false, QDate(2026, 7, 1)},
                   {kBus, {"Alimentos", 1000, QDateTime(QDate(2026, 7, 2), QTime(12, 0))}},
                   {{90000, 0, {}}, {100000, 0, {}}},
                   midYearChange()}),
    [](const auto& info) { return std::string(info.param.name); });

// The two day-2 meals, 600 + 600, exceed the 750 cap by 450 pesos. Moving the second meal to day 3
// leaves day 2 with only 600 spent and no excess, so a moved expense gives back its share of the
// old day's cap.
TEST(Deductibility, AnExpenseMovedToAnotherDayLeavesTheCapItFilled) {
    const std::vector<Expense> before = expensesOf({kBus, {"Alimentos", 600, at(2, 9)}, {"Alimentos", 600, at(2, 20)}});
    const Trip trip = tripOf({});
    const DeductibilityRuleTable rules;
    const auto calculate = [&](const std::vector<Expense>& list) {
        return DeductibilityService::calculate(trip, QList<Expense>(list.begin(), list.end()), rules);
    };
    EXPECT_EQ(calculate(before).noDeducibleCents, 45000);
    std::vector<Expense> after = before;
    after[2] = after[2].copyWith({.fecha = at(3, 20)});
    const TripDeductibility moved = calculate(after);
    EXPECT_EQ(moved.noDeducibleCents, 0);
    // The day-1 bus adds no row, so the table has only the two days with food.
    ASSERT_EQ(moved.days.size(), 2u);
    EXPECT_EQ(moved.days[0].day, QDate(2026, 6, 2));
    EXPECT_EQ(moved.days[0].spentCents, 60000);
    EXPECT_EQ(moved.days[1].day, QDate(2026, 6, 3));
}

// Only cancelado and noEncontrado void the bus invoice. The bus then gets the cancellation reason
// and also stops being proof, so the meal loses its basis and nothing is deductible. Every other
// state, including failed or impossible checks, leaves 900 + 300 = 1,200 pesos deductible.
TEST(Deductibility, AnInvoiceTheSatVoidedIsNotProofNorDeductible) {
    const struct {
        SatState sat;
        bool voided;
    } cases[] = {{SatState::cancelado, true},     {SatState::noEncontrado, true},   {SatState::vigente, false},
                 {SatState::sinVerificar, false}, {SatState::errorConsulta, false}, {SatState::noVerificable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sat.name().toStdString());
        Spend bus = kBus;
        bus.sat = c.sat;
        const std::vector<Expense> list = expensesOf({bus, {"Alimentos", 300, at(2)}});
        const TripDeductibility result =
            DeductibilityService::calculate(tripOf({}), QList<Expense>(list.begin(), list.end()), {});
        if (c.voided) {
            EXPECT_EQ(result.expenses[0].motivos, QStringList{QStringLiteral("CFDI cancelado ante el SAT")});
            EXPECT_EQ(result.expenses[1].motivos,
                      QStringList{QStringLiteral("Alimentos sin comprobante de hospedaje o transporte")});
            EXPECT_EQ(result.deducibleCents, 0);
        } else {
            EXPECT_TRUE(result.expenses[0].motivos.isEmpty());
            EXPECT_EQ(result.deducibleCents, 120000);
        }
    }
}

// The 100-peso meal on day 1 makes the first row. On day 2, meals of 500 + 400 = 900 pesos against
// the 750 cap give 750 deductible and 150 in excess.
TEST(Deductibility, TheDailyTableSumsEachCappedRuleByDay) {
    const std::vector<Expense> list =
        expensesOf({kHotel, {"Alimentos", 500, at(2, 9)}, {"Alimentos", 400, at(2, 21)}, {"Alimentos", 100, at(1)}});
    const TripDeductibility result =
        DeductibilityService::calculate(tripOf({}), QList<Expense>(list.begin(), list.end()), {});
    ASSERT_EQ(result.days.size(), 2u);
    const DailyCapUse& second = result.days[1];
    EXPECT_EQ(result.days[0].day, QDate(2026, 6, 1));
    EXPECT_EQ(second.rule, QStringLiteral("Alimentos"));
    EXPECT_EQ(second.capCents, 75000);
    EXPECT_EQ(second.spentCents, 90000);
    EXPECT_EQ(second.deducibleCents, 75000);
    EXPECT_EQ(second.excessCents, 15000);
}

// Round-trips a two-version table through JSON. It checks that versions are kept oldest first
// whatever order they were given in, and that a date before every version falls back to the first.
// It also checks that a negative amount, an amount written as a string, and a date in
// day/month/year form each throw FormatError.
TEST(DeductibilityRules, ReadBackWhatTheyWriteAndRefuseBadAmounts) {
    DeductibilityRules changed;
    changed.vigenteDesde = QDate(2027, 1, 1);
    changed.alimentosNacional = 80050;
    changed.hospedajeNacional = 300000;
    // A cap set to nullopt must still be absent after the round trip.
    changed.hospedajeExtranjero = std::nullopt;
    const DeductibilityRuleTable table({changed, DeductibilityRules{}});
    EXPECT_EQ(DeductibilityRuleTable::fromJson(table.toJson()), table);
    EXPECT_EQ(table.versions().front().vigenteDesde, QDate(2026, 1, 1)) << "kept oldest first";
    EXPECT_EQ(table.inForceOn(QDate(2025, 5, 1)).vigenteDesde, QDate(2026, 1, 1)) << "before all: the first";
    EXPECT_EQ(table.inForceOn(QDate(2027, 1, 1)).alimentosNacional, 80050);

    for (const QJsonValue& bad : {QJsonValue(-1), QJsonValue(QStringLiteral("750"))}) {
        QJsonObject json = DeductibilityRules{}.toJson();
        json[QStringLiteral("alimentos_nacional")] = bad;
        EXPECT_THROW(DeductibilityRules::fromJson(json), FormatError);
    }
    QJsonObject undated = DeductibilityRules{}.toJson();
    undated[QStringLiteral("vigente_desde")] = QStringLiteral("01/07/2026");
    EXPECT_THROW(DeductibilityRules::fromJson(undated), FormatError);
}

}  // namespace
