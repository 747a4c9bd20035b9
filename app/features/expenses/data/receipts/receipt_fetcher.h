#pragma once

#include "core/common/async.h"
#include "core/common/cancel_control.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

namespace kovalta {

class ServerConfigService;

// Follows the fetches it is handed to: hears how far they got and may stop
// them. Fetches whose control goes away stop too.
class ReceiptFetchControl : public CancelControl {
    Q_OBJECT
public:
    using CancelControl::CancelControl;

Q_SIGNALS:
    // `total` is -1 while the server has not said how much will come.
    void progressed(qint64 received, qint64 total);
};

// Receipt references read against one server address: an http(s) address is
// taken as written, anything else is a path on that server (never another
// scheme, which the system would open in a program of its choosing).
class ReceiptAddresses {
public:
    explicit ReceiptAddresses(const QString& serverUrl);

    QString resolve(const QString& reference) const;
    // A stored address is anyone's text: fetching it from this computer would
    // reach whatever host it names, so only the server's origin is asked.
    bool isOnServer(const QString& reference) const;

private:
    QString _serverUrl;
};

// How one fetch ended. Each caller words a failure its own way; the
// fetcher's own reasons to stop come worded.
struct ReceiptFetch {
    QString address;
    // Another origin, the time or size limit, or a cancel: nothing more came.
    std::optional<QString> refusal;
    // When an answer came.
    std::optional<int> status;
    // The network's description of a transfer that failed (an error status included).
    std::optional<QString> networkError;
    // The sink would not take the bytes.
    bool sinkFailed = false;
    // Unless a sink took it.
    QByteArray body;
    qint64 size = 0;

    bool succeeded() const { return !refusal && !networkError && !sinkFailed && status == 200; }
};

// How long one fetch may take in all (not just a silence), and how much it may bring.
struct ReceiptFetchLimits {
    std::chrono::milliseconds time{30000};
    qint64 bytes = 50LL * 1024 * 1024;
};

// The one way a stored receipt comes from the server: the reference resolved
// against the configured address, asked only there (redirects too) with a
// plain GET, within a time and a size limit.
class ReceiptFetcher {
public:
    using Limits = ReceiptFetchLimits;
    static constexpr std::chrono::milliseconds kTimeLimit = Limits{}.time;
    static constexpr qint64 kSizeLimit = Limits{}.bytes;
    static inline const QString kOffServer = QStringLiteral("Dirección fuera del servidor de la empresa");

    explicit ReceiptFetcher(ServerConfigService& serverConfig, Limits limits = {});
    ~ReceiptFetcher();
    ReceiptFetcher(const ReceiptFetcher&) = delete;
    ReceiptFetcher& operator=(const ReceiptFetcher&) = delete;

    const Limits& limits() const { return _limits; }
    // The configured server address as it is now.
    QCoro::Task<ReceiptAddresses> addresses() const;
    QCoro::Task<QString> resolve(QString reference) const;

    // Never throws. With a sink, the body is written there as it comes.
    QCoro::Task<ReceiptFetch> fetch(QString reference, ReceiptFetchControl* control = nullptr,
                                    QIODevice* sink = nullptr) const;

    // "Tiempo de espera agotado (30 s)."
    QString timeLimitText() const;
    // "El archivo supera el límite de 50 MB."
    QString sizeLimitText() const;

private:
    QNetworkAccessManager& _network() const;

    ServerConfigService* _serverConfig;
    Limits _limits;
    mutable LaterPtr<QNetworkAccessManager> _manager;
};

}  // namespace kovalta
