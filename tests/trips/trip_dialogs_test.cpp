// The trip form and the trip confirmation dialogs, driven as a person would.
#include "core/widgets/date_picker_dialog.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "support/qt_printers.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/widget_driver.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Collects the text of every label whose "role" property is "fieldError" and that is visible
// relative to the dialog, in the order findChildren returns them.
QStringList shownMessages(QWidget* dialog) {
    QStringList out;
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->property("role") == "fieldError" && label->isVisibleTo(dialog)) out << label->text();
    return out;
}

// Assignment is allowed only when there is at least one assignable user.
TripFormOptions formOptions(const QString& usuarioId, const QList<User>& assignable = {},
                            std::optional<Trip> edited = std::nullopt) {
    TripFormOptions o;
    o.usuarioId = usuarioId;
    o.allowAssignment = !assignable.isEmpty();
    o.assignableUsers = assignable;
    o.tripToEdit = std::move(edited);
    return o;
}

// Fixed timestamps, and an email formed from the id, so the users compare the same on every run.
User person(const QString& id, const QString& nombre) {
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0));
    return User::create({.id = id, .nombre = nombre, .email = id + "@demo.test", .createdAt = t, .updatedAt = t});
}

// Opens the form, lets the test act on it, and answers what it returned.
struct OpenForm {
    explicit OpenForm(TripFormOptions options) {
        // Captures nothing: a lambda coroutine keeps its captures in the lambda object, a
        // temporary here, while its parameters move into the coroutine frame. The outer optional
        // fills when the flow ends, and the inner one holds the trip, or nothing on cancel.
        auto run = [](TripFormOptions o, std::optional<std::optional<Trip>>* out) -> QCoro::Task<> {
            *out = co_await TripFormDialog::show(nullptr, std::move(o));
        };
        run(std::move(options), &result);
        dialog = waitForDialog<TripFormDialog>();
    }
    // The flow writes its answer here: it must be over before the holder goes.
    ~OpenForm() {
        if (dialog && !result) dialog->reject();
        waitFor([&] { return result.has_value(); });
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(dialog, name); }
    std::optional<std::optional<Trip>> result;
    TripFormDialog* dialog = nullptr;
};

// The name becomes the instantiated test's suffix.
struct BudgetCase {
    const char* name;
    const char* nombre;
    const char* budget;
    QStringList messages;
};

class TripFormChecks : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(TripFormChecks, ShowTheirMessagesUnderTheFieldsAndKeepTheDialogOpen) {
    FakePlatform platform;
    // Empty options: a blank new-trip form.
    OpenForm form({});
    ASSERT_NE(form.dialog, nullptr);
    typeText(form.field("trip_name_field"), GetParam().nombre);
    typeText(form.field("trip_budget_field"), GetParam().budget);
    click(form.dialog, "trip_form_save_button");
    // The messages must match in the order the labels are found.
    EXPECT_EQ(shownMessages(form.dialog), GetParam().messages);
    EXPECT_FALSE(form.result.has_value());
    EXPECT_TRUE(form.dialog->isVisible());
    click(form.dialog, "trip_form_cancel_button");
    // Cancel ends the flow with an empty inner optional.
    ASSERT_TRUE(waitFor([&] { return form.result.has_value(); }));
    EXPECT_FALSE(form.result->has_value());
}

