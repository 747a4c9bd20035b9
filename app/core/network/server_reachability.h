#pragma once

#include "core/common/change_notifier.h"

#include <optional>

namespace kovalta {

// Whether the company server answered the last request that ended: any
// answer counts, an error status included; a request that got none (refused,
// dropped, timed out, host not found) does not. Listeners hear when that changes.
class ServerReachability : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Nothing until the first request ends.
    std::optional<bool> isReachable() const { return _reachable; }
    void note(bool reached) {
        if (_reachable == reached) return;
        _reachable = reached;
        notifyListeners();
    }

private:
    std::optional<bool> _reachable;
};

}  // namespace kovalta
