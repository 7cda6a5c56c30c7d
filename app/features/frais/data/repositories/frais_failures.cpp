#include "features/frais/data/repositories/frais_failures.h"

#include "core/errors/failures.h"

namespace korvane {

const FailureTable& fraisFailures() {
    static const FailureTable table{
        {
            {onNetworkError(), FailureKind::Network, Wording::Fixed, NetworkFailure::standardMessage()},
            {onStatus(401), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            {onStatus(403), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            {onStatus(404), FailureKind::NotFound, Wording::Fixed, NotFoundFailure::standardMessage()},
            {onAnyHttpError(), FailureKind::Server, Wording::ErrorMessage, QStringLiteral("Erreur serveur")},
        },
        QStringLiteral("Échec inattendu d'un appel au service web des frais"),
    };
    return table;
}

bool estRefusPaiement(const http::HttpError& error) {
    const auto status = error.statusCode();
    if (!status || *status < 400 || *status > 499)
        return false;
    return *status != 401 && *status != 408 && *status != 429;
}

bool estAccepte(const http::HttpError& error) {
    const auto status = error.statusCode();
    return status && *status >= 200 && *status <= 299;
}

QString texteErreur(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        if (const auto cause = causeMessage(e))
            return *cause;
        return e.message().value_or(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace korvane
