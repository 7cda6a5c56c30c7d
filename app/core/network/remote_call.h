#pragma once

// Web-service calls as values. A repository runs each remote read through remoteCall and each
// write through remoteWrite, with its feature's failure table; the table, not code, says which
// failure and which text every HTTP outcome gives, and remoteWrite's one rule what became of a
// write (accepted, accepted with an unreadable answer, refused, or to be queued).
//
//   const FailureTable elevesFailures{{
//       networkRow(),
//       unauthorizedRow(),
//       {onStatus(404), FailureKind::NotFound, Wording::Fixed, QStringLiteral("Élève introuvable.")},
//       {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Conflit.")},
//       {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur.")},
//   }};
//   Result<Eleve> r = co_await remoteCall(elevesFailures, source->obtenir(id));

#include "core/errors/result.h"
#include "framework/async/settle.h"
#include "framework/http/http_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The Failure kinds a table row can give.
enum class FailureKind { Validation, Auth, Unauthorized, Forbidden, NotFound, Server, Network, Unknown };

// The AppException kinds the error interceptor attaches to the HTTP client's errors.
enum class CauseKind { Validation, NotFound, Forbidden, Unauthorized, Server, Network };

// What a row answers to.
struct When {
    enum class On { Status, NetworkError, Cause, AnyHttpError, OtherError };
    On on = On::AnyHttpError;
    int status = 0;
    CauseKind cause = CauseKind::Server;
};

// An answer with this HTTP status.
When onStatus(int status);
// A connection error, a connection time-out or a receive time-out, whatever answer is attached.
When onNetworkError();
// An HTTP error whose AppException is of this kind (the error interceptor's classification).
When onCause(CauseKind kind);
// Any HTTP error: the last row of a table, for statuses and transport errors no row names.
When onAnyHttpError();
// Anything raised that is not an HTTP error: a JSON of the wrong shape, a store error, ...
When onOtherError();

// Where a failure's text comes from. Every wording but Fixed falls back on the row's text.
enum class Wording {
    Fixed,           // the row's text
    Message,         // the answer's "message" when it is text
    DetailOrMessage, // the first value of the answer's "details" object (its first element when that
                     // value is an array) when it is non-empty text, else as Message
    Cause,           // the message of the AppException behind the error
    ErrorMessage,    // the HTTP error's own message (only errors that did not pass the error
                     // interceptor have one)
    Description,     // what() of the exception raised
};

struct FailureRow {
    When when;
    FailureKind kind = FailureKind::Unknown;
    Wording wording = Wording::Fixed;
    QString text;
    // A ValidationFailure keeps the field errors of a ValidationException cause.
    bool fieldErrors = false;
};

// The rows are tried in order and the first that answers wins. An HTTP error no row answers gives
// UnknownFailure's standard text; so does anything else raised, which is also logged as an error
// with `unexpectedLog`.
struct FailureTable {
    std::vector<FailureRow> rows;
    QString unexpectedLog = QStringLiteral("Échec inattendu d'un appel au service web");
};

// onNetworkError() → NetworkFailure "Problème de connexion. Vérifiez votre réseau.".
FailureRow networkRow();
// 401 → UnauthorizedFailure "Session expirée. Veuillez vous reconnecter.", whatever the answer says.
FailureRow unauthorizedRow();

// The table the staff services share (payroll, adjunct teachers, exams): the network and 401 rows,
// 400/422 "Données invalides.", 403 "Accès refusé.", then the service's own 404 and 409 texts, any
// other answer "Erreur serveur. Veuillez réessayer.", each preferring the answer's own words; what
// is raised otherwise "Une erreur inattendue est survenue.", logged under `unexpectedLog`.
FailureTable staffServiceFailures(QString notFound, QString conflict, QString unexpectedLog);

