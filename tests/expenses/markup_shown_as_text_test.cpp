// Names, suppliers, paths and server messages that look like markup are shown
// as typed: never as rich text that changes what a prompt says or loads an image.

#include "cfdi_test_support.h"
#include "core/network/http_api_client.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/snack_bar.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"
#include "features/expenses/presentation/dialogs/delete_expense_confirmation_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "support/fake_platform.h"
#include "support/local_repositories.h"
#include "support/sample_records.h"
#include "support/widget_driver.h"

#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Bold tags and an image tag. Rendered as rich text, the tags would vanish from the shown text and
// the image would be looked up. Seeing the exact string on screen is therefore the proof that it
// stayed plain.
const QString kMarkup = QStringLiteral("<b>Aprobado</b><img src=\"pixel.png\">");

// The signed-in user, and a colleague whose name another person typed.
class UsersWithAMarkupName : public LocalUsersRepository {
public:
    // Answers the signed-in user plus a copy of that user with another id and email and the markup
    // as its name. The bool argument is ignored.
    QCoro::Task<QList<User>> getUsers(bool) override {
        UserFields colleague = user.fields();
        colleague.id = QStringLiteral("u2");
        colleague.nombre = kMarkup;
        colleague.email = QStringLiteral("otra@demo.test");
        co_return QList<User>{user, User::create(colleague)};
    }
};

// The window a case opened, and what must outlive the checks on it.
struct Shown {
    // The widget whose labels and tooltips the test walks; a null window fails the test at once.
    QWidget* window = nullptr;
    // Shared owners of objects the case created without a Qt parent, such as the users view and
    // its services, so they live until the checks end. shared_ptr<void> still runs each object's
    // own deleter.
    std::vector<std::shared_ptr<void>> keep = {};
};

// Everything a case needs: a signed-in owner, the receipt services and a host window.
struct Setting {
    // Declaration order matters: the platform fakes come before the services, and the opener needs
    // files, trip and owner already built.
    FakePlatform platform;
    ReceiptFileService files;
    User owner = sampleUser();
    Trip trip = sampleTrip(QStringLiteral("T1"), QStringLiteral("u1"));
    ReceiptOpener opener{&files, trip, &owner};
    QWidget host;

    Setting() {
        // The host is shown at a fixed size so snack bars, banners and child dialogs have a
        // visible parent to appear in.
        host.resize(1280, 720);
        host.show();
    }
    Expense expenseFrom(const QString& supplier, const QString& pdfPath = {}) const {
        ExpenseFields f = sampleExpenseFields(QStringLiteral("E1"));
        f.proveedor = supplier;
        // An empty pdfPath keeps the sample expense's own pdf path.
        if (!pdfPath.isEmpty()) f.rutaArchivoPdf = pdfPath;
        return Expense::create(f);
    }
};

