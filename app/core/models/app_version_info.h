#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta {

// The client version the server publishes, read from /api/v1/app-version.
class AppVersionInfo {
public:
    static inline const QString kCurrentVersion = QStringLiteral(KOVALTA_VERSION);

    QString latestVersion = QStringLiteral("1.0.0");
    int buildNumber = 0;
    bool isMandatory = false;
    std::optional<QString> releaseDate;
    QString changelog = QStringLiteral("Mejoras y correcciones generales.");
    QMap<QString, QString> downloads;

    // Throws FormatError when "downloads" is present but not an object.
    static AppVersionInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // Compares the first three numbers with this client's own version.
    bool isNewerThan() const;
    bool isNewerThan(const QString& currentVersion) const;

    // The download address for this platform: an absolute address as it is, a
    // server path after the server address. None when this platform has no entry.
    std::optional<QString> resolveDownloadUrl(const QString& serverUrl) const;
    std::optional<QString> resolveDownloadUrl(const QString& serverUrl, const QStringList& platformKeys) const;

    // Download keys in the order this platform prefers them; a platform never
    // takes another platform's installer.
    static QStringList platformDownloadKeys();
    static inline const QStringList kWindowsDownloadKeys = {
        QStringLiteral("windows_setup"), QStringLiteral("windows_msix"), QStringLiteral("windows_portable")};
    static inline const QStringList kLinuxDownloadKeys = {QStringLiteral("linux_deb"),
                                                          QStringLiteral("linux_appimage")};
};

// "2.7.1-beta+5" -> {2, 7, 1}; pieces that are not integers count as 0.
QList<int> parseVersion(const QString& text);

}  // namespace kovalta
