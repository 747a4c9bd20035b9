/*
 * Tests the rules behind the workbook export without writing a file: column lettering, the
 * suggested file name, how an expense is filed into a section and row, how trip dates map to day
 * columns, and how amounts in cents are summed into rows. Filing cases are table-driven, each
 * naming the section and row name that _normalizeCategory and then _normalizeRubro must give.
 */
#include "report_test_support.h"

#include "features/expenses/domain/services/excel_export_service.h"
#include "features/expenses/domain/services/excel_report_layout.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Letters count like spreadsheet headers with no zero digit: 26 is AA rather than BA, 701 is ZZ
// and 702 is AAA.
TEST(ExcelColumns, LettersCountLikeASpreadsheet) {
    const std::pair<int, const char*> cases[] = {{0, "A"},   {3, "D"},   {25, "Z"},   {26, "AA"},  {27, "AB"},
                                                 {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, letters] : cases) EXPECT_EQ(ExcelExportService::_colLetter(index), letters) << index;
}

// The name is trimmed, and each reserved character and each run of blanks becomes one underscore:
// ': ' gives two underscores, while 'h  \t i' gives h_i.
TEST(ExcelFileName, ReplacesReservedCharactersAndBlanks) {
    TripFields t = tripFields();
    t.nombre = QStringLiteral("  Visita: Norte/Sur  ");
    t.fechaInicio = at(QDate(2024, 3, 1));
    t.fechaFin = at(QDate(2024, 3, 4));
    EXPECT_EQ(ExcelExportService::generateExcelFileName(makeTrip(t)),
              "reporte_Visita__Norte_Sur_2024-03-01_al_2024-03-04.xlsx");
    t.nombre = QStringLiteral("a\\b*c?d\"e<f>g|h  \t i");
    EXPECT_EQ(ExcelExportService::generateExcelFileName(makeTrip(t)),
              "reporte_a_b_c_d_e_f_g_h_i_2024-03-01_al_2024-03-04.xlsx");
}

struct FilingCase {
    const char* name;
    const char* categoria;
    const char* subcategoria;  // nullptr: absent
    const char* descripcion;   // nullptr: absent
    const char* proveedor;
    const char* section;
    const char* rubro;
};

class ExpenseFiling : public ::testing::TestWithParam<FilingCase> {};

// The row name depends on the section chosen first, so the section is passed back in.
TEST_P(ExpenseFiling, PicksSectionAndRow) {
    const auto& c = GetParam();
    ExpenseFields f = expenseFields(10, QString::fromUtf8(c.categoria));
    f.proveedor = QString::fromUtf8(c.proveedor);
    if (c.subcategoria) f.subcategoria = QString::fromUtf8(c.subcategoria);
    if (c.descripcion) f.descripcion = QString::fromUtf8(c.descripcion);
    const Expense e = makeExpense(f);
    const QString section = ExcelExportService::_normalizeCategory(e);
    EXPECT_EQ(section, QString::fromUtf8(c.section));
    EXPECT_EQ(ExcelExportService::_normalizeRubro(e, section), QString::fromUtf8(c.rubro));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ExpenseFiling,
    ::testing::Values(
        FilingCase{"toll_subcategory_wins_over_category", "Alimentos", "CASETA REGRESO", nullptr, "OXXO", "transporte",
                   "CASETA REGRESO"},
        FilingCase{"transport_category", " TRANSPORTE ", nullptr, nullptr, "Uber", "transporte", "CASETA IDA"},
        FilingCase{"toll_in_description", "Otros", nullptr, "Caseta de regreso", "X", "transporte", "CASETA REGRESO"},
        FilingCase{"toll_operator_supplier", "Otros", "", "", "Concesionaria Vial Regreso", "transporte",
                   "CASETA REGRESO"},
        FilingCase{"highway_supplier", "Otros", nullptr, nullptr, "Autopista del Sol", "transporte", "CASETA IDA"},
        FilingCase{"fuel_category_local", "Combustible", "local / traslados", nullptr, "Shell", "combustible",
                   "LOCAL / TRASLADOS"},
        FilingCase{"round_trip_subcategory", "Otros", "IDA Y REGRESO", nullptr, "X", "combustible", "IDA Y REGRESO"},
        FilingCase{"gasoline_in_description", "Otros", nullptr, "Gasolina magna", "X", "combustible", "IDA Y REGRESO"},
        FilingCase{"fuel_station_supplier", "Otros", nullptr, nullptr, "Gasolinera PEMEX 123", "combustible",
                   "IDA Y REGRESO"},
        FilingCase{"lodging_category", "Hospedaje", nullptr, nullptr, "Marriott", "hospedaje", "HOTEL"},
        FilingCase{"lodging_tax_subcategory", "Otros", "IMPUESTOS HOSPEDAJE (ISH)", nullptr, "X", "hospedaje",
                   "IMPUESTOS HOSPEDAJE (ISH)"},
        FilingCase{"hotel_supplier", "Otros", nullptr, nullptr, "Hotel Misión", "hospedaje", "HOTEL"},
        FilingCase{"meal_category_breakfast", "Alimentos", nullptr, "Desayuno buffet", "Vips", "alimentos", "DESAYUNO"},
        FilingCase{"meal_category_dinner", "alimentos", nullptr, "cena con cliente", "Vips", "alimentos", "CENA"},
        FilingCase{"meal_category_lunch_by_default", "Alimentos", nullptr, nullptr, "Vips", "alimentos", "COMIDA"},
        FilingCase{"restaurant_description", "Otros", nullptr, "Restaurante El Faro", "X", "alimentos", "COMIDA"},
        FilingCase{"car_wash_description", "Otros", "", "lavado de auto", "Autolavado", "otros", "LAVADO DE AUTO"},
        FilingCase{"nothing_to_go_on", "Otros", " ", "  ", "Ferretería", "otros", "EMERGENCIA"},
        FilingCase{"unknown_category", "Viejo", nullptr, nullptr, "Ferretería", "otros", "EMERGENCIA"}),
    [](const auto& i) { return std::string(i.param.name); });