// A name of only spaces counts as missing, a thousands separator and words are not numbers, a
// negative budget is refused, and 1e300 parses but is above the allowed maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripFormChecks,
    ::testing::Values(BudgetCase{"blank_name_and_budget",
                                 "   ",
                                 "",
                                 {"El nombre del viaje es obligatorio.", "El presupuesto es obligatorio."}},
                      BudgetCase{"thousands_separator", "Ruta", "1,500", {"Ingrese un número válido."}},
                      BudgetCase{"words", "Ruta", "mil", {"Ingrese un número válido."}},
                      BudgetCase{"negative", "Ruta", "-3", {"El presupuesto no puede ser negativo."}},
                      BudgetCase{"beyond_cents_a_double_holds",
                                 "Ruta",
                                 "1e300",
                                 {"El presupuesto no puede ser mayor que $90,071,992,547,409.91."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Name, origin and budget are trimmed, empty destination and notes become nullopt, and the new
// trip gets a 36-character id, active status, national scope and no 50 km mark. The end date
// defaults to three days after the start.
TEST(TripForm, CreatesATripFromTrimmedFieldsWithDefaultDates) {
    FakePlatform platform;
    OpenForm form(formOptions("u7"));
    ASSERT_NE(form.dialog, nullptr);
    EXPECT_EQ(form.dialog->windowTitle(), "Nuevo viaje");
    EXPECT_EQ(form.dialog->startDate(), QDate(2026, 6, 15));
    EXPECT_EQ(form.dialog->endDate(), QDate(2026, 6, 18)) << "three days later";
    EXPECT_EQ(find<QPushButton>(form.dialog, "trip_start_date_button")->text(), "Inicio\n2026-06-15");
    EXPECT_THAT(unnamedControls(form.dialog), IsEmpty());
    typeText(form.field("trip_name_field"), "  Visita a planta  ");
    typeText(form.field("trip_origin_field"), " MÉXICO ");
    typeText(form.field("trip_budget_field"), " 1500.5");
    click(form.dialog, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return form.result.has_value(); }));
    ASSERT_TRUE(form.result->has_value());
    const Trip& t = **form.result;
    EXPECT_EQ(t.nombre(), "Visita a planta");
    EXPECT_EQ(t.origen(), std::optional<QString>("MÉXICO"));
    EXPECT_EQ(t.destino(), std::nullopt);
    EXPECT_EQ(t.notas(), std::nullopt);
    EXPECT_DOUBLE_EQ(t.presupuestoAsignado(), 1500.5);
    EXPECT_EQ(t.usuarioId(), "u7");
    EXPECT_EQ(t.estatus(), TripStatus::activo);
    EXPECT_EQ(t.id().size(), 36);
    EXPECT_EQ(t.fechaInicio().date(), QDate(2026, 6, 15));
    EXPECT_EQ(t.fechaFin().date(), QDate(2026, 6, 18));
    EXPECT_EQ(t.ambito(), TripAmbito::nacional);
    EXPECT_FALSE(t.dentro50km());
}

// A foreign trip inside 50 km loads with both marks set; switching it to national and unticking
// the box must be what is saved.
TEST(TripForm, ShowsAndSavesTheScopeAndTheFiftyKilometreMark) {
    FakePlatform platform;
    TripFields f = sampleTrip("T3", "u7").fields();
    f.ambito = TripAmbito::extranjero;
    f.dentro50km = true;
    OpenForm form(formOptions("u7", {}, Trip::create(f)));
    ASSERT_NE(form.dialog, nullptr);
    EXPECT_TRUE(find<QRadioButton>(form.dialog, "trip_ambito_extranjero")->isChecked());
    auto* near = find<QCheckBox>(form.dialog, "trip_dentro_50km_checkbox");
    EXPECT_EQ(near->text(), "Dentro de 50 km del establecimiento");
    EXPECT_TRUE(near->isChecked());
    find<QRadioButton>(form.dialog, "trip_ambito_nacional")->click();
    near->click();
    click(form.dialog, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return form.result.has_value(); }));
    ASSERT_TRUE(form.result->has_value());
    EXPECT_EQ((*form.result)->ambito(), TripAmbito::nacional);
    EXPECT_FALSE((*form.result)->dentro50km());
}

// Saving an edit with nothing changed keeps the id, owner, status, code, closing time, reopening
// reason and creation time. The assignee list is left out even though an assignable user is given,
// and the budget shows two decimals.
TEST(TripForm, EditingKeepsOwnerStatusCodeClosingAndReason) {
    FakePlatform platform;
    TripFields f = sampleTrip("T9", "dueño", TripStatus::cerrado).fields();
    f.codigo = "VIA-2026-000044";
    f.cerradoAt = QDateTime(QDate(2026, 6, 6), QTime(10, 0));
    f.motivoReapertura = "Factura corregida";
    f.presupuestoAsignado = 1500;
    const Trip edited = Trip::create(f);
    // The form's user "otro" differs from the owner "dueño", and the saved trip must keep "dueño".
    OpenForm form(formOptions("otro", {person("otro", "Otro")}, edited));
    ASSERT_NE(form.dialog, nullptr);
    EXPECT_EQ(form.dialog->windowTitle(), "Editar viaje");
    EXPECT_EQ(tryFindWidget(form.dialog, "trip_assignee_dropdown"), nullptr) << "never shown in edit mode";
    EXPECT_EQ(form.field("trip_budget_field")->text(), "1500.00");
    EXPECT_EQ(find<QPushButton>(form.dialog, "trip_form_save_button")->text(), "Guardar cambios");
    click(form.dialog, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return form.result.has_value(); }));
    const Trip& t = **form.result;
    EXPECT_EQ(t.id(), "T9");
    EXPECT_EQ(t.usuarioId(), "dueño");
    EXPECT_EQ(t.estatus(), TripStatus::cerrado);
    EXPECT_EQ(t.codigo(), edited.codigo());
    EXPECT_EQ(t.cerradoAt(), edited.cerradoAt());
    EXPECT_EQ(t.motivoReapertura(), edited.motivoReapertura());
    EXPECT_EQ(t.createdAt(), edited.createdAt());
}

