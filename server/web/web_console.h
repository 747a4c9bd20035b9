#pragma once

#include <httplib.h>

namespace kovalta::server {

class Router;

// The system administrator's browser console: static pages under /superadmin
// that talk to the same /api/v1 routes as the desktop client.
void registerWebConsoleRoutes(Router& router);

// Every answer under /superadmin, errors included, carries the console's
// security headers; other paths are left as they are.
void addWebConsoleHeaders(const httplib::Request& request, httplib::Response& response);

}  // namespace kovalta::server
