// The CFDI import preview: what it proposes from each readable invoice, the
// duplicate warning, the receipts it carries and the expense it answers.

#include "cfdi_test_support.h"
#include "core/common/dates.h"
#include "core/widgets/date_field.h"
#include "core/widgets/badge.h"
#include "expense_dialog_test_support.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"
#include "support/accessibility.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Gives each test a shown 1280x720 parent window and a FakePlatform whose folder, clock and file
// dialogs the tests drive. It also provides a ReceiptOpener for the receipts the dialog handles.
class CfdiPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent is shown before any dialog opens over it.
        window.resize(1280, 720);
        window.show();
    }

    // Starts the dialog through CfdiPreviewDialog::show with trip id T9 and keeps the
    // ExpenseDialogRun in run, then returns the dialog waitForDialog finds. With existing left at
    // nullopt, there is no expense to compare the invoice against.
    CfdiPreviewDialog* open(const CfdiInvoiceData& invoice, std::optional<Expense> existing = std::nullopt) {
        run.emplace(CfdiPreviewDialog::show(&window, std::move(existing), opener, invoice, QStringLiteral("T9")));
        return waitForDialog<CfdiPreviewDialog>();
    }

    std::optional<Expense> submit(CfdiPreviewDialog* dialog) {
        click(dialog, "cfdi_submit_button");
        // Waits up to 300 ms for the run to finish. A dialog that stays open because validation
        // refused the input gives nullopt, and so does a finished run with no answer.
        if (!waitFor([&] { return run->finished(); }, std::chrono::milliseconds(300))) return std::nullopt;
        return run->answer();
    }

    // Texts of every Badge inside the metadata box, in child order, or an empty list when the
    // dialog has no such box.
    static QStringList chips(QWidget* dialog) {
        QStringList texts;
        if (QWidget* box = tryFindWidget(dialog, "cfdi_metadata_box"))
            for (Badge* pill : box->findChildren<Badge*>()) texts << pill->text();
        return texts;
    }

    // A fixture copied into a folder of the test's own, with its text changed.
    QString invoiceCopy(const QString& fixture, const QString& name, const QString& from = {}, const QString& to = {}) {
        QFile source(cfdiFixture(fixture));
        // EXPECT rather than ASSERT, since this helper returns a QString. A missing fixture
        // records a failure and writes an empty copy.
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        // Every occurrence of from is replaced, and an empty from copies the text unchanged.
        if (!from.isEmpty()) text.replace(from, to);
        // Written under platform.dir, so PDFs placed beside the copy and pdfBeside lookups stay
        // inside that folder. The helper returns the written path.
        return writeTestFile(platform.dir.filePath(name), text.toUtf8());
    }

    // Declared first, so it is built before and destroyed after the window, the opener and the
    // run.
    FakePlatform platform;
    QWidget window;
    ReceiptFileService files;
    // Takes the address of files, so files must stay declared before it. Its trip id T1 differs
    // from the T9 given to each dialog, and saved expenses carry T9.
    ReceiptOpener opener{&files, sampleTrip(QStringLiteral("T1")), nullptr};
    // Filled by open. As the last member it is destroyed first, before the opener and the window.
    std::optional<ExpenseDialogRun> run;
};

