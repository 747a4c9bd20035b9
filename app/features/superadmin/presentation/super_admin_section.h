#pragma once

#include "core/widgets/app_section.h"
#include "features/superadmin/presentation/screens/super_admin_view.h"

namespace kovalta {

class HttpApiClient;
class SessionService;

// The system administrator's console of companies. `host` is where the
// failure to open the web console is told.
AppSection superAdminSection(HttpApiClient* api, SessionService* session, CompanyUsersViewFactory companyUsersView,
                             QWidget* host);

// Opens the server's web console in the browser, or tells `host` why not.
QCoro::Task<> openWebConsole(QWidget* host);

}  // namespace kovalta
