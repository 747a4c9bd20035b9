#include "core/network/http_api_client.h"

#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/common/url_path.h"
#include "core/network/same_origin.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QCoroNetworkReply>

namespace kovalta {

namespace {

// Owns a reply until the request is handled: deleteLater, never delete (the
// reply may still be inside its own signal). The pointer is guarded because the
// access manager deletes unfinished replies when it goes away.
class ReplyHandle {
public:
    explicit ReplyHandle(QNetworkReply* reply) : _reply(reply) {}
    ~ReplyHandle() {
        if (_reply) _reply->deleteLater();
    }
    ReplyHandle(const ReplyHandle&) = delete;
    ReplyHandle& operator=(const ReplyHandle&) = delete;
    QNetworkReply* get() const { return _reply.data(); }

private:
    QPointer<QNetworkReply> _reply;
};

QString defaultBaseUrl() { return QStringLiteral(KOVALTA_DEFAULT_SERVER_URL); }

// The charset named in a Content-Type value, lower-cased and unquoted; empty when none.
QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return {};
}

// The body as text in the response's charset: JSON without a charset is UTF-8,
// a known named charset is used, anything else is ISO-8859-1. A byte that is
// not valid in that charset is an error, never a replacement character.
QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        const QByteArray mimeType = contentType.split(';').first().trimmed().toLower();
        charset = mimeType == "application/json" ? QByteArrayLiteral("utf-8") : QByteArrayLiteral("iso-8859-1");
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        charset = "iso-8859-1";
        decoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    }
    const QString text = decoder.decode(body);
    // A stateless UTF-16/32 decoder drops a trailing partial unit without flagging it.
    const QByteArray name = QByteArray(decoder.name()).toLower();
    const int unit = name.startsWith("utf-16") ? 2 : name.startsWith("utf-32") ? 4 : 1;
    if (decoder.hasError() || body.size() % unit != 0)
        throw FormatError(
            QStringLiteral("La respuesta del servidor no es texto válido en %1.").arg(QString::fromLatin1(charset)));
    return text;
}

