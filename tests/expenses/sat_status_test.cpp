// The SAT status of an expense's invoice on its tile.

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/widget_driver.h"

#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// In local time. The tooltip test passes it as UTC and still expects 14:05, so the tooltip shows
// local time.
const QDateTime kChecked(QDate(2026, 6, 3), QTime(14, 5), Qt::LocalTime);

// Like sampleExpenseFields, but with a CFDI. The UUID ends with the id's last character, and the
// supplier defaults to "Hotel Sol".
ExpenseFields invoiceFields(const QString& id, SatStatus sat, const QString& proveedor = QStringLiteral("Hotel Sol")) {
    ExpenseFields f = sampleExpenseFields(id);
    f.proveedor = proveedor;
    f.uuidFactura = QStringLiteral("6F1E2D3C-0000-4000-8000-12345678900") + id.right(1);
    f.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/%1.xml").arg(id);
    f.sat = std::move(sat);
    return f;
}

// The theme colour that a chip's text is expected to use.
enum class Hue { success, error, warning, grey };

// Reads the theme current at call time, so it must be called after applyToApplication to match the
// tile built under that theme.
QColor colourOf(Hue hue) {
    const AppTheme& theme = AppTheme::current();
    switch (hue) {
    case Hue::success: return StatusColors::of(theme).success;
    case Hue::error: return theme.scheme().error;
    case Hue::warning: return StatusColors::of(theme).warning;
    case Hue::grey: return theme.scheme().onSurfaceVariant;
    }
    return {};
}

// The opener is declared after files, user and trip because it is built from pointers to them, and
// members are initialised in declaration order.
class ChipTest : public ::testing::Test {
protected:
    FakePlatform platform;
    ReceiptFileService files;
    User user = sampleUser();
    Trip trip = sampleTrip(QStringLiteral("T1"), QStringLiteral("u1"));
    ReceiptOpener opener{&files, trip, &user};
    QWidget host;

    // With no parent, the tile is sized to 720 pixels wide, shown as a top-level window and owned
    // by the caller. With a parent, its lifetime follows that parent.
    ExpenseListTile* tile(const ExpenseFields& f, QWidget* parent = nullptr) {
        ExpenseTileContext context;
        context.host = &host;
        context.opener = &opener;
        auto* t = new ExpenseListTile(Expense::create(f), {}, {}, context, parent);
        if (!parent) {
            t->resize(720, t->sizeHint().height());
            t->show();
        }
        return t;
    }
};

// One SAT status, with the chip text and colour it should give, and whether an EFOS chip should
// also appear.
struct ChipCase {
    const char* name;
    SatStatus sat;
    const char* text;
    Hue hue;
    bool efos;
};

class SatChip : public ChipTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(SatChip, SaysTheStatusInItsColourInBothThemes) {
    // Each case is checked in the light theme and then the dark theme, with a new tile built under
    // each.
    for (const bool dark : {false, true}) {
        AppTheme::applyToApplication(dark);
        const std::unique_ptr<ExpenseListTile> t(tile(invoiceFields(QStringLiteral("E1"), GetParam().sat)));
        auto* chip = find<Badge>(t.get(), QStringLiteral("sat_status_chip_E1"));
        EXPECT_EQ(chip->text(), QString::fromUtf8(GetParam().text));
        // The accessible name must equal the visible text, so screen readers read the same status.
        EXPECT_EQ(chip->accessibleName(), chip->text());
        EXPECT_EQ(chip->foreground(), colourOf(GetParam().hue));
        // The EFOS chip must be present exactly when the case expects it.
        EXPECT_EQ(tryFindWidget(t.get(), QStringLiteral("efos_chip_E1")) != nullptr, GetParam().efos);
    }
    // Restores the light theme so later tests do not start in dark mode.
    AppTheme::applyToApplication(false);
}

