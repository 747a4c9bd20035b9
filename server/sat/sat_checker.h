#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "store/records.h"

namespace kovalta::server {

class Database;
class SatChecksStore;
class SatStatusClient;
class SatWakeup;
struct SatCheckJob;
struct ServerConfig;

struct SatCheckerSettings {
    QString url;
    double rate = 1;  // checks per second
    std::chrono::seconds timeout{10};
    std::chrono::seconds retryAfter{60};
    std::chrono::seconds longestRetryWait{6 * 3600};
    std::chrono::seconds recheckInterval{24 * 3600};
    int recheckDays = 90;
    // Longer than a check can take (connect, send and read, each within the time-out).
    std::chrono::seconds lease{120};
    std::chrono::milliseconds idleLook{1000};  // how often an idle worker looks at the shared queue

    static SatCheckerSettings from(const ServerConfig& config);
};

// Works through the queue of SAT checks in a thread of its own: checks due
// expenses one at a time, no faster than the rate, and queues the periodic
// recheck. "Now" is injectable so that tests need not wait for days.
class SatChecker {
public:
    using Now = std::function<QDateTime()>;

    SatChecker(Database& db, SatWakeup& wakeup, SatCheckerSettings settings, Now now = {});
    ~SatChecker();
    SatChecker(const SatChecker&) = delete;
    SatChecker& operator=(const SatChecker&) = delete;

    void start();
    void stop();

    // Queues the periodic recheck when no instance on the database ran it
    // within the interval; true when this call did.
    bool recheckIfDue();
    // Claims one due check and makes it; false when none is due.
    bool checkNext();

private:
    void run();
    SatStatus check(const SatCheckJob& job, std::optional<QString>& uuid);
    void waitForTurn();
    QString nowIso() const;

    Database& _db;
    SatWakeup& _wakeup;
    SatCheckerSettings _settings;
    Now _now;
    QString _workerId;
    std::unique_ptr<SatChecksStore> _store;
    std::unique_ptr<SatStatusClient> _client;
    std::chrono::steady_clock::time_point _nextTurn{};
    std::chrono::steady_clock::time_point _nextRecheckLook{};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

}  // namespace kovalta::server
