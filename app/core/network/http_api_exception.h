#pragma once

#include "core/common/errors.h"

namespace kovalta {

// A server answer outside 200–299. Its text form is "Bad state: {message}".
class HttpApiException : public StateError {
public:
    HttpApiException(int statusCode, QString message) : StateError(std::move(message)), _statusCode(statusCode) {}
    int statusCode() const { return _statusCode; }

private:
    int _statusCode;
};

}  // namespace kovalta
