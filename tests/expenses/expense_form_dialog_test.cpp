// The expense form: its rules, its drop-downs, editing and its receipt rows
// (uploads against the real server are covered with the add-expense flow).

#include "core/constants/app_constants.h"
#include "core/widgets/date_field.h"
#include "core/widgets/date_picker_dialog.h"
#include "expense_dialog_test_support.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/expenses/presentation/widgets/attachment_tile.h"
#include "support/accessibility.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/widget_driver.h"

#include <QCalendarWidget>
#include <QCoroTimer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Shows a 1280×720 parent window. Each test opens one form through show() and tracks its answer in
// run.
class ExpenseFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 720);
        window.show();
    }

    // Starts the dialog's show() coroutine inside ExpenseDialogRun so its answer is kept after it
    // closes, then returns the dialog widget. The default initial date is 2026-06-03; passing
    // nullopt lets the dialog use today from the fake clock.
    ExpenseFormDialog* open(std::optional<Expense> toEdit = std::nullopt, UploadFileFn upload = {},
                            std::optional<QDate> initialDate = QDate(2026, 6, 3)) {
        // Replaces any earlier run, so only the most recently opened dialog is tracked.
        run.emplace(ExpenseFormDialog::show(&window, opener, std::move(upload), QStringLiteral("T1"), std::move(toEdit),
                                            initialDate));
        return waitForDialog<ExpenseFormDialog>();
    }

    // Clicks the save button; the answer, or nothing while the dialog stays open.
    std::optional<Expense> submit(ExpenseFormDialog* dialog) {
        click(dialog, "expense_form_submit_button");
        // A rejected save keeps the dialog open, so after 300 ms this returns nullopt. A cancel
        // also answers nullopt, so callers tell the two apart from context.
        if (!waitFor([&] { return run->finished(); }, std::chrono::milliseconds(300))) return std::nullopt;
        return run->answer();
    }

    // Finds the label whose "field" property points at the named input. It returns the label's
    // text if the label is visible and an empty string if hidden, so "no error" compares equal to
    // an empty message.
    QString errorUnder(QWidget* dialog, const char* field) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->property("field").value<QWidget*>() == findWidget(dialog, field))
                return label->isVisible() ? label->text() : QString();
        // Returned when no label is linked to the field, so a missing error label fails the check
        // instead of passing as empty.
        return QStringLiteral("<sin etiqueta>");
    }

    // Waits for a top-level window containing the unlink confirm button; the form's unlink
    // question shows up there.
    static QWidget* unlinkQuestion() { return waitForWindowWith("unlink_receipt_confirm_button"); }

    // Writes a real 80×50 image into the fake platform's directory. QImage::save picks the format
    // from the file suffix, so ".png" gives a PNG the thumbnail can read.
    QString imageFile(const QString& name) {
        QImage image(80, 50, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = platform.dir.filePath(name);
        image.save(path);
        return path;
    }

    FakePlatform platform;
    QWidget window;
    ReceiptFileService files;
    // The trip's owner fills the form: their own receipts are read from this computer.
    User owner = sampleUser();
    // The opener is built for trip T1 with the owner as the current user.
    ReceiptOpener opener{&files, sampleTrip(QStringLiteral("T1")), &owner};
    // Optional so each open() can emplace a fresh run for its own dialog.
    std::optional<ExpenseDialogRun> run;
};

// One amount input: the typed text, what the field keeps after filtering, and the error expected
// after saving.
struct AmountCase {
    const char* name;
    const char* typed;
    const char* kept;
    const char* message;  // under the field after saving
};

