/*
 * Turns what a web-service call raises into values: a Failure with its text for reads, an outcome
 * for writes. Both remoteCall and remoteWrite settle their task first, so an exception arrives as
 * a stored pointer, which failureFor or writeResultOf rethrows to sort by type. An HTTP error is
 * then matched against the table's rows by answers; the winning row's text comes from wordingOf
 * and its failure from make. Row order decides the result, so specific rows must stand before
 * general ones.
 */
#include "core/network/remote_call.h"

#include "core/errors/exception_text.h"
#include "core/network/api_error.h"
#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

bool causeIs(const AppException* cause, CauseKind kind) {
    switch (kind) {
    case CauseKind::Validation:
        return dynamic_cast<const ValidationException*>(cause);
    case CauseKind::NotFound:
        return dynamic_cast<const NotFoundException*>(cause);
    case CauseKind::Forbidden:
        return dynamic_cast<const ForbiddenException*>(cause);
    case CauseKind::Unauthorized:
        return dynamic_cast<const UnauthorizedException*>(cause);
    case CauseKind::Server:
        return dynamic_cast<const ServerException*>(cause);
    case CauseKind::Network:
        return dynamic_cast<const NetworkException*>(cause);
    }
    return false;
}

bool answers(const When& when, const http::HttpError& error) {
    switch (when.on) {
    case When::On::Status:
        // An error without a status is an empty optional here and equals no number, not even
        // When's default of 0.
        return error.statusCode() == when.status;
    case When::On::NetworkError:
        // A send time-out or a cancellation is not among these kinds: it goes on to a later row
        // such as onAnyHttpError's.
        return error.kind() == http::ErrorKind::ConnectionError ||
               error.kind() == http::ErrorKind::ConnectionTimeout ||
               error.kind() == http::ErrorKind::ReceiveTimeout;
    case When::On::Cause:
        return causeIs(appException(error), when.cause);
    case When::On::AnyHttpError:
        return true;
    case When::On::OtherError:
        return false;
    }
    return false;
}

const Json& bodyOfRemoteCall(const http::HttpError& error) {
    static const Json none;
    return error.response() ? error.response()->data : none;
}

