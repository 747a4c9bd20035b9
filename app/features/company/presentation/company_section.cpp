#include "features/company/presentation/company_section.h"

#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/screens/company_profile_view.h"
#include "session/session_service.h"

#include <memory>

namespace kovalta {

// Builds the company profile section entry. The repository is held by the makeView closure, so it
// lives as long as that closure, and each view gets a raw pointer to it. The section is visible
// only to a signed-in administrator.
AppSection companySection(HttpApiClient* api, SessionService* session) {
    std::shared_ptr<CompanyRepository> repository = std::make_shared<HttpCompanyRepository>(api);
    return AppSection{
        .id = QStringLiteral("company_profile"),
        .title = QStringLiteral("Datos de empresa"),
        .icon = QStringLiteral("business"),
        .visible =
            [session] { return session->hasCurrentUser() && session->currentUser().rol() == UserRole::administrador; },
        .makeView = [repository] { return new CompanyProfileView(repository.get()); },
    };
}

}  // namespace kovalta
