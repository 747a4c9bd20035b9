#pragma once

#include <QString>

namespace kovalta::server {

// All randomness comes from libsodium's system generator.
QString randomHex(int bytes);
QString newId();                          // random version-4 UUID, lower case
bool hasIdForm(const QString& text);      // a lower-case UUID in its 36-character form
QString newSessionToken();                // 256 random bits, URL-safe base64
QString hashToken(const QString& token);  // what is stored in place of a token

}  // namespace kovalta::server
