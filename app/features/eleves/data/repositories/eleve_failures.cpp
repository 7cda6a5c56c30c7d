/*
 * Sorts errors by type into failures and extracts their text for the logs. A web-service error is
 * matched through the AppException it carries, against a table read from top to bottom. Other
 * errors arrive as an exception_ptr and are rethrown locally so that catch clauses can tell their
 * type.
 */
#include "features/eleves/data/repositories/eleve_failures.h"

#include "core/network/api_error.h"
#include "core/utils/app_logger.h"
#include "framework/sql/sql_exception.h"

#include <array>

namespace korvane {

namespace {

// One row per AppException kind: its failure, and whether the exception's message is passed on
// (else the failure's standard text).
struct FailureRow {
    bool (*matches)(const AppException&);
    FailurePtr (*make)(const AppException&);
};

// The cast also accepts types derived from E. As the first matching row wins, a row for a derived
// type has to stand above the row of its base.
template <typename E> bool is(const AppException& e) {
    return dynamic_cast<const E*>(&e) != nullptr;
}

const std::array<FailureRow, 6> failureTable{{
    {is<ValidationException>,
     [](const AppException& e) -> FailurePtr {
         // The static_cast holds because make is called only after the same row's matches has
         // returned true.
         return ValidationFailure::make(e.message(), static_cast<const ValidationException&>(e).fieldErrors());
     }},
    {is<NotFoundException>, [](const AppException& e) -> FailurePtr { return NotFoundFailure::make(e.message()); }},
    {is<ForbiddenException>, [](const AppException&) -> FailurePtr { return ForbiddenFailure::standard(); }},
    {is<UnauthorizedException>, [](const AppException&) -> FailurePtr { return UnauthorizedFailure::standard(); }},
    {is<ServerException>, [](const AppException& e) -> FailurePtr { return ServerFailure::make(e.message()); }},
    {is<NetworkException>, [](const AppException& e) -> FailurePtr { return NetworkFailure::make(e.message()); }},
}};

} // namespace

FailurePtr eleveFailureFor(const http::HttpError& error) {
    if (const AppException* cause = appException(error)) {
        for (const FailureRow& row : failureTable) {
            if (row.matches(*cause))
                return row.make(*cause);
        }
    }
    // Reached when the error carries no AppException and also when its kind has no row in the
    // table.
    return UnknownFailure::standard();
}

FailurePtr eleveUnexpectedFailure(const std::exception_ptr& error, const QString& contexte) {
    // Logged before sorting, since the failures returned below carry a standard text and lose the
    // detail.
    appLogger().e(contexte, describe(error));
    try {
        std::rethrow_exception(error);
    } catch (const sql::SqlException&) {
        return CacheFailure::standard();
    } catch (...) {
        return UnknownFailure::standard();
    }
}

QString messageOf(const http::HttpError& error) {
    if (const AppException* cause = appException(error))
        return cause->message();
    return error.message().value_or(QString());
}

QString describe(const std::exception_ptr& error) {
    try {
        // The pointer must hold an exception: rethrowing a null exception_ptr is undefined
        // behaviour.
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        return messageOf(e);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace korvane
