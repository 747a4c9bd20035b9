#include "store/list_cache.h"

#include "store/data_versions.h"

namespace kovalta::server {

std::shared_ptr<const std::string> ListCache::find(const std::string& key, qint64 version) const {
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(key);
    if (it == _entries.end() || it->second.version != version) return nullptr;
    return it->second.json;
}

void ListCache::store(const std::string& key, qint64 version, std::shared_ptr<const std::string> json) {
    std::lock_guard lock(_mutex);
    if (_bytes + json->size() > _maxBytes) {
        _entries.clear();
        _bytes = 0;
    }
    auto& entry = _entries[key];
    if (entry.json) _bytes -= entry.json->size();
    _bytes += json->size();
    entry = Entry{version, std::move(json)};
}

std::shared_ptr<const std::string> cachedList(ListCache& cache, DataVersions& versions, const QString& versionKey,
                                              const std::string& key, const std::function<std::string()>& build) {
    // The version is read before the data: a change landing in between is
    // kept under the older version, which no later request asks for.
    const qint64 version = versions.current(versionKey);
    if (auto json = cache.find(key, version)) return json;
    auto json = std::make_shared<const std::string>(build());
    cache.store(key, version, json);
    return json;
}

}  // namespace kovalta::server
