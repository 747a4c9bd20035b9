/*
 * Runs the SAT verification worker on its own thread. Each loop of run() may first claim the
 * shared periodic recheck and queue old expenses again. It then waits until the rate allows
 * another query and claims one due job from SatChecksStore under a lease tied to a random worker
 * id. check() reads the stored XML file, builds the expression and posts the SOAP envelope;
 * checkNext() records the result, turning a failed query into a backed-off retry while keeping an
 * earlier definite answer. SatWakeup cuts idle waits short when a check is queued, and on stop.
 */
#include "sat/sat_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/server_config.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "files/file_names.h"
#include "sat/cfdi_facts.h"
#include "sat/sat_expression.h"
#include "sat/sat_soap.h"
#include "sat/sat_status_client.h"
#include "sat/sat_wakeup.h"
#include "store/database.h"
#include "store/files_store.h"
#include "store/sat_checks_store.h"

namespace kovalta::server {

namespace {

using namespace std::chrono;

// An answer about the invoice itself, kept through later failed queries.
bool isDefiniteAnswer(const QString& estado) {
    // "Not verifiable" and earlier failures are not definite, so a new failed query is recorded
    // over them with a fresh time.
    return estado == QLatin1String(kSatValid) || estado == QLatin1String(kSatCancelled) ||
           estado == QLatin1String(kSatNotFound);
}

// Used when the stored file cannot be found, matched or read, and no query is sent. checkNext sets
// no retry time for it because only failed queries are retried.
SatStatus notVerifiable() {
    SatStatus status;
    status.estado = QString::fromLatin1(kSatNotVerifiable);
    return status;
}

}  // namespace

SatCheckerSettings SatCheckerSettings::from(const ServerConfig& config) {
    SatCheckerSettings settings;
    settings.url = config.effectiveSatStatusUrl();
    settings.rate = config.satRate;
    settings.retryAfter = seconds(config.satRetrySeconds);
    settings.recheckInterval = seconds(config.satRecheckSeconds);
    settings.recheckDays = config.satRecheckDays;
    return settings;
}

// The default clock is the UTC wall clock. The SatStatusClient constructor throws for an unusable
// URL, so creating a checker throws in that case too.
SatChecker::SatChecker(Database& db, SatWakeup& wakeup, SatCheckerSettings settings, Now now)
    : _db(db), _wakeup(wakeup), _settings(std::move(settings)),
      _now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })), _workerId(randomHex(16)),
      _store(std::make_unique<SatChecksStore>(db)),
      _client(std::make_unique<SatStatusClient>(_settings.url, _settings.timeout)) {}

SatChecker::~SatChecker() { stop(); }

QString SatChecker::nowIso() const { return toIsoUtc(_now()); }

void SatChecker::start() {
    _thread = std::thread([this] { run(); });
}

// Safe to call again, as the destructor does: once joined, the thread is no longer joinable. The
// flag is set first, then waits are woken and any post in flight is cancelled, so the loop sees
// the flag without waiting out a timeout.
void SatChecker::stop() {
    _stopping = true;
    _wakeup.stopAll();
    _client->cancel();
    if (_thread.joinable()) _thread.join();
}

// An exception in one pass is logged and the loop falls through to the idle wait. A database that
// is away is therefore retried every idleLook (1 s by default) instead of in a tight loop.
void SatChecker::run() {
    const auto stopped = [this] { return _stopping.load(); };
    while (!stopped()) {
        try {
            // _nextRecheckLook starts at the clock's epoch, so the first pass looks at once. Later
            // looks come at most once a minute, or once per recheckInterval if that is shorter.
            if (steady_clock::now() >= _nextRecheckLook) {
                recheckIfDue();
                _nextRecheckLook =
                    steady_clock::now() + std::min<steady_clock::duration>(_settings.recheckInterval, minutes(1));
            }
            waitForTurn();
            // After a handled job the loop goes straight to the next one, so a backlog drains at
            // the rate limit. It sleeps for idleLook, or until notified, only when nothing is due.
            if (stopped() || checkNext()) continue;
        } catch (const std::exception& error) {
            // The database may be away for a while: the queue is still there when it is back.
            std::fprintf(stderr, "Verificación ante el SAT: %s\n", error.what());
        }
        _wakeup.waitFor(_settings.idleLook, stopped);
    }
    _db.closeThreadConnection();
}

