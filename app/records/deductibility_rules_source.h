#pragma once

#include "records/deductibility_rules.h"

#include <QCoroTask>

namespace kovalta {

class HttpApiClient;

// The signed-in user's company's deductibility rules on the server: the one
// way every part reads them.
struct DeductibilityRulesSource {
    static inline const QString kPath = QStringLiteral("/api/v1/companies/me/deductibility-rules");

    // Throws what the request throws; FormatError on an answer that is not a table.
    static QCoro::Task<DeductibilityRuleTable> fetch(HttpApiClient* api);
    // As fetch, but the defaults when they cannot be read (no company, offline):
    // for screens that show deductibility beside what they load.
    static QCoro::Task<DeductibilityRuleTable> fetchOrDefaults(HttpApiClient* api);
};

}  // namespace kovalta
