#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace kovalta {

// One run of a flow at a time: a press that comes while the run an earlier
// press started is still open (a double click while the first waits for the
// server) is dropped, instead of asking the same question twice.
class OneAtATime {
public:
    // Held by the running flow; the next run may start once it is gone. It
    // outlives its owner safely: a flow may end after its screen closed.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<bool> running) : _running(std::move(running)) { *_running = true; }
        Hold(Hold&& other) noexcept = default;
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (_running) *_running = false;
        }

    private:
        std::shared_ptr<bool> _running;
    };

    // The hold for a new run, or nothing while one is running.
    std::optional<Hold> tryStart() {
        if (*_running) return std::nullopt;
        return std::optional<Hold>(std::in_place, _running);
    }

private:
    std::shared_ptr<bool> _running = std::make_shared<bool>(false);
};

}  // namespace kovalta
