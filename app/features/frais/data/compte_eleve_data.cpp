/*
 * Reads a student's fee account from the web service's JSON and adds or withdraws reductions over
 * HTTP. compteEleveProvider calls charger, which hands the answer to CompteEleve::fromJson, and
 * that in turn uses the other fromJson functions for its lists. An error in a required key passes
 * up through these levels, so an account is read whole or not at all. Adding or withdrawing a
 * reduction does not update the account the provider holds; the caller has to reload it.
 */
#include "features/frais/data/compte_eleve_data.h"

#include "core/core_providers.h"
#include "core/errors/exception_text.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/utils/clock_id_generator.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

#include <algorithm>

namespace korvane {

namespace {

using json::Json;

// 1500.75 gives 1500. An absent key cannot be told from a real 0 here, so ReductionCompte reads
// its optional montant with optionalInt64 directly.
qint64 entierCompteEleve(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop).value_or(0);
}

// A text that does not read as a date gives nothing rather than failing the account.
std::optional<QDateTime> dateSouple(const std::optional<QString>& texte) {
    if (!texte)
        return std::nullopt;
    // The text is wrapped in a one-key object so that the reader used for strict dates parses it
    // too: both kinds accept the same formats and differ only in what a failure does.
    const Json porteur = {{"d", texte->toStdString()}};
    try {
        return json::requiredDateTime(porteur, "d");
    } catch (const json::JsonShapeError&) {
        return std::nullopt;
    }
}

// This path ends with a slash because an id always follows; kReductions has none, since the POST
// uses it bare and the DELETE adds its own.
const QString kComptes = QStringLiteral("/frais/comptes/");
const QString kReductions = QStringLiteral("/frais/bourses-remises");

} // namespace

// The amounts are taken as sent: net and reste are not recomputed from the others, nor checked
// against them.
EcheanceCompte EcheanceCompte::fromJson(const Json& json) {
    EcheanceCompte e;
    e.numeroTranche = entierCompteEleve(json, "numeroTranche");
    e.libelle = json::requiredText(json, "libelle");
    e.dateEcheance = json::requiredDateTime(json, "dateEcheance");
    e.brut = entierCompteEleve(json, "brut");
    e.reduction = entierCompteEleve(json, "reduction");
    e.net = entierCompteEleve(json, "net");
    e.paye = entierCompteEleve(json, "paye");
    e.reste = entierCompteEleve(json, "reste");
    e.statut = json::requiredText(json, "statut");
    return e;
}

PaiementCompte PaiementCompte::fromJson(const Json& json) {
    PaiementCompte p;
    p.id = json::requiredText(json, "id");
    p.numeroRecu = json::optionalText(json, "numeroRecu");
    // A payment whose date text cannot be parsed stays in the list without a date, unlike an
    // instalment, whose bad date fails the account.
    p.datePaiement = dateSouple(json::optionalText(json, "datePaiement"));
    p.montant = entierCompteEleve(json, "montant");
    p.mode = json::requiredText(json, "mode");
    p.statut = json::requiredText(json, "statut");
    return p;
}

ReductionCompte ReductionCompte::fromJson(const Json& json) {
    ReductionCompte r;
    r.id = json::requiredText(json, "id");
    r.categorie = json::requiredText(json, "categorie");
    r.type = json::requiredText(json, "type");
    r.libelle = json::optionalText(json, "libelle");
    // pourcentage and montant stay empty when absent, so a reduction given as a percentage is not
    // mistaken for one of 0 francs; montantCalcule falls back to 0.
    r.pourcentage = json::optionalReal(json, "pourcentage");
    r.montant = json::optionalInt64(json, "montant", json::Fraction::Drop);
    r.montantCalcule = entierCompteEleve(json, "montantCalcule");
    if (const Json* limites = json::optionalKey(json, "limitesAuxTypes")) {
        json::array(*limites, "Clé « limitesAuxTypes »");
        for (std::size_t i = 0; i < limites->size(); ++i) {
            // Each entry is wrapped under the list's own key so that requiredText can check it and
            // an error names "limitesAuxTypes". Without the key in the answer, the list stays
            // empty.
            const Json porteur = {{"limitesAuxTypes", (*limites)[i]}};
            r.limitesAuxTypes << json::requiredText(porteur, "limitesAuxTypes");
        }
    }
    r.organismeFinanceur = json::optionalText(json, "organismeFinanceur");
    return r;
}

// The early return also avoids a division by zero. 45000 paid of 60000 gives 0.75, and 70000 of
// 60000 is cut from about 1.17 to 1.
double CompteEleve::progression() const {
    if (net <= 0)
        return 1.0;
    return std::clamp(double(paye) / double(net), 0.0, 1.0);
}