// Any JSON value, scalars at the top level included; nothing when the text is not JSON.
std::optional<QJsonValue> parseJson(const QString& text) {
    const QString trimmed = text.trimmed();
    const bool container = trimmed.startsWith(u'{') || trimmed.startsWith(u'[');
    // The document reader takes only objects and lists: a scalar is read as a one-element list.
    const QByteArray source = container ? trimmed.toUtf8() : "[" + trimmed.toUtf8() + "]";
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(source, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (container) return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QJsonArray wrapped = document.array();
    if (wrapped.size() != 1) return std::nullopt;
    return wrapped.first();
}

// Errors where no complete HTTP answer arrived (as opposed to an answer with an error status).
bool isTransportFailure(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

// A complete HTTP answer came, whatever its status.
bool gotAnswer(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !isTransportFailure(reply.error());
}

// What a person reads when no answer came: Qt's own descriptions are English.
QString transportFailureText(const QNetworkReply& reply) {
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("El servidor rechazó la conexión.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("El servidor cerró la conexión sin responder.");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("No se encontró el servidor.");
    case QNetworkReply::TimeoutError: return QStringLiteral("Se agotó el tiempo de conexión con el servidor.");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("La solicitud se canceló.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("Sin conexión de red.");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("La dirección del servidor no es válida.");
    case QNetworkReply::ProtocolFailure: return QStringLiteral("La respuesta del servidor llegó incompleta.");
    default: break;
    }
    const QString description = reply.errorString().trimmed();
    return QStringLiteral("Error de red (%1)")
        .arg(description.isEmpty() ? QString::number(reply.error()) : description);
}

// A quoted multipart file name: quotes and line breaks escaped as browsers do.
QByteArray quotedFileName(const QString& name) {
    QByteArray encoded = name.toUtf8();
    encoded.replace("\r\n", "%0D%0A").replace('\r', "%0D%0A").replace('\n', "%0D%0A").replace('"', "%22");
    return '"' + encoded + '"';
}

std::unique_ptr<QIODevice> openForUpload(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("No se pudo abrir el archivo (%1)").arg(file->errorString()), path);
    return file;
}

// Aborts a reply when nothing moved either way for the limit: a server that
// accepts the connection and never answers must not hold a caller forever.
class ProgressWatch : public QObject {
public:
    ProgressWatch(QNetworkReply* reply, std::chrono::milliseconds limit) : QObject(reply) {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(limit);
        connect(&_timer, &QTimer::timeout, reply, [this, reply] {
            _expired = true;
            reply->abort();
        });
        const auto restart = [this] { _timer.start(); };
        connect(reply, &QNetworkReply::uploadProgress, this, restart);
        connect(reply, &QNetworkReply::downloadProgress, this, restart);
        connect(reply, &QNetworkReply::metaDataChanged, this, restart);
        connect(reply, &QNetworkReply::finished, &_timer, &QTimer::stop);
        _timer.start();
    }
    bool expired() const { return _expired; }

private:
    QTimer _timer;
    bool _expired = false;
};

}  // namespace

HttpApiClient::HttpApiClient()
    : baseUrl(withoutTrailingSlashes(defaultBaseUrl())), _network(std::make_unique<QNetworkAccessManager>()),
      _reachability(std::make_unique<ServerReachability>()) {
    // Redirects are followed only within the server's own origin: the bearer
    // token must never travel to another host.
    // Qt's own same-origin policy lets a redirect to another port through.
    _network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

HttpApiClient::~HttpApiClient() = default;

void HttpApiClient::updateConfig(const QString& address) { baseUrl = withoutTrailingSlashes(address); }

QUrl HttpApiClient::_buildUri(QString path, const QJsonObject& query) const {
    if (!path.startsWith(u'/')) path.prepend(u'/');
    QUrl url(baseUrl + path);
    if (!query.isEmpty()) {
        // Every key and value fully percent-encoded, so no value can add or split parameters.
        QStringList pairs;
        for (auto it = query.begin(); it != query.end(); ++it)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(json::textForm(it.value())));
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return url;
}

HttpApiClient::Headers HttpApiClient::_headers(bool isJson) const {
    Headers headers;
    if (isJson) {
        headers.emplaceBack("Content-Type", "application/json");
        headers.emplaceBack("Accept", "application/json");
    }
    if (token && !token->isEmpty()) headers.emplaceBack("Authorization", "Bearer " + token->toUtf8());
    return headers;
}

QCoro::Task<QJsonValue> HttpApiClient::get(QString path, QJsonObject query) {
    return _send("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<QJsonValue> HttpApiClient::post(QString path, std::optional<QJsonObject> body, Headers extraHeaders) {
    return _send("POST", std::move(path), {}, std::move(body), std::move(extraHeaders));
}

QCoro::Task<QJsonValue> HttpApiClient::postSignIn(QString path, QJsonObject body) {
    return _send("POST", std::move(path), {}, std::move(body), {}, true);
}

QCoro::Task<QJsonValue> HttpApiClient::put(QString path, QJsonObject body) {
    return _send("PUT", std::move(path), {}, std::move(body));
}

QCoro::Task<QJsonValue> HttpApiClient::deleteResource(QString path) {
    return _send("DELETE", std::move(path), {}, std::nullopt);
}

QCoro::Task<QJsonValue> HttpApiClient::_send(QByteArray verb, QString path, QJsonObject query,
                                             std::optional<QJsonObject> body, Headers extraHeaders, bool isSignIn) {
    // Everything is read before the first wait, so later changes of baseUrl or token do not touch this request.
    QNetworkRequest request(_buildUri(std::move(path), query));
    for (const auto& [name, value] : _headers() + extraHeaders) request.setRawHeader(name, value);
    QNetworkReply* sent = nullptr;
    if (verb == "GET") {
        sent = _network->get(request);
    } else if (verb == "DELETE") {
        sent = _network->deleteResource(request);
    } else {
        const QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
        sent = verb == "PUT" ? _network->put(request, payload) : _network->post(request, payload);
    }
    std::optional<QString> sentToken;
    if (!isSignIn) sentToken = token;
    co_return co_await _finish(sent, std::move(sentToken));
}

QCoro::Task<QJsonValue> HttpApiClient::_finish(QNetworkReply* sent, std::optional<QString> sentToken) {
    ReplyHandle reply(followRedirectsWithinOrigin(sent));
    const auto* watch = new ProgressWatch(sent, requestTimeout);
    const std::chrono::milliseconds limit = requestTimeout;
    co_await reply.get();
    // The access manager deletes unfinished replies when it goes away.
    if (!reply.get()) throw NetworkError(QStringLiteral("La solicitud se canceló."));
    _reachability->note(!watch->expired() && gotAnswer(*reply.get()));
    if (watch->expired())
        throw NetworkError(
            QStringLiteral("El servidor no respondió en %1 s.").arg(QString::number(limit.count() / 1000.0)));
    try {
        co_return _handleResponse(reply.get());
    } catch (const HttpApiException& e) {
        if (e.statusCode() == 401 && sentToken && !sentToken->isEmpty() && onTokenRejected) onTokenRejected(*sentToken);
        throw;
    }
}

QJsonValue HttpApiClient::_handleResponse(QNetworkReply* reply) {
    if (!gotAnswer(*reply)) throw NetworkError(transportFailureText(*reply));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString text = decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
    const std::optional<QJsonValue> parsed = parseJson(text);

    if (status < 200 || status > 299) {
        QString message = QStringLiteral("Error HTTP %1").arg(status);
        if (parsed) {
            const QJsonValue error =
                parsed->isObject() ? parsed->toObject().value(QStringLiteral("error")) : QJsonValue();
            // A null or blank "error" says nothing; the status says more.
            const QString errorText = error.isUndefined() || error.isNull() ? QString() : json::textForm(error);
            if (!errorText.trimmed().isEmpty()) message = errorText;
        } else if (!text.trimmed().isEmpty()) {
            message = text;
        }
        throw HttpApiException(status, message, parsed.value_or(QJsonValue()));
    }

    if (text.trimmed().isEmpty()) return QJsonValue(QJsonValue::Null);
    return parsed ? *parsed : QJsonValue(text);
}

QCoro::Task<QString> HttpApiClient::uploadFile(QString localPath) {
    auto file = openForUpload(localPath);
    co_return co_await _upload(QFileInfo(localPath).fileName(), std::move(file), {});
}

QCoro::Task<QString> HttpApiClient::uploadFileBytes(QByteArray content, QString fileName) {
    co_return co_await _upload(std::move(fileName), nullptr, std::move(content));
}

QCoro::Task<QString> HttpApiClient::uploadPickedFile(platform::PickedFile file) {
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    // A dialog asked not to read the content leaves only the path: stream it from there.
    if (file.bytes.isEmpty() && !file.path.isEmpty()) co_return co_await _upload(name, openForUpload(file.path), {});
    co_return co_await _upload(name, nullptr, std::move(file.bytes));
}

QCoro::Task<QString> HttpApiClient::_upload(QString fileName, std::unique_ptr<QIODevice> device, QByteArray content) {
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=" + quotedFileName(fileName));
    part.setRawHeader("Content-Type", "application/octet-stream");
    if (device) {
        device->setParent(form);
        part.setBodyDevice(device.release());
    } else {
        part.setBody(content);
    }
    form->append(part);

    QNetworkRequest request(_buildUri(QString::fromLatin1(uploadPath)));
    for (const auto& [name, value] : _headers(false)) request.setRawHeader(name, value);
    QNetworkReply* sent = _network->post(request, form);
    form->setParent(sent);
    std::optional<QString> sentToken = token;
    const QJsonValue answer = co_await _finish(sent, std::move(sentToken));
    const QJsonValue url = answer.isObject() ? answer.toObject().value(QStringLiteral("url")) : QJsonValue();
    // Only a real reference may end up in an expense's receipt field.
    if (url.isString() && !url.toString().trimmed().isEmpty()) co_return url.toString();
    throw GenericException(QStringLiteral("Respuesta inesperada al subir archivo: %1").arg(json::textForm(answer)));
}

}  // namespace kovalta