// Combines the form fixture with the parameter, so every amount case gets its own window and
// dialog.
class AmountRule : public ExpenseFormTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(AmountRule, KeepsTheLeadingAmountAndChecksItOnSave) {
    auto* dialog = open();
    // A supplier is filled in so the only possible save error comes from the amount.
    find<QLineEdit>(dialog, "expense_supplier_input")->setText(QStringLiteral("Uber"));
    auto* amount = find<QLineEdit>(dialog, "expense_amount_input");
    typeText(amount, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(amount->text(), QString::fromUtf8(GetParam().kept));
    const QString message = QString::fromUtf8(GetParam().message);
    // The QPointer goes null if the dialog is destroyed after a successful save; it is only read
    // when an error is expected and the dialog stays open.
    QPointer guard(dialog);
    const auto saved = submit(dialog);
    // Saving succeeds exactly when the case expects no error message.
    EXPECT_EQ(saved.has_value(), message.isEmpty());
    if (!message.isEmpty()) {
        EXPECT_EQ(errorUnder(guard, "expense_amount_input"), message);
    }
}

// The field keeps leading digits and at most two decimals ("12.345" → "12.34"), drops letters
// ("7a.5b0" → "7.50"), a second point ("1.2.3" → "1.23") and a leading point (".5" → "5"). Zero
// passes the filter but fails on save. The limit is 9007199254740991 cents (2^53 − 1, the largest
// integer a double counts exactly), so …409.91 saves and …409.92 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, AmountRule,
                         ::testing::Values(AmountCase{"three_decimals", "12.345", "12.34", ""},
                                           AmountCase{"letters", "abc", "", "El importe es obligatorio."},
                                           AmountCase{"letters_between_digits", "7a.5b0", "7.50", ""},
                                           AmountCase{"second_point", "1.2.3", "1.23", ""},
                                           AmountCase{"leading_point", ".5", "5", ""},
                                           AmountCase{"zero", "0", "0", "Ingrese un importe mayor a 0."},
                                           AmountCase{"zero_cents", "0.00", "0.00", "Ingrese un importe mayor a 0."},
                                           AmountCase{"largest", "90071992547409.91", "90071992547409.91", ""},
                                           AmountCase{"beyond_cents_a_double_holds", "90071992547409.92",
                                                      "90071992547409.92",
                                                      "El importe no puede ser mayor que $90,071,992,547,409.91."}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new expense: empty-form errors, the category and subcategory dropdowns, and how entered values
// are turned into the saved expense.
TEST_F(ExpenseFormTest, NewExpenseFromTheFormAndItsRules) {
    auto* dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Registrar Nuevo Gasto");
    EXPECT_EQ(find<QPushButton>(dialog, "expense_form_submit_button")->text(), "Registrar gasto");
    // Focus starts on the supplier field.
    EXPECT_EQ(dialog->focusWidget(), findWidget(dialog, "expense_supplier_input"));
    EXPECT_EQ(find<DateField>(dialog, "expense_date_button")->text(), "2026-06-03");

    // An empty form stays open and shows the required-field errors under supplier and amount.
    EXPECT_FALSE(submit(dialog));
    EXPECT_EQ(errorUnder(dialog, "expense_supplier_input"), "El proveedor o emisor es obligatorio.");
    EXPECT_EQ(errorUnder(dialog, "expense_amount_input"), "El importe es obligatorio.");

    auto* category = find<QComboBox>(dialog, "expense_category_dropdown");
    auto* subcategory = find<QComboBox>(dialog, "expense_subcategory_dropdown");
    QStringList categories;
    for (int i = 0; i < category->count(); ++i) categories << category->itemText(i);
    // The category list is fixed; a new form selects the first category and that category's first
    // subcategory.
    EXPECT_EQ(categories, (QStringList{"Alimentos", "Combustible", "Transporte", "Hospedaje", "Otros"}));
    EXPECT_EQ(category->currentText(), "Alimentos");
    EXPECT_EQ(subcategory->currentText(), AppConstants::getSubcategoriesFor("Alimentos").first());
    category->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it to make the form reload the subcategories for index 3 ("Hospedaje").
    Q_EMIT category->activated(3);
    EXPECT_EQ(subcategory->currentText(), "NOCHE DE HOTEL");
    EXPECT_EQ(subcategory->count(), AppConstants::getSubcategoriesFor("Hospedaje").size());

    // Surrounding spaces are trimmed from the supplier; a description of only spaces is saved as
    // absent (checked below).
    typeText(findWidget(dialog, "expense_supplier_input"), QStringLiteral("  Hotel Real Querétaro "));
    typeText(findWidget(dialog, "expense_amount_input"), QStringLiteral("1850.5"));
    typeText(findWidget(dialog, "expense_description_input"), QStringLiteral("   "));
    auto* payment = find<QComboBox>(dialog, "expense_payment_method_dropdown");
    // The payment method starts at "Sin especificar"; here it is changed to debit card.
    EXPECT_EQ(payment->currentText(), "Sin especificar");
    payment->setCurrentIndex(payment->findText("Tarjeta de débito"));
    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->formaPago(), FormaPago::tarjeta_debito);
    EXPECT_EQ(saved->proveedor(), "Hotel Real Querétaro");
    EXPECT_EQ(saved->monto(), 1850.5);
    EXPECT_EQ(saved->categoria(), "Hospedaje");
    EXPECT_EQ(saved->subcategoria(), "NOCHE DE HOTEL");
    // The saved date is midnight of the day shown in the date field.
    EXPECT_EQ(saved->fecha(), QDateTime(QDate(2026, 6, 3), QTime(0, 0)));
    EXPECT_EQ(saved->viajeId(), "T1");
    EXPECT_FALSE(saved->descripcion());
    EXPECT_FALSE(saved->uuidFactura());
    EXPECT_FALSE(saved->hasReceipt());
    // createdAt comes from the fake clock, so it can be compared exactly.
    EXPECT_EQ(saved->createdAt(), platform.clock->current);
    // The new id must be a lowercase version-4 UUID: the version digit is 4 and the variant digit
    // is one of 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(saved->id())
                    .hasMatch());
}

