/*
 * Reads the yearly payment statistics from JSON and provides them per year. The provider at the
 * end sends the request and passes the body to StatistiquesPaiements::fromJson, which walks the
 * nested objects and gives each list a small reader for its entries. Those readers share two
 * helpers for numbers, so a missing figure becomes 0 everywhere, while a missing name or
 * structural object stops the whole reading with an exception.
 */
#include "features/frais/statistiques/data/statistiques_paiements_data.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace statistiques {

namespace {

using json::Json;

// Serves both counts and amounts: 12.9 reads 12.
qint64 entier(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop).value_or(0);
}

// Keeps the fraction, unlike entier: 87.5 stays 87.5.
double taux(const Json& json, const char* key) {
    return json::optionalReal(json, key).value_or(0);
}

// Reads one entry of "parClasse". Only the name is required; a class without figures is kept with
// zeros rather than rejected.
StatClasse classe(const Json& json) {
    StatClasse c;
    c.nom = json::requiredText(json, "nom");
    c.eleves = entier(json, "eleves");
    c.net = entier(json, "net");
    c.encaisse = entier(json, "encaisse");
    c.reste = entier(json, "reste");
    c.enRetard = entier(json, "enRetard");
    c.taux = taux(json, "taux");
    return c;
}

StatTranche tranche(const Json& json) {
    StatTranche t;
    t.libelle = json::requiredText(json, "libelle");
    t.net = entier(json, "net");
    t.paye = entier(json, "paye");
    t.enRetard = entier(json, "enRetard");
    t.taux = taux(json, "taux");
    return t;
}

StatMode mode(const Json& json) {
    StatMode m;
    m.mode = json::requiredText(json, "mode");
    m.montant = entier(json, "montant");
    m.nombre = entier(json, "nombre");
    m.part = taux(json, "part");
    return m;
}

EleveEnRetard eleveEnRetard(const Json& json) {
    EleveEnRetard e;
    e.eleveId = json::requiredText(json, "eleveId");
    e.nomComplet = json::requiredText(json, "nomComplet");
    e.classe = json::requiredText(json, "classe");
    e.reste = entier(json, "reste");
    return e;
}

} // namespace

StatistiquesPaiements StatistiquesPaiements::fromJson(const Json& json) {
    // Checks the shape first, so that an answer that is not an object is reported as such and not
    // as a missing key.
    json::object(json, "Statistiques de paiement");
    StatistiquesPaiements s;
    s.anneeAcademique = json::requiredText(json, "anneeAcademique");
    const Json& global = json::object(json::requiredKey(json, "global"), "Clé « global »");
    s.brut = entier(global, "brut");
    s.reductions = entier(global, "reductions");
    s.net = entier(global, "net");
    s.encaisse = entier(global, "encaisse");
    s.reste = entier(global, "reste");
    s.tauxRecouvrement = taux(global, "tauxRecouvrement");
    s.tauxReduction = taux(global, "tauxReduction");
    s.encaisseMois = entier(global, "encaisseMois");
    s.nombrePaiements = entier(global, "nombrePaiements");
    s.enAttenteValidation = entier(global, "enAttenteValidation");
    s.nombreEnAttenteValidation = entier(global, "nombreEnAttenteValidation");
    const Json& eleves = json::object(json::requiredKey(json, "eleves"), "Clé « eleves »");
    s.totalEleves = entier(eleves, "total");
    const Json& parStatut = json::object(json::requiredKey(eleves, "parStatut"), "Clé « parStatut »");
    // Status codes are taken as they come, with no list of known ones, so a new code needs no
    // change here. The map orders them by code, not as in the answer.
    for (const auto& [code, valeur] : parStatut.items()) {
        // Names the entry in a possible error, for example "parStatut.solde". The bytes need a
        // variable that lives as long as the pointer passed below.
        const QByteArray quoi = "Clé « parStatut." + QByteArray::fromStdString(code) + " »";
        const Json& v = json::object(valeur, quoi.constData());
        s.parStatut[QString::fromStdString(code)] = StatStatut{entier(v, "nombre"), taux(v, "part")};
    }
    s.parClasse = json::objectList(json, "parClasse", classe);
    s.parTranche = json::objectList(json, "parTranche", tranche);
    s.parMode = json::objectList(json, "parMode", mode);
    s.elevesEnRetard = json::objectList(json, "elevesEnRetard", eleveEnRetard);
    return s;
}

} // namespace statistiques

const state::Family<state::FutureProvider<statistiques::StatistiquesPaiements>, QString>
    statistiquesPaiementsProvider(
        [](state::Ref& ref, const QString& annee) -> QCoro::Task<statistiques::StatistiquesPaiements> {
            // Watched before the first suspension, so that a change of API client makes the
            // provider load again.
            const auto api = ref.watch(apiClientProvider);
            http::RequestParams params;
            // `annee` is a reference, so its text is copied into the query before the coroutine
            // waits.
            params.query = {{QStringLiteral("anneeAcademique"), annee}};
            auto requete = api->client().get(QStringLiteral("/frais/statistiques"), std::move(params));
            const http::Response reponse = co_await std::move(requete);
            co_return statistiques::StatistiquesPaiements::fromJson(reponse.data);
        },
        state::Options{.lifetime = state::Lifetime::AutoDispose, .keepPreviousData = true});

} // namespace korvane
