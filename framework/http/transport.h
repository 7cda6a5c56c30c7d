#pragma once

#include "framework/http/http_error.h"
#include "framework/http/request_options.h"
#include "framework/http/response.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace korvane::http {

// The process's one network access manager, owned by the application object.
QNetworkAccessManager* sharedNetworkAccessManager();

// Sends one request over a QNetworkAccessManager with its own per-phase timers:
// - connecting: until the request starts going out (waiting for a free connection to the host
//   counts as connecting too);
// - sending: while the body goes out;
// - receiving: until the answer starts, then between two pieces of it.
// Redirects are followed within the same origin only, and TLS errors are never ignored.
class Transport {
public:
    explicit Transport(QNetworkAccessManager* network = nullptr);

    // Gives the answer whatever its status. Throws HttpError for a time-out, a failed
    // connection, a certificate error, a cancelled request, an address that is not absolute
    // http(s), an answer cut before its announced end, and a 2xx answer announced as JSON that
    // does not parse or nests deeper than maxJsonNesting.
    QCoro::Task<Response> send(RequestOptions options) const;

private:
    QPointer<QNetworkAccessManager> network_;
};

// How deep arrays and objects may nest in a JSON answer. Deeper bodies are refused before any
// value is built: copying or destroying a parsed value recurses once per level. The web service's
// answers nest a handful of levels.
inline constexpr int maxJsonNesting = 256;

// True when a Content-Type names JSON ("application/json", "text/json", "…+json").
bool isJsonContentType(const QString& contentType);

} // namespace korvane::http
