/*
 * Resolves receipt references against the configured server address and downloads them with one
 * GET, refusing any address outside that server's origin. fetch first awaits the current address,
 * checks the origin and an early cancel, then starts the request through
 * followRedirectsWithinOrigin and attaches a FetchWatch to the reply. The watch drains bytes into
 * memory or into the sink, aborts on the time limit, the size limit or the caller's cancel, and
 * records the first reason. Once the reply finishes, fill copies the watch's state into the
 * ReceiptFetch, and the HTTP status and any network error are added after it.
 */
#include "features/expenses/data/receipts/receipt_fetcher.h"

#include "core/common/url_path.h"
#include "core/network/same_origin.h"
#include "core/services/server_config_service.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QCoroNetworkReply>

namespace kovalta {

namespace {

// Refusal text for a cancel by the caller, for a control destroyed mid-fetch, and for a reply that
// disappears before it finishes.
const QString kCancelled = QStringLiteral("La descarga se canceló.");

// Watches one reply for the fetcher's limits and the caller's cancel, and
// takes its bytes as they come. A child of the reply: the limits' abort
// resumes the fetch at once, so nothing of this may live in its frame.
class FetchWatch : public QObject {
public:
    FetchWatch(QNetworkReply* reply, const ReceiptFetcher& fetcher, ReceiptFetchControl* control, QIODevice* sink)
        : QObject(reply), _reply(reply), _maxBytes(fetcher.limits().bytes), _tooLarge(fetcher.sizeLimitText()),
          _control(control), _sink(sink) {
        // The timer is a child of the watch, so it dies with the reply; it counts from the start
        // of the whole transfer, not from the last byte.
        QTimer::singleShot(fetcher.limits().time, this, [this, tooSlow = fetcher.timeLimitText()] { _stop(tooSlow); });
        connect(reply, &QNetworkReply::readyRead, this, &FetchWatch::take);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // An announced total over the limit stops the fetch before its bytes are read; an
            // unknown total of -1 never exceeds it.
            if (total > _maxBytes)
                _stop(_tooLarge);
            else if (_control)
                Q_EMIT _control->progressed(received, total);
        });
        // Without a control there is no progress report and no cancel, only the two limits.
        if (control) {
            // Queued: the fetch resumes inside the abort, which must not be
            // inside the caller's own cancel or destructor.
            const auto cancel = [this] { _stop(kCancelled); };
            connect(control, &ReceiptFetchControl::cancelRequested, this, cancel, Qt::QueuedConnection);
            connect(control, &QObject::destroyed, this, cancel, Qt::QueuedConnection);
        }
    }

    void take() {
        // After a refusal the remaining bytes are dropped unread.
        if (_refusal || !_reply->isOpen()) return;
        const QByteArray bytes = _reply->readAll();
        _size += bytes.size();
        // The running total is compared, not the chunk: with a 50 MB limit, chunks of 49 MB and
        // then 2 MB stop on the second, which is neither kept nor written.
        if (_size > _maxBytes) return _stop(_tooLarge);
        if (!_sink) {
            _body += bytes;
        } else if (_sink->write(bytes) != bytes.size()) {
            // A short write aborts without a refusal, so the result tells a failing sink apart
            // from the fetcher's own stops.
            _sinkFailed = true;
            _reply->abort();
        }
    }

    void fill(ReceiptFetch& result) {
        // Reads whatever is still buffered after the finish; the body is moved out, so only the
        // first fill returns it.
        take();
        result.refusal = _refusal;
        result.sinkFailed = _sinkFailed;
        result.body = std::move(_body);
        result.size = _size;
    }

private:
    void _stop(const QString& why) {
        // Only the first reason is kept, and a finished reply is not aborted, so a late timer or
        // cancel changes nothing.
        if (_refusal || _reply->isFinished()) return;
        _refusal = why;
        _reply->abort();
    }