// Reads the first entry in the body's own order, which ordered_json keeps: {"details": {"nom":
// ["requis", "trop court"], "age": "invalide"}} gives "requis". Only that entry is tried, so an
// empty array, an empty text or a number there gives nothing even when a later field has text.
std::optional<QString> firstDetail(const Json& body) {
    if (!body.is_object())
        return std::nullopt;
    const auto details = body.find("details");
    if (details == body.end() || !details->is_object() || details->empty())
        return std::nullopt;
    const Json* first = &details->begin().value();
    if (first->is_array() && !first->empty())
        first = &first->front();
    if (!first->is_string() || first->get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(first->get<std::string>());
}

std::optional<QString> wordingOf(const FailureRow& row, const http::HttpError& error) {
    switch (row.wording) {
    case Wording::Fixed:
        return std::nullopt;
    case Wording::Message:
        return json::lenientText(bodyOfRemoteCall(error), "message");
    case Wording::DetailOrMessage:
        if (auto detail = firstDetail(bodyOfRemoteCall(error)))
            return detail;
        return json::lenientText(bodyOfRemoteCall(error), "message");
    case Wording::Cause:
        return causeMessage(error);
    case Wording::ErrorMessage:
        return error.message();
    case Wording::Description:
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

FailurePtr make(FailureKind kind, QString text, std::optional<FieldErrors> fields) {
    switch (kind) {
    case FailureKind::Validation:
        return ValidationFailure::make(std::move(text), std::move(fields));
    case FailureKind::Auth:
        return AuthFailure::make(std::move(text));
    case FailureKind::Unauthorized:
        return UnauthorizedFailure::make(std::move(text));
    case FailureKind::Forbidden:
        return ForbiddenFailure::make(std::move(text));
    case FailureKind::NotFound:
        return NotFoundFailure::make(std::move(text));
    case FailureKind::Server:
        return ServerFailure::make(std::move(text));
    case FailureKind::Network:
        return NetworkFailure::make(std::move(text));
    case FailureKind::Unknown:
        break;
    }
    return UnknownFailure::make(std::move(text));
}

} // namespace

// Each of these builders leaves the fields it does not set at When's defaults, and answers reads
// only the one that belongs to `on`.
When onStatus(int status) {
    return {When::On::Status, status};
}
When onNetworkError() {
    return {When::On::NetworkError};
}
When onCause(CauseKind kind) {
    return {When::On::Cause, 0, kind};
}
When onAnyHttpError() {
    return {When::On::AnyHttpError};
}
When onOtherError() {
    return {When::On::OtherError};
}

FailureRow networkRow() {
    return {onNetworkError(), FailureKind::Network, Wording::Fixed, NetworkFailure::standardMessage()};
}

FailureRow unauthorizedRow() {
    return {onStatus(401), FailureKind::Unauthorized, Wording::Fixed, UnauthorizedFailure::standardMessage()};
}

FailureTable staffServiceFailures(QString notFound, QString conflict, QString unexpectedLog) {
    const QString invalides = QStringLiteral("Données invalides.");
    // The status rows must stay ahead of onAnyHttpError, which would otherwise take every HTTP
    // error they name. A 409 with the message "Déjà inscrit" and no details gives a
    // ValidationFailure with those words; one without a body gives `conflict`. No row sets
    // fieldErrors, so these validation failures carry no per-field errors.
    return {{networkRow(),
             unauthorizedRow(),
             {onStatus(400), FailureKind::Validation, Wording::DetailOrMessage, invalides},
             {onStatus(422), FailureKind::Validation, Wording::DetailOrMessage, invalides},
             {onStatus(403), FailureKind::Forbidden, Wording::DetailOrMessage, QStringLiteral("Accès refusé.")},
             {onStatus(404), FailureKind::NotFound, Wording::DetailOrMessage, std::move(notFound)},
             {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, std::move(conflict)},
             {onAnyHttpError(), FailureKind::Server, Wording::DetailOrMessage,
              QStringLiteral("Erreur serveur. Veuillez réessayer.")},
             {onOtherError(), FailureKind::Unknown, Wording::Fixed,
              QStringLiteral("Une erreur inattendue est survenue.")}},
            std::move(unexpectedLog)};
}

FailurePtr failureFor(const FailureTable& table, const http::HttpError& error) {
    // Whatever the feature's table says of a 401 or of a request not sent, a session's end keeps
    // its words: the user is signing in again, not looking for the network.
    if (const auto* ended = error.causeAs<SessionEndedException>())
        return UnauthorizedFailure::make(ended->message());
    for (const FailureRow& row : table.rows) {
        if (!answers(row.when, error))
            continue;
        std::optional<FieldErrors> fields;
        if (row.fieldErrors) {
            if (const auto* validation = dynamic_cast<const ValidationException*>(appException(error)))
                fields = validation->fieldErrors();
        }
        return make(row.kind, wordingOf(row, error).value_or(row.text), std::move(fields));
    }
    return UnknownFailure::standard();
}

// HTTP errors go to the overload above and are not logged; everything else leaves through the
// empty handler and is logged below. `error` must hold an exception, as std::rethrow_exception
// requires.
FailurePtr failureFor(const FailureTable& table, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        return failureFor(table, e);
    } catch (...) {
    }
    appLogger().e(table.unexpectedLog, log::describeError(error));
    for (const FailureRow& row : table.rows) {
        // Rows for HTTP errors, onAnyHttpError included, are passed over, so a table without an
        // onOtherError row ends at the standard text.
        if (row.when.on != When::On::OtherError)
            continue;
        // Description is the only wording with a source here, since the others read an HTTP error;
        // they fall back on the row's text.
        const auto described = row.wording == Wording::Description ? log::exceptionText(error) : std::nullopt;
        return make(row.kind, described.value_or(row.text), std::nullopt);
    }
    return UnknownFailure::standard();
}

std::optional<QString> causeMessage(const http::HttpError& error) {
    if (const AppException* cause = appException(error))
        return cause->message();
    return std::nullopt;
}

// Settling the task first turns a throw into fin.error, so the coroutine goes on to a Result on
// both paths. `table` is held by reference across the wait.
QCoro::Task<Result<Unit>> remoteCall(const FailureTable& table, QCoro::Task<> task) {
    auto appel = async::settle(std::move(task));
    const async::Settled<void> fin = co_await std::move(appel);
    if (!fin.error)
        co_return success();
    co_return fail(failureFor(table, fin.error));
}

bool isWriteRefusal(const http::HttpError& error) {
    const auto status = error.statusCode();
    // For example 404, 409 and 422 are refusals; 401, 408, 429, 500 and an error with no status
    // are not.
    if (!status || *status < 400 || *status > 499)
        return false;
    return *status != 401 && *status != 408 && *status != 429;
}

// `error` and `detail` are filled first so that every outcome carries them; the two
// AcceptedUnreadable returns leave `failure` unset, the others set it.
WriteResult writeResultOf(const FailureTable& table, const std::exception_ptr& error) {
    WriteResult result;
    result.error = error;
    result.detail = describeException(error);
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        const auto status = e.statusCode();
        result.answered = status.has_value();
        // A success whose body is not JSON: the transport raised, the service holds the change.
        if (status && *status >= 200 && *status <= 299) {
            result.outcome = WriteOutcome::AcceptedUnreadable;
            return result;
        }
        // A 409 is Refused. A 503 is ToQueue with notTaken true, so mayBeHeld() is false; a 500 is
        // ToQueue with notTaken false, so the service may already hold the write.
        result.outcome = isWriteRefusal(e) ? WriteOutcome::Refused : WriteOutcome::ToQueue;
        result.notTaken = notTaken(e);
        result.failure = failureFor(table, e);
        return result;
    } catch (const json::JsonShapeError&) {
        result.outcome = WriteOutcome::AcceptedUnreadable;
        result.answered = true;
        return result;
    } catch (...) {
    }
    result.outcome = WriteOutcome::Refused;
    result.failure = failureFor(table, error);
    return result;
}

QCoro::Task<RemoteWrite<Unit>> remoteWrite(const FailureTable& table, QCoro::Task<> task) {
    auto appel = async::settle(std::move(task));
    const async::Settled<void> fin = co_await std::move(appel);
    RemoteWrite<Unit> written;
    if (fin.error)
        static_cast<WriteResult&>(written) = writeResultOf(table, fin.error);
    else
        written.outcome = WriteOutcome::Accepted;
    written.answer = Unit{};
    co_return written;
}

// With no status, as after a time-out, this is false: silence says nothing of the user's rights.
bool isAccessRefusal(const http::HttpError& error) {
    const auto status = error.statusCode();
    return status && (*status == 401 || *status == 403);
}

} // namespace korvane
