/*
 * Loads deliberation minutes and turns the JSON answer into plain value types.
 * chargerProcesVerbal() sends the query and hands the answer to ProcesVerbal::fromJson(), which
 * reads the nested blocks and calls fromJson() for the unit columns and student lines; each line
 * reads its own unit and semester results the same way. Averages stay optional so that a missing
 * one is not taken for 0, while credits fall back to 0.
 */
#include "features/lmd/data/deliberation_data.h"

#include "framework/json/json_reading.h"

namespace korvane {

using Json = nlohmann::ordered_json;
using namespace lmd_lecture;

namespace {

// T needs a static fromJson() that takes one JSON object, as the types below have.
template <typename T> std::vector<T> listeDeliberationData(const Json& j, const char* key) {
    return json::mapObjects(_l(json::optionalKey(j, key)), key, T::fromJson);
}

// Returns a reference, so the fallback is static: a local object would be gone once the function
// returns. With an absent block the caller reads an empty object, and its fields take their usual
// defaults without special cases.
const Json& objetOuVideDeliberationData(const Json& j, const char* key) {
    static const Json vide = Json::object();
    const Json* value = json::optionalKey(j, key);
    return value ? json::object(*value, key) : vide;
}

std::optional<double> reelDeliberationData(const Json& j, const char* key) {
    return _r(json::optionalKey(j, key));
}

} // namespace

// The libelle is read and dropped: the call only refuses a value of the wrong kind, as with the
// decision of a semester result.
UeColonne UeColonne::fromJson(const Json& j) {
    (void)json::optionalText(j, "libelle");
    return UeColonne{json::textOr(j, "code"), reelDeliberationData(j, "ects").value_or(0.0)};
}

ResultatUe ResultatUe::fromJson(const Json& j) {
    return ResultatUe{json::textOr(j, "code"), reelDeliberationData(j, "moyenne"), json::textOr(j, "statut")};
}

ResultatSemestrePv ResultatSemestrePv::fromJson(const Json& j) {
    (void)json::optionalText(j, "decision");
    return ResultatSemestrePv{_i(json::optionalKey(j, "numero")), reelDeliberationData(j, "moyenne"),
                              reelDeliberationData(j, "creditsValides").value_or(0.0)};
}

LignePv LignePv::fromJson(const Json& j) {
    LignePv l;
    l.nomComplet = json::textOr(j, "nomComplet");
    l.matricule = json::optionalText(j, "matricule");
    l.moyenne = reelDeliberationData(j, "moyenne");
    l.total = reelDeliberationData(j, "total");
    l.creditsValides = reelDeliberationData(j, "creditsValides").value_or(0.0);
    l.credits = reelDeliberationData(j, "credits").value_or(0.0);
    l.decision = json::textOr(j, "decision");
    // rang is filled only when the key is there. _i() gives a plain number, so calling it without
    // this test would give a rank to a student who has none.
    if (const Json* rang = json::optionalKey(j, "rang"))
        l.rang = _i(rang);
    l.mention = json::optionalText(j, "mention");
    l.ues = listeDeliberationData<ResultatUe>(j, "ues");
    l.semestres = listeDeliberationData<ResultatSemestrePv>(j, "semestres");
    return l;
}

ProcesVerbal ProcesVerbal::fromJson(const Json& j) {
    // These three references point into j or to the shared empty object, so they are used only
    // while j lives; the result copies what it needs.
    const Json& etablissement = objetOuVideDeliberationData(j, "etablissement");
    const Json& programme = objetOuVideDeliberationData(j, "programme");
    const Json& statistiques = objetOuVideDeliberationData(j, "statistiques");

    ProcesVerbal pv;
    pv.nom = json::textOr(etablissement, "nom");
    pv.devise = json::optionalText(etablissement, "devise");
    pv.ville = json::optionalText(etablissement, "ville");
    for (const Json& t : _l(json::optionalKey(etablissement, "tutelles")))
        pv.tutelles.push_back(json::textForm(t));
    pv.libelle = json::textOr(programme, "libelle");
    pv.specialite = json::optionalText(programme, "specialite");
    pv.departement = json::optionalText(programme, "departement");
    pv.niveau = json::textOr(j, "niveau");
    pv.anneeAcademique = json::textOr(j, "anneeAcademique");
    // This key decides the kind of minutes. An object such as {"numero": 3} sets semestre to 3,
    // while an absent key or a bare 3 leaves it empty, and estSemestriel() is then false.
    if (const Json* semestre = json::optionalKey(j, "semestre"); semestre && semestre->is_object())
        pv.semestre = _i(json::optionalKey(*semestre, "numero"));
    // Unlike "semestre", the entries of this list are read directly as numbers, not as objects
    // with a "numero".
    for (const Json& n : _l(json::optionalKey(j, "semestres")))
        pv.semestres.push_back(_i(&n));
    pv.ues = listeDeliberationData<UeColonne>(j, "ues");
    pv.lignes = listeDeliberationData<LignePv>(j, "lignes");
    pv.inscrits = _i(json::optionalKey(statistiques, "inscrits"));
    pv.deliberes = _i(json::optionalKey(statistiques, "deliberes"));
    pv.reussis = _i(json::optionalKey(statistiques, "reussis"));
    pv.echecs = _i(json::optionalKey(statistiques, "echecs"));
    pv.incomplets = _i(json::optionalKey(statistiques, "incomplets"));
    // The rate and the averages stay empty when the service gives none, unlike the counts above,
    // which are plain numbers.
    pv.tauxReussite = reelDeliberationData(statistiques, "tauxReussite");
    pv.moyenneMax = reelDeliberationData(statistiques, "moyenneMax");
    pv.moyenneMin = reelDeliberationData(statistiques, "moyenneMin");
    pv.moyenneGenerale = reelDeliberationData(statistiques, "moyenneGenerale");
    return pv;
}

// The parameters are taken by value so that the coroutine owns them for its whole run, whatever
// the caller does with its own copies during the wait.
QCoro::Task<ProcesVerbal> chargerProcesVerbal(std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                              QString niveauId, QString anneeAcademique,
                                              std::optional<QString> semestreId) {
    const std::shared_ptr<ApiClient> api = service->api();
    http::RequestParams params;
    params.query = {{QStringLiteral("programmeId"), programmeId},
                    {QStringLiteral("niveauId"), niveauId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    // Without a semestreId the key is left out altogether, not sent empty, and the query holds
    // three entries instead of four.
    if (semestreId)
        params.query.push_back({QStringLiteral("semestreId"), *semestreId});
    auto requete = api->client().get(QStringLiteral("/lmd/deliberation"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    // The body must be an object before any field is read. The minutes returned hold their own
    // values and do not depend on reponse.
    co_return ProcesVerbal::fromJson(json::object(reponse.data, "procesVerbal"));
}

} // namespace korvane
