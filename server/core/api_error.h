#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kovalta::server {

// A failure answered to the client as {"error": message} with a non-2xx status.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, QString message)
        : std::runtime_error(message.toStdString()), _status(status), _message(std::move(message)) {}

    int status() const { return _status; }
    const QString& message() const { return _message; }

    ApiError& withHeader(std::string name, std::string value) {
        _headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return _headers; }

private:
    int _status;
    QString _message;
    std::vector<std::pair<std::string, std::string>> _headers;
};

inline ApiError badRequest(QString message) { return ApiError(400, std::move(message)); }
inline ApiError unauthorized(QString message) { return ApiError(401, std::move(message)); }
inline ApiError forbidden(QString message) { return ApiError(403, std::move(message)); }
inline ApiError notFound(QString message) { return ApiError(404, std::move(message)); }
inline ApiError conflict(QString message) { return ApiError(409, std::move(message)); }

// 413 for an uploaded file over the limit.
inline ApiError fileTooLarge(qint64 maxBytes) {
    return ApiError(413, QStringLiteral("El archivo supera el tamaño máximo permitido (%1 MB).")
                             .arg(static_cast<double>(maxBytes) / (1024.0 * 1024.0), 0, 'g', 3));
}

// A record read back after a write: a concurrent delete makes it 404, never a crash.
template <typename Record>
Record orNotFound(std::optional<Record> record, QString message) {
    if (!record) throw notFound(std::move(message));
    return std::move(*record);
}

}  // namespace kovalta::server