TEST_F(ExpenseFormTest, TheDatePickerReplacesTheDayAndCancellingKeepsIt) {
    // No initial date is given, so the field starts at today's date from the fake clock.
    auto* dialog = open(std::nullopt, {}, std::nullopt);
    auto* date = find<DateField>(dialog, "expense_date_button");
    EXPECT_EQ(date->date(), platform.clock->current.date()) << "today without an initial date";
    date->click();
    auto* picker = waitForDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Seleccionar fecha del gasto");
    // The picker limits choices to the years 2000 through 2100.
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    picker->calendar()->setSelectedDate(QDate(2026, 5, 30));
    click(picker, "date_picker_accept_button");
    // Polled because the field may update after the picker closes rather than at once.
    ASSERT_TRUE(waitFor([&] { return date->date() == QDate(2026, 5, 30); }));
    EXPECT_EQ(date->text(), "2026-05-30");
    date->click();
    picker = waitForDialog<DatePickerDialog>();
    // The second round picks a different day and cancels; the field must keep 30 May.
    ASSERT_TRUE(waitFor([&] { return picker->isVisible(); }));
    picker->calendar()->setSelectedDate(QDate(2026, 1, 1));
    click(picker, "date_picker_cancel_button");
    ASSERT_TRUE(waitFor([&] { return !picker->isVisible(); }));
    EXPECT_EQ(date->date(), QDate(2026, 5, 30));
}

// Checks two things: a picked file shows its local path at once, and an upload answer replaces the
// path only if that file is still the current pick for its kind.
TEST_F(ExpenseFormTest, AReceiptIsLinkedAtOnceAndAnUploadAnswerOnlyReplacesItsOwnPick) {
    // Each upload answers when the test releases its file, in the order the test chooses.
    QStringList released;
    int answered = 0;
    // Each upload polls every 5 ms until its file name is released, then answers the server path
    // "/api/v1/files/subido/<name>". This lets the test decide the order in which uploads finish.
    UploadFileFn upload = [&released, &answered](platform::PickedFile file) -> QCoro::Task<QString> {
        while (!released.contains(file.name)) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ++answered;
        co_return QStringLiteral("/api/v1/files/subido/") + file.name;
    };
    auto* dialog = open(std::nullopt, upload);
    typeText(findWidget(dialog, "expense_supplier_input"), QStringLiteral("Hotel"));
    typeText(findWidget(dialog, "expense_amount_input"), QStringLiteral("100"));
    // Queues a file for the fake file dialog, clicks the attach button, and waits until the
    // matching receipt kind shows the local path, before any upload has answered.
    const auto pick = [&](const char* button, const QString& name) {
        platform.dialogs->pickAnswers.push_back(platform::PickedFile{platform.dir.filePath(name), name, "x"});
        click(dialog, button);
        ASSERT_TRUE(waitFor([&] {
            return dialog->path(name.endsWith("pdf") ? ReceiptKind::pdf : ReceiptKind::xml) ==
                   platform.dir.filePath(name);
        }));
    };
    pick("expense_pdf_attach_button", "grande.pdf");
    // The second PDF pick replaces the first while both uploads are still waiting.
    pick("expense_pdf_attach_button", "chica.pdf");
    // The later pick answers first, and its server path replaces its local path.
    released << "chica.pdf";
    ASSERT_TRUE(waitFor([&] { return dialog->path(ReceiptKind::pdf) == "/api/v1/files/subido/chica.pdf"; }));
    released << "grande.pdf";
    // Waiting for the answered count confirms the earlier upload did finish, so the path check
    // that follows shows its answer was ignored.
    ASSERT_TRUE(waitFor([&] { return answered == 2; }));
    EXPECT_EQ(dialog->path(ReceiptKind::pdf), "/api/v1/files/subido/chica.pdf") << "the earlier pick answered last";

    // Saved while the XML still uploads: the expense carries the local file.
    pick("expense_xml_attach_button", "cfdi.xml");
    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    // The XML upload has not answered, so the saved expense keeps the local file path while the
    // PDF keeps its server path.
    EXPECT_EQ(saved->rutaArchivoXml(), platform.dir.filePath("cfdi.xml"));
    EXPECT_EQ(saved->rutaArchivoPdf(), "/api/v1/files/subido/chica.pdf");
    released << "cfdi.xml";  // an answer after the dialog closed goes nowhere
    // The late answer must still complete after the dialog has closed.
    ASSERT_TRUE(waitFor([&] { return answered == 3; }));
}

