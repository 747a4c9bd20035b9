// Hostile input: thousands of generated malformed requests against a running
// server. Every answer is a 4xx in the JSON error form, or a 2xx whose stored
// text reads back exactly as sent; the server never fails, never crashes, and
// writes nothing worse than its request lines to its log.

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "server_fixture.h"
#include "support/raw_http.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

using namespace std::chrono_literals;

// Four workers send 10000 / 4 = 2500 requests each. The two values must divide evenly, or integer
// division sends fewer than kRequests and the final EXPECT_GE on sent fails.
constexpr int kRequests = 10000;
constexpr int kWorkers = 4;

// Text that looks like code to some other program; the server stores it as text.
const std::vector<QByteArray> kHostileTexts = {
    "'; DROP TABLE viajes; --",
    "\" OR 1=1 --",
    "Robert'); DELETE FROM usuarios WHERE ('a'='a",
    "1; SELECT pg_sleep(10)",
    "<script>alert('x')</script>",
    "<img src=x onerror=alert(1)>",
    "javascript:alert(document.cookie)",
    "{{7*7}} ${7*7} #{7*7}",
    "${jndi:ldap://127.0.0.1/a}",
    "../../../../etc/passwd",
    "C:\\Windows\\System32\\config\\SAM",
    "%s%s%s%n%x",
    "=HYPERLINK(\"http://x\",\"y\")",
    "\\u0000 \\x00",
    "Ñandú café 🚀 \u202e atrás",
    "\u200b\u200d\ufeff invisible",
    "línea\nsiguiente\r\notra\ttab",
    "\\\"escaped\\\"",
};

// Filled once before the workers start and only read afterwards; every Generator holds it by
// reference.
struct Endpoints {
    QString token;  // an administrator of the company
    // Token of the user created with the "colaborador" role; the hostile-text writes and the
    // read-back both use it.
    QString workerToken;
    QString tripId;
    QString expenseId;
    QString userId;
};

// One generated request and what may come back for it.
struct Attempt {
    Attempt() = default;
    Attempt(QByteArray raw) : bytes(std::move(raw)) {}  // NOLINT: a plain malformed request

    QByteArray bytes;
    bool mayStore = false;       // a well-formed write whose text must read back verbatim
    QByteArray storedPath;       // where to read the record back
    QJsonObject sentFields;      // text fields sent, trimmed as stored
    bool mayListOrRead = false;  // a read with a valid token: a 2xx answer is fine
    bool head = false;           // HEAD: answers carry no body
};

// Bodies are written by the generator as request bytes; the JSON object they carry, if any.
QJsonObject sentObject(const QByteArray& request) {
    // The body starts after the first blank line. A request without one, or whose body is not a
    // JSON object, gives an empty object, so alteredFields then finds nothing to compare.
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QJsonObject() : QJsonDocument::fromJson(request.mid(end + 4)).object();
}

// A 2xx that echoes a record: every text field sent reads back as sent (trimmed);
// dates come back in their normal form and passwords never.
QStringList alteredFields(const QJsonObject& sent, const QJsonObject& answer) {
    // These keys are sent but left out of the comparison.
    static const QStringList normalised = {QStringLiteral("fecha"),     QStringLiteral("fecha_inicio"),
                                           QStringLiteral("fecha_fin"), QStringLiteral("password"),
                                           QStringLiteral("rol"),       QStringLiteral("email")};
    QStringList altered;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        // Only fields sent as strings and answered as strings are compared. A field the answer
        // omits or returns as another type is skipped.
        if (!it.value().isString() || normalised.contains(it.key()) || !answer.value(it.key()).isString()) continue;
        const QString expected = it.value().toString().trimmed();
        // Values that are empty after trimming are not checked. Sending " a " and reading back "a"
        // passes; reading back "A" is reported.
        if (!expected.isEmpty() && answer.value(it.key()).toString() != expected) altered << it.key();
    }
    return altered;
}

class Generator {
public:
    // Each worker seeds its own generator, so its request sequence repeats from run to run.
    Generator(unsigned seed, const Endpoints& e) : _rng(seed), _e(e) {}

