#include "framework/http/transport.h"

#include "framework/async/cancellation.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace korvane::http {

QNetworkAccessManager* sharedNetworkAccessManager() {
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return shared;
}

bool isJsonContentType(const QString& contentType) {
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           mime.endsWith(QLatin1String("+json"));
}

namespace {

// Watches one reply through its phases and aborts it when a phase overstays.
class ReplyWatch : public QObject {
public:
    ReplyWatch(QNetworkReply* reply, const RequestOptions& options, bool hasBody)
        : QObject(reply)
        , reply_(reply)
        , hasBody_(hasBody)
        , connectTimeout_(options.connectTimeout)
        , sendTimeout_(options.sendTimeout)
        , receiveTimeout_(options.receiveTimeout) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { expire(); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (sent <= 0)
                return;
            if (phase_ == Phase::Connecting || phase_ == Phase::Sending) {
                if (total > 0 && sent >= total)
                    enter(Phase::Receiving);
                else if (phase_ == Phase::Connecting)
                    enter(Phase::Sending);
            }
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (phase_ == Phase::Connecting)
                enter(hasBody_ ? Phase::Sending : Phase::Receiving);
        });
        // Every piece of the answer restarts the receive clock.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { enter(Phase::Receiving); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > 0)
                enter(Phase::Receiving);
        });
        connect(reply, &QNetworkReply::sslErrors, this,
                [this](const QList<QSslError>&) { sslFailed_ = true; });
        connect(reply, &QNetworkReply::finished, this, [this] {
            phase_ = Phase::Done;
            timer_.stop();
        });
        enter(Phase::Connecting);
    }

    std::optional<ErrorKind> timedOut() const { return timedOut_; }
    bool sslFailed() const { return sslFailed_; }

private:
    enum class Phase { Connecting, Sending, Receiving, Done };

    void enter(Phase phase) {
        if (phase_ == Phase::Done)
            return;
        phase_ = phase;
        const auto limit = phase == Phase::Connecting ? connectTimeout_
                           : phase == Phase::Sending  ? sendTimeout_
                                                      : receiveTimeout_;
        if (limit)
            timer_.start(*limit);
        else
            timer_.stop();
    }

    void expire() {
        if (phase_ == Phase::Done)
            return;
        timedOut_ = phase_ == Phase::Connecting ? ErrorKind::ConnectionTimeout
                    : phase_ == Phase::Sending  ? ErrorKind::SendTimeout
                                                : ErrorKind::ReceiveTimeout;
        reply_->abort();
    }

    QNetworkReply* reply_;
    bool hasBody_;
    std::optional<std::chrono::milliseconds> connectTimeout_;
    std::optional<std::chrono::milliseconds> sendTimeout_;
    std::optional<std::chrono::milliseconds> receiveTimeout_;
    QTimer timer_;
    Phase phase_ = Phase::Connecting;
    std::optional<ErrorKind> timedOut_;
    bool sslFailed_ = false;
};

// Waits until a reply finishes, or is destroyed unfinished because its manager went first (a
// wait that would otherwise never end). The work goes on under the cancellation it paused with.
// Named, never a temporary of the co_await: g++ 12 destroys those twice.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply* reply)
        : wait_(std::make_shared<Wait>()) {
        wait_->reply = reply;
    }

    bool await_ready() const noexcept { return wait_->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto once = std::make_shared<bool>(false);
        auto goOn = [handle, once, cancellation = async::currentCancellation()] {
            if (!std::exchange(*once, true))
                async::resumeUnder(cancellation, handle);
        };
        wait_->finished = QObject::connect(wait_->reply, &QNetworkReply::finished, wait_->reply, goOn);
        wait_->destroyed = QObject::connect(wait_->reply, &QObject::destroyed, [wait = wait_, goOn] {
            wait->lost = true;
            goOn();
        });
    }
    // False when the reply was destroyed: nothing of it may be read.
    bool await_resume() const {
        QObject::disconnect(wait_->finished);
        QObject::disconnect(wait_->destroyed);
        return !wait_->lost;
    }

private:
    struct Wait {
        QNetworkReply* reply = nullptr;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        bool lost = false;
    };
    std::shared_ptr<Wait> wait_;
};

