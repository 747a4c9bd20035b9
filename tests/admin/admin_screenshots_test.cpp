// Light and dark screenshots of the administration screens with the demo data
// (build/screens/admin-*.png).

#include "admin_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/confirm_dialog.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "features/auth/presentation/dialogs/user_profile_dialog.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/screens/company_profile_view.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "features/superadmin/presentation/screens/super_admin_view.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// A screen with a dialog over it, as the window shows a modal dialog: the
// dialog is embedded as a child so that one grab holds both.
class DialogOver : public QWidget {
public:
    // Reparenting the dialog with Qt::Widget makes it a plain child instead of a separate window.
    // The styled background and autofill make it paint its own background over the screen.
    DialogOver(QWidget* screen, QDialog* dialog) : _screen(screen), _dialog(dialog) {
        screen->setParent(this);
        dialog->setParent(this, Qt::Widget);
        dialog->setAttribute(Qt::WA_StyledBackground);
        dialog->setAutoFillBackground(true);
    }

protected:
    // The screen fills the container. The dialog keeps its own size, capped at the container less
    // 48 px in each direction, and is centred. For example, a 600x900 dialog in 1280x720 becomes
    // 600x672 and is placed at (340, 24).
    void resizeEvent(QResizeEvent*) override {
        _screen->setGeometry(rect());
        // The size the dialog gave itself, within the window.
        const QSize size = _dialog->size().boundedTo(this->size() - QSize(48, 48));
        _dialog->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        // Keeps the dialog above the screen and the scrim after every resize.
        _dialog->raise();
    }
    // The container draws nothing itself; only its children show in the grab.
    void paintEvent(QPaintEvent*) override {}
    void childEvent(QChildEvent* e) override { QWidget::childEvent(e); }

public:
    // Adds a black layer at alpha 110 of 255 that lets mouse events through, placed just under the
    // dialog so it darkens the screen but not the dialog. Its fixed 4000x4000 size is never
    // changed by resizeEvent, so it covers any window used here.
    void paintScrim() {
        auto* scrim = new QWidget(this);
        scrim->setAttribute(Qt::WA_TransparentForMouseEvents);
        scrim->setAutoFillBackground(true);
        QPalette p = scrim->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 0, 110));
        scrim->setPalette(p);
        scrim->setGeometry(0, 0, 4000, 4000);
        scrim->stackUnder(_dialog);
    }

private:
    QWidget* _screen;
    QDialog* _dialog;
};

class AdminScreenshots : public DemoServerTest {};

