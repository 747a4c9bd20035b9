/*
 * Builds the app section for the superadmin panel and opens the web console in a browser.
 * superAdminSection shares one HTTP repository and one SectionHandle among the views it makes. It
 * shows the section only to a signed-in superadmin and wires a refresh button through the handle.
 * openWebConsole reads the server address, appends "/superadmin", launches the result and reports
 * any failure with a snack bar on the host.
 */
#include "features/superadmin/presentation/super_admin_section.h"

#include "core/common/errors.h"
#include "core/common/url_path.h"
#include "core/platform/platform.h"
#include "core/services/server_config_service.h"
#include "core/widgets/section_handle.h"
#include "core/widgets/snack_bar.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "session/session_service.h"

#include <QPointer>
#include <QUrl>

#include <memory>

namespace kovalta {

AppSection superAdminSection(HttpApiClient* api, SessionService* session, CompanyUsersViewFactory companyUsersView,
                             QWidget* host) {
    // The makeView lambda holds the repository through shared_ptr, keeping it alive for as long as
    // the section exists; views get only a raw pointer.
    std::shared_ptr<SuperAdminRepository> repository = std::make_shared<HttpSuperAdminRepository>(api);
    auto handle = std::make_shared<SectionHandle>();
    AppSection section{
        .id = QStringLiteral("superadmin_panel"),
        .title = QStringLiteral("Panel Maestro SaaS"),
        .icon = QStringLiteral("admin_panel_settings"),
        .accent = true,
        .visible =
            [session] { return session->hasCurrentUser() && session->currentUser().rol() == UserRole::superadmin; },
        .makeView =
            [repository, companyUsersView, host = QPointer(host), handle] {
                // The view receives the handle's raw pointer, and the shared_ptr in the lambda
                // keeps that object alive.
                return new SuperAdminView(
                    repository.get(), companyUsersView, [host] { openWebConsole(host); }, handle.get());
            },
    };
    refreshThrough(section, handle, QStringLiteral("refresh_superadmin_button"), QStringLiteral("Actualizar empresas"));
    return section;
}

QCoro::Task<> openWebConsole(QWidget* host) {
    // The host may be destroyed while the address is loading, so self is checked after the await.
    QPointer self(host);
    std::optional<QString> failure;
    try {
        ServerConfigService config;
        const QString address = co_await config.getServerUrl();
        if (!self) co_return;
        // Trailing slashes are removed first, so exactly one slash comes before "superadmin";
        // StrictMode makes a malformed address invalid instead of patching it up.
        const QUrl url(withoutTrailingSlashes(address) + QStringLiteral("/superadmin"), QUrl::StrictMode);
        if (!url.isValid()) throw FormatError(QStringLiteral("Dirección no válida: ") + url.toString());
        auto& launcher = *platform::Platform::current().urlLauncher;
        // Only a web address goes to the browser; anything else is not opened.
        const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
        // canLaunch is asked before launch; a non-web scheme or either check failing shows the
        // address that could not be opened.
        if (!web || !launcher.canLaunch(url) || !launcher.launch(url))
            SnackBar::show(host, QStringLiteral("No se pudo abrir el navegador para: ") + url.toString());
    } catch (const std::exception& e) {
        // Failures from the address lookup or from the invalid-address FormatError land here.
        failure = errorText(e);
    }
    // The error is shown only if the host still exists.
    if (self && failure) SnackBar::show(host, QStringLiteral("Error al abrir Panel SuperAdmin: ") + *failure);
}

}  // namespace kovalta
