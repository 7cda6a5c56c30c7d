#include "features/etablissements/presentation/providers/en_tete_etablissement_provider.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "framework/http/http_error.h"
#include "framework/http/path_segment.h"

#include <exception>

namespace korvane {

namespace {

// The establishment the current header was fetched for.
std::optional<QString>& etablissementDuCourant() {
    static std::optional<QString> id;
    return id;
}

void installer(std::optional<EnTeteEtablissement> enTete, std::optional<QString> etablissementId) {
    EnTeteEtablissement::courant = std::move(enTete);
    etablissementDuCourant() = std::move(etablissementId);
}

// What the current header may still be used for after a failed load of `etablissementId`.
std::optional<EnTeteEtablissement> courantPour(const QString& etablissementId) {
    if (EnTeteEtablissement::courant && etablissementDuCourant() == etablissementId)
        return EnTeteEtablissement::courant;
    installer(std::nullopt, std::nullopt);
    return std::nullopt;
}

QCoro::Task<std::optional<EnTeteEtablissement>> chargerEnTete(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    if (!user || !user->etablissementId || user->etablissementId->isEmpty()) {
        installer(std::nullopt, std::nullopt);
        co_return std::nullopt;
    }
    const QString id = *user->etablissementId;
    const auto api = ref.read(apiClientProvider);
    const auto vivant = ref.lifeline();

    std::optional<http::Response> reponse;
    std::exception_ptr autreErreur;
    bool erreurHttp = false;
    auto requete = api->client().get(QStringLiteral("/etablissements/") + http::pathSegment(id));
    try {
        reponse = co_await std::move(requete);
    } catch (const http::HttpError&) {
        erreurHttp = true;
    } catch (...) {
        autreErreur = std::current_exception();
    }
    // A load overtaken by another user's must not touch the slot.
    if (!vivant)
        co_return std::nullopt;
    if (erreurHttp)
        co_return courantPour(id);
    if (autreErreur) {
        courantPour(id);
        std::rethrow_exception(autreErreur);
    }
    EnTeteEtablissement enTete;
    // An answer that is not an object is refused by the mapping.
    try {
        enTete = EnTeteEtablissement::fromJson(reponse->data);
    } catch (...) {
        courantPour(id);
        throw;
    }
    installer(enTete, id);
    co_return enTete;
}

} // namespace

const state::FutureProvider<std::optional<EnTeteEtablissement>> enTeteEtablissementProvider(chargerEnTete);

} // namespace korvane
