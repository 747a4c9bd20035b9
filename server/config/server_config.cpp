#include "config/server_config.h"

#include "sat/sat_soap.h"
#include "sat/sat_status_client.h"

#include <QDir>
#include <QStandardPaths>
#include <functional>
#include <map>
#include <stdexcept>

namespace kovalta::server {

namespace {

[[noreturn]] void invalid(const QString& message) { throw std::invalid_argument(message.toStdString()); }

qint64 positiveNumber(const QString& name, const QString& value, qint64 minimum = 1) {
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < minimum)
        invalid(QStringLiteral("El valor de %1 debe ser un número entero mayor o igual a %2: %3")
                    .arg(name)
                    .arg(minimum)
                    .arg(value));
    return number;
}

void setListen(ServerConfig& c, const QString& value) {
    const qsizetype colon = value.lastIndexOf(u':');
    if (colon <= 0) invalid(QStringLiteral("--listen espera servidor:puerto, por ejemplo 127.0.0.1:8080"));
    c.listenHost = value.left(colon);
    if (c.listenHost.startsWith(u'[') && c.listenHost.endsWith(u']'))
        c.listenHost = c.listenHost.mid(1, c.listenHost.size() - 2);
    const qint64 port = positiveNumber(QStringLiteral("--listen"), value.mid(colon + 1), 0);
    if (port > 65535) invalid(QStringLiteral("El puerto de --listen debe estar entre 0 y 65535."));
    c.listenPort = static_cast<int>(port);
}

// "90s", "30m", "24h", "2d"; a bare number counts hours.
qint64 durationSeconds(const QString& name, const QString& value) {
    static const std::map<QChar, qint64> units = {{u's', 1}, {u'm', 60}, {u'h', 3600}, {u'd', 86400}};
    const QString text = value.trimmed().toLower();
    const auto unit = text.isEmpty() ? units.end() : units.find(text.back());
    const QString digits = unit == units.end() ? text : text.chopped(1);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok || number < 1 || digits.startsWith(u'+'))
        invalid(QStringLiteral("El valor de %1 debe ser una duración como 90s, 30m, 24h o 2d: %2").arg(name, value));
    return number * (unit == units.end() ? 3600 : unit->second);
}

void setSatStatusUrl(ServerConfig& c, const QString& value) {
    const QString url = value.trimmed();
    if (url.compare(u"off", Qt::CaseInsensitive) != 0 && !isUsableSatUrl(url))
        invalid(QStringLiteral("--sat-status-url espera una dirección http(s)://servidor/ruta u «off»: %1").arg(value));
    c.satStatusUrl = url;
}

void setSatRate(ServerConfig& c, const QString& value) {
    bool ok = false;
    const double rate = value.trimmed().toDouble(&ok);
    if (!ok || !(rate > 0) || rate > 1000)
        invalid(QStringLiteral("El valor de --sat-rate debe ser un número mayor que 0 y hasta 1000: %1").arg(value));
    c.satRate = rate;
}

struct Setting {
    const char* flag;
    const char* env;
    std::function<void(ServerConfig&, const QString&)> apply;
};

