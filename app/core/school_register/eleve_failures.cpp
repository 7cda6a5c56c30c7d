#include "core/school_register/eleve_failures.h"

#include "core/utils/app_logger.h"
#include "framework/sql/sql_exception.h"

namespace korvane {

const FailureTable& elevesFailures() {
    static const FailureTable table{
        {
            {onCause(CauseKind::Validation), FailureKind::Validation, Wording::Cause,
             QStringLiteral("Données invalides."), true},
            {onCause(CauseKind::NotFound), FailureKind::NotFound, Wording::Cause,
             NotFoundFailure::standardMessage()},
            {onCause(CauseKind::Forbidden), FailureKind::Forbidden, Wording::Fixed,
             ForbiddenFailure::standardMessage()},
            {onCause(CauseKind::Unauthorized), FailureKind::Unauthorized, Wording::Fixed,
             UnauthorizedFailure::standardMessage()},
            {onCause(CauseKind::Server), FailureKind::Server, Wording::Cause,
             QStringLiteral("Erreur serveur.")},
            {onCause(CauseKind::Network), FailureKind::Network, Wording::Cause,
             NetworkFailure::standardMessage()},
        },
        QStringLiteral("Échec inattendu d'un appel au service web des élèves"),
    };
    return table;
}

FailurePtr eleveUnexpectedFailure(const std::exception_ptr& error, const QString& contexte) {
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
    if (const auto cause = causeMessage(error))
        return *cause;
    return error.message().value_or(QString());
}

QString describe(const std::exception_ptr& error) {
    try {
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