    Attempt next() {
        // Six families, each chosen with equal chance; the default branch is the sixth.
        switch (pick(6)) {
        case 0: return brokenJson();
        case 1: return wrongTypes();
        case 2: return hostileText();
        case 3: return pathTrick();
        case 4: return headerAbuse();
        default: return encodingAbuse();
        }
    }

private:
    // A fresh distribution on every call gives a uniform int in [0, n-1]; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    template <typename T>
    const T& any(const std::vector<T>& items) {
        // items must not be empty, or pick is asked for a value in [0, -1].
        return items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
    }

    QByteArray token() {
        // Five equal outcomes: no header, "Bearer " with 0 to 4095 'A's, a Basic credential, and
        // two outcomes sharing the default branch. Those two give a real token 2 times in 5, split
        // evenly between admin and worker.
        switch (pick(5)) {
        case 0: return {};
        case 1: return "Bearer " + QByteArray(static_cast<qsizetype>(pick(4096)), 'A');
        case 2: return "Basic YWRtaW46YWRtaW4=";
        default: return "Bearer " + (pick(2) ? _e.token : _e.workerToken).toUtf8();
        }
    }

    static QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& auth,
                              const QByteArray& body = {}, const QByteArray& extra = {}) {
        // Every request asks for Connection: close, so each exchange carries exactly one request.
        QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!auth.isEmpty()) out += "Authorization: " + auth + "\r\n";
        // isNull rather than isEmpty: a non-null empty body still gets a JSON Content-Type and
        // "Content-Length: 0", while a default QByteArray adds neither header.
        if (!body.isNull())
            out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        // extra goes after the generated headers, so each line it holds must end in "\r\n" itself.
        return out + extra + "\r\n" + body;
    }

    std::pair<QByteArray, QByteArray> jsonRoute() {
        const QByteArray trip = _e.tripId.toUtf8();
        // Ten JSON routes over trips, expenses, login, users, the company and superadmin. The
        // trip, expense and user ids are real, so these requests name existing records.
        const std::vector<std::pair<QByteArray, QByteArray>> routes = {
            {"POST", "/api/v1/trips"},
            {"PUT", "/api/v1/trips/" + trip},
            {"POST", "/api/v1/trips/" + trip + "/expenses"},
            {"PUT", "/api/v1/expenses/" + _e.expenseId.toUtf8()},
            {"POST", "/api/v1/auth/login"},
            {"PUT", "/api/v1/users/" + _e.userId.toUtf8()},
            {"PUT", "/api/v1/companies/me"},
            {"POST", "/api/v1/users"},
            {"POST", "/api/v1/trips/" + trip + "/reopen"},
            {"POST", "/api/v1/superadmin/companies"},
        };
        return any(routes);
    }

    QJsonObject validExpense() {
        // 1 plus pick(100000) / 100.0 gives amounts from 1.00 to 1000.99.
        QJsonObject body = expenseBody(1 + pick(100000) / 100.0);
        // descripcion is fixed to "válido" so encodingAbuse can find that exact UTF-8 text and
        // replace it.
        body[QStringLiteral("descripcion")] = QStringLiteral("válido");
        return body;
    }

    Attempt brokenJson() {
        const auto [method, path] = jsonRoute();
        const QByteArray valid = QJsonDocument(validExpense()).toJson(QJsonDocument::Compact);
        QByteArray body;
        switch (pick(7)) {
        // pick(size) is at most size - 1, so the prefix is always cut before the closing brace.
        case 0: body = valid.left(pick(static_cast<int>(valid.size()))); break;
        case 1:
            // pick(200) starts i at 0 to 199, and the loop runs down to 0 inclusive, giving 1 to
            // 200 random bytes.
            for (int i = pick(200); i >= 0; --i) body += static_cast<char>(pick(256));
            break;
        // Up to 20000 opening brackets with an unrelated count of closing ones, for deep nesting
        // and imbalance.
        case 2: body = QByteArray(1 + pick(20000), '[') + QByteArray(pick(20000), ']'); break;
        // Each '{' becomes {"a": , giving up to 5000 nested objects, none of them closed.
        case 3: body = QByteArray(1 + pick(5000), '{').replace("{", "{\"a\":"); break;
        case 4: body = "{\"monto\": 1, \"monto\": \"dos\", \"fecha\": }"; break;
        case 5: body = valid + valid; break;
        default:
            body = any(std::vector<QByteArray>{"", "null", "[]", "\"texto\"", "42", "{", "}", "{\"a\":1,}", "{'a':1}"});
        }
        // Built through the Attempt(QByteArray) constructor, so every flag stays false. Only a
        // JSON 4xx, or a 2xx whose echoed fields match what was sent, passes.
        return {request(method, path, token(), body)};
    }

    Attempt wrongTypes() {
        const auto [method, path] = jsonRoute();
        // Half the time an expense body, otherwise a trip body. The extra keys add user and other
        // fields that neither body holds.
        QJsonObject body = pick(2) ? validExpense() : tripBody(QStringLiteral("Tipos"));
        const QStringList keys = body.keys() + QStringList{QStringLiteral("email"),  QStringLiteral("password"),
                                                           QStringLiteral("rol"),    QStringLiteral("activo"),
                                                           QStringLiteral("motivo"), QStringLiteral("usuario_id")};
        const std::vector<QByteArray> values = {"123",
                                                "-1e308",
                                                "1e999",
                                                "-0",
                                                "true",
                                                "null",
                                                "[]",
                                                "{}",
                                                "[1,[2,[3]]]",
                                                "123456789012345678901234567890",
                                                "\"\"",
                                                "\"   \"",
                                                "1.7976931348623157e309",
                                                "\"2024-13-45\"",
                                                "\"9999-99-99T99:99\""};
        QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        for (int i = 1 + pick(3); i > 0; --i) {
            const QByteArray key = "\"" + keys[pick(static_cast<int>(keys.size()))].toUtf8() + "\":";
            // Replaces the final '}' with ,"key":value} once per pass, one to three times. A key
            // already present becomes a duplicate key.
            text.replace(text.size() - 1, 1, "," + key + any(values) + "}");
        }
        return {request(method, path, token(), text)};
    }

    // A well-formed create whose text fields carry hostile text: stored as sent.
    Attempt hostileText() {
        QByteArray text;
        // One to three hostile texts joined by spaces. One time in 20, a run of 20000 to 39999
        // 'z's is appended.
        for (int i = 1 + pick(3); i > 0; --i) text += any(kHostileTexts) + ' ';
        if (pick(20) == 0) text += QByteArray(20000 + pick(20000), 'z');
        // Trimmed here the way the server stores it, so sentFields can be compared exactly.
        const QString value = QString::fromUtf8(text).trimmed();
        Attempt a;
        a.mayStore = true;
        if (pick(2)) {
            QJsonObject body = tripBody(value);
            body[QStringLiteral("notas")] = value;
            // Cutting to 100 characters can leave a trailing space, so the expected origen is
            // trimmed again.
            body[QStringLiteral("origen")] = value.left(100);
            // The worker token is always used, so the write can succeed and be read back with that
            // same token.
            a.bytes = request("POST", "/api/v1/trips", "Bearer " + _e.workerToken.toUtf8(),
                              QJsonDocument(body).toJson(QJsonDocument::Compact));
            // The id from the answer is appended to this path when the record is read back.
            a.storedPath = "/api/v1/trips/";
            a.sentFields = {{QStringLiteral("nombre"), value},
                            {QStringLiteral("notas"), value},
                            {QStringLiteral("origen"), value.left(100).trimmed()}};
        } else {
            QJsonObject body = validExpense();
            body[QStringLiteral("proveedor")] = value;
            body[QStringLiteral("descripcion")] = value;
            a.bytes = request("POST", "/api/v1/trips/" + _e.tripId.toUtf8() + "/expenses",
                              "Bearer " + _e.workerToken.toUtf8(), QJsonDocument(body).toJson(QJsonDocument::Compact));
            // Expenses are read back through the trip's list rather than one by one.
            a.storedPath = "/api/v1/trips/" + _e.tripId.toUtf8() + "/expenses";
            a.sentFields = {{QStringLiteral("proveedor"), value}, {QStringLiteral("descripcion"), value}};
        }
        return a;
    }

    Attempt pathTrick() {
        // Paths with plain or encoded dot segments, NUL, raw high bytes, CR/LF, SQL-like query
        // text, very long segments, a double slash, "*" and an absolute URL.
        const std::vector<QByteArray> paths = {
            "/api/v1/../../etc/passwd",
            "/api/v1/trips/..%2F..%2F..%2Fetc%2Fpasswd",
            "/%2e%2e/%2e%2e/etc/passwd",
            "/api/v1/files/0123456789abcdef0123456789abcdef/..%2f..%2fkovalta-server.db",
            "/api/v1/files/../../kovalta-server.db",
            "/api/v1/trips/%00",
            "/api/v1//trips",
            "/api/v1/trips/%ff%fe",
            "/api/v1/trips?usuario_id=%27%20OR%20%271%27%3D%271",
            "/api/v1/expenses?uuid_cfdi=%3Cscript%3E",
            "/api/v1/users?include_inactive=1%3BDROP",
            "/api/v1/trips/" + QByteArray(3000, 'A'),
            "/api/v1/trips/" + QByteArray(20000, 'B'),
            "/superadmin/../api/v1/users",
            "/api/v1/trips/%0d%0aX-Inyectado:%201",
            "/api/v1/trips/%0aerror%20interno%20en%20GET",
            "*",
            "http://127.0.0.1/api/v1/trips",
            "/api/v1/health?" + QByteArray(9000, 'q')};
        const std::vector<QByteArray> methods = {"GET", "POST", "PUT", "DELETE", "OPTIONS", "HEAD", "PATCH"};
        Attempt a;
        const QByteArray method = any(methods);
        const QByteArray auth = token();
        // GET and HEAD carry no body; every other method sends {}.
        a.bytes =
            request(method, any(paths), auth, method == "GET" || method == "HEAD" ? QByteArray() : QByteArray("{}"));
        // Any GET or HEAD with a Bearer header under 200 bytes may answer 2xx. That includes a
        // real token and also short runs of 'A's, so such a 2xx is not checked as a write.
        a.mayListOrRead = (method == "GET" || method == "HEAD") && auth.startsWith("Bearer ") && auth.size() < 200;
        // A HEAD answer has no body, so a 4xx to HEAD is not required to carry the JSON error.
        a.head = method == "HEAD";
        return a;
    }

    Attempt headerAbuse() {
        const QByteArray path = "/api/v1/trips";
        // A complete header line, ending included, pasted raw into the hand-built requests below.
        const QByteArray auth = "Authorization: Bearer " + _e.token.toUtf8() + "\r\n";
        switch (pick(12)) {
        case 0:
            return {
                request("GET", path, {}, QByteArray(), "X-Largo: " + QByteArray(10000 + pick(200000), 'h') + "\r\n")};
        case 1: {
            QByteArray many;
            // The limit calls pick again on every pass, so the header count is at least 200 and at
            // most 2199.
            for (int i = 0; i < 200 + pick(2000); ++i) many += "X-N" + QByteArray::number(i) + ": v\r\n";
            return {request("GET", path, {}, QByteArray(), many)};
        }
        // A header line with no colon.
        case 2: return {"GET " + path + " HTTP/1.1\r\nHost: x\r\nSin dos puntos\r\n\r\n"};
        case 3:
            return {any(std::vector<QByteArray>{"FOO", "get", "G E T", "DELETE\x01"}) + " " + path +
                    " HTTP/1.1\r\nHost: x\r\n\r\n"};
        // A request line with no protocol version.
        case 4: return {"GET " + path + "\r\n\r\n"};
        // A protocol version the request line should not carry over HTTP/1.1.
        case 5: return {"GET " + path + " HTTP/2.0\r\nHost: x\r\n\r\n"};
        case 6:
            // Content-Length values that are not a plain non-negative decimal, or that overflow.
            return {"POST " + path + " HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: " +
                    any(std::vector<QByteArray>{"abc", "-1", "99999999999999999999", "1, 2", "0x10"}) + "\r\n\r\n{}"};
        case 7:
            // Two conflicting Content-Length headers on one request.
            return {"POST " + path + " HTTP/1.1\r\nHost: x\r\n" + auth +
                    "Content-Length: 2\r\nContent-Length: 40\r\n\r\n{}"};
        case 8:
            // A chunked body whose chunk size is not hexadecimal.
            return {"POST " + path + " HTTP/1.1\r\nHost: x\r\n" + auth +
                    "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"};
        case 9: {
            Attempt a("GET " + path + " HTTP/1.1\nHost: x\nAuthorization: Bearer " + _e.token.toUtf8() + "\n\n");
            a.mayListOrRead = true;  // bare line feeds are read as line ends
            return a;
        }
        // Control bytes appended to a real token.
        case 10: return {request("GET", path, "Bearer " + _e.token.toUtf8() + "\x01\x02", QByteArray())};
        // Raw non-ASCII bytes in both the path and the Host header.
        default: return {"GET /api/v1/trips/\xc3\x28\xff HTTP/1.1\r\nHost: \xfe\xfe\r\n\r\n"};
        }
    }

    // Bodies whose bytes are not the UTF-8 they claim to be, and escapes JSON refuses.
    Attempt encodingAbuse() {
        const auto [method, path] = jsonRoute();
        const std::vector<QByteArray> texts = {"\xff\xfe", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                               "\x80",     "caf\xe9",  "\\ud800",      "\\udc00\\ud800",
                                               "\\u00",    "\\x41",    "\x01\x02\x03"};
        QByteArray body = QJsonDocument(validExpense()).toJson(QJsonDocument::Compact);
        // Two picks replace "válido", matched as its UTF-8 bytes, inside an otherwise valid body;
        // validExpense always sets that text, so the replacement always finds it.
        body.replace("v\xc3\xa1lido", any(texts) + any(texts));
        return {request(method, path, token(), body)};
    }

    std::mt19937 _rng;
    // Held by reference, so the Endpoints must outlive the generator; the test's local e does,
    // because all workers are joined before it goes out of scope.
    const Endpoints& _e;
};