// Signs in as the demo administrator, adds three collaborators and deactivates the accountant
// account straight on the server, so the list shows both active and inactive users before any
// capture.
TEST_F(AdminScreenshots, UsersListUserFormProfileAndConsole) {
    signInAs("administrador");
    TestCompany company{demo["administrador"].empresaId, {}, demo["administrador"]};
    for (const char* name : {"Fernanda Ortiz Salas", "Rodrigo Vázquez Mena", "Lucía Navarro Gil"})
        server.createUser(company, "colaborador", QString::fromUtf8(name));
    server.put("/api/v1/users/" + demo["contador"].id, demo["administrador"].token, QJsonObject{{"activo", false}});

    // Every call builds a new 1280x720 list, so each capture that needs a background gets its own
    // instance.
    auto usersView = [&] {
        auto* view = new UsersManagementView(&users, &session);
        view->resize(1280, 720);
        view->show();
        waitFor([&] { return !view->isLoading(); });
        return view;
    };
    saveScreenshots("admin-users", [&]() -> QWidget* { return usersView(); });

    // Default options plus an email without a domain and a three-character PIN: the save click
    // only runs the form's checks, so the capture shows the field errors.
    saveScreenshots("admin-user-form-errors", [&]() -> QWidget* {
        auto* form = new UserFormDialog({}, nullptr);
        find<QLineEdit>(form, "user_email_field")->setText("correo-sin-dominio");
        find<QLineEdit>(form, "user_pin_field")->setText("123");
        click(form, "save_user_button");
        auto* over = new DialogOver(usersView(), form);
        over->paintScrim();
        return over;
    });

    // Uses the demo collaborator's email, which is already taken, so the server refuses the
    // create. The capture waits until the dialog shows its save error box.
    saveScreenshots("admin-user-form-save-failed", [&]() -> QWidget* {
        UserFormOptions options;
        options.save = [&](User user) { return users.createUser(std::move(user)); };
        options.saveFailurePrefix = "Error al crear usuario: ";
        auto* form = new UserFormDialog(options, nullptr);
        find<QLineEdit>(form, "user_name_field")->setText("Rocío Pérez Lara");
        find<QLineEdit>(form, "user_email_field")->setText(demo["colaborador"].email);
        find<QLineEdit>(form, "user_pin_field")->setText("clave5678");
        auto* over = new DialogOver(usersView(), form);
        over->paintScrim();
        over->show();
        click(form, "save_user_button");
        EXPECT_TRUE(waitFor([&] { return form->saveErrorBox()->isVisibleTo(form); }));
        return over;
    });

    saveScreenshots("admin-profile", [&]() -> QWidget* {
        auto* dialog = new UserProfileDialog(&session, &users, nullptr);
        auto* over = new DialogOver(usersView(), dialog);
        over->paintScrim();
        return over;
    });

    // The confirmations' action buttons in each tone.
    const struct {
        const char* name;
        const char* title;
        const char* label;
        const char* tone;
    } confirmations[] = {{"admin-confirm-delete", "¿Eliminar usuario?", "Eliminar definitivamente", "error"},
                         {"admin-confirm-deactivate", "¿Desactivar colaborador?", "Desactivar", "warning"},
                         {"admin-confirm-reactivate", "¿Reactivar colaborador?", "Reactivar", "success"}};
    // Each entry gives the dialog a title, an action label and a tone, so the three action-button
    // tones are captured side by side.
    for (const auto& confirmation : confirmations)
        saveScreenshots(confirmation.name, [&]() -> QWidget* {
            auto* dialog = newConfirmDialog(nullptr, {.title = QString::fromUtf8(confirmation.title),
                                                      .text = QStringLiteral("Esta acción no se puede deshacer."),
                                                      .actionLabel = QString::fromUtf8(confirmation.label),
                                                      .tone = confirmation.tone});
            // Sizes the dialog to its content first, so that DialogOver's resizeEvent centres it
            // at that size.
            dialog->adjustSize();
            auto* over = new DialogOver(usersView(), dialog);
            over->paintScrim();
            return over;
        });

    // Built on api, which at this point holds the administrator's session, so the view loads the
    // demo company.
    HttpCompanyRepository companies(&api);
    saveScreenshots("admin-company-profile", [&]() -> QWidget* {
        auto* view = new CompanyProfileView(&companies);
        view->show();
        waitFor([&] { return !view->isLoading(); });
        return view;
    });

    // Logs out first, so that signing in as superadmin leaves api with the system administrator's
    // token for the console.
    runTask(session.logout());
    signInAs("superadmin");
    const TestCompany suspended = server.createCompany("Transportes del Sur S.A. de C.V.");
    server.createCompany("Grupo Industrial del Norte S.A.");
    // One of the two new companies is suspended straight on the server, so the console shows the
    // suspended state next to active companies.
    server.put("/api/v1/superadmin/companies/" + suspended.id + "/status", demo["superadmin"].token,
               QJsonObject{{"estatus", "suspendido"}});
    HttpSuperAdminRepository superAdmin(&api);
    saveScreenshots("admin-console-suspended", [&]() -> QWidget* {
        // The web panel action is a no-op here, because no button is clicked.
        auto* view = new SuperAdminView(&superAdmin, UsersManagementView::forCompanies(&users, &session), [] {});
        view->show();
        waitFor([&] { return !view->isLoading(); });
        return view;
    });
    // Marks the test passed once every capture has run; the only other expectation in the run is
    // the wait in the save-failure capture.
    SUCCEED();
}

}  // namespace
