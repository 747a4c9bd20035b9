#pragma once

namespace kovalta {

// Whether the local receipt paths of an expense may be read from this computer
// and uploaded. Only on the signed-in user's own trips (the receipt trust
// rule): a local path on anyone else's expense was stored by another person,
// through the API too, and goes to the server as the text it is.
enum class LocalReceipts { upload, keepAsText };

}  // namespace kovalta
