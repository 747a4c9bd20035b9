#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kovalta::server {

// Tells this instance's SAT checker that a check was queued, so it need not
// wait for its next look at the queue. Checks queued by other instances are
// found by that look.
class SatWakeup {
public:
    void notify() {
        {
            std::lock_guard lock(_mutex);
            _pending = true;
        }
        _wake.notify_all();
    }
    // Until notified, stopped or the wait ends; true when stopped.
    template <typename Stopped>
    bool waitFor(std::chrono::milliseconds wait, Stopped stopped) {
        std::unique_lock lock(_mutex);
        _wake.wait_for(lock, wait, [&] { return _pending || stopped(); });
        _pending = false;
        return stopped();
    }
    void stopAll() {
        { std::lock_guard lock(_mutex); }
        _wake.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _pending = false;
};

}  // namespace kovalta::server
