#include "features/etablissements/data/repositories/etablissements_repository.h"

#include "core/utils/app_logger.h"
#include "framework/http/http_error.h"

#include <optional>
#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

enum class Genre { Validation, NonAutorise, Interdit, Introuvable, Serveur, Reseau };

// One outcome of a request: a status (0: any other status, or no answer) or a transport kind.
struct LigneEchec {
    int statut;
    Genre genre;
    const char* texte;
    bool texteFixe; // the answer's own words are not used
};

const LigneEchec kTransport[] = {
    {0, Genre::Reseau, "Problème de connexion. Vérifiez votre réseau.", true},
};
const http::ErrorKind kGenresReseau[] = {http::ErrorKind::ConnectionError, http::ErrorKind::ConnectionTimeout,
                                         http::ErrorKind::ReceiveTimeout};

const LigneEchec kStatuts[] = {
    {400, Genre::Validation, "Données invalides.", false},
    {401, Genre::NonAutorise, "Session expirée. Veuillez vous reconnecter.", true},
    {403, Genre::Interdit, "Accès réservé au super administrateur.", false},
    {404, Genre::Introuvable, "Établissement introuvable.", false},
    {409, Genre::Validation, "Code établissement déjà utilisé.", false},
    {422, Genre::Validation, "Données invalides.", false},
    {0, Genre::Serveur, "Erreur serveur. Veuillez réessayer.", false},
};

std::optional<QString> texte(const Json& valeur) {
    if (!valeur.is_string())
        return std::nullopt;
    return QString::fromStdString(valeur.get<std::string>());
}

// The answer's own words: the first non-empty "details" value, in the answer's order, wins
// over "message".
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

FailurePtr echec(Genre genre, QString message) {
    switch (genre) {
    case Genre::Validation:
        return ValidationFailure::make(std::move(message));
    case Genre::NonAutorise:
        return UnauthorizedFailure::make(std::move(message));
    case Genre::Interdit:
        return ForbiddenFailure::make(std::move(message));
    case Genre::Introuvable:
        return NotFoundFailure::make(std::move(message));
    case Genre::Reseau:
        return NetworkFailure::make(std::move(message));
    case Genre::Serveur:
        break;
    }
    return ServerFailure::make(std::move(message));
}

FailurePtr depuisLigne(const LigneEchec& ligne, const std::optional<QString>& message) {
    if (!ligne.texteFixe && message)
        return echec(ligne.genre, *message);
    return echec(ligne.genre, QString::fromUtf8(ligne.texte));
}

template <typename T> QCoro::Task<Result<T>> envelopper(QCoro::Task<T> operation, const char* quoi) {
    FailurePtr resultat;
    try {
        T valeur = co_await std::move(operation);
        co_return Result<T>::success(std::move(valeur));
    } catch (const http::HttpError& e) {
        resultat = EtablissementsRepository::echecDe(e);
    } catch (const std::exception& e) {
        appLogger().e(QStringLiteral("Établissements : %1").arg(QLatin1String(quoi)), QString::fromUtf8(e.what()));
        resultat = UnknownFailure::standard();
    } catch (...) {
        appLogger().e(QStringLiteral("Établissements : %1").arg(QLatin1String(quoi)));
        resultat = UnknownFailure::standard();
    }
    co_return Result<T>::failure(std::move(resultat));
}

} // namespace

FailurePtr EtablissementsRepository::echecDe(const http::HttpError& error) {
    for (const auto genre : kGenresReseau)
        if (error.kind() == genre)
            return depuisLigne(kTransport[0], std::nullopt);
    const int statut = error.response() ? error.response()->statusCode : 0;
    const auto message = messageDe(error);
    for (const LigneEchec& ligne : kStatuts)
        if (ligne.statut == statut || ligne.statut == 0)
            return depuisLigne(ligne, message);
    return ServerFailure::make(QStringLiteral("Erreur serveur. Veuillez réessayer."));
}

EtablissementsRepository::EtablissementsRepository(std::shared_ptr<EtablissementsRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<Etablissement>>> EtablissementsRepository::lister() {
    const auto source = source_;
    co_return co_await envelopper(source->lister(), "liste");
}

QCoro::Task<Result<Etablissement>> EtablissementsRepository::creer(CreateEtablissementPayload payload) {
    const auto source = source_;
    co_return co_await envelopper(source->creer(std::move(payload)), "création");
}

QCoro::Task<Result<Etablissement>> EtablissementsRepository::modifier(QString id,
                                                                     ModifierEtablissementPayload payload) {
    const auto source = source_;
    co_return co_await envelopper(source->modifier(std::move(id), std::move(payload)), "modification");
}

} // namespace korvane