class HostileInputTest : public EngineTest {};

TEST_P(HostileInputTest, MalformedRequestsGetJsonErrorsAndStoredTextReadsBackVerbatim) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Hostil S.A."));
    const TestAccount worker = s.createUser(company, QStringLiteral("colaborador"));
    // userId is the worker's own id, so PUT /users/<id> names an existing record. The trip and
    // expense ids are filled just below, before any worker starts.
    Endpoints e{company.admin.token, worker.token, {}, {}, worker.id};
    e.tripId = idOf(createTrip(s, worker.token, QStringLiteral("Blanco")));
    e.expenseId = idOf(createExpense(s, worker.token, e.tripId, expenseBody(10)));

    // Atomic because all workers increment it; failures and stored are guarded instead by
    // failuresMutex.
    std::atomic<int> sent{0};
    std::mutex failuresMutex;
    QStringList failures;
    std::vector<std::pair<QByteArray, QJsonObject>> stored;  // read-back path and sent fields, with the id
    auto fail = [&](const QString& what) {
        std::lock_guard lock(failuresMutex);
        // At most 20 messages are kept so a repeated failure does not flood the output. Later
        // failures are dropped, but the list is already non-empty.
        if (failures.size() < 20) failures << what;
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            // The seeds differ by worker index, giving four different but repeatable streams.
            Generator generator(20261215u + static_cast<unsigned>(w), e);
            for (int i = 0; i < kRequests / kWorkers; ++i) {
                const Attempt a = generator.next();
                // The built bytes go out as they are over a fresh connection, with 30 s allowed
                // for the answer.
                const RawAnswer answer = rawExchange(static_cast<quint16>(s.port()), a.bytes, 30s);
                ++sent;
                // At most 160 bytes are shown, percent-encoding all but the listed characters, so
                // control bytes and line ends in a failure message stay readable.
                const QString shown = QString::fromUtf8(a.bytes.left(160).toPercentEncoding(" /:?=&{}\",'[]<>!@$*"));
                if (answer.status >= 400 && answer.status < 500) {
                    // HEAD is exempt because its answer has no body to hold the JSON.
                    if (!answer.isJsonError() && !a.head)
                        fail(QStringLiteral("%1 sin error JSON: %2").arg(answer.status).arg(shown));
                } else if (answer.status >= 200 && answer.status < 300 && !a.mayListOrRead) {
                    // A write the server took: what it answers holds the text exactly as sent.
                    const QStringList altered = alteredFields(sentObject(a.bytes), answer.object());
                    // Reports which sent text fields the answer changed, with the request and up
                    // to 300 bytes of the answer.
                    if (!altered.isEmpty())
                        fail(QStringLiteral("%1 cambió %2: %3 -> %4")
                                 .arg(answer.status)
                                 .arg(altered.join(u','), shown, QString::fromUtf8(answer.body.left(300))));
                    // Only hostileText attempts set mayStore. They are queued with the id the
                    // server answered, under the same mutex as failures.
                    if (a.mayStore) {
                        std::lock_guard lock(failuresMutex);
                        QJsonObject expected = a.sentFields;
                        expected[QStringLiteral("id")] = answer.object()[QStringLiteral("id")];
                        stored.emplace_back(a.storedPath, expected);
                    }
                } else if (answer.status < 200 || answer.status >= 300) {
                    // Any other status, such as a 5xx, is a failure. A 2xx to a read passes
                    // without further checks.
                    fail(QStringLiteral("respuesta %1: %2").arg(answer.status).arg(shown));
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();

    // At or above the total only if every worker finished its full share.
    EXPECT_GE(sent.load(), kRequests);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // ASSERT stops here, since the read-back and log checks need a running server.
    ASSERT_TRUE(s.isRunning());
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);

    // What was stored reads back exactly as sent.
    QHash<QString, QJsonObject> expenses;
    // The trip's expenses are fetched once and indexed by id; trips are read one by one at their
    // path plus id.
    for (const QJsonValue& v : s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(e.tripId), worker.token).array())
        expenses.insert(v[QStringLiteral("id")].toString(), v.toObject());
    int checked = 0;
    for (const auto& [path, expected] : stored) {
        const QString id = expected[QStringLiteral("id")].toString();
        // The path tells the two kinds apart: trips use "/api/v1/trips/" alone, expenses use the
        // trip's expenses path.
        const QJsonObject record = path.startsWith("/api/v1/trips/") && path.endsWith("/expenses")
                                       ? expenses.value(id)
                                       : s.get(QString::fromUtf8(path) + id, worker.token).object();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(record.value(it.key()), it.value()) << it.key().toStdString() << " of " << id.toStdString();
        ++checked;
    }
    // hostileText is one family in six, about 10000 / 6 ≈ 1667 attempts, so at least kRequests /
    // 20 = 500 stored records must have been checked.
    EXPECT_GT(checked, kRequests / 20);

    // The log holds request lines only, none of them a failure of the server.
    // Method and path are escaped by the server, so a forged line cannot begin anywhere but here.
    static const QRegularExpression requestLine(QStringLiteral("^\\S* .* (\\d{3}) [0-9.]+ ms$"));
    for (const QString& line : s.log().split(u'\n', Qt::SkipEmptyParts)) {
        // What the server announces at start-up.
        if (line.startsWith(QStringLiteral("Kovalta API escuchando")) ||
            line.startsWith(QStringLiteral("Verificación de CFDI ante el SAT")))
            continue;
        // A line starting with "error" or "base de datos" fails the test.
        EXPECT_FALSE(line.startsWith(QStringLiteral("error")) || line.startsWith(QStringLiteral("base de datos")))
            << line.left(300).toStdString();
        const auto match = requestLine.match(line);
        EXPECT_TRUE(match.hasMatch()) << "log: " << line.left(300).toStdString();
        if (match.hasMatch()) {
            // A logged 5xx fails even when the client saw an answer the checks above accepted.
            EXPECT_LT(match.captured(1).toInt(), 500) << line.left(300).toStdString();
        }
    }
}

KOVALTA_ON_BOTH_ENGINES(HostileInputTest);

}  // namespace
}  // namespace kovalta::testing
