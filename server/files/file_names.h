#pragma once

#include <QString>
#include <optional>

namespace kovalta::server {

// A stored file's name as it appears in its address: the base name only,
// accents dropped, anything but letters, digits, '.', '-' and '_' replaced
// by '_', never starting with a dot, at most 100 characters.
QString sanitiseFileName(const QString& name);

// The served type, from a short allow-list of extensions; anything else is
// application/octet-stream.
QString contentTypeForFileName(const QString& name);

// "/api/v1/files/<id>/<name>" and its parts.
QString storedFilePath(const QString& id, const QString& name);
struct StoredFileReference {
    QString id;
    QString name;
};
// The parts of a reference written exactly in that form; nothing otherwise.
std::optional<StoredFileReference> parseStoredFilePath(const QString& reference);
inline constexpr const char* kStoredFilePrefix = "/api/v1/files/";
inline constexpr int kFileIdBytes = 16;  // 128 random bits

}  // namespace kovalta::server
