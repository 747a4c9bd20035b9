#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "sat/sat_soap.h"

namespace httplib {
class Client;
}

namespace kovalta::server {

// Posts Consulta envelopes to the service at one address (http or https),
// keeping its connection between calls. One caller at a time.
class SatStatusClient {
public:
    // Throws std::invalid_argument with a Spanish message for an address it cannot use.
    SatStatusClient(const QString& url, std::chrono::seconds timeout);
    ~SatStatusClient();

    SatHttpAnswer post(const QByteArray& envelope);
    // From another thread: ends a post in flight at once (it answers a failure).
    void cancel();

private:
    std::unique_ptr<httplib::Client> _client;
    std::string _path;
};

// Whether an address can be used for the service: http or https with a host.
bool isUsableSatUrl(const QString& url);

}  // namespace kovalta::server