// The failure `table` gives for `error`; for a session the service ended (SessionEndedException),
// whatever the table, UnauthorizedFailure with the cause's words.
FailurePtr failureFor(const FailureTable& table, const http::HttpError& error);
// The failure `table` gives for anything raised; what is not an HTTP error is logged.
FailurePtr failureFor(const FailureTable& table, const std::exception_ptr& error);

// The message of the AppException behind `error`, when the error interceptor attached one.
std::optional<QString> causeMessage(const http::HttpError& error);

// The service refused this user: 403, or 401 once the token's refresh failed. A list refreshed
// with such an answer is not the user's to see, not even from the local store.
bool isAccessRefusal(const http::HttpError& error);

// A 4xx other than 401 (a token refresh that failed), 408 and 429: the service refused a write,
// and sending it again would change nothing.
bool isWriteRefusal(const http::HttpError& error);

// What became of a write sent to the service. One rule for every offline-first write:
// - Accepted: the service answered with a value;
// - AcceptedUnreadable: a success status whose answer could not be read (not JSON, wrong shape):
//   the service holds the change all the same;
// - Refused: the service refused it (isWriteRefusal), or the call raised something that is no
//   HTTP or JSON error (logged by the table);
// - ToQueue: no answer, or one worth sending again (401, 408, 429, 5xx). A repository that queues
//   nothing online gives `failure`.
enum class WriteOutcome { Accepted, AcceptedUnreadable, Refused, ToQueue };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Refused;
    FailurePtr failure;       // Refused and ToQueue: what the table gives
    bool answered = false;    // an answer came back, so the service holds what it holds
    bool notTaken = false;    // ToQueue: the service did not take it (notTaken), so it holds nothing of it
    QString detail;           // the error's text, for the logs
    std::exception_ptr error; // what the call raised, for a caller that lets it go on

    bool accepted() const {
        return outcome == WriteOutcome::Accepted || outcome == WriteOutcome::AcceptedUnreadable;
    }
    // ToQueue without an answer saying the service did not take it: it may hold the write already.
    bool mayBeHeld() const { return outcome == WriteOutcome::ToQueue && !notTaken; }
};

template <typename T> struct RemoteWrite : WriteResult {
    std::optional<T> answer; // Accepted only
};

// What a write that raised `error` became, by the rule above; a Refused error that is no HTTP
// error is logged by `table`.
WriteResult writeResultOf(const FailureTable& table, const std::exception_ptr& error);

// Runs a write and says what became of it. Never throws.
template <typename T>
QCoro::Task<RemoteWrite<T>> remoteWrite(const FailureTable& table, QCoro::Task<T> task) {
    auto appel = async::settle(std::move(task));
    async::Settled<T> fin = co_await std::move(appel);
    RemoteWrite<T> written;
    if (fin.error)
        static_cast<WriteResult&>(written) = writeResultOf(table, fin.error);
    else
        written.outcome = WriteOutcome::Accepted;
    written.answer = std::move(fin.value);
    co_return written;
}
QCoro::Task<RemoteWrite<Unit>> remoteWrite(const FailureTable& table, QCoro::Task<> task);

template <typename T> void remoteWrite(FailureTable&& table, QCoro::Task<T> task) = delete;

// Runs `task` and gives its value, or the failure `table` gives for what it raised. Never throws.
// The table must outlive the call (a constant of the feature).
template <typename T> QCoro::Task<Result<T>> remoteCall(const FailureTable& table, QCoro::Task<T> task) {
    auto appel = async::settle(std::move(task));
    async::Settled<T> fin = co_await std::move(appel);
    if (fin.error)
        co_return Result<T>::failure(failureFor(table, fin.error));
    co_return Result<T>::success(std::move(*fin.value));
}
QCoro::Task<Result<Unit>> remoteCall(const FailureTable& table, QCoro::Task<> task);

// A temporary table would be gone before the call ends.
template <typename T> void remoteCall(FailureTable&& table, QCoro::Task<T> task) = delete;

} // namespace korvane