// _nextTurn moves only when check() actually posts, so files found not verifiable use none of the
// rate. A notification can end the wait early, and the loop then waits again. The extra
// millisecond covers the truncation to milliseconds.
void SatChecker::waitForTurn() {
    const auto stopped = [this] { return _stopping.load(); };
    for (auto now = steady_clock::now(); now < _nextTurn && !stopped(); now = steady_clock::now())
        _wakeup.waitFor(duration_cast<milliseconds>(_nextTurn - now) + milliseconds(1), stopped);
}

bool SatChecker::recheckIfDue() {
    const QDateTime now = _now();
    // The store gets the time one recheck interval ago and the current time, and decides across
    // all instances whether this one takes the recheck. Only the winner queues again the expenses
    // newer than recheckDays (90 days by default).
    const QString notAfter = toIsoUtc(now.addSecs(-_settings.recheckInterval.count()));
    if (!_store->claimRecheck(notAfter, toIsoUtc(now))) return false;
    _store->queueRecheck(toIsoUtc(now.addDays(-_settings.recheckDays)), toIsoUtc(now));
    return true;
}

bool SatChecker::checkNext() {
    const QDateTime now = _now();
    // The lease runs from now for _settings.lease (120 s by default).
    const auto job = _store->claimNext(_workerId, toIsoUtc(now), toIsoUtc(now.addSecs(_settings.lease.count())));
    if (!job) return false;
    std::optional<QString> uuid;
    SatStatus status = check(*job, uuid);
    int failedAttempts = 0;
    std::optional<QString> retryAt;
    if (status.estado == QLatin1String(kSatQueryFailed)) {
        failedAttempts = job->failedAttempts + 1;
        // The wait doubles on each failure and is capped at longestRetryWait. With the defaults:
        // attempt 1 waits 60 s, attempt 9 waits 15360 s, and attempt 10 would be 30720 s but is
        // capped to 21600 s. It is computed in double so that large attempt counts cannot overflow
        // an integer.
        const double doubled = static_cast<double>(_settings.retryAfter.count()) * std::pow(2.0, failedAttempts - 1);
        const auto wait =
            static_cast<qint64>(std::min(doubled, static_cast<double>(_settings.longestRetryWait.count())));
        retryAt = toIsoUtc(_now().addSecs(wait));
        // A failed query says nothing of the invoice: what the SAT said before stands.
        if (isDefiniteAnswer(job->previous.estado))
            status = job->previous;
        else
            status.verificadoEn = nowIso();
    } else {
        status.verificadoEn = nowIso();
    }
    // On any other outcome failedAttempts is 0 and retryAt is empty, which resets the failure
    // count for the job.
    _store->record(*job, status, uuid, retryAt, failedAttempts);
    return true;
}

// uuid is set only after the facts are read, so a not-verifiable result from a missing or
// unreadable file records no uuid.
SatStatus SatChecker::check(const SatCheckJob& job, std::optional<QString>& uuid) {
    const auto reference = job.rutaArchivoXml ? parseStoredFilePath(*job.rutaArchivoXml) : std::nullopt;
    const auto file = reference ? FilesStore(_db).find(reference->id) : std::nullopt;
    // The file must exist and its stored name must match the name in the path. A file tied to a
    // company must belong to the job's company; a file with no company passes this test.
    if (!file || file->nombre != reference->name || (file->empresaId && file->empresaId != job.empresaId))
        return notVerifiable();
    const auto facts = readCfdiFacts(file->contenido);
    const auto expression = facts ? satExpression(*facts) : std::nullopt;
    if (!expression) return notVerifiable();
    uuid = facts->uuid;

    // The next turn counts from the start of this query. For example, at rate 2 it is 0.5 s after
    // this point, so a query that takes longer than that leaves no wait for the next one.
    _nextTurn = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(1.0 / _settings.rate));
    const SatHttpAnswer answer = _client->post(consultaEnvelope(*expression));
    const SatStatus status = interpretAnswer(answer);
    if (status.estado == QLatin1String(kSatQueryFailed)) {
        // Status 0 means no answer came, so the client's failure text is logged. A 200 whose body
        // could not be read is logged as "HTTP 200".
        const QString reason = answer.status == 0 ? answer.failure : QStringLiteral("HTTP %1").arg(answer.status);
        std::fprintf(stderr, "Consulta al SAT fallida para el gasto %s (%s); se reintentará.\n",
                     qPrintable(job.gastoId), qPrintable(reason));
    }
    return status;
}

}  // namespace kovalta::server
