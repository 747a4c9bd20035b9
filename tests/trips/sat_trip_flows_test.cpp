// A trip's invoices as the SAT answered for them, against the real server and a
// fake of the SAT's service on loopback: closing must acknowledge the cancelled
// and unknown ones, and the trip detail asks for a new check and follows it.

#include "core/widgets/badge.h"
#include "features/expenses/presentation/widgets/sat_check_button.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "server/fake_sat.h"
#include "support/accessibility.h"
#include "support/screenshots.h"
#include "trips/trip_detail_harness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool settled(const QString&, const QString& estado) {
    return estado != u"sin_verificar" && estado != u"error_consulta";
}

ServerOptions checkingWith(const FakeSat& sat) {
    ServerOptions options;
    options.extraArguments = {QStringLiteral("--sat-status-url"), sat.url(), QStringLiteral("--sat-rate"),
                              QStringLiteral("50")};
    return options;
}

// Ana's trip on a server that checks every invoice with the fake SAT.
class SatOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Viajes del Bajío"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        tripId = createTripOnServer(server, ana, company.admin.token, QStringLiteral("Visita a cliente"));
        h = std::make_unique<DetailHarness>(server.baseUrl());
        h->signIn(ana);
    }

    // An invoice whose first check the SAT answers with `answer` ("vigente", "cancelado", "no_encontrado").
    QString addInvoice(const QString& uuid, const QString& answer, const QString& proveedor) {
        sat.script(uuid, {satAnswer(answer)});
        return kovalta::testing::addInvoice(server, ana.token, tripId, cfdiXml(uuid), uuid, proveedor);
    }
    void waitUntilChecked() { waitForSat(server, ana.token, tripId, settled); }
    QString estatusOnServer() {
        return server.get(QStringLiteral("/api/v1/trips/") + tripId, ana.token).object().value("estatus").toString();
    }
    static QString snackOf(QWidget* screen) {
        return SnackBar::of(screen)->isShowing() ? SnackBar::of(screen)->currentText() : QString();
    }

    FakePlatform platform;
    FakeSat sat;
    ServerProcess server{checkingWith(sat)};
    TestCompany company;
    TestAccount ana;
    QString tripId;
    std::unique_ptr<DetailHarness> h;
};

TEST_F(SatOnServer, TheServerRefusesAnUnacknowledgedCloseNamingTheInvoicesThenTakesTheAcknowledgement) {
    const QString cancelled = newUuid(), unknown = newUuid();
    addInvoice(cancelled, QStringLiteral("cancelado"), QStringLiteral("Restaurante La Nacional"));
    addInvoice(unknown, QStringLiteral("no_encontrado"), QStringLiteral("Gasolinera Pemex"));
    addInvoice(newUuid(), QStringLiteral("vigente"), QStringLiteral("Hotel Centro"));
    waitUntilChecked();
    const Trip closed = h->fetchTrip(tripId).copyWith(TripStatus::cerrado, QDateTime::currentDateTime());

    QList<InvalidInvoice> named;
    try {
        runTask(h->trips.closeTrip(closed, false));
        ADD_FAILURE() << "the server closed a trip with cancelled invoices unacknowledged";
    } catch (const UnacknowledgedInvoicesError& e) {
        named = e.invoices();
        EXPECT_EQ(e.statusCode(), 409);
    }
    EXPECT_THAT(named,
                ElementsAre(InvalidInvoice{cancelled, QStringLiteral("Restaurante La Nacional"), SatState::cancelado},
                            InvalidInvoice{unknown, QStringLiteral("Gasolinera Pemex"), SatState::noEncontrado}));
    EXPECT_EQ(estatusOnServer(), QStringLiteral("activo"));

    runTask(h->trips.closeTrip(closed, true));
    EXPECT_EQ(estatusOnServer(), QStringLiteral("cerrado"));
}

