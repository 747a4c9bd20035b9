/*
 * Launches a headless Chromium with a fresh temporary profile and speaks the DevTools protocol to
 * it over two pipes, which the child sees as descriptors 3 and 4. Each outgoing command is one
 * compact JSON object followed by a NUL byte. Incoming bytes collect in _pending until a NUL marks
 * a whole message. call sends a command with a new id and reads messages until the reply with that
 * id arrives, passing id-less event messages on the way to the handler registered for their
 * sessionId. The constructor waits for a first reply before it returns, and shutDown asks the
 * browser to close, then kills its whole process group and closes both pipe ends.
 */
#include "headless_chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kovalta::testing {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Every failure in this file goes through here, so callers see one exception type with a readable
// message.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Moved above the descriptors the child gets (3 and 4), closed on exec.
int highDescriptor(int fd) {
    // The lowest free descriptor at or above 10 is taken, so no pipe end can sit at 3 or 4. If
    // childOut were 3, for example, dup2(childIn, 3) in the child would close it before
    // dup2(childOut, 4) ran. Close-on-exec keeps the parent's copies out of the browser, so only 3
    // and 4 survive exec.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    // The original is closed even when the duplicate failed, so no low-numbered end stays open
    // either way.
    close(fd);
    if (moved < 0) fail(QStringLiteral("fcntl failed"));
    return moved;
}

}  // namespace

QString HeadlessChromium::executable() {
    const QString fromEnv = qEnvironmentVariable("KOVALTA_CHROMIUM");
    return fromEnv.isEmpty() ? QStringLiteral("/usr/bin/chromium") : fromEnv;
}

HeadlessChromium::HeadlessChromium() {
    const QString program = executable();
    if (!QFileInfo(program).isExecutable())
        fail(QStringLiteral("Chromium not found at %1 (scripts/install-deps installs Debian's chromium)").arg(program));
    // The profile directory holds both the browser's user data and chromium.log, so the
    // constructor stops here when it could not be created.
    if (!_profile.isValid()) fail(QStringLiteral("no temporary folder for the browser profile"));
    // A write to a browser that died must fail the test, not kill it.
    signal(SIGPIPE, SIG_IGN);

    int toBrowser[2];
    int fromBrowser[2];
    if (pipe(toBrowser) != 0 || pipe(fromBrowser) != 0) fail(QStringLiteral("pipe failed"));
    // The child reads commands from childIn and writes replies to childOut; the parent keeps the
    // opposite ends.
    const int childIn = highDescriptor(toBrowser[0]);
    _toBrowser = highDescriptor(toBrowser[1]);
    _fromBrowser = highDescriptor(fromBrowser[0]);
    const int childOut = highDescriptor(fromBrowser[1]);

    std::vector<std::string> args = {
        program.toStdString(),
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-dev-shm-usage",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-default-apps",
        "--disable-breakpad",
        "--disable-features=Translate,MediaRouter,OptimizationHints",
        "--password-store=basic",
        "--use-mock-keychain",
        "--remote-debugging-pipe",
        "--user-data-dir=" + _profile.path().toStdString(),
        "about:blank",
    };
    // execv needs a null-terminated array of mutable char pointers; they point into args, which
    // must stay alive until exec.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Built before fork so the child does no allocation on its way to exec.
    const std::string logPath = QDir(_profile.path()).filePath(QStringLiteral("chromium.log")).toStdString();
    // Saved before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG was
    // in place.
    const pid_t parent = getpid();

    _pid = fork();
    if (_pid < 0) fail(QStringLiteral("fork failed"));
    if (_pid == 0) {
        // Only async-signal-safe calls until exec.
        setpgid(0, 0);
        // If the parent exited between fork and this call, the death signal would never come, so
        // the next line makes the child quit instead.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (devNull < 0 || log < 0) _exit(127);
        // stdin and stdout go to /dev/null; stderr goes to chromium.log, which log() reads back
        // for error messages.
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(log, 2);
        // With --remote-debugging-pipe the browser reads commands on descriptor 3 and writes
        // replies on 4.
        dup2(childIn, 3);
        dup2(childOut, 4);
        execv(argv[0], argv.data());
        // Reached only when execv failed; _exit skips the atexit handlers and stream buffers the
        // child copied from the parent.
        _exit(127);
    }
    // Without closing the child's ends, a dead browser would never show up as end of file on
    // _fromBrowser or as a write error on _toBrowser.
    close(childIn);
    close(childOut);
    // Non-blocking, so a read after poll never waits; all the waiting happens in poll with a
    // deadline in nextMessage.
    fcntl(_fromBrowser, F_SETFL, fcntl(_fromBrowser, F_GETFL) | O_NONBLOCK);

    try {
        // The first round trip proves that the browser runs and the pipes work; 60 s allows for a
        // slow first start.
        call(QStringLiteral("Browser.getVersion"), {}, {}, 60s);
    } catch (const std::exception& error) {
        // The destructor does not run when a constructor throws, so the browser is shut down here
        // first.
        shutDown();
        fail(QStringLiteral("Chromium did not answer: %1\n%2").arg(QString::fromStdString(error.what()), log()));
    }
}

