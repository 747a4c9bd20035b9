#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kovalta::server {

// Answers of list routes, kept with the data version they were built from
// (DataVersions). A version that moved makes the entry useless; the whole
// cache is dropped when it grows past its byte budget.
class ListCache {
public:
    explicit ListCache(size_t maxBytes = 32u * 1024 * 1024) : _maxBytes(maxBytes) {}

    std::shared_ptr<const std::string> find(const std::string& key, qint64 version) const;
    void store(const std::string& key, qint64 version, std::shared_ptr<const std::string> json);

private:
    struct Entry {
        qint64 version;
        std::shared_ptr<const std::string> json;
    };
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
    size_t _bytes = 0;
    size_t _maxBytes;
};

class DataVersions;

// The answer kept under `key` for the current version of `versionKey`, or a
// fresh one from `build`, kept for the next request.
std::shared_ptr<const std::string> cachedList(ListCache& cache, DataVersions& versions, const QString& versionKey,
                                              const std::string& key, const std::function<std::string()>& build);

}  // namespace kovalta::server