// Every fixture the reader accepts opens with what was read and saves it.
TEST_F(CfdiPreviewTest, EveryReadableFixtureProposesWhatWasRead) {
    // The fake clock's date, used as the upper bound for proposed dates.
    const QDate today = platform.clock->current.date();
    int readable = 0;
    // Fixtures are listed by name, so they are checked in a fixed order, and those the parser
    // refuses are skipped.
    for (const QString& name : QDir(cfdiFixture({})).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        std::optional<CfdiInvoiceData> invoice;
        try {
            invoice = CfdiParserService::instance().parseLocalFile(cfdiFixture(name));
        } catch (const CfdiParserException&) {
            continue;  // the import's error dialog covers these
        }
        ++readable;
        auto* dialog = open(*invoice);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(find<QLineEdit>(dialog, "cfdi_supplier_input")->text(), invoice->proveedorDisplay());
        EXPECT_EQ(find<QLineEdit>(dialog, "cfdi_amount_input")->text(),
                  invoice->total() ? QString::number(*invoice->total(), 'f', 2) : QString());
        const QDate day = invoice->fecha() ? invoice->fecha()->date() : QDate();
        // The invoice's date is proposed unless it is missing, invalid or later than today, in
        // which case today is used.
        EXPECT_EQ(dialog->date(), day.isValid() && day <= today ? day : today);
        EXPECT_EQ(find<QComboBox>(dialog, "expense_category_dropdown")->currentText(), invoice->categoriaSugerida());
        EXPECT_EQ(find<QComboBox>(dialog, "expense_subcategory_dropdown")->currentText(),
                  invoice->subcategoriaSugerida());
        EXPECT_EQ(find<QPlainTextEdit>(dialog, "cfdi_description_input")->toPlainText(),
                  invoice->descripcion().value_or(QString()));
        EXPECT_EQ(find<QLabel>(dialog, "cfdi_xml_file_name")->text(), name);
        QStringList expectedChips = invoice->datosEncontrados();
        // Expected chips are every found line, followed by each missing label prefixed with
        // "Falta: ".
        for (const QString& missing : invoice->datosFaltantes()) expectedChips << QStringLiteral("Falta: ") + missing;
        EXPECT_EQ(chips(dialog), expectedChips);
        // The metadata box exists only when at least one chip would be shown.
        EXPECT_EQ(tryFindWidget(dialog, "cfdi_metadata_box") != nullptr, !expectedChips.isEmpty());
        // No existing expense was passed, so no duplicate warning may appear.
        EXPECT_FALSE(tryFindWidget(dialog, "cfdi_duplicate_warning_box"));
        // An invoice without a total would fail the amount check, so an amount is typed before
        // saving.
        if (!invoice->total()) typeText(findWidget(dialog, "cfdi_amount_input"), QStringLiteral("10"));

        const auto saved = submit(dialog);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->uuidFactura(), invoice->uuid());
        // The saved XML path is the fixture's own path, as given to parseLocalFile.
        EXPECT_EQ(saved->rutaArchivoXml(), cfdiFixture(name));
        EXPECT_EQ(saved->categoria(), invoice->categoriaSugerida());
        EXPECT_EQ(saved->subcategoria(), invoice->subcategoriaSugerida());
        EXPECT_EQ(saved->proveedor(), invoice->proveedorDisplay());
        EXPECT_EQ(saved->viajeId(), "T9");
        EXPECT_FALSE(saved->rutaArchivoPdf());
    }
    // Keeps the loop from passing on almost nothing if too many fixtures were refused and skipped.
    EXPECT_GE(readable, 10);
}

TEST_F(CfdiPreviewTest, VersionThreeThreeImportsLikeFourZero) {
    // Each tuple holds the fixture, the expected header label, the category, the supplier and the
    // amount text. It also holds the payment method the dropdown proposes and the expense saves.
    for (const auto& [fixture, header, category, supplier, total, payment] :
         {std::tuple{"hotel_cfdi33_prefixed.xml", "Comprobante v3.3 • Extracción automática", "Hospedaje",
                     "Hotel Bahía Colorada", "1160.00", FormaPago::tarjeta_credito},
          std::tuple{"gasolina_cfdi40.xml", "Comprobante v4.0 • Extracción automática", "Combustible",
                     "Gasolinera Ruta Norte", "1000.00", FormaPago::tarjeta_debito}}) {
        SCOPED_TRACE(fixture);
        auto* dialog = open(CfdiParserService::instance().parseLocalFile(cfdiFixture(QString::fromUtf8(fixture))));
        QStringList labels;
        for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(header)));
        EXPECT_EQ(find<QComboBox>(dialog, "expense_category_dropdown")->currentText(), QString::fromUtf8(category));
        EXPECT_EQ(find<QLineEdit>(dialog, "cfdi_supplier_input")->text(), QString::fromUtf8(supplier));
        EXPECT_EQ(find<QLineEdit>(dialog, "cfdi_amount_input")->text(), QString::fromUtf8(total));
        // The dropdown shows the label of the proposed FormaPago, and saving stores the FormaPago
        // value itself.
        EXPECT_EQ(find<QComboBox>(dialog, "cfdi_payment_method_dropdown")->currentText(), FormaPago(payment).label());
        const auto saved = submit(dialog);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->uuidFactura().has_value());
        EXPECT_EQ(saved->formaPago(), payment);
    }
}

