/*
 * Declares one registration function per area of the API; each adds that area's handlers to the
 * shared Router it is given.
 */
#pragma once

namespace kovalta::server {

class Router;

void registerAuthRoutes(Router& router);
void registerUserRoutes(Router& router);
void registerCompanyRoutes(Router& router);
void registerFileRoutes(Router& router);
void registerSystemRoutes(Router& router);
void registerTripRoutes(Router& router);
void registerExpenseRoutes(Router& router);
void registerSatRoutes(Router& router);

}  // namespace kovalta::server
