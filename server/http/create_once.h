#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "http/router.h"

namespace kovalta::server {

// The Idempotency-Key of a create: nothing when absent; 400 when blank or too long.
std::optional<QString> idempotencyKey(const RequestContext& context);

// A create that a client may repeat with the same Idempotency-Key (its answer
// was lost): the record is stored once and every repeat by the same caller is
// answered what the first one was. Without a key every request creates.
class CreateOnce {
public:
    // recurso names the kind of record, so one key may serve a trip and a user.
    CreateOnce(RequestContext& context, QString recurso);

    // The first answer, when a request with this key was stored before.
    std::optional<Reply> earlierAnswer() const;
    // Inside the transaction that stores the record: holds the key for this
    // answer. A failed store rolls it back with the record, so the key stays free.
    void claim(const std::string& answer) const;
    // Runs the store (which calls claim inside its transaction) and answers 201
    // with its body; when a concurrent request with the key stored first, its answer.
    Reply answer(const std::function<std::string()>& store) const;

private:
    RequestContext& _context;
    QString _recurso;
    QString _caller;
    std::optional<QString> _key;
};

}  // namespace kovalta::server
