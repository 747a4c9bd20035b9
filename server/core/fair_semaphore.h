#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kovalta::server {

// A counting semaphore that serves waiters in arrival order: a released
// permit goes straight to the longest waiter, so under load no request waits
// far longer than the others (std::mutex and std::counting_semaphore let
// newcomers overtake).
class FairSemaphore {
public:
    explicit FairSemaphore(int permits) : _permits(permits) {}
    FairSemaphore(const FairSemaphore&) = delete;
    FairSemaphore& operator=(const FairSemaphore&) = delete;

    void acquire() {
        std::unique_lock lock(_mutex);
        if (_permits > 0 && _waiters.empty()) {
            --_permits;
            return;
        }
        Waiter self;
        _waiters.push_back(&self);
        self.wakeUp.wait(lock, [&] { return self.granted; });
    }

    void release() {
        std::lock_guard lock(_mutex);
        if (_waiters.empty()) {
            ++_permits;
            return;
        }
        Waiter* next = _waiters.front();
        _waiters.pop_front();
        next->granted = true;
        next->wakeUp.notify_one();
    }

    // For std::lock_guard / std::unique_lock.
    void lock() { acquire(); }
    void unlock() { release(); }

private:
    struct Waiter {
        std::condition_variable wakeUp;
        bool granted = false;
    };
    std::mutex _mutex;
    std::deque<Waiter*> _waiters;
    int _permits;
};

}  // namespace kovalta::server
