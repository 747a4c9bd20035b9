#pragma once

#include <QString>
#include <QCoroTask>

#include <optional>

namespace kovalta::platform {

// The current token protector's work, run on a worker thread: it may wait on
// the desktop keyring, and the interface keeps answering meanwhile.
// Without a protector, sealing answers nothing and unsealing finds no token.
QCoro::Task<std::optional<QString>> sealToken(QString plain);
QCoro::Task<std::optional<QString>> unsealToken(QString sealed);

}  // namespace kovalta::platform
