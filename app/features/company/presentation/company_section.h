#pragma once

#include "core/widgets/app_section.h"

namespace kovalta {

class HttpApiClient;
class SessionService;

// The company's own data, for its administrator.
AppSection companySection(HttpApiClient* api, SessionService* session);

}  // namespace kovalta