    QNetworkReply* _reply;
    qint64 _maxBytes;
    QString _tooLarge;
    QPointer<ReceiptFetchControl> _control;
    QIODevice* _sink;
    std::optional<QString> _refusal;
    bool _sinkFailed = false;
    QByteArray _body;
    qint64 _size = 0;
};

}  // namespace

// Trailing slashes are removed so that the slash resolve adds is the only one between server and
// path.
ReceiptAddresses::ReceiptAddresses(const QString& serverUrl) : _serverUrl(withoutTrailingSlashes(serverUrl)) {}

QString ReceiptAddresses::resolve(const QString& reference) const {
    QString address = reference.trimmed().replace(u'\\', u'/');
    if (address.startsWith(u"http://") || address.startsWith(u"https://")) return address;
    while (address.startsWith(u'/')) address.remove(0, 1);
    return _serverUrl + u'/' + address;
}

bool ReceiptAddresses::isOnServer(const QString& reference) const {
    return isSameOrigin(QUrl(resolve(reference)), QUrl(_serverUrl));
}

ReceiptFetcher::ReceiptFetcher(ServerConfigService& serverConfig, Limits limits)
    : _serverConfig(&serverConfig), _limits(limits) {}

ReceiptFetcher::~ReceiptFetcher() = default;

QString ReceiptFetcher::timeLimitText() const {
    // Milliseconds over 1000.0, so 30000 prints "30" and 1500 prints "1.5".
    return QStringLiteral("Tiempo de espera agotado (%1 s).").arg(_limits.time.count() / 1000.0);
}

QString ReceiptFetcher::sizeLimitText() const {
    return QStringLiteral("El archivo supera el límite de %1 MB.").arg(_limits.bytes / (1024.0 * 1024.0));
}

QCoro::Task<ReceiptAddresses> ReceiptFetcher::addresses() const {
    // The server URL is read on every call, so a changed configuration applies to the next fetch.
    const QString serverUrl = co_await _serverConfig->getServerUrl();
    co_return ReceiptAddresses(serverUrl);
}

QCoro::Task<QString> ReceiptFetcher::resolve(QString reference) const {
    const ReceiptAddresses server = co_await addresses();
    co_return server.resolve(reference);
}

QNetworkAccessManager& ReceiptFetcher::_network() const {
    if (!_manager) {
        _manager.reset(new QNetworkAccessManager);
        // Qt's own same-origin policy lets a redirect to another port through.
        _manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return *_manager;
}

QCoro::Task<ReceiptFetch> ReceiptFetcher::fetch(QString reference, ReceiptFetchControl* control,
                                                QIODevice* sink) const {
    // Taken before the first await, so a control destroyed while the address is read is caught
    // below as a cancel.
    const QPointer<ReceiptFetchControl> caller(control);
    const ReceiptAddresses server = co_await addresses();
    ReceiptFetch result;
    result.address = server.resolve(reference);
    if (!server.isOnServer(reference)) {
        // The resolved address is still reported, though no request is made.
        result.refusal = kOffServer;
        co_return result;
    }
    if (control && (!caller || caller->isCancelled())) {
        result.refusal = kCancelled;
        co_return result;
    }

    const QNetworkRequest request{QUrl(result.address)};
    const QPointer<QNetworkReply> reply = followRedirectsWithinOrigin(_network().get(request));
    // The watch is made before awaiting so no signal is missed; as the reply's child it is deleted
    // along with the reply.
    auto* watch = new FetchWatch(reply, *this, caller, sink);
    co_await reply.data();
    if (!reply) {
        // The fetcher itself went away.
        result.refusal = kCancelled;
        co_return result;
    }
    // Scheduled only after the last use of reply and watch in this frame.
    reply->deleteLater();
    watch->fill(result);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Set only when an HTTP answer came; an error status also sets networkError, so succeeded
    // needs both to agree.
    if (status.isValid()) result.status = status.toInt();
    if (reply->error() != QNetworkReply::NoError) result.networkError = reply->errorString();
    co_return result;
}

}  // namespace kovalta
