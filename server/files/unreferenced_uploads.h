#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kovalta::server {

class Database;

// Removes stored files older than `cutoffIso` that no expense refers to, by
// its server path or by a full address ending in it. Answers how many went.
int removeUnreferencedUploads(Database& db, const QString& cutoffIso);

// Sweeps once when started, then every `interval`, in a thread of its own.
class UnreferencedUploadSweeper {
public:
    UnreferencedUploadSweeper(Database& db, std::chrono::seconds maxAge,
                              std::chrono::seconds interval = std::chrono::hours(1));
    ~UnreferencedUploadSweeper();

    void sweepNow();
    void startPeriodic();
    void stop();

private:
    Database& _db;
    std::chrono::seconds _maxAge;
    std::chrono::seconds _interval;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace kovalta::server