// noVerificable and errorConsulta share one text and grey. An empty status reads "Sin verificar".
// validacionEfos "100" adds the EFOS chip, while "200" does not.
INSTANTIATE_TEST_SUITE_P(
    States, SatChip,
    ::testing::Values(
        ChipCase{"valid", {.estado = SatState::vigente, .validacionEfos = "200"}, "SAT: Vigente", Hue::success, false},
        ChipCase{"cancelled", {.estado = SatState::cancelado}, "SAT: Cancelado", Hue::error, false},
        ChipCase{"notFound", {.estado = SatState::noEncontrado}, "SAT: No encontrado", Hue::warning, false},
        ChipCase{"unchecked", {}, "SAT: Sin verificar", Hue::grey, false},
        ChipCase{"notVerifiable", {.estado = SatState::noVerificable}, "SAT: No se pudo verificar", Hue::grey, false},
        ChipCase{"queryFailed", {.estado = SatState::errorConsulta}, "SAT: No se pudo verificar", Hue::grey, false},
        ChipCase{"issuerListed",
                 {.estado = SatState::vigente, .validacionEfos = "100"},
                 "SAT: Vigente",
                 Hue::success,
                 true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ChipTest, TheTooltipSaysWhenItWasCheckedAndHowItsCancellationStands) {
    const std::unique_ptr<ExpenseListTile> cancelled(
        tile(invoiceFields(QStringLiteral("E1"), {.estado = SatState::cancelado,
                                                  .codigoEstatus = "S - Comprobante obtenido satisfactoriamente.",
                                                  .esCancelable = "Cancelable con aceptación",
                                                  .estatusCancelacion = "Cancelado con aceptación",
                                                  .verificadoEn = kChecked.toUTC()})));
    const QString hint = find<Badge>(cancelled.get(), QStringLiteral("sat_status_chip_E1"))->toolTip();
    EXPECT_THAT(hint.toStdString(), HasSubstr("Verificado ante el SAT el 2026-06-03 14:05"));
    EXPECT_THAT(hint.toStdString(), HasSubstr("Estatus de cancelación: Cancelado con aceptación"));

    // With no verificadoEn, the tooltip says the invoice is not yet verified but still quotes the
    // SAT's status code.
    const std::unique_ptr<ExpenseListTile> failed(tile(invoiceFields(
        QStringLiteral("E2"), {.estado = SatState::noVerificable,
                               .codigoEstatus = "N - 601: La expresión impresa proporcionada no es válida."})));
    const QString failedHint = find<Badge>(failed.get(), QStringLiteral("sat_status_chip_E2"))->toolTip();
    EXPECT_THAT(failedHint.toStdString(), HasSubstr("Aún no verificado ante el SAT"));
    EXPECT_THAT(failedHint.toStdString(),
                HasSubstr("Respuesta del SAT: N - 601: La expresión impresa proporcionada no es válida."));
}

TEST_F(ChipTest, OnlyAnExpenseWithACfdiHasTheRow) {
    // A UUID alone, with no XML, is enough for the chip, which then reads "Sin verificar".
    ExpenseFields byUuidOnly = sampleExpenseFields(QStringLiteral("E3"));
    byUuidOnly.uuidFactura = QStringLiteral("6F1E2D3C-0000-4000-8000-123456789ABC");
    const std::unique_ptr<ExpenseListTile> withUuid(tile(byUuidOnly));
    EXPECT_EQ(find<Badge>(withUuid.get(), QStringLiteral("sat_status_chip_E3"))->text(),
              QStringLiteral("SAT: Sin verificar"));

    ExpenseFields receiptOnly = sampleExpenseFields(QStringLiteral("E4"));
    receiptOnly.rutaArchivoPdf = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/f.pdf");
    // A UUID made only of spaces, next to just a PDF, counts as no CFDI, so the whole fiscal chip
    // row is missing.
    receiptOnly.uuidFactura = QStringLiteral("  ");
    const std::unique_ptr<ExpenseListTile> without(tile(receiptOnly));
    EXPECT_EQ(tryFindWidget(without.get(), QStringLiteral("expense_fiscal_chips")), nullptr);
}

TEST_F(ChipTest, ClickingAChipOpensTheReceiptsLikeTheRestOfTheTile) {
    const std::unique_ptr<ExpenseListTile> t(
        tile(invoiceFields(QStringLiteral("E5"), {.estado = SatState::cancelado})));
    // Every control on the tile must have an accessible name.
    EXPECT_THAT(unnamedControls(t.get()), IsEmpty());
    auto* chip = find<Badge>(t.get(), QStringLiteral("sat_status_chip_E5"));
    // Clicking the centre of the chip opens the same receipt details dialog as the rest of the
    // tile.
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    auto* details = waitForDialog<ReceiptDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->currentExpense().id(), QStringLiteral("E5"));
    // Closes the dialog so it does not stay open into later tests.
    details->reject();
}

TEST_F(ChipTest, Screenshots) {
    saveScreenshots(
        QStringLiteral("expense-tiles-sat-status"),
        [&] {
            // Tiles are given the list as their parent, so they are laid out inside it rather than
            // shown as their own windows.
            auto* list = new QWidget;
            auto* column = new QVBoxLayout(list);
            column->setSpacing(10);
            // Five tiles with different suppliers: valid, cancelled with the EFOS chip, not found,
            // unchecked, and a failed query.
            const std::vector<ExpenseFields> tiles{
                invoiceFields(QStringLiteral("A1"),
                              {.estado = SatState::vigente,
                               .estatusCancelacion = "",
                               .validacionEfos = "200",
                               .verificadoEn = kChecked},
                              QStringLiteral("Hotel Fiesta Inn Monterrey")),
                invoiceFields(QStringLiteral("A2"),
                              {.estado = SatState::cancelado,
                               .estatusCancelacion = "Cancelado con aceptación",
                               .validacionEfos = "100",
                               .verificadoEn = kChecked},
                              QStringLiteral("Restaurante La Nacional")),
                invoiceFields(QStringLiteral("A3"), {.estado = SatState::noEncontrado, .verificadoEn = kChecked},
                              QStringLiteral("Gasolinera Pemex 4512")),
                invoiceFields(QStringLiteral("A4"), {}, QStringLiteral("Taxis Aeropuerto")),
                invoiceFields(QStringLiteral("A5"), {.estado = SatState::errorConsulta},
                              QStringLiteral("Papelería Lumen"))};
            for (const ExpenseFields& f : tiles) column->addWidget(tile(f, list));
            column->addStretch();
            return list;
        },
        {QSize(760, 820)});
}

}  // namespace
