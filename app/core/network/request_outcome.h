#pragma once

#include "core/common/errors.h"
#include "core/network/http_api_client.h"

#include <QString>

namespace kovalta {

// Whether the failure means the server could not be reached (no answer came),
// as opposed to an answer it gave. Only then may a cached copy stand in.
inline bool isUnreachable(const std::exception& e) { return dynamic_cast<const NetworkError*>(&e) != nullptr; }

// The header that makes a create safe to repeat: the server stores one record
// per key and answers every repeat what it answered the first time. The key is
// the new record's id, the same on every try; none without one.
inline HttpApiClient::Headers idempotencyKey(const QString& key) {
    if (key.isEmpty()) return {};
    return {{QByteArrayLiteral("Idempotency-Key"), key.toUtf8()}};
}

}  // namespace kovalta