const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"--listen", "KOVALTA_LISTEN", setListen},
        {"--data-dir", "KOVALTA_DATA_DIR", [](ServerConfig& c, const QString& v) { c.dataDir = v; }},
        {"--database", "KOVALTA_DATABASE_URL", [](ServerConfig& c, const QString& v) { c.databaseUrl = v; }},
        {"--threads", "KOVALTA_THREADS",
         [](ServerConfig& c, const QString& v) { c.threads = static_cast<int>(positiveNumber("--threads", v)); }},
        {"--active-requests", "KOVALTA_ACTIVE_REQUESTS",
         [](ServerConfig& c, const QString& v) {
             c.activeRequests = static_cast<int>(positiveNumber("--active-requests", v));
         }},
        {"--max-upload-mb", "KOVALTA_MAX_UPLOAD_MB",
         [](ServerConfig& c, const QString& v) {
             c.maxUploadBytes = positiveNumber("--max-upload-mb", v) * 1024 * 1024;
         }},
        {"--max-upload-kb", "KOVALTA_MAX_UPLOAD_KB",
         [](ServerConfig& c, const QString& v) { c.maxUploadBytes = positiveNumber("--max-upload-kb", v) * 1024; }},
        {"--max-json-kb", "KOVALTA_MAX_JSON_KB",
         [](ServerConfig& c, const QString& v) { c.maxJsonBytes = positiveNumber("--max-json-kb", v) * 1024; }},
        {"--session-hours", "KOVALTA_SESSION_HOURS",
         [](ServerConfig& c, const QString& v) {
             c.sessionHours = static_cast<int>(positiveNumber("--session-hours", v));
         }},
        {"--unreferenced-upload-age", "KOVALTA_UNREFERENCED_UPLOAD_AGE",
         [](ServerConfig& c, const QString& v) {
             c.unreferencedUploadSeconds = durationSeconds("--unreferenced-upload-age", v);
         }},
        {"--login-max-failures", "KOVALTA_LOGIN_MAX_FAILURES",
         [](ServerConfig& c, const QString& v) {
             c.loginMaxFailures = static_cast<int>(positiveNumber("--login-max-failures", v));
         }},
        {"--login-lock-minutes", "KOVALTA_LOGIN_LOCK_MINUTES",
         [](ServerConfig& c, const QString& v) {
             c.loginLockMinutes = static_cast<int>(positiveNumber("--login-lock-minutes", v));
         }},
        {"--sat-status-url", "KOVALTA_SAT_STATUS_URL", setSatStatusUrl},
        {"--sat-rate", "KOVALTA_SAT_RATE", setSatRate},
        {"--sat-recheck-days", "KOVALTA_SAT_RECHECK_DAYS",
         [](ServerConfig& c, const QString& v) {
             c.satRecheckDays = static_cast<int>(positiveNumber("--sat-recheck-days", v, 0));
         }},
        {"--sat-recheck-interval", "KOVALTA_SAT_RECHECK_INTERVAL",
         [](ServerConfig& c, const QString& v) { c.satRecheckSeconds = durationSeconds("--sat-recheck-interval", v); }},
        {"--sat-retry-after", "KOVALTA_SAT_RETRY_AFTER",
         [](ServerConfig& c, const QString& v) { c.satRetrySeconds = durationSeconds("--sat-retry-after", v); }},
        {"--argon2-memory-kib", "KOVALTA_ARGON2_MEMORY_KIB",
         [](ServerConfig& c, const QString& v) {
             c.passwordCost.memoryKib = static_cast<size_t>(positiveNumber("--argon2-memory-kib", v, 8));
         }},
        {"--argon2-passes", "KOVALTA_ARGON2_PASSES",
         [](ServerConfig& c, const QString& v) {
             c.passwordCost.passes = static_cast<unsigned long long>(positiveNumber("--argon2-passes", v));
         }},
    };
    return all;
}

bool truthy(const QString& v) { return v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0; }

}  // namespace

QString ServerConfig::sqlitePath() const { return QDir(dataDir).filePath(QStringLiteral("kovalta-server.db")); }

QString ServerConfig::effectiveDatabaseUrl() const { return databaseUrl.isEmpty() ? sqlitePath() : databaseUrl; }

QString ServerConfig::effectiveSatStatusUrl() const {
    const QString url = satStatusUrl.value_or(demo ? QStringLiteral("off") : QString::fromLatin1(kSatDefaultUrl));
    return url.compare(u"off", Qt::CaseInsensitive) == 0 ? QString() : url;
}

CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& env) {
    CommandLine line;
    ServerConfig& c = line.config;
    for (const Setting& s : settings()) {
        const QString value = env.value(QString::fromLatin1(s.env));
        if (!value.isEmpty()) s.apply(c, value);
    }
    c.demo = truthy(env.value(QStringLiteral("KOVALTA_DEMO")));
    c.trustForwardedFor = truthy(env.value(QStringLiteral("KOVALTA_TRUST_FORWARDED_FOR")));
    c.superadminEmail = env.value(QStringLiteral("KOVALTA_SUPERADMIN_EMAIL")).trimmed();
    c.superadminPassword = env.value(QStringLiteral("KOVALTA_SUPERADMIN_PASSWORD"));

    QStringList args = arguments.mid(1);
    if (!args.isEmpty() && !args.first().startsWith(u'-')) {
        const QString command = args.takeFirst();
        if (command == u"bootstrap-superadmin")
            line.command = Command::BootstrapSuperadmin;
        else if (command == u"serve")
            line.command = Command::Serve;
        else
            invalid(QStringLiteral("Orden desconocida: %1").arg(command));
    }
    for (int i = 0; i < args.size(); ++i) {
        QString flag = args[i];
        std::optional<QString> inlineValue;
        if (const qsizetype eq = flag.indexOf(u'='); flag.startsWith(u"--") && eq > 0) {
            inlineValue = flag.mid(eq + 1);
            flag = flag.left(eq);
        }
        auto value = [&]() -> QString {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) invalid(QStringLiteral("Falta el valor de %1.").arg(flag));
            return args[++i];
        };
        if (flag == u"--help" || flag == u"-h")
            line.command = Command::Help;
        else if (flag == u"--version")
            line.command = Command::Version;
        else if (flag == u"--demo")
            c.demo = true;
        else if (flag == u"--quiet")
            c.quiet = true;
        else if (flag == u"--trust-forwarded-for")
            c.trustForwardedFor = true;
        else if (flag == u"--email")
            line.bootstrapEmail = value().trimmed();
        else if (flag == u"--nombre")
            line.bootstrapName = value().trimmed();
        else {
            const auto& all = settings();
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const Setting& s) { return flag == QLatin1String(s.flag); });
            if (it == all.end()) invalid(QStringLiteral("Opción desconocida: %1 (usa --help)").arg(flag));
            it->apply(c, value());
        }
    }
    if (c.dataDir.isEmpty())
        c.dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                        .filePath(QStringLiteral("kovalta-server"));
    if (line.command == Command::BootstrapSuperadmin && line.bootstrapEmail.isEmpty())
        invalid(QStringLiteral("bootstrap-superadmin necesita --email."));
    return line;
}