TEST_F(CfdiPreviewTest, AnInvoiceWithoutIssuerOrDateOpensWithDefaultsThatPass) {
    auto* dialog = open(CfdiParserService::instance().parseLocalFile(cfdiFixture("no_emisor_no_version.xml")));
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    // Without a version, the header reads "Comprobante XML" instead of naming a version.
    EXPECT_TRUE(labels.contains("Comprobante XML • Extracción automática"));
    EXPECT_EQ(find<QLineEdit>(dialog, "cfdi_supplier_input")->text(), "Proveedor no especificado");
    // The missing date becomes today, and the total the fixture does carry lets the submit pass.
    EXPECT_EQ(dialog->date(), platform.clock->current.date());
    EXPECT_TRUE(submit(dialog));
}

TEST_F(CfdiPreviewTest, ADateLaterThanTodayBecomesTodayAndAmountsAreChecked) {
    // Moves the fixture's date past the fake clock's today. The replacement only takes effect if
    // the fixture holds exactly that timestamp text.
    const QString path = invoiceCopy("gasolina_cfdi40.xml", "futura.xml", "2024-11-20T07:45:12", "2026-07-02T09:00:00");
    auto* dialog = open(CfdiParserService::instance().parseLocalFile(path));
    EXPECT_EQ(dialog->date(), platform.clock->current.date());
    auto* amount = find<QLineEdit>(dialog, "cfdi_amount_input");
    // Text that is not a number, zero and a negative value share one message, and only blank text
    // gets the required-field message.
    for (const auto& [typed, message] :
         {std::pair{"mil pesos", "Ingresa un importe mayor a cero."},
          std::pair{"0", "Ingresa un importe mayor a cero."}, std::pair{"-5", "Ingresa un importe mayor a cero."},
          std::pair{"  ", "El importe es obligatorio."}}) {
        amount->setText(QString::fromUtf8(typed));
        EXPECT_FALSE(submit(dialog)) << typed;
        QStringList errors;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->property("role") == "fieldError" && label->isVisible()) errors << label->text();
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(message)}) << typed;
    }
    amount->setText(QStringLiteral("999.5"));
    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->monto(), 999.5);
    // The saved date is today at midnight, since the future date from the invoice was replaced.
    EXPECT_EQ(saved->fecha(), QDateTime(platform.clock->current.date(), QTime(0, 0)));
}

// Only the XML's own folder is looked in: a name without a folder (an invoice
// given by content alone) never picks up a PDF from the working directory.
TEST_F(CfdiPreviewTest, ThePdfBesideTheXmlIsLookedForOnlyInTheXmlsOwnFolder) {
    const QDir work(platform.dir.filePath("trabajo"));
    writeTestFile(work.filePath("factura.pdf"), "%PDF-1.4 del directorio de trabajo");
    const QString own = writeTestFile(platform.dir.filePath("descargas/factura.pdf"), "%PDF-1.4 propia");
    const QString previous = QDir::currentPath();
    // The working directory now holds a factura.pdf, and none of the relative XML names below may
    // return it.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const struct {
        QString xml;
        std::optional<QString> pdf;
    } cases[] = {
        {"factura.xml", std::nullopt},
        {"./factura.xml", std::nullopt},
        {"otra/../factura.xml", std::nullopt},
        {platform.dir.filePath("vacia/factura.xml"), std::nullopt},
        {platform.dir.filePath("descargas/factura.xml"), own},
    };
    // Only the absolute path into descargas, whose folder holds factura.pdf, gets a PDF. The
    // relative names and the empty vacia folder get none.
    for (const auto& c : cases) EXPECT_EQ(CfdiPreviewDialog::pdfBeside(c.xml), c.pdf) << c.xml.toStdString();
    // Restores the working directory for the tests that follow. This line runs even when an EXPECT
    // above fails.
    QDir::setCurrent(previous);
}