// Editing an expense whose category is outside the list and which has a server PDF, a local
// Windows XML path, an invoice UUID and a cash payment.
TEST_F(ExpenseFormTest, EditingKeepsWhatWasNotTouched) {
    ExpenseFields stored = sampleExpenseFields(QStringLiteral("e-1"), 320);
    stored.categoria = QStringLiteral("Viáticos de campo");  // outside the catalogue
    stored.subcategoria = QStringLiteral("CASETAS ANTIGUAS");
    stored.descripcion = QStringLiteral("Peajes del tramo norte");
    stored.rutaArchivoPdf = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/factura.pdf");
    stored.rutaArchivoXml = QStringLiteral("C:\\Facturas\\cfdi.xml");
    stored.uuidFactura = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    stored.formaPago = FormaPago::efectivo;
    auto* dialog = open(Expense::create(stored));
    EXPECT_EQ(find<QComboBox>(dialog, "expense_payment_method_dropdown")->currentText(), "Efectivo");
    EXPECT_EQ(dialog->windowTitle(), "Editar Gasto");
    EXPECT_EQ(find<QPushButton>(dialog, "expense_form_submit_button")->text(), "Guardar cambios");
    // The amount is shown with two decimals (320 → "320.00").
    EXPECT_EQ(find<QLineEdit>(dialog, "expense_amount_input")->text(), "320.00");
    // The dropdown falls back to the first category, but the saved expense still keeps the stored
    // category because the user did not change it.
    EXPECT_EQ(find<QComboBox>(dialog, "expense_category_dropdown")->currentText(), "Alimentos");
    // The file-name labels show the last path segment, both for a server path with slashes and a
    // Windows path with backslashes.
    EXPECT_EQ(find<QLabel>(dialog, "expense_pdf_file_name")->text(), "factura.pdf");
    EXPECT_EQ(find<QLabel>(dialog, "expense_xml_file_name")->text(), "cfdi.xml");
    // The attach button reads "Cambiar" when a file is already linked.
    EXPECT_EQ(find<QPushButton>(dialog, "expense_pdf_attach_button")->text(), "Cambiar");

    // Unlinking the PDF asks first; cancelling keeps it.
    click(dialog, "expense_pdf_unlink_button");
    auto* confirm = unlinkQuestion();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), "¿Desvincular comprobante PDF?");
    click(confirm, "cancel_button");
    ASSERT_TRUE(waitFor([&] { return !confirm->isVisible(); }));
    // Cancelling the question leaves the PDF linked.
    EXPECT_TRUE(dialog->path(ReceiptKind::pdf));
    click(dialog, "expense_pdf_unlink_button");
    confirm = unlinkQuestion();
    ASSERT_NE(confirm, nullptr);
    click(confirm, "unlink_receipt_confirm_button");
    // Confirming removes the PDF path, and the label then reads "No adjunto".
    ASSERT_TRUE(waitFor([&] { return !dialog->path(ReceiptKind::pdf); }));
    EXPECT_EQ(find<QLabel>(dialog, "expense_pdf_file_name")->text(), "No adjunto");

    // An emptied description is saved as absent, not as an empty string.
    find<QPlainTextEdit>(dialog, "expense_description_input")->clear();
    auto* amount = find<QLineEdit>(dialog, "expense_amount_input");
    amount->clear();
    typeText(amount, QStringLiteral("345.10"));
    // Moving the clock forward two days makes updatedAt differ from the stored createdAt, which
    // must not change.
    platform.clock->current = platform.clock->current.addDays(2);
    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id(), "e-1");
    EXPECT_EQ(saved->categoria(), "Viáticos de campo");
    EXPECT_EQ(saved->subcategoria(), "CASETAS ANTIGUAS");
    EXPECT_EQ(saved->monto(), 345.1);
    EXPECT_FALSE(saved->descripcion()) << "an emptied description is removed";
    EXPECT_FALSE(saved->rutaArchivoPdf());
    EXPECT_EQ(saved->rutaArchivoXml(), stored.rutaArchivoXml);
    EXPECT_EQ(saved->uuidFactura(), stored.uuidFactura);
    EXPECT_EQ(saved->formaPago(), FormaPago::efectivo);
    EXPECT_EQ(saved->fecha(), stored.fecha);
    EXPECT_EQ(saved->createdAt(), stored.createdAt);
    EXPECT_EQ(saved->updatedAt(), platform.clock->current);
}

