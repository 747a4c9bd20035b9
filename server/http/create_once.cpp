/*
 * Makes a create request repeatable under an Idempotency-Key header, so a repeat is answered with
 * the first request's reply instead of creating again. The constructor reads and bounds the key
 * and takes the caller's user id, so it throws 400 for a bad key and unauthorized without a
 * session. Keys are scoped by record kind and caller. The store callback calls claim() inside its
 * transaction. answer() runs that store and, when the claim is refused or the store throws, looks
 * for an answer a concurrent repeat already stored before giving up.
 */
#include "http/create_once.h"

#include "core/api_error.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

// Counted after trimming: 200 characters pass and 201 get a 400.
constexpr int kMaxIdempotencyKeyLength = 200;

// Signals, inside the transaction, that another request holds the key.
struct KeyTaken {};

// Same 201 status as the first answer, so only the header tells the client it is a repeat.
Reply replayed(const QString& answer) {
    Reply reply = Reply::jsonText(answer.toStdString(), 201);
    reply.headers.emplace_back("Idempotent-Replayed", "true");
    return reply;
}

}  // namespace

std::optional<QString> idempotencyKey(const RequestContext& context) {
    const auto key = context.header("Idempotency-Key");
    if (!key) return std::nullopt;
    const QString trimmed = key->trimmed();
    // A header of only spaces trims to empty and gets a 400; only an absent header means no key.
    if (trimmed.isEmpty() || trimmed.size() > kMaxIdempotencyKeyLength)
        throw badRequest(QStringLiteral("El encabezado Idempotency-Key debe tener entre 1 y %1 caracteres.")
                             .arg(kMaxIdempotencyKeyLength));
    return trimmed;
}

CreateOnce::CreateOnce(RequestContext& context, QString recurso)
    : _context(context), _recurso(std::move(recurso)), _caller(context.caller().userId), _key(idempotencyKey(context)) {
}

std::optional<Reply> CreateOnce::earlierAnswer() const {
    if (!_key) return std::nullopt;
    const auto answer = _context.server.creationKeys.find(_recurso, _caller, *_key);
    if (!answer) return std::nullopt;
    return replayed(*answer);
}

// A refused claim unwinds the store's transaction through KeyTaken, so no record is written for
// this request.
void CreateOnce::claim(const std::string& answer) const {
    if (_key && !_context.server.creationKeys.claim(_recurso, _caller, *_key, QString::fromStdString(answer)))
        throw KeyTaken{};
}

Reply CreateOnce::answer(const std::function<std::string()>& store) const {
    try {
        return Reply::jsonText(store(), 201);
    } catch (const KeyTaken&) {
        // The holder may have committed meanwhile; if not, it is still running or rolled back, and
        // the client is told to retry with 409.
        if (auto earlier = earlierAnswer()) return *earlier;
        throw conflict(QStringLiteral("Otra solicitud con la misma clave Idempotency-Key no terminó; reinténtalo."));
    } catch (...) {
        // A concurrent repeat that stored first makes ours fail its checks (the
        // user's address is taken by then): its answer is ours too.
        if (auto earlier = earlierAnswer()) return *earlier;
        // No stored answer for the key, so the failure is this request's own and propagates
        // unchanged.
        throw;
    }
}

}  // namespace kovalta::server