TEST_F(CfdiPreviewTest, APdfOfTheSameNameBesideTheXmlIsLinked) {
    const QString xml = invoiceCopy("hotel_cfdi33_prefixed.xml", "factura_hotel.xml");
    const QString pdf = writeTestFile(platform.dir.filePath("factura_hotel.pdf"), "%PDF-1.4");
    writeTestFile(platform.dir.filePath("FACTURA_HOTEL2.PDF"), "%PDF-1.4");
    // A file with the same base name and .pdf in the XML's folder is found.
    EXPECT_EQ(CfdiPreviewDialog::pdfBeside(xml), pdf);
    // Linux compares names with their case: a PDF named only in capitals is not the same file.
    EXPECT_FALSE(CfdiPreviewDialog::pdfBeside(invoiceCopy("hotel_cfdi33_prefixed.xml", "factura_hotel2.xml")));
    // An empty XML path finds nothing.
    EXPECT_FALSE(CfdiPreviewDialog::pdfBeside(QString()));

    auto* dialog = open(CfdiParserService::instance().parseLocalFile(xml));
    EXPECT_EQ(find<QLabel>(dialog, "cfdi_pdf_file_name")->text(), "factura_hotel.pdf");
    // A linked PDF shows its file name and turns the pick button into "Cambiar PDF". Removing it
    // brings back "Sin comprobante PDF" and "Adjuntar PDF".
    EXPECT_EQ(find<QPushButton>(dialog, "cfdi_pick_pdf_button")->text(), "Cambiar PDF");
    click(dialog, "cfdi_remove_pdf_button");
    EXPECT_EQ(find<QLabel>(dialog, "cfdi_pdf_file_name")->text(), "Sin comprobante PDF");
    EXPECT_EQ(find<QPushButton>(dialog, "cfdi_pick_pdf_button")->text(), "Adjuntar PDF");

    // A PDF and a photo picked here stay local paths.
    platform.dialogs->pickAnswers.push_back(PickedFile{pdf, QStringLiteral("factura_hotel.pdf"), {}});
    click(dialog, "cfdi_pick_pdf_button");
    ASSERT_TRUE(waitFor([&] { return dialog->pdfPath() == pdf; }));
    // filtersShown records the filter the picker offered.
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Comprobante PDF (*.pdf)");
    // The photo is picked with no path, only a name and content, and photoPath then holds that
    // name.
    platform.dialogs->pickAnswers.push_back(PickedFile{QString(), QStringLiteral("ticket.jpg"), "jpg"});
    click(dialog, "cfdi_pick_photo_button");
    ASSERT_TRUE(waitFor([&] { return dialog->photoPath() == "ticket.jpg"; }));
    EXPECT_EQ(find<QPushButton>(dialog, "cfdi_view_photo_link")->text(), "ticket.jpg (ver)");
    EXPECT_EQ(find<QPushButton>(dialog, "cfdi_pick_photo_button")->text(), "Cambiar foto");
    // After the photo link appears, unnamedControls must still find nothing in the dialog.
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());

    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rutaArchivoPdf(), pdf);
    EXPECT_EQ(saved->rutaArchivoXml(), xml);
    EXPECT_EQ(saved->rutaArchivoFoto(), "ticket.jpg");
}