// The transport kind of a network-layer failure, or nothing when the reply carries an answer.
std::optional<ErrorKind> failureKind(QNetworkReply::NetworkError error, bool sslFailed, bool hasStatus) {
    if (error == QNetworkReply::NoError)
        return std::nullopt;
    if (error == QNetworkReply::OperationCanceledError)
        return ErrorKind::Cancelled;
    if (hasStatus) {
        // The server answered, then the transfer broke: the answer is incomplete. Errors Qt
        // names after the status (400 is its "invalid operation", 404, 500, ...) and refused
        // redirects still give the answer.
        const int code = int(error);
        const bool broken = (code > 0 && code < int(QNetworkReply::TooManyRedirectsError)) ||
                            error == QNetworkReply::UnknownNetworkError ||
                            (code >= int(QNetworkReply::ProxyConnectionRefusedError) &&
                             code <= int(QNetworkReply::UnknownProxyError)) ||
                            error == QNetworkReply::ProtocolFailure;
        return broken ? std::optional(ErrorKind::Unknown) : std::nullopt;
    }
    switch (error) {
    case QNetworkReply::TimeoutError:
        return ErrorKind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return sslFailed ? ErrorKind::BadCertificate : ErrorKind::ConnectionError;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return ErrorKind::ConnectionError;
    default:
        return ErrorKind::Unknown;
    }
}

// Why a finished answer cannot be taken as whole, or nothing. Qt finishes some broken
// transfers as if they were complete: a close before the announced length is reached (rarely),
// a chunked body whose end chunk never came (when it sees the close before the missing data),
// and a chunk size line that is not a number, which it reads as the end chunk.
// HTTP/2 frames every answer itself and Qt reports a stream that did not end as an error, and
// redirects are Qt's own business; neither is checked here.
std::optional<QString> incompleteAnswer(const QByteArray& verb, int status, bool http2, const Headers& headers,
                                        const QByteArray& body) {
    const bool bodyExpected = verb != "HEAD" && status >= 200 && status != 204 && (status < 300 || status >= 400);
    if (!bodyExpected || http2)
        return std::nullopt;
    // Qt drops Content-Length when it inflates a compressed body, so a length still present
    // counts the bytes it handed over.
    if (const auto length = headers.value(QStringLiteral("Content-Length"))) {
        bool ok = false;
        const qint64 announced = length->trimmed().toLongLong(&ok);
        if (ok && body.size() < announced)
            return QStringLiteral("answer cut before its end (%1 of %2 bytes)").arg(body.size()).arg(announced);
        return std::nullopt;
    }
    // Without a length, a success that delivered nothing may have been cut before its first
    // byte: only "Content-Length: 0" (or 204) says the service sent an empty body. A cut later on
    // leaves a prefix of the body, which no JSON object or array parses as.
    if (body.isEmpty() && status < 300)
        return QStringLiteral("success without a length and without a byte of body");
    return std::nullopt;
}

// True when the arrays and objects of `text` nest no deeper than `limit`. Strings are skipped;
// the rest of the syntax is the parser's concern, except a closing bracket with nothing open.
bool nestingWithin(const QByteArray& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            if (--depth < 0)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Split before decoding: an encoded "/" ("%2F..%2F") stays inside its segment.
bool hasDotSegment(const QString& encodedPath) {
    const auto segments = encodedPath.split(QLatin1Char('/'));
    return std::any_of(segments.begin(), segments.end(), [](const QString& s) {
        const QString decoded = QUrl::fromPercentEncoding(s.toLatin1());
        return decoded == QLatin1String(".") || decoded == QLatin1String("..");
    });
}

} // namespace

Transport::Transport(QNetworkAccessManager* network)
    : network_(network ? network : sharedNetworkAccessManager()) {}