// What a tooltip shows: Qt reads text that looks like markup in it as rich text.
QString shownToolTip(const QString& tip) {
    // Text that does not look like markup is shown as is. Otherwise it goes through a text
    // document, as Qt does, and what survives is its plain text. For example, "<b>x</b>" becomes
    // "x", while "&lt;b&gt;x" becomes "<b>x".
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

struct MarkupCase {
    const char* name;
    // Builds the screen under test inside the given Setting and returns the window to inspect.
    std::function<Shown(Setting&)> open;
};

class MarkupInData : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupInData, IsShownAsTyped) {
    Setting setting;
    Shown shown = GetParam().open(setting);
    ASSERT_NE(shown.window, nullptr);
    int showing = 0;
    // Every label that shows the markup literally must be in plain-text format. A label in auto or
    // rich format would render the tags instead.
    for (QLabel* label : shown.window->findChildren<QLabel*>()) {
        if (!label->text().contains(kMarkup)) continue;
        ++showing;
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    QList<QWidget*> widgets = shown.window->findChildren<QWidget*>();
    widgets << shown.window;
    for (QWidget* widget : widgets) {
        // A widget counts when its raw tooltip holds the markup or when its tooltip renders to it.
        // Either way, what Qt would show must still hold the markup, so only an escaped or plain
        // tooltip passes.
        if (!widget->toolTip().contains(kMarkup) && !shownToolTip(widget->toolTip()).contains(kMarkup)) continue;
        ++showing;
        EXPECT_TRUE(shownToolTip(widget->toolTip()).contains(kMarkup))
            << widget->metaObject()->className() << ": " << widget->toolTip().toStdString();
    }
    // Guards against a case where the data never reaches the screen, which would let both loops
    // above pass without checking anything.
    EXPECT_GT(showing, 0) << "the data is shown somewhere";
    // Rejecting the dialog and running one event pass lets the queued events from the close run
    // before the Setting and its host are destroyed.
    if (auto* dialog = qobject_cast<QDialog*>(shown.window)) dialog->reject();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupInData,
    ::testing::Values(MarkupCase{"dialog_title",
                                 [](Setting& s) {
                                     // The markup is the dialog's title.
                                     auto* dialog = new AppDialog(kMarkup, {}, {}, 400, &s.host);
                                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                                     dialog->show();
                                     return Shown{dialog};
                                 }},
                      MarkupCase{"snack_bar",
                                 [](Setting& s) {
                                     // The text is built with the markup as the deleted expense's
                                     // supplier. The bar lands inside the host, so the host is
                                     // what gets inspected.
                                     SnackBar::show(&s.host, QStringLiteral("Gasto de \"%1\" eliminado.").arg(kMarkup));
                                     return Shown{&s.host};
                                 }},
                      MarkupCase{"error_banner",
                                 [](Setting& s) {
                                     // The host parents the banner, and both of its callbacks do
                                     // nothing.
                                     new ErrorBanner(
                                         QStringLiteral("Error al cargar usuarios: ") + kMarkup, [] {}, [] {}, &s.host);
                                     return Shown{&s.host};
                                 }},
                      MarkupCase{"delete_expense_question",
                                 [](Setting& s) {
                                     DeleteExpenseConfirmationDialog::show(&s.host, s.expenseFrom(kMarkup));
                                     // show() opens the dialog by itself, so the case waits for it
                                     // to appear to get its window.
                                     return Shown{waitForDialog()};
                                 }},
                      MarkupCase{"delete_trip_question",
                                 [](Setting& s) {
                                     // The trip's name carries the markup.
                                     TripFields f = s.trip.fields();
                                     f.nombre = kMarkup;
                                     DeleteTripConfirmationDialog::show(&s.host, 2, Trip::create(f));
                                     return Shown{waitForDialog<DeleteTripConfirmationDialog>()};
                                 }},
                      MarkupCase{"deactivate_user_question",
                                 [](Setting&) {
                                     auto users = std::make_shared<UsersWithAMarkupName>();
                                     auto api = std::make_shared<HttpApiClient>();
                                     // Raw pointers go to the session and the view, so their
                                     // shared owners are handed to Shown.keep and outlive the
                                     // checks.
                                     auto session = std::make_shared<SessionService>(users.get(), api.get());
                                     runTask(session->authenticate(QStringLiteral("ana"), QStringLiteral("x")));
                                     auto view = std::make_shared<UsersManagementView>(users.get(), session.get());
                                     view->show();
                                     // Once both users are loaded, index 1 is the colleague whose
                                     // name is the markup.
                                     waitFor([&] { return view->users().size() == 2; });
                                     view->toggleUserActive(view->users().at(1));
                                     // The confirmation is found as the window that holds its
                                     // confirm button.
                                     return Shown{waitForWindowWith(QStringLiteral("confirm_toggle_user_button")),
                                                  {view, session, api, users}};
                                 }},
                      MarkupCase{"users_of_a_company_title",
                                 [](Setting&) {
                                     auto users = std::make_shared<UsersWithAMarkupName>();
                                     auto api = std::make_shared<HttpApiClient>();
                                     auto session = std::make_shared<SessionService>(users.get(), api.get());
                                     // This view is built for one company, with the markup as the
                                     // name in its title.
                                     auto view = std::make_shared<UsersManagementView>(users.get(), session.get(),
                                                                                       QStringLiteral("c1"), kMarkup);
                                     view->show();
                                     return Shown{view.get(), {view, session, api, users}};
                                 }},
                      MarkupCase{"receipt_details_title_and_path",
                                 [](Setting& s) {
                                     const Expense expense =
                                         s.expenseFrom(kMarkup, s.platform.dir.filePath(kMarkup + ".pdf"));
                                     auto* dialog = new ReceiptDetailsDialog(expense, true, {}, {}, &s.opener, &s.host);
                                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                                     dialog->QWidget::show();
                                     return Shown{dialog};
                                 }},
                      MarkupCase{"photo_viewer_title",
                                 [](Setting& s) {
                                     auto* dialog =
                                         new ReceiptPhotoViewerDialog(s.platform.dir.filePath("ticket.jpg"),
                                                                      s.expenseFrom(kMarkup), &s.opener, &s.host);
                                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                                     dialog->QWidget::show();
                                     return Shown{dialog};
                                 }},
                      MarkupCase{"cfdi_preview_duplicate",
                                 [](Setting& s) {
                                     // A parsed CFDI fixture is previewed against an expense whose
                                     // supplier holds the markup, for trip T1.
                                     const auto invoice = CfdiParserService::instance().parseLocalFile(
                                         cfdiFixture("hotel_cfdi33_prefixed.xml"));
                                     auto* dialog = new CfdiPreviewDialog(&s.host, s.expenseFrom(kMarkup), s.opener,
                                                                          invoice, QStringLiteral("T1"));
                                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                                     dialog->QWidget::show();
                                     return Shown{dialog};
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
