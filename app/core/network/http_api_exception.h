#pragma once

#include "core/common/errors.h"

#include <QJsonValue>

namespace kovalta {

// A server answer outside 200–299. Its text form is "Bad state: {message}".
class HttpApiException : public StateError {
public:
    HttpApiException(int statusCode, QString message, QJsonValue answer = {})
        : StateError(std::move(message)), _statusCode(statusCode), _answer(std::move(answer)) {}
    int statusCode() const { return _statusCode; }
    // The decoded body, for a caller that reads more of it than the message.
    const QJsonValue& answer() const { return _answer; }

private:
    int _statusCode;
    QJsonValue _answer;
};

}  // namespace kovalta