QString usageText() {
    return QStringLiteral(
        "Uso: kovalta-server [serve] [opciones]\n"
        "     kovalta-server bootstrap-superadmin --email CORREO [--nombre NOMBRE] [opciones]\n"
        "       (la contraseña se lee de KOVALTA_BOOTSTRAP_PASSWORD o de la primera línea de la entrada)\n\n"
        "Opciones (entre paréntesis, la variable de entorno equivalente):\n"
        "  --listen SERVIDOR:PUERTO   dirección de escucha, 127.0.0.1:8080 (KOVALTA_LISTEN)\n"
        "  --data-dir CARPETA         datos del servidor (KOVALTA_DATA_DIR)\n"
        "  --database URL             postgres://usuario:clave@servidor:puerto/base, o ruta SQLite "
        "(KOVALTA_DATABASE_URL)\n"
        "  --threads N                conexiones atendidas a la vez, 64 (KOVALTA_THREADS)\n"
        "  --active-requests N        solicitudes procesadas a la vez; las demás esperan turno, 8\n"
        "                             (KOVALTA_ACTIVE_REQUESTS)\n"
        "  --max-upload-mb N          tamaño máximo de un archivo subido, 20 (KOVALTA_MAX_UPLOAD_MB)\n"
        "  --max-json-kb N            tamaño máximo del cuerpo JSON de una solicitud, 1024 (KOVALTA_MAX_JSON_KB)\n"
        "  --session-hours N          vigencia de una sesión, 168 (KOVALTA_SESSION_HOURS)\n"
        "  --unreferenced-upload-age T  los archivos subidos que ningún gasto usa se eliminan a esta edad;\n"
        "                             se revisa al iniciar y cada hora: 30d (90s, 30m, 24h...)\n"
        "                             (KOVALTA_UNREFERENCED_UPLOAD_AGE)\n"
        "  --login-max-failures N     intentos fallidos antes de bloquear, 5 (KOVALTA_LOGIN_MAX_FAILURES)\n"
        "  --login-lock-minutes N     duración del bloqueo, 15 (KOVALTA_LOGIN_LOCK_MINUTES)\n"
        "  --sat-status-url URL       servicio de consulta del estado de CFDI del SAT, o «off» para no\n"
        "                             consultar; por omisión el del SAT (con --demo, «off»)\n"
        "                             (KOVALTA_SAT_STATUS_URL)\n"
        "  --sat-rate N               consultas al SAT por segundo, 1 (KOVALTA_SAT_RATE)\n"
        "  --sat-recheck-days N       los viajes cerrados se vuelven a consultar durante N días, 90\n"
        "                             (KOVALTA_SAT_RECHECK_DAYS)\n"
        "  --sat-recheck-interval T   cada cuánto se vuelven a consultar los CFDI: 24h (KOVALTA_SAT_RECHECK_INTERVAL)\n"
        "  --sat-retry-after T        espera tras una consulta fallida, que se duplica hasta 6h: 60s\n"
        "                             (KOVALTA_SAT_RETRY_AFTER)\n"
        "  --argon2-memory-kib N      memoria de Argon2id, 65536 (KOVALTA_ARGON2_MEMORY_KIB)\n"
        "  --argon2-passes N          pasadas de Argon2id, 2 (KOVALTA_ARGON2_PASSES)\n"
        "  --demo                     crea una empresa de demostración (KOVALTA_DEMO=1)\n"
        "  --quiet                    sin una línea de registro por solicitud\n"
        "  --trust-forwarded-for      detrás de un proxy inverso: la dirección del cliente es la última de\n"
        "                             X-Forwarded-For (KOVALTA_TRUST_FORWARDED_FOR=1)\n"
        "Primera cuenta desde la configuración: KOVALTA_SUPERADMIN_EMAIL y KOVALTA_SUPERADMIN_PASSWORD.\n");
}

}  // namespace kovalta::server
