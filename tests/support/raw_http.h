#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <chrono>

namespace kovalta::testing {

// What came back on one raw connection: the first response, whole or as far as it came.
struct RawAnswer {
    int status = 0;  // 0: no status line before the connection closed or the time ran out
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    // The body read as the server's JSON error form: an object with a text "error".
    bool isJsonError() const;
    QJsonObject object() const;
};

// Sends exactly `bytes` over a fresh connection to 127.0.0.1:port (in one go, or
// as far as the server reads them) and reads the first response. Nothing is
// retried; the connection is closed afterwards.
RawAnswer rawExchange(quint16 port, const QByteArray& bytes,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

// A client that gives up mid-way: sends `bytes` over a fresh connection and
// closes it at once, without reading a byte of the answer.
void sendAndHangUp(quint16 port, const QByteArray& bytes);

}  // namespace kovalta::testing
