/*
 * Assembles the signed-in screen. It creates the TripsScreen and builds the trip sections on that
 * screen's section context. It then installs the profile chip, the changes notice and the sign-out
 * action, registers the sections in drawer order and hands the registry to the screen.
 */
#include "signed_in_screen.h"

#include "features/auth/presentation/screens/users_management_view.h"
#include "features/auth/presentation/users_section.h"
#include "features/auth/presentation/widgets/user_profile_chip.h"
#include "features/company/presentation/company_section.h"
#include "features/superadmin/presentation/super_admin_section.h"
#include "session/session_service.h"
#include "shell/trips_screen.h"

namespace kovalta {

TripsScreen* buildTripsScreen(const TripsSections::Services& services, QWidget* parent) {
    SessionService* session = services.session;
    auto* screen = new TripsScreen(session, parent);
    auto* trips = new TripsSections(screen->sectionContext(), services);
    screen->setProfileChip(new UserProfileChip(session, services.users));
    screen->setChangesNotice(trips->makeChangesNotice());
    // The sign-out action calls askToSignOut with this screen and session.
    screen->setSignOut([screen, session] { askToSignOut(screen, session); });

    SectionRegistry sections;
    // The order of add calls is the order the sections take in the drawer, so the trip sections
    // come first.
    sections.add(trips->myTripsSection());
    sections.add(trips->auditSection());
    sections.add(usersSection(services.users, session));
    sections.add(companySection(session->apiClient(), session));
    sections.add(superAdminSection(session->apiClient(), session,
                                   UsersManagementView::forCompanies(services.users, session), screen));
    screen->setSections(std::move(sections));
    return screen;
}

}  // namespace kovalta