TEST_F(CfdiPreviewTest, ADuplicateKeepsTheSaveDisabledUntilConfirmed) {
    const CfdiInvoiceData invoice = CfdiParserService::instance().parseLocalFile(cfdiFixture("gasolina_cfdi40.xml"));
    // The existing expense belongs to another trip, yet a shared UUID is enough to show the
    // warning.
    ExpenseFields existingFields = sampleExpenseFields(QStringLiteral("previo"), 1000, QStringLiteral("otro-viaje"));
    existingFields.proveedor = QStringLiteral("Gasolinera Ruta Norte");
    existingFields.uuidFactura = invoice.uuid();
    auto* dialog = open(invoice, Expense::create(existingFields));
    ASSERT_TRUE(tryFindWidget(dialog, "cfdi_duplicate_warning_box"));
    // The message quotes the UUID, the existing supplier, its amount in MXN with two decimals, and
    // its date.
    EXPECT_EQ(find<QLabel>(dialog, "cfdi_duplicate_message")->text(),
              "El UUID fiscal \"0E4D7C1B-2A3F-4B5C-8D9E-112233445566\" ya existe en el gasto registrado: "
              "\"Gasolinera Ruta Norte\" ($1000.00 MXN, fecha: 2026-06-02).");
    auto* submitButton = find<QPushButton>(dialog, "cfdi_submit_button");
    auto* allow = find<QCheckBox>(dialog, "cfdi_allow_duplicate_checkbox");
    // Submit starts disabled and then follows the checkbox both ways.
    EXPECT_FALSE(submitButton->isEnabled());
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    allow->click();
    EXPECT_TRUE(submitButton->isEnabled());
    allow->click();
    EXPECT_FALSE(submitButton->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Return);
    // Return cannot get past the disabled submit, so the run stays open for the whole 200 ms.
    EXPECT_FALSE(waitFor([&] { return run->finished(); }, std::chrono::milliseconds(200)));
    allow->click();
    const auto saved = submit(dialog);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->uuidFactura(), invoice.uuid());
    // The answer is a new expense, not the existing one with id previo.
    EXPECT_NE(saved->id(), "previo");
}

TEST_F(CfdiPreviewTest, CancellingAnswersNothing) {
    auto* dialog = open(CfdiParserService::instance().parseLocalFile(cfdiFixture("with_bom.xml")));
    click(dialog, "cfdi_cancel_button");
    ASSERT_TRUE(waitFor([&] { return run->finished(); }));
    // Cancelling finishes the run with no expense.
    EXPECT_FALSE(run->answer());
}

TEST_F(CfdiPreviewTest, ScreenshotsOfADuplicateWarning) {
    const QString xml = invoiceCopy("hotel_cfdi33_prefixed.xml", "factura_hotel.xml");
    // A PDF beside the copied XML, so pdfBeside links it in the screenshot.
    writeTestFile(platform.dir.filePath("factura_hotel.pdf"), "%PDF-1.4");
    const CfdiInvoiceData invoice = CfdiParserService::instance().parseLocalFile(xml);
    ExpenseFields existing = sampleExpenseFields(QStringLiteral("previo"), 1160, QStringLiteral("otro-viaje"));
    existing.proveedor = QStringLiteral("Hotel Bahía Colorada");
    // Each lambda builds its dialog directly with a null parent and hands it to dialogOverWindow.
    saveScreenshots(QStringLiteral("cfdi-preview-duplicate"), [&] {
        return dialogOverWindow(
            new CfdiPreviewDialog(nullptr, Expense::create(existing), opener, invoice, QStringLiteral("T9")));
    });
    // Uses the fixture without issuer, version or date, so the missing-data chips are visible.
    saveScreenshots(QStringLiteral("cfdi-preview-missing-data"), [&] {
        return dialogOverWindow(
            new CfdiPreviewDialog(nullptr, std::nullopt, opener,
                                  CfdiParserService::instance().parseLocalFile(cfdiFixture("no_emisor_no_version.xml")),
                                  QStringLiteral("T9")));
    });
}

}  // namespace