CompteEleve CompteEleve::fromJson(const Json& json) {
    json::object(json, "Compte élève");
    CompteEleve c;
    const Json& eleve = json::object(json::requiredKey(json, "eleve"), "Clé « eleve »");
    c.id = json::requiredText(eleve, "id");
    c.etablissementId = json::optionalText(eleve, "etablissementId").value_or(QString());
    const QString prenoms = json::optionalText(eleve, "prenoms").value_or(QString());
    c.nomComplet = prenoms + QLatin1Char(' ') + json::requiredText(eleve, "nom").toUpper();
    c.matricule = json::optionalText(eleve, "matricule").value_or(QString());
    c.classeNom = json::optionalText(eleve, "classeNom");
    c.anneeAcademique = json::optionalText(json, "anneeAcademique");
    c.statut = json::requiredText(json, "statut");
    const Json& totaux = json::object(json::requiredKey(json, "totaux"), "Clé « totaux »");
    c.brut = entierCompteEleve(totaux, "brut");
    c.reductions = entierCompteEleve(totaux, "reductions");
    c.net = entierCompteEleve(totaux, "net");
    c.paye = entierCompteEleve(totaux, "paye");
    c.reste = entierCompteEleve(totaux, "reste");
    c.tropPercu = entierCompteEleve(totaux, "tropPercu");
    c.echeances = json::objectList(json, "echeances", EcheanceCompte::fromJson);
    // "reductions" occurs twice in the answer: inside "totaux" it is an amount, at the root it is
    // the list read here.
    c.reductionsAccordees = json::objectList(json, "reductions", ReductionCompte::fromJson);
    c.paiements = json::objectList(json, "paiements", PaiementCompte::fromJson);
    c.message = json::optionalText(json, "message");
    if (const Json* prochaine = json::optionalKey(json, "prochaineEcheance")) {
        json::object(*prochaine, "Clé « prochaineEcheance »");
        ProchaineEcheance p;
        p.numeroTranche = entierCompteEleve(*prochaine, "numeroTranche");
        p.reste = entierCompteEleve(*prochaine, "reste");
        // The key must be present, but its text may fail to parse: the next instalment then keeps
        // its number and remainder without a date.
        p.dateEcheance = dateSouple(json::requiredText(*prochaine, "dateEcheance"));
        c.prochaineEcheance = p;
    }
    return c;
}

CompteEleveDataSource::CompteEleveDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

// The client is copied into the coroutine before the wait, so the request does not depend on this
// object staying alive. Errors from reading the answer leave through the task just as HTTP errors
// do.
QCoro::Task<CompteEleve> CompteEleveDataSource::charger(QString eleveId) {
    const auto api = api_;
    auto requete = api->client().get(kComptes + http::pathSegment(eleveId));
    const http::Response reponse = co_await std::move(requete);
    co_return CompteEleve::fromJson(reponse.data);
}

Json CompteEleveDataSource::corpsReduction(const QString& id, const NouvelleReduction& r) {
    // The JSON type keeps insertion order, so the order of these statements is the order of the
    // keys sent. The first six are written even when empty; the rest are left out when there is
    // nothing to say. A 12.5 % discount with no label and no fee code gives those six and
    // "pourcentage".
    Json corps = Json::object();
    corps["id"] = id.toStdString();
    corps["categorie"] = r.categorie.toStdString();
    corps["type"] = r.type.toStdString();
    corps["eleveId"] = r.eleveId.toStdString();
    corps["etablissementId"] = r.etablissementId.toStdString();
    corps["anneeAcademique"] = r.anneeAcademique.toStdString();
    if (!r.libelle.isEmpty())
        corps["libelle"] = r.libelle.toStdString();
    // Presence decides, not the value: an amount of 0 would be written.
    if (r.montant)
        corps["montant"] = r.montant->francs();
    if (r.pourcentage)
        corps["pourcentage"] = *r.pourcentage;
    if (!r.limitesAuxTypes.isEmpty()) {
        Json codes = Json::array();
        for (const QString& code : r.limitesAuxTypes)
            codes.push_back(code.toStdString());
        corps["limitesAuxTypes"] = std::move(codes);
    }
    if (r.organismeFinanceur && !r.organismeFinanceur->isEmpty())
        corps["organismeFinanceur"] = r.organismeFinanceur->toStdString();
    return corps;
}

// The id is made here rather than by the web service, so calling again after a failure sends a new
// id, even for the same reduction.
QCoro::Task<> CompteEleveDataSource::ajouterReduction(NouvelleReduction reduction) {
    // The shared generator, so two reductions added within one clock tick keep distinct ids.
    Json corps = corpsReduction(ClockIdGenerator::microseconds(QStringLiteral("br_")), reduction);
    const auto api = api_;
    auto requete = api->client().post(kReductions, std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<> CompteEleveDataSource::supprimerReduction(QString reductionId) {
    const auto api = api_;
    auto requete = api->client().del(kReductions + QLatin1Char('/') + http::pathSegment(reductionId));
    co_await std::move(requete);
}

const state::Provider<std::shared_ptr<CompteEleveDataSource>> compteEleveDataSourceProvider(
    [](state::Ref& ref) { return std::make_shared<CompteEleveDataSource>(ref.watch(apiClientProvider)); });

// The local source keeps the data source alive until the account has arrived.
const state::Family<state::FutureProvider<CompteEleve>, QString> compteEleveProvider(
    [](state::Ref& ref, const QString& eleveId) -> QCoro::Task<CompteEleve> {
        const auto source = ref.watch(compteEleveDataSourceProvider);
        auto compte = source->charger(eleveId);
        co_return co_await std::move(compte);
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose, .keepPreviousData = true});

QString messageErreur(const std::exception_ptr& error) {
    return describeException(error, QStringLiteral("Erreur réseau"));
}

} // namespace korvane