TEST_F(SatOnServer, TheDetailShowsEachStatusAndClosesOnlyOnceTheCloserTicksTheyAreNotDeductible) {
    const QString cancelled = newUuid();
    const QString cancelledId =
        addInvoice(cancelled, QStringLiteral("cancelado"), QStringLiteral("Restaurante La Nacional"));
    const QString validId = addInvoice(newUuid(), QStringLiteral("vigente"), QStringLiteral("Hotel Centro"));
    waitUntilChecked();
    TripDetailScreen* detail = h->openDetail(tripId);
    detail->expensesCard()->buildTilesUpTo(10000);
    EXPECT_EQ(find<Badge>(detail, QStringLiteral("sat_status_chip_") + cancelledId)->text(),
              QStringLiteral("SAT: Cancelado"));
    EXPECT_EQ(find<Badge>(detail, QStringLiteral("sat_status_chip_") + validId)->text(),
              QStringLiteral("SAT: Vigente"));
    EXPECT_EQ(find<QLabel>(detail, QStringLiteral("budget_cancelled_cfdi_text"))->text(),
              QStringLiteral("1 CFDI cancelado"));

    click(detail, QStringLiteral("close_trip_button"));
    auto* dialog = waitForDialog<CloseTripConfirmationDialog>();
    ASSERT_NE(dialog, nullptr);
    const QStringList lines = [&] {
        QStringList texts;
        for (auto* label : findWidget(dialog, QStringLiteral("close_trip_invalid_cfdi_box"))->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }();
    EXPECT_TRUE(lines.contains(QStringLiteral("• Restaurante La Nacional — Cancelado\n   UUID: ") + cancelled))
        << lines.join(u'|').toStdString();
    auto* confirm = find<QPushButton>(dialog, QStringLiteral("confirm_close_trip_button"));
    auto* tick = find<QCheckBox>(dialog, QStringLiteral("acknowledge_invalid_cfdi_checkbox"));
    EXPECT_EQ(tick->text(), QStringLiteral("Entiendo que estos comprobantes no son deducibles"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    tick->click();
    EXPECT_TRUE(confirm->isEnabled());
    tick->click();
    EXPECT_FALSE(confirm->isEnabled());
    tick->click();
    confirm->click();
    ASSERT_TRUE(waitFor([&] { return detail->currentTrip().isClosed(); }, std::chrono::seconds(10)));
    EXPECT_EQ(estatusOnServer(), QStringLiteral("cerrado"));
    EXPECT_EQ(snackOf(detail), QStringLiteral("Viaje cerrado y enviado a revisión contable."));
}

TEST_F(SatOnServer, AListOlderThanTheServersAnswersIsToldOfTheInvoicesAndAskedAgain) {
    TripDetailScreen* detail = h->openDetail(tripId);  // loaded before any invoice was recorded
    const QString unknownId =
        addInvoice(newUuid(), QStringLiteral("no_encontrado"), QStringLiteral("Taxis Aeropuerto"));
    waitUntilChecked();

    click(detail, QStringLiteral("close_trip_button"));
    auto* first = waitForDialog<CloseTripConfirmationDialog>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tryFindWidget(first, QStringLiteral("acknowledge_invalid_cfdi_checkbox")), nullptr);
    find<QPushButton>(first, QStringLiteral("confirm_close_trip_button"))->click();

    CloseTripConfirmationDialog* second = nullptr;
    ASSERT_TRUE(waitFor([&] {
        second = waitForDialog<CloseTripConfirmationDialog>(std::chrono::milliseconds(50));
        return second && second != first && tryFindWidget(second, QStringLiteral("acknowledge_invalid_cfdi_checkbox"));
    }));
    EXPECT_EQ(estatusOnServer(), QStringLiteral("activo"));
    find<QCheckBox>(second, QStringLiteral("acknowledge_invalid_cfdi_checkbox"))->click();
    find<QPushButton>(second, QStringLiteral("confirm_close_trip_button"))->click();
    ASSERT_TRUE(waitFor([&] { return detail->currentTrip().isClosed(); }, std::chrono::seconds(10)));
    EXPECT_EQ(estatusOnServer(), QStringLiteral("cerrado"));
    // The list is read again: the tile shows what the server knew.
    ASSERT_TRUE(waitFor([&] {
        detail->expensesCard()->buildTilesUpTo(10000);
        auto* chip = qobject_cast<Badge*>(tryFindWidget(detail, QStringLiteral("sat_status_chip_") + unknownId));
        return chip && chip->text() == QStringLiteral("SAT: No encontrado");
    }));
}

TEST_F(SatOnServer, VerifyingFollowsTheServerAndTheTilesShowEachNewAnswer) {
    const QString uuid = newUuid();
    const QString id = addInvoice(uuid, QStringLiteral("vigente"), QStringLiteral("Hotel Centro"));
    addInvoice(newUuid(), QStringLiteral("vigente"), QStringLiteral("Restaurante La Nacional"));
    waitUntilChecked();
    TripDetailScreen* detail = h->openDetail(tripId);
    detail->setSatCheckPace({.interval = std::chrono::milliseconds(100), .patience = std::chrono::seconds(10)});
    sat.script(uuid, {satAnswer(QStringLiteral("cancelado"))});  // cancelled since the last check

    auto* button = find<QPushButton>(detail, QStringLiteral("verify_sat_button"));
    EXPECT_EQ(button->text(), QStringLiteral("Verificar CFDI ante el SAT"));
    button->click();
    ASSERT_TRUE(waitFor([&] { return button->text().startsWith(QStringLiteral("Verificando ante el SAT: ")); }));
    EXPECT_FALSE(button->isEnabled()) << "a second press would queue the same invoices again";
    ASSERT_TRUE(waitFor(
        [&] {
            return snackOf(detail) == QStringLiteral(
                                          "Verificación ante el SAT terminada: 1 CFDI cancelados o no "
                                          "encontrados.");
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(button->text(), QStringLiteral("Verificar CFDI ante el SAT"));
    EXPECT_TRUE(button->isEnabled());
    detail->expensesCard()->buildTilesUpTo(10000);
    EXPECT_EQ(find<Badge>(detail, QStringLiteral("sat_status_chip_") + id)->text(), QStringLiteral("SAT: Cancelado"));
    EXPECT_EQ(find<QLabel>(detail, QStringLiteral("budget_cancelled_cfdi_text"))->text(),
              QStringLiteral("1 CFDI cancelado"));
    EXPECT_GE(sat.requestsFor(uuid), 2);
}

TEST_F(SignedInWithATrip, VerifyingOnAServerWithoutChecksSaysSo) {
    seedExpense(server, ana.token, tripId, {.uuid = QStringLiteral("6F1E2D3C-0000-4000-8000-123456789ABC")});
    TripDetailScreen* detail = h->openDetail(tripId);
    click(detail, QStringLiteral("verify_sat_button"));
    ASSERT_TRUE(waitFor([&] {
        return snackOf(detail) == QStringLiteral(
                                      "Error al verificar CFDI ante el SAT: Bad state: La verificación de "
                                      "CFDI ante el SAT está desactivada en este servidor.");
    }));
    EXPECT_TRUE(find<QPushButton>(detail, QStringLiteral("verify_sat_button"))->isEnabled());
}

TEST(CloseTripConfirmationDialog, Screenshots) {
    FakePlatform platform;
    const Trip trip = sampleTrip(QStringLiteral("T1"));
    const QList<InvalidInvoice> invoices{{QStringLiteral("6F1E2D3C-0000-4000-8000-123456789ABC"),
                                          QStringLiteral("Restaurante La Nacional"), SatState::cancelado},
                                         {QStringLiteral("0B7C55A1-93D4-4E1F-9A22-0F3E6D7C8B90"),
                                          QStringLiteral("Gasolinera Pemex 4512"), SatState::noEncontrado}};
    saveScreenshots(QStringLiteral("close-trip-dialog-invalid-cfdi"),
                    [&] { return new CloseTripConfirmationDialog(trip, nullptr, 0, invoices); }, {QSize(640, 720)});
}

}  // namespace
