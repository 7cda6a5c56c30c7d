#include "features/communication/data/repositories/communication_repository.h"

#include "framework/http/http_error.h"

#include <optional>
#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> texte(const Json& valeur) {
    if (!valeur.is_string())
        return std::nullopt;
    return QString::fromStdString(valeur.get<std::string>());
}

// The answer's own words: a non-empty first "details" entry wins over "message".
std::optional<QString> messageDe(const http::HttpError& error) {
    if (!error.response() || !error.response()->data.is_object())
        return std::nullopt;
    const Json& corps = error.response()->data;
    std::optional<QString> message;
    if (const auto it = corps.find("message"); it != corps.end())
        message = texte(*it);
    if (const auto it = corps.find("details"); it != corps.end() && it->is_object() && !it->empty()) {
        const Json* premier = &it->begin().value();
        if (premier->is_array() && !premier->empty())
            premier = &premier->front();
        if (auto champ = texte(*premier); champ && !champ->isEmpty())
            message = champ;
    }
    return message;
}

// Calls an operation of the data source and turns what it raises into a failure.
template <typename T> QCoro::Task<Result<T>> envelopper(QCoro::Task<T> operation) {
    FailurePtr echec;
    try {
        T valeur = co_await std::move(operation);
        co_return Result<T>::success(std::move(valeur));
    } catch (const http::HttpError& e) {
        echec = CommunicationRepository::echecDe(e);
    } catch (...) {
        echec = UnknownFailure::standard();
    }
    co_return Result<T>::failure(std::move(echec));
}

} // namespace

CommunicationRepository::CommunicationRepository(std::shared_ptr<CommunicationRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<qint64>> CommunicationRepository::nombreNonLues() {
    const auto source = source_;
    co_return co_await envelopper(source->nombreNonLues());
}

FailurePtr CommunicationRepository::echecDe(const http::HttpError& error) {
    switch (error.kind()) {
    case http::ErrorKind::ConnectionError:
    case http::ErrorKind::ConnectionTimeout:
    case http::ErrorKind::ReceiveTimeout:
        return NetworkFailure::standard();
    default:
        break;
    }
    const auto message = messageDe(error);
    const auto ou = [&](const char* parDefaut) { return message.value_or(QString::fromUtf8(parDefaut)); };
    switch (error.statusCode().value_or(0)) {
    case 400:
    case 409:
    case 422:
        return ValidationFailure::make(ou("Données invalides."));
    case 401:
        return UnauthorizedFailure::standard();
    case 403:
        return ForbiddenFailure::make(ou("Accès refusé."));
    case 404:
        return NotFoundFailure::make(ou("Élément introuvable."));
    default:
        return ServerFailure::make(ou("Erreur serveur. Veuillez réessayer."));
    }
}

} // namespace korvane