// tripDays counts both ends; columns is that count or six, whichever is larger. indexOf clamps:
// three days before the start gives 0, and three days after the end of a three-day trip gives 5,
// the last column.
TEST(ReportDays, AtLeastOneTripDayAndSixColumns) {
    const auto threeDays = ReportDays::between(QDate(2024, 3, 1), QDate(2024, 3, 3));
    EXPECT_EQ(threeDays.tripDays, 3);
    EXPECT_EQ(threeDays.columns, 6);
    EXPECT_EQ(threeDays.indexOf(QDate(2024, 2, 27)), 0);
    EXPECT_EQ(threeDays.indexOf(QDate(2024, 3, 2)), 1);
    EXPECT_EQ(threeDays.indexOf(QDate(2024, 3, 6)), 5);
    EXPECT_EQ(threeDays.indexOf(QDate(2024, 4, 1)), 5);

    // Trips cannot be saved this way, but the form must still lay one out.
    const auto backwards = ReportDays::between(QDate(2024, 3, 5), QDate(2024, 3, 3));
    // A start after the end still counts as one day.
    EXPECT_EQ(backwards.tripDays, 1);
    EXPECT_EQ(backwards.columns, 6);

    const auto tenDays = ReportDays::between(QDate(2024, 3, 1), QDate(2024, 3, 10));
    EXPECT_EQ(tenDays.columns, 10);
    // A date three weeks past a ten-day trip clamps to index 9.
    EXPECT_EQ(tenDays.indexOf(QDate(2024, 3, 31)), 9);
}

TEST(ReportAggregation, SectionWithNothingAboveZeroShowsOnlyItsDefaultRow) {
    const auto& sections = ExportCategorySection::all();
    // Six day columns; add takes the section, row name, day index and amount in cents.
    ReportAggregation amounts(6);
    // Expense records refuse such amounts; the form still treats them as no spending.
    amounts.add(QStringLiteral("otros"), QStringLiteral("PROPINAS"), 0, 0);
    amounts.add(QStringLiteral("otros"), QStringLiteral("REEMBOLSO"), 2, -5000);
    amounts.add(QStringLiteral("hospedaje"), QStringLiteral("HOTEL"), 1, 10000);
    amounts.add(QStringLiteral("hospedaje"), QStringLiteral("HOTEL"), 1, -10000);
    amounts.add(QStringLiteral("alimentos"), QStringLiteral("CAFÉ"), 3, 4550);
    amounts.add(QStringLiteral("alimentos"), QStringLiteral("CENA"), 3, 100);
    amounts.add(QStringLiteral("alimentos"), QStringLiteral("AGUA"), 0, 0);
    // The total keeps every amount, zero and negative ones too: -5000 + 10000 - 10000 + 4550 + 100
    // = -350.
    EXPECT_EQ(amounts.totalCents(), -350);

    const auto others = amounts.rowsFor(sections[4]);
    // Neither PROPINAS at 0 nor REEMBOLSO at -5000 is above zero, so otros shows only its default
    // row, with six zero cells.
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].name, "EMERGENCIA");
    EXPECT_EQ(others[0].cents, QList<std::int64_t>(6, 0));
    // The hotel amounts net to zero, which leaves a single row.
    EXPECT_EQ(amounts.rowsFor(sections[1]).size(), 1);
    // Index 2 is the fuel section, whose default row is IDA Y REGRESO.
    EXPECT_EQ(amounts.rowsFor(sections[2])[0].name, "IDA Y REGRESO");

    const auto meals = amounts.rowsFor(sections[0]);
    QStringList names;
    for (const auto& row : meals) names << row.name;
    // Once a section has spending, the three fixed meal rows come first and the rest follow in the
    // order added, including the zero AGUA row.
    EXPECT_EQ(names, (QStringList{"DESAYUNO", "COMIDA", "CENA", "CAFÉ", "AGUA"}));
    // Day index 3 holds the amounts added for that day.
    EXPECT_EQ(meals[2].cents[3], 100);
    EXPECT_EQ(meals[3].cents[3], 4550);
}

}  // namespace