// Cancelling answers nullopt even after a field was edited.
TEST_F(ExpenseFormTest, CancellingAnswersNothing) {
    auto* dialog = open(sampleExpense(QStringLiteral("e-2")));
    typeText(findWidget(dialog, "expense_supplier_input"), QStringLiteral(" cambiado"));
    click(dialog, "expense_form_cancel_button");
    ASSERT_TRUE(waitFor([&] { return run->finished(); }));
    EXPECT_FALSE(run->answer());
}

TEST_F(ExpenseFormTest, PhotoThumbnailComesFromTheDiskOrShowsWhyNot) {
    ExpenseFields stored = sampleExpenseFields(QStringLiteral("e-3"));
    // A real image file on disk, so the tile can draw an actual thumbnail.
    stored.rutaArchivoFoto = imageFile(QStringLiteral("ticket.png"));
    auto* dialog = open(Expense::create(stored));
    auto* tile = find<PhotoAttachmentTile>(dialog, "expense_photo_tile");
    EXPECT_EQ(tile->thumbnailState(), "photo");
    EXPECT_EQ(find<QLabel>(dialog, "expense_photo_file_name")->text(), "ticket.png");
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    click(dialog, "expense_photo_view_link");
    auto* viewer = waitForDialog<ReceiptPhotoViewerDialog>();
    ASSERT_NE(viewer, nullptr) << "the link opens the photo viewer";
    viewer->reject();
    ASSERT_TRUE(waitFor([&] { return !viewer->isVisible(); }));
    // A server path and a missing local file both give "unavailable" straight away. Only the http
    // address below leads to a fetch that fails.
    tile->setPath(QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/ticket.png"));
    EXPECT_EQ(tile->thumbnailState(), "unavailable");
    tile->setPath(platform.dir.filePath(QStringLiteral("borrada.jpg")));
    EXPECT_EQ(tile->thumbnailState(), "unavailable");
    tile->setPath(QStringLiteral("http://127.0.0.1:9/ticket.png"));  // nothing listens on the discard port
    // The failure comes back asynchronously, so the check polls for up to 20 seconds.
    EXPECT_TRUE(waitFor([&] { return tile->thumbnailState() == "broken"; }, std::chrono::seconds(20)));
}

TEST_F(ExpenseFormTest, EveryControlHasANameAndScreenshotsShowTheErrors) {
    auto* dialog = open();
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    // The failed save makes the error labels appear, and they must be named too.
    submit(dialog);
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    // The cancel ends the show() run before the screenshots build their own dialogs.
    click(dialog, "expense_form_cancel_button");
    ASSERT_TRUE(waitFor([&] { return run->finished(); }));

    saveScreenshots(QStringLiteral("expense-form-errors"), [&] {
        // Built directly instead of through show() and placed over a window by dialogOverWindow.
        // An amount of "0" with an empty supplier makes the screenshot show the errors.
        auto* form = new ExpenseFormDialog(nullptr, opener, {}, QStringLiteral("T1"), std::nullopt, QDate(2026, 6, 3));
        QWidget* host = dialogOverWindow(form);
        find<QLineEdit>(form, "expense_amount_input")->setText(QStringLiteral("0"));
        click(form, "expense_form_submit_button");
        return host;
    });
    // The edit screenshot has a description, a server PDF and a real local photo, so the thumbnail
    // is drawn.
    ExpenseFields stored = sampleExpenseFields(QStringLiteral("e-4"), 1234.5);
    stored.descripcion = QStringLiteral("Dos noches, desayuno incluido");
    stored.rutaArchivoPdf = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/factura_hotel.pdf");
    stored.rutaArchivoFoto = imageFile(QStringLiteral("ticket_hotel.png"));
    saveScreenshots(QStringLiteral("expense-form-edit"), [&] {
        return dialogOverWindow(
            new ExpenseFormDialog(nullptr, opener, {}, QStringLiteral("T1"), Expense::create(stored), std::nullopt));
    });
}

}  // namespace
