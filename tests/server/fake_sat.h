/*
 * Supplies tests with CFDI invoice XML, canned SAT status answers read from fixture files, and a
 * loopback server that plays the SAT status service. FakeSat's responder pulls the UUID out of
 * each request body, counts the request and stamps its arrival time. It then returns the next
 * answer scripted for that UUID, or a "vigente" answer once that queue is empty. All three maps
 * sit behind one mutex, so a test can read counts and arrivals while requests are still being
 * answered. Tests script answers, point the server under test at url(), create expenses with
 * addInvoice, and poll with waitForSat until the "sat" states settle.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/scripted_server.h"
#include "support/server_process.h"
#include "trip_helpers.h"

namespace kovalta::testing {

// Reads a file from the sat fixture directory whole. A file that cannot be opened throws
// std::runtime_error naming it, so a misspelled fixture stops the test instead of yielding an
// empty body.
inline QByteArray satFixture(const QString& name) {
    QFile file(QStringLiteral(KOVALTA_FIXTURES_DIR "/sat/") + name);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + name.toStdString());
    return file.readAll();
}

// An answer of the service, from the golden files ("vigente", "cancelado", "601"...).
inline ScriptedAnswer satAnswer(const QString& name, int status = 200) {
    // The name is wrapped as respuesta_<name>.xml, so satAnswer("601") reads respuesta_601.xml.
    // The status defaults to 200, and the content type is XML in UTF-8.
    return ScriptedAnswer::http(status, satFixture(QStringLiteral("respuesta_%1.xml").arg(name)),
                                {{"Content-Type", "text/xml; charset=utf-8"}});
}

// A CFDI 4.0 as a supplier's system writes it.
inline QByteArray cfdiXml(const QString& uuid, const QString& total = QStringLiteral("1160.00"),
                          const QString& rfcEmisor = QStringLiteral("GRN150505QX2")) {
    // The RFC lands inside an XML attribute, so '&' is escaped before it is inserted; an RFC
    // written "A&B" becomes "A&amp;B" and the document still parses.
    QString escapedRfc = rfcEmisor;
    escapedRfc.replace(u'&', QStringLiteral("&amp;"));
    // The single multi-argument arg call fills %1, %2 and %3 as total, RFC and UUID in one pass,
    // so text inside one value is not expanded again by the next.
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="UTF-8"?><cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" )"
               R"(Version="4.0" Fecha="2024-03-05T10:00:00" Total="%1" Sello="U2VsbG9EZVBydWViYTEyMzQ=">)"
               R"(<cfdi:Emisor Rfc="%2" Nombre="Proveedor"/><cfdi:Receptor Rfc="KOV200101XY9" Nombre="KOVALTA"/>)"
               R"(<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" )"
               R"(UUID="%3"/></cfdi:Complemento></cfdi:Comprobante>)")
        .arg(total, escapedRfc, uuid)
        .toUtf8();
}

// The SAT's status service on loopback: answers each request by the UUID its
// expression names (a queue per UUID, then "vigente"), and notes when each came.
class FakeSat {
public:
    // The responder captures this, so the FakeSat must outlive every request its server still
    // answers.
    FakeSat() {
        _server.setResponder([this](const ReceivedRequest& request) {
            // The UUID is the value after "id=" that follows '?', '&' or ';' in the body. A body
            // without it yields an empty string, which is counted and answered like any other key:
            // "vigente" unless answers were scripted under the empty UUID.
            static const QRegularExpression uuidInExpression(QStringLiteral("[?&;]id=([0-9A-Za-z-]+)"));
            const QString uuid = uuidInExpression.match(QString::fromUtf8(request.body)).captured(1);
            // The arrival is stamped under the lock, so _arrivals stays in the order the responder
            // handled requests.
            std::lock_guard lock(_mutex);
            _arrivals.push_back(std::chrono::steady_clock::now());
            _requests[uuid] += 1;
            // operator[] creates an empty queue for an unscripted UUID, which then falls through
            // to the default answer.
            auto& queued = _answers[uuid];
            if (queued.empty()) return satAnswer(QStringLiteral("vigente"));
            // Copying the front and then popping it serves each scripted answer exactly once, in
            // the order given to script().
            ScriptedAnswer answer = queued.front();
            queued.pop_front();
            return answer;
        });
    }
    QString url() const { return _server.baseUrl() + QStringLiteral("/ConsultaCFDIService.svc"); }
    // Appends to any answers already queued for the UUID, so two calls extend one sequence rather
    // than replacing it.
    void script(const QString& uuid, std::vector<ScriptedAnswer> answers) {
        std::lock_guard lock(_mutex);
        for (ScriptedAnswer& a : answers) _answers[uuid].push_back(std::move(a));
    }
    // find is used instead of operator[] because the method is const and must not insert an entry;
    // an unseen UUID reads 0.
    int requestsFor(const QString& uuid) const {
        std::lock_guard lock(_mutex);
        const auto it = _requests.find(uuid);
        return it == _requests.end() ? 0 : it->second;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while requests keep
    // arriving.
    std::map<QString, int> requestCounts() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    // One time point per request of any UUID, in handling order; tests can measure the gaps
    // between them.
    std::vector<std::chrono::steady_clock::time_point> arrivals() const {
        std::lock_guard lock(_mutex);
        return _arrivals;
    }
    QList<ReceivedRequest> received() const { return _server.requests(); }
    void releaseHangs() { _server.releaseHangs(); }

private:
    ScriptedServer _server;
    // mutable so the const readers can lock it.
    mutable std::mutex _mutex;
    // Pending answers per UUID, consumed front first.
    std::map<QString, std::deque<ScriptedAnswer>> _answers;
    std::map<QString, int> _requests;
    std::vector<std::chrono::steady_clock::time_point> _arrivals;
};

// Uploads the XML and records an expense that names it; answers the expense id.
inline QString addInvoice(const ServerProcess& s, const QString& token, const QString& trip, const QByteArray& xml,
                          const QString& uuid, const QString& proveedor = QStringLiteral("Hotel Centro")) {
    // The upload is named <uuid>.xml. Any status but 201 throws with the server's body, because
    // the expense would otherwise name no stored file.
    const ApiResponse uploaded = s.upload(token, xml, uuid + QStringLiteral(".xml"));
    if (uploaded.status != 201) throw std::runtime_error("upload failed: " + uploaded.body.toStdString());
    // The amount 1160 matches cfdiXml's default total of "1160.00".
    QJsonObject body = expenseBody(1160);
    body[QStringLiteral("proveedor")] = proveedor;
    // The file is linked through the url the upload answered, not through a path built here.
    body[QStringLiteral("ruta_archivo_xml")] = uploaded.object()[QStringLiteral("url")].toString();
    body[QStringLiteral("uuid_cfdi")] = uuid;
    return idOf(createExpense(s, token, trip, body));
}

// The "sat" object of each expense of the trip, by expense id.
inline std::map<QString, QJsonObject> satOfTrip(const ServerProcess& s, const QString& token, const QString& trip) {
    // Keyed by expense id. An expense without a "sat" object maps to an empty object, whose
    // "estado" then reads as an empty string.
    std::map<QString, QJsonObject> sat;
    for (const QJsonValue& e : s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(trip), token).array())
        sat[e[QStringLiteral("id")].toString()] = e[QStringLiteral("sat")].toObject();
    return sat;
}

// Polls until every expense of the trip has one of the given states; answers the last look.
inline std::map<QString, QJsonObject> waitForSat(
    const ServerProcess& s, const QString& token, const QString& trip,
    const std::function<bool(const QString& id, const QString& estado)>& done,
    std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The deadline is checked only after a full look, so a timeout still returns the last look.
    // Timing out is not reported, so callers must check the states themselves.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        auto sat = satOfTrip(s, token, trip);
        bool all = true;
        // Once one expense is not done, && stops calling done for the rest. A trip with no
        // expenses leaves all true and returns on the first look.
        for (const auto& [id, status] : sat) all = all && done(id, status[QStringLiteral("estado")].toString());
        if (all || std::chrono::steady_clock::now() > deadline) return sat;
        // With the default 30 s limit and 100 ms pauses, this makes at most about 300 looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace kovalta::testing
