/*
 * Reads the version record the server publishes, writes it back to JSON, compares versions and
 * finds the download for this platform. fromJson is tolerant: fields that are absent or null keep
 * their defaults, other values are turned into text, and the download map is accepted under either
 * "downloads" or "download_urls". toJson writes the map under both names. isNewerThan compares
 * three numeric parts, and resolveDownloadUrl uses the first platform key found in the map.
 */
#include "core/models/app_version_info.h"

#include "core/common/errors.h"
#include "core/common/url_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kovalta {

namespace {
// The text form of any JSON value, as a record field that should be text shows it.
QString textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // 17 significant digits reproduce any double exactly, and 'g' keeps whole numbers short, so 2
    // becomes "2".
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

// Absent and null both mean the field keeps its default.
bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }
}  // namespace

QList<int> parseVersion(const QString& text) {
    QString core = text.trimmed();
    // The version is cut at the first '+' or '-', so "1.4+7" becomes "1.4" and then {1, 4}.
    const qsizetype cut = core.indexOf(QRegularExpression(QStringLiteral("[+-]")));
    if (cut >= 0) core.truncate(cut);
    QList<int> numbers;
    for (const QString& piece : core.split(u'.')) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        // An empty or non-numeric piece becomes 0, so "1..2" gives {1, 0, 2}.
        numbers << (ok ? n : 0);
    }
    return numbers;
}

AppVersionInfo AppVersionInfo::fromJson(const QJsonObject& json) {
    AppVersionInfo info;
    if (const auto v = json.value(QStringLiteral("latest_version")); present(v)) info.latestVersion = textOf(v);
    if (const auto v = json.value(QStringLiteral("build_number")); present(v)) {
        // An integral JSON number is used directly; 12.5 becomes the text "12.5", whose toInt
        // fails and gives 0, while the string "42" gives 42.
        if (v.isDouble() && v.toDouble() == static_cast<double>(v.toInt()))
            info.buildNumber = v.toInt();
        else
            info.buildNumber = textOf(v).trimmed().toInt();  // 0 when not a number
    }
    // Only a JSON true counts; the string "true" leaves the flag false.
    info.isMandatory =
        json.value(QStringLiteral("is_mandatory")).isBool() && json.value(QStringLiteral("is_mandatory")).toBool();
    if (const auto v = json.value(QStringLiteral("release_date")); present(v)) info.releaseDate = textOf(v);
    if (const auto v = json.value(QStringLiteral("changelog")); present(v)) info.changelog = textOf(v);

    QJsonValue downloads = json.value(QStringLiteral("downloads"));
    // "downloads" wins when both are present; "download_urls" is read only when "downloads" is
    // absent or null.
    if (!present(downloads)) downloads = json.value(QStringLiteral("download_urls"));
    if (present(downloads)) {
        if (!downloads.isObject())
            throw FormatError(QStringLiteral("El campo \"downloads\" de la versión no es un objeto."));
        const QJsonObject map = downloads.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (!it.value().isNull()) info.downloads.insert(it.key(), textOf(it.value()));
    }
    return info;
}

QJsonObject AppVersionInfo::toJson() const {
    QJsonObject map;
    for (auto it = downloads.begin(); it != downloads.end(); ++it) map.insert(it.key(), it.value());
    // An absent releaseDate is written as JSON null.
    return QJsonObject{
        {QStringLiteral("latest_version"), latestVersion},
        {QStringLiteral("build_number"), buildNumber},
        {QStringLiteral("is_mandatory"), isMandatory},
        {QStringLiteral("release_date"), releaseDate ? QJsonValue(*releaseDate) : QJsonValue()},
        {QStringLiteral("changelog"), changelog},
        {QStringLiteral("downloads"), map},
        {QStringLiteral("download_urls"), map},
    };
}

bool AppVersionInfo::isNewerThan() const { return isNewerThan(kCurrentVersion); }

bool AppVersionInfo::isNewerThan(const QString& currentVersion) const {
    const QList<int> latest = parseVersion(latestVersion);
    const QList<int> current = parseVersion(currentVersion);
    // Missing parts count as 0, so "2.0" equals "2.0.0", and a fourth part is never compared.
    for (int i = 0; i < 3; ++i) {
        const int a = latest.value(i, 0);
        const int b = current.value(i, 0);
        if (a != b) return a > b;
    }
    return false;
}

QStringList AppVersionInfo::platformDownloadKeys() {
#if defined(Q_OS_WIN)
    return kWindowsDownloadKeys;
#else
    return kLinuxDownloadKeys;
#endif
}

std::optional<QString> AppVersionInfo::resolveDownloadUrl(const QString& serverUrl) const {
    return resolveDownloadUrl(serverUrl, platformDownloadKeys());
}

std::optional<QString> AppVersionInfo::resolveDownloadUrl(const QString& serverUrl,
                                                          const QStringList& platformKeys) const {
    for (const QString& key : platformKeys) {
        if (!downloads.contains(key)) continue;
        const QString entry = downloads.value(key).trimmed();
        // A present but blank entry ends the search, so later keys are not tried.
        if (entry.isEmpty()) return std::nullopt;
        // Only these two lowercase prefixes count as absolute; anything else is treated as a
        // server path.
        if (entry.startsWith(QStringLiteral("http://")) || entry.startsWith(QStringLiteral("https://"))) return entry;
        // With a server address ending in a slash and the entry "files/a.exe", the trailing slash
        // is removed and "/files/a.exe" is appended, so exactly one slash joins them.
        return withoutTrailingSlashes(serverUrl) + (entry.startsWith(u'/') ? entry : u'/' + entry);
    }
    return std::nullopt;
}

}  // namespace kovalta