struct PreselectCase {
    const char* name;
    const char* usuarioId;
    const char* expected;
};

class AssigneePreselection : public ::testing::TestWithParam<PreselectCase> {};

// The creator is preselected when listed; otherwise the first user in the list is chosen.
TEST_P(AssigneePreselection, FollowsTheCreatorThenTheFirstUser) {
    FakePlatform platform;
    OpenForm form(formOptions(GetParam().usuarioId, {person("a", "Ana"), person("b", "Beto"), person("me", "Yo")}));
    ASSERT_NE(form.dialog, nullptr);
    EXPECT_EQ(find<QComboBox>(form.dialog, "trip_assignee_dropdown")->currentData().toString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssigneePreselection,
                         ::testing::Values(PreselectCase{"creator_listed", "me", "me"},
                                           PreselectCase{"creator_missing_first_user", "zz", "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picking a start after the current end moves the end to the same day, and the end picker then
// refuses days before the start.
TEST(TripForm, StartDateAfterTheEndMovesTheEndAndTheEndPickerStartsThere) {
    FakePlatform platform;
    OpenForm form({});
    ASSERT_NE(form.dialog, nullptr);
    click(form.dialog, "trip_start_date_button");
    auto* picker = waitForDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Seleccionar fecha de inicio");
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    EXPECT_THAT(unnamedControls(picker), IsEmpty());
    picker->calendar()->setSelectedDate(QDate(2026, 7, 1));
    click(picker, "date_picker_accept_button");
    ASSERT_TRUE(waitFor([&] { return form.dialog->startDate() == QDate(2026, 7, 1); }));
    EXPECT_EQ(form.dialog->endDate(), QDate(2026, 7, 1));

    click(form.dialog, "trip_end_date_button");
    picker = waitForDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Seleccionar fecha de fin");
    // The end picker's earliest day is the chosen start.
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2026, 7, 1)) << "no day before the start";
    picker->calendar()->setSelectedDate(QDate(2026, 7, 9));
    click(picker, "date_picker_accept_button");
    ASSERT_TRUE(waitFor([&] { return form.dialog->endDate() == QDate(2026, 7, 9); }));
    EXPECT_EQ(find<QPushButton>(form.dialog, "trip_end_date_button")->text(), "Fin\n2026-07-09");
}

// The form opens with focus in the name field, and Escape leaves it open without an answer.
TEST(TripForm, TheNameFieldHasTheFocusAndEscapeDoesNotClose) {
    FakePlatform platform;
    OpenForm form({});
    ASSERT_NE(form.dialog, nullptr);
    form.dialog->activateWindow();
    EXPECT_EQ(form.dialog->focusWidget(), form.field("trip_name_field"));
    pressKey(form.dialog, Qt::Key_Escape);
    // Lets any close that Escape queued run before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.dialog->isVisible());
    EXPECT_FALSE(form.result.has_value());
}

// Leading spaces and a missing integer part are accepted; separators, repeated points, words, inf,
// nan and values that overflow to infinity give nullopt.
TEST(TripForm, BudgetParsing) {
    EXPECT_EQ(TripFormDialog::parseBudget(" 1500.5"), 1500.5);
    EXPECT_EQ(TripFormDialog::parseBudget("0"), 0.0);
    EXPECT_EQ(TripFormDialog::parseBudget(".5"), 0.5);
    for (const char* bad : {"1,500", "1 500", "", "abc", "1.2.3", "inf", "nan", "1e999"})
        EXPECT_EQ(TripFormDialog::parseBudget(bad), std::nullopt) << bad;
}

// Runs a dialog's show() and keeps its answer.
template <typename R>
struct Asked {
    // Empty until the dialog's flow finishes.
    std::optional<R> answer;
};

// With no expenses the line says so; otherwise it gives the count and warns that they are deleted
// in cascade.
TEST(TripConfirmations, DeleteTextsFollowTheExpenseCount) {
    EXPECT_EQ(DeleteTripConfirmationDialog::expensesLine(0), "• Este viaje no tiene gastos vinculados actualmente.");
    EXPECT_EQ(DeleteTripConfirmationDialog::expensesLine(3),
              "• Este viaje tiene 3 gasto(s) vinculado(s). Se eliminarán de la base de datos automáticamente "
              "(integridad referencial en cascada).");
}

// Escape does not answer the close dialog, cancel answers false, and confirming the delete dialog
// (shown for a trip with 0 expenses) answers true.
TEST(TripConfirmations, CloseAndDeleteAnswerTrueOnlyWhenConfirmed) {
    FakePlatform platform;
    const Trip t = sampleTrip("T1");
    Asked<bool> closeAsk, deleteAsk;
    // Capture-less coroutine lambdas for the same reason as in OpenForm.
    auto askClose = [](Trip trip, Asked<bool>* a) -> QCoro::Task<> {
        a->answer = co_await CloseTripConfirmationDialog::show(nullptr, trip);
    };
    auto askDelete = [](Trip trip, Asked<bool>* a) -> QCoro::Task<> {
        a->answer = co_await DeleteTripConfirmationDialog::show(nullptr, 0, trip);
    };
    askClose(t, &closeAsk);
    auto* close = waitForDialog<CloseTripConfirmationDialog>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->windowTitle(), "Cerrar viaje");
    EXPECT_THAT(unnamedControls(close), IsEmpty());
    pressKey(close, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(closeAsk.answer.has_value()) << "Escape does not dismiss it";
    click(close, "cancel_close_trip_button");
    ASSERT_TRUE(waitFor([&] { return closeAsk.answer.has_value(); }));
    EXPECT_FALSE(*closeAsk.answer);

    askDelete(t, &deleteAsk);
    auto* del = waitForDialog<DeleteTripConfirmationDialog>();
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->windowTitle(), "Eliminar viaje");
    EXPECT_THAT(unnamedControls(del), IsEmpty());
    click(del, "confirm_delete_trip_button");
    ASSERT_TRUE(waitFor([&] { return deleteAsk.answer.has_value(); }));
    EXPECT_TRUE(*deleteAsk.answer);
}

struct ReasonCase {
    const char* name;
    const char* reason;
    const char* message;
};

class ReopenReason : public ::testing::TestWithParam<ReasonCase> {};

// The reason is checked after trimming: only blanks gives the required message, four characters
// the minimum-length one, and five an empty string.
TEST_P(ReopenReason, IsCheckedOnConfirm) {
    EXPECT_EQ(ReopenTripDialog::reasonError(GetParam().reason), QString::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenReason,
    ::testing::Values(ReasonCase{"blanks", "   \n ", "El motivo de reapertura es obligatorio para fines de auditoría."},
                      ReasonCase{"four_chars_in_blanks", "  abcd  ", "Ingresa un motivo con al menos 5 caracteres."},
                      ReasonCase{"five_chars", " abcde ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A too-short reason shows its message and keeps the dialog open; a valid one is answered trimmed.
TEST(TripConfirmations, ReopenAnswersTheTrimmedReasonAfterItsCheck) {
    FakePlatform platform;
    Asked<std::optional<QString>> asked;
    auto ask = [](Trip trip, Asked<std::optional<QString>>* a) -> QCoro::Task<> {
        a->answer = co_await ReopenTripDialog::show(nullptr, trip);
    };
    ask(sampleTrip("T1", "u1", TripStatus::cerrado), &asked);
    auto* dialog = waitForDialog<ReopenTripDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Reabrir viaje");
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    auto* reason = find<QPlainTextEdit>(dialog, "reopen_reason_field");
    dialog->activateWindow();
    EXPECT_EQ(dialog->focusWidget(), reason);
    reason->setPlainText("  abc ");
    click(dialog, "confirm_reopen_trip_button");
    EXPECT_EQ(shownMessages(dialog), QStringList{"Ingresa un motivo con al menos 5 caracteres."});
    EXPECT_FALSE(asked.answer.has_value());
    // Leading spaces and the trailing newline must be removed from the answer.
    reason->setPlainText("  Factura del hotel corregida \n");
    click(dialog, "confirm_reopen_trip_button");
    ASSERT_TRUE(waitFor([&] { return asked.answer.has_value(); }));
    EXPECT_EQ(*asked.answer, std::optional<QString>("Factura del hotel corregida"));
}

}  // namespace
