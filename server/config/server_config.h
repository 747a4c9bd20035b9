#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "auth/passwords.h"

namespace kovalta::server {

// Every setting comes from a flag or, when the flag is absent, the environment.
struct ServerConfig {
    QString listenHost = QStringLiteral("127.0.0.1");
    int listenPort = 8080;   // 0 picks a free port
    QString dataDir;         // SQLite file, demo credentials, app-version.json
    QString databaseUrl;     // empty: SQLite in dataDir
    int threads = 64;        // connections served at once (one thread each)
    int activeRequests = 8;  // requests worked on at once; the others wait their turn
    qint64 maxUploadBytes = 20LL * 1024 * 1024;
    qint64 maxJsonBytes = 1024LL * 1024;  // body of every route but the upload
    int sessionHours = 168;
    // Uploads no expense uses are removed after this; long enough for a client's outbox to send them.
    qint64 unreferencedUploadSeconds = 30 * 24 * 3600;
    int loginMaxFailures = 5;  // per sign-in name; per client address it is ten times this
    int loginLockMinutes = 15;
    PasswordCost passwordCost;
    bool demo = false;
    bool quiet = false;              // no request log lines
    bool trustForwardedFor = false;  // behind a reverse proxy: the client address is its X-Forwarded-For
    // The SAT's CFDI status service: its address, or "off". Unset, it is the
    // SAT's own, except in demo mode, where checks stay off.
    std::optional<QString> satStatusUrl;
    double satRate = 1;       // checks per second, per instance
    int satRecheckDays = 90;  // closed trips are checked again for this long
    qint64 satRecheckSeconds = 24 * 3600;
    qint64 satRetrySeconds = 60;  // first wait after a failed check; doubles up to six hours
    QString superadminEmail;      // first account from settings, created when absent
    QString superadminPassword;

    QString sqlitePath() const;
    QString effectiveDatabaseUrl() const;
    // Empty when checks are off.
    QString effectiveSatStatusUrl() const;
};

enum class Command { Serve, BootstrapSuperadmin, Help, Version };

struct CommandLine {
    Command command = Command::Serve;
    ServerConfig config;
    QString bootstrapEmail;
    QString bootstrapName;
};

// Throws std::invalid_argument with a Spanish message naming the bad setting.
CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& env);
QString usageText();

}  // namespace kovalta::server