QCoro::Task<Response> Transport::send(RequestOptions options) const {
    QPointer<QNetworkAccessManager> network = network_;
    const QUrl url = options.url();
    const QString scheme = url.scheme();
    if (!network)
        throw HttpError(ErrorKind::ConnectionError, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("no network access manager"));
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw HttpError(ErrorKind::ConnectionError, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("not an absolute http(s) address"));
    // An id turned into "." or ".." would climb out of its place in the path.
    if (hasDotSegment(url.path(QUrl::FullyEncoded)))
        throw HttpError(ErrorKind::Unknown, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("dot segment in the request path"));
    // The work that asks is over (its page or its session ended): nothing leaves.
    const std::shared_ptr<async::Cancellation> cancellation = async::currentCancellation();
    if (cancellation && cancellation->cancelled())
        throw HttpError(ErrorKind::Cancelled, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("request of cancelled work not sent"));

    QNetworkRequest request(url);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(0);

    QByteArray payload;
    const bool hasBody = options.body.has_value();
    if (hasBody) {
        payload = QByteArray::fromStdString(
            options.body->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        if (!options.headers.contains(QStringLiteral("Content-Type")))
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }

    const QByteArray verb = options.method.toUpper().toLatin1();
    QNetworkReply* reply = nullptr;
    // Without a body, no upload device: the network layer then reports when the request is out.
    if (hasBody)
        reply = network->sendCustomRequest(request, verb, payload);
    else if (verb == "GET")
        reply = network->get(request);
    else if (verb == "DELETE")
        reply = network->deleteResource(request);
    else
        reply = network->sendCustomRequest(request, verb);
    auto* watch = new ReplyWatch(reply, options, hasBody);
    // Aborted from the event loop, not inside whatever disposes the work.
    std::shared_ptr<void> abortOnCancel;
    if (cancellation)
        abortOnCancel = cancellation->onCancel([reply = QPointer<QNetworkReply>(reply)] {
            if (QNetworkReply* r = reply.data())
                QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
        });

    ReplyEnd end(reply);
    const bool kept = co_await end;
    abortOnCancel.reset();
    if (!kept)
        throw HttpError(ErrorKind::Cancelled, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("reply destroyed before its end"));

    const auto timedOut = watch->timedOut();
    const bool sslFailed = watch->sslFailed();
    const QNetworkReply::NetworkError error = reply->error();
    const QString detail = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const auto rawHeaders = reply->rawHeaderPairs();
    const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    // An aborted reply is closed: nothing to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    reply->deleteLater();

    if (timedOut)
        throw HttpError(*timedOut, std::move(options), std::nullopt, std::nullopt,
                        QStringLiteral("time-out"));
    const int statusCode = status.isValid() ? status.toInt() : 0;
    if (auto kind = failureKind(error, sslFailed, statusCode > 0)) {
        const bool cut = statusCode > 0 && *kind == ErrorKind::Unknown;
        const QString why = cut ? QStringLiteral("answer cut before its end: ") + detail : detail;
        HttpError failed(*kind, std::move(options), std::nullopt, std::nullopt, why);
        // Refused or nowhere to go: nothing of the request left this computer.
        if (statusCode == 0 &&
            (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError))
            failed.setUnreached();
        throw failed;
    }

    Response response;
    response.statusCode = statusCode;
    response.statusMessage = reason;
    for (const auto& [name, value] : rawHeaders)
        response.headers.set(QString::fromLatin1(name), QString::fromLatin1(value));
    if (auto why = incompleteAnswer(verb, statusCode, http2, response.headers, body))
        throw HttpError(ErrorKind::Unknown, std::move(options), std::nullopt, std::nullopt, *why);
    response.request = std::move(options);
    if (!body.isEmpty()) {
        const QString contentType =
            response.headers.value(QStringLiteral("Content-Type")).value_or(QString());
        if (isJsonContentType(contentType)) {
            // Too deep a body is refused unread, like one that does not parse.
            auto parsed = nestingWithin(body, maxJsonNesting)
                              ? nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false)
                              : nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
            if (parsed.is_discarded()) {
                response.data = body.toStdString();
                // An error answer keeps its text; a success that cannot be read is a failure.
                if (statusCode >= 200 && statusCode < 300) {
                    RequestOptions sent = response.request;
                    throw HttpError(ErrorKind::Unknown, std::move(sent), std::move(response), std::nullopt,
                                    QStringLiteral("the answer is not valid JSON"));
                }
            } else {
                response.data = std::move(parsed);
            }
        } else {
            response.data = QString::fromUtf8(body).toStdString();
        }
    }
    co_return response;
}

} // namespace korvane::http
