/*
 * Reads SMS accounts from the API and turns request failures into text for the user. The
 * single-account provider follows the signed-in user and the chosen school, while the list
 * provider fetches every account. Neither catches a failed request, so the exception travels to
 * whoever reads the provider, and `messageErreur` can word it.
 */
#include "features/communication/presentation/providers/compte_sms_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "framework/http/http_error.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

const state::NotifierProvider<EcoleSmsChoisieNotifier> ecoleSmsChoisieProvider;

const state::FutureProvider<std::optional<CompteSms>>
    compteSmsProvider([](state::Ref& ref) -> QCoro::Task<std::optional<CompteSms>> {
        const auto user = ref.watch(currentUserProvider);
        const std::optional<QString> ecole = ref.watch(ecoleSmsChoisieProvider);
        const auto api = ref.watch(apiClientProvider);
        // All three watches come before this return, so choosing a school later runs the provider
        // again. Other roles go on without a choice, and their request then carries no
        // "etablissementId".
        if (!user || (user->role == UserRole::superAdmin && !ecole))
            co_return std::nullopt;
        http::RequestParams params;
        if (ecole)
            params.query = {{QStringLiteral("etablissementId"), *ecole}};
        auto requete = api->client().get(QStringLiteral("/sms/compte"), std::move(params));
        const http::Response reponse = co_await std::move(requete);
        co_return CompteSms::fromJson(reponse.data);
    });

const state::FutureProvider<std::vector<Json>>
    comptesSmsProvider([](state::Ref& ref) -> QCoro::Task<std::vector<Json>> {
        // Watched only so that the list is fetched again when the user changes.
        ref.watch(currentUserProvider);
        const auto api = ref.watch(apiClientProvider);
        auto requete = api->client().get(QStringLiteral("/sms/comptes"));
        const http::Response reponse = co_await std::move(requete);
        std::vector<Json> comptes;
        // A null body counts as no accounts rather than as a malformed list.
        if (reponse.data.is_null())
            co_return comptes;
        for (const Json& c : json::array(reponse.data, "Comptes SMS"))
            comptes.push_back(json::object(c, "Compte SMS"));
        co_return comptes;
    });

namespace communication {

// Looks for the most precise text first: "errors", then "message", then the status. A 500 answer
// with neither key gives "Erreur du serveur (500)".
QString messageErreur(const std::exception& erreur) {
    const auto* http = dynamic_cast<const http::HttpError*>(&erreur);
    if (!http)
        return QString::fromUtf8(erreur.what());
    const auto& reponse = http->response();
    if (reponse && reponse->data.is_object()) {
        const Json& corps = reponse->data;
        // An empty "errors" object is passed over so that "message" still gets its turn.
        // ordered_json keeps the keys as received, which makes `begin()` the first error sent and
        // not the first alphabetically.
        if (const auto it = corps.find("errors"); it != corps.end() && it->is_object() && !it->empty()) {
            const Json& premier = it->begin().value();
            // A field may hold a list of texts or a single value; a list gives its first entry.
            if (premier.is_array() && !premier.empty())
                return json::textForm(premier.front());
            return json::textForm(premier);
        }
        if (const auto it = corps.find("message"); it != corps.end())
            return json::textForm(*it);
    }
    if (!reponse)
        return QStringLiteral("Pas de connexion au serveur");
    return QStringLiteral("Erreur du serveur (%1)").arg(reponse->statusCode);
}

// Rethrowing is the way to reach the object behind the pointer. The catch by reference keeps its
// dynamic type, which the HttpError test in the other overload needs. A null pointer gives a null
// string.
QString messageErreur(const std::exception_ptr& erreur) {
    if (!erreur)
        return {};
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception& e) {
        return messageErreur(e);
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace communication

} // namespace korvane