HeadlessChromium::~HeadlessChromium() { shutDown(); }

void HeadlessChromium::shutDown() {
    if (_pid > 0) {
        try {
            // A polite close comes first; if the pipe is dead or the close times out, the
            // exception is ignored and the kill below still runs.
            call(QStringLiteral("Browser.close"), {}, {}, 5s);
        } catch (const std::exception&) {
            // Killed below.
        }
        // Waits up to 10 s in 20 ms steps; waitpid with WNOHANG returns 0 while the browser is
        // still running.
        const auto deadline = SteadyClock::now() + 10s;
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) == 0 && SteadyClock::now() < deadline) std::this_thread::sleep_for(20ms);
        // Renderers and helpers share the browser's process group.
        ::kill(-_pid, SIGKILL);
        // The blocking wait reaps the browser. Setting _pid and both descriptors to -1 makes any
        // later shutDown do nothing.
        waitpid(_pid, &status, 0);
        _pid = -1;
    }
    if (_toBrowser >= 0) close(_toBrowser);
    if (_fromBrowser >= 0) close(_fromBrowser);
    _toBrowser = _fromBrowser = -1;
}

// Returns the last 4000 bytes of chromium.log, or an empty string when the file cannot be opened.
QString HeadlessChromium::log() const {
    QFile file(QDir(_profile.path()).filePath(QStringLiteral("chromium.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}

// Ids count up from 1 for each instance, so call can match replies. The loop retries on EINTR and
// continues after partial writes. With SIGPIPE ignored, writing to a closed pipe returns -1, which
// becomes a failure carrying the log.
int HeadlessChromium::send(const QString& method, const QJsonObject& params, const QString& sessionId) {
    const int id = _nextId++;
    QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    // Commands for an attached target carry its sessionId; without one they go to the browser
    // itself.
    if (!sessionId.isEmpty()) message.insert(QStringLiteral("sessionId"), sessionId);
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(_toBrowser, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(QStringLiteral("the browser closed its pipe\n") + log());
        written += n;
    }
    return id;
}

// The id is dropped, so a later reply to this command reaches call's loop and is skipped there as
// a non-matching id.
void HeadlessChromium::post(const QString& method, const QJsonObject& params, const QString& sessionId) {
    send(method, params, sessionId);
}

// One handler per session; registering again under the same id replaces the earlier one.
void HeadlessChromium::onEvents(const QString& sessionId, std::function<void(const QJsonObject&)> handler) {
    _handlers[sessionId] = std::move(handler);
}

// Returns already buffered messages before reading more, and returns nullopt once the deadline
// passes. poll waits at most 1 s at a time: with 2500 ms left it waits 1000, 1000, then 500 ms. A
// read of 0 bytes means the browser closed its end.
std::optional<QJsonObject> HeadlessChromium::nextMessage(SteadyClock::time_point deadline) {
    while (true) {
        const qsizetype end = _pending.indexOf('\0');
        if (end >= 0) {
            // A frame that is not valid JSON comes back as an empty object.
            const QJsonDocument doc = QJsonDocument::fromJson(_pending.left(end));
            _pending.remove(0, end + 1);
            return doc.object();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{_fromBrowser, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) fail(QStringLiteral("poll failed"));
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(_fromBrowser, buffer, sizeof buffer);
        if (n == 0) fail(QStringLiteral("the browser went away\n") + log());
        if (n > 0) _pending.append(buffer, n);
    }
}

// An event without sessionId looks up the empty key, so a handler registered under an empty string
// receives browser-level events; events with no matching handler are dropped.
void HeadlessChromium::dispatch(const QJsonObject& message) {
    const auto handler = _handlers.find(message.value(QStringLiteral("sessionId")).toString());
    if (handler != _handlers.end()) handler->second(message);
}

QJsonObject HeadlessChromium::call(const QString& method, const QJsonObject& params, const QString& sessionId,
                                   Duration timeout) {
    const int id = send(method, params, sessionId);
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
        const auto message = nextMessage(deadline);
        // One deadline covers all messages, so timeout bounds the whole wait, however many events
        // arrive first.
        if (!message) fail(QStringLiteral("%1 got no answer within %2 ms").arg(method).arg(timeout.count()));
        if (!message->contains(QStringLiteral("id"))) {
            dispatch(*message);
            continue;
        }
        if (message->value(QStringLiteral("id")).toInt() != id) continue;
        if (message->contains(QStringLiteral("error"))) {
            fail(QStringLiteral("%1 failed: %2")
                     .arg(method, QString::fromUtf8(QJsonDocument(message->value(QStringLiteral("error")).toObject())
                                                        .toJson(QJsonDocument::Compact))));
        }
        // A reply without a result gives an empty object.
        return message->value(QStringLiteral("result")).toObject();
    }
}

}  // namespace kovalta::testing
