/*
 * Loads the deductibility table from the server as a coroutine. fetchOrDefaults wraps fetch and
 * turns any std::exception into a logged default table.
 */
#include "records/deductibility_rules_source.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/network/http_api_client.h"

namespace kovalta {

QCoro::Task<DeductibilityRuleTable> DeductibilityRulesSource::fetch(HttpApiClient* api) {
    const QJsonValue answer = co_await api->get(kPath);
    if (!answer.isArray())
        throw FormatError(QStringLiteral("La respuesta del servidor no contiene las reglas de deducibilidad."));
    co_return DeductibilityRuleTable::fromJson(answer.toArray());
}

QCoro::Task<DeductibilityRuleTable> DeductibilityRulesSource::fetchOrDefaults(HttpApiClient* api) {
    // The failure is only logged, so callers cannot tell the defaults apart from a company whose
    // table equals them.
    try {
        co_return co_await fetch(api);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Reglas de deducibilidad por defecto: %1").arg(errorText(e)));
    }
    co_return DeductibilityRuleTable();
}

}  // namespace kovalta
