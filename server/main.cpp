// kovalta-server: the company REST server under /api/v1.

#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>
#include <thread>

#include "auth/passwords.h"
#include "commands/first_accounts.h"
#include "config/server_config.h"
#include "demo/demo_seeder.h"
#include "files/unreferenced_uploads.h"
#include "http/api_server.h"
#include "context/server_context.h"
#include "sat/sat_checker.h"
#include "store/database.h"
#include "store/schema.h"

using namespace kovalta::server;

namespace {

// Creates the data directory and any missing parents, then narrows it to owner-only access (0700).
// A failed mkpath throws, and main's catch turns that into exit code 1.
void prepareDataDir(const QString& path) {
    if (!QDir().mkpath(path)) throw std::runtime_error("no se pudo crear la carpeta de datos " + path.toStdString());
    chmod(QFile::encodeName(path).constData(), 0700);  // receipts, credentials and the database live here
}

// Makes sure the superadmin exists and seeds demo data when asked, then runs one upload sweep. It
// starts the HTTP server, the periodic sweeper and, if configured, the SAT checker, and blocks
// until a signal stops the server. Shutdown then stops the checker and then the sweeper.
int serve(ServerContext& context) {
    ensureConfiguredSuperadmin(context);
    if (context.config.demo) seedDemo(context);
    UnreferencedUploadSweeper sweeper(context.db, std::chrono::seconds(context.config.unreferencedUploadSeconds));
    sweeper.sweepNow();

    // Signals are taken by one thread that stops the server; the pool threads never see them.
    sigset_t signals;
    // The signals must be blocked before ApiServer or any other thread exists, because new threads
    // inherit the calling thread's mask. If a pool thread had them unblocked, the default action
    // would end the process and skip the orderly stop.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ApiServer api(context);
    // The port printed is the one bind returns.
    const int port = api.bind();
    std::printf("Kovalta API escuchando en http://%s:%d (%s)\n", qPrintable(context.config.listenHost), port,
                qPrintable(context.db.location().describe()));
    const QString satUrl = context.config.effectiveSatStatusUrl();
    std::printf("Verificación de CFDI ante el SAT: %s\n",
                satUrl.isEmpty()
                    ? "desactivada"
                    : qPrintable(QStringLiteral("%1 (%2 por segundo)").arg(satUrl).arg(context.config.satRate)));
    std::fflush(stdout);

    // The set is captured by value and api by reference. api outlives this thread because the
    // thread is joined before serve returns. Calling api.stop() is what makes api.run() return.
    std::thread signalWaiter([&api, signals] {
        int received = 0;
        sigwait(&signals, &received);
        std::fprintf(stderr, "Deteniendo el servidor (señal %d)\n", received);
        api.stop();
    });
    sweeper.startPeriodic();
    std::unique_ptr<SatChecker> satChecker;
    // This is the same empty-URL test as the log line above, so "desactivada" is printed exactly
    // when no checker is created.
    if (const QString url = context.config.effectiveSatStatusUrl(); !url.isEmpty()) {
        satChecker =
            std::make_unique<SatChecker>(context.db, context.satWakeup, SatCheckerSettings::from(context.config));
        satChecker->start();
    }
    api.run();
    signalWaiter.join();
    // Each stop joins its own thread, so no background work is left running when serve returns.
    if (satChecker) satChecker->stop();
    sweeper.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Password hashing needs libsodium, so a negative result ends the process before any command
    // runs.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "No se pudo iniciar libsodium.\n");
        return 1;
    }
    CommandLine line;
    // Command-line errors exit with 2, which keeps them apart from runtime failures (1).
    try {
        line = parseCommandLine(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    if (line.command == Command::Help) {
        std::printf("%s", qPrintable(usageText()));
        return 0;
    }
    if (line.command == Command::Version) {
        std::printf("kovalta-server %s\n", KOVALTA_SERVER_VERSION);
        return 0;
    }

    // The order matters: the directory comes first, then the database, then migration before any
    // store is used. The context refers to config, db and passwords, all of which live in this
    // block.
    try {
        const ServerConfig& config = line.config;
        prepareDataDir(config.dataDir);
        Database db(DatabaseLocation::parse(config.effectiveDatabaseUrl()));
        migrate(db);
        PasswordHasher passwords(config.passwordCost);
        ServerContext context(config, db, passwords);
        // This command works on the migrated database and returns without starting the server.
        if (line.command == Command::BootstrapSuperadmin)
            return runBootstrapSuperadmin(context, line.bootstrapEmail, line.bootstrapName);
        return serve(context);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kovalta-server: %s\n", error.what());
        return 1;
    }
}
