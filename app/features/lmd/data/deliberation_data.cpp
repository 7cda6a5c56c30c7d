#include "features/lmd/data/deliberation_data.h"

#include "framework/json/json_reading.h"

namespace korvane {

using Json = nlohmann::ordered_json;
using namespace lmd_lecture;

namespace {

QString texte(const Json& j, const char* key, const QString& defaut = {}) {
    return json::optionalText(j, key).value_or(defaut);
}

template <typename T> std::vector<T> liste(const Json& j, const char* key) {
    return json::mapObjects(_l(json::optionalKey(j, key)), key, T::fromJson);
}

const Json& objetOuVide(const Json& j, const char* key) {
    static const Json vide = Json::object();
    const Json* value = json::optionalKey(j, key);
    return value ? json::object(*value, key) : vide;
}

std::optional<double> reel(const Json& j, const char* key) {
    return _r(json::optionalKey(j, key));
}

} // namespace

UeColonne UeColonne::fromJson(const Json& j) {
    (void)json::optionalText(j, "libelle");
    return UeColonne{texte(j, "code"), reel(j, "ects").value_or(0.0)};
}

ResultatUe ResultatUe::fromJson(const Json& j) {
    return ResultatUe{texte(j, "code"), reel(j, "moyenne"), texte(j, "statut")};
}

ResultatSemestrePv ResultatSemestrePv::fromJson(const Json& j) {
    (void)json::optionalText(j, "decision");
    return ResultatSemestrePv{_i(json::optionalKey(j, "numero")), reel(j, "moyenne"),
                              reel(j, "creditsValides").value_or(0.0)};
}

LignePv LignePv::fromJson(const Json& j) {
    LignePv l;
    l.nomComplet = texte(j, "nomComplet");
    l.matricule = json::optionalText(j, "matricule");
    l.moyenne = reel(j, "moyenne");
    l.total = reel(j, "total");
    l.creditsValides = reel(j, "creditsValides").value_or(0.0);
    l.credits = reel(j, "credits").value_or(0.0);
    l.decision = texte(j, "decision");
    if (const Json* rang = json::optionalKey(j, "rang"))
        l.rang = _i(rang);
    l.mention = json::optionalText(j, "mention");
    l.ues = liste<ResultatUe>(j, "ues");
    l.semestres = liste<ResultatSemestrePv>(j, "semestres");
    return l;
}

ProcesVerbal ProcesVerbal::fromJson(const Json& j) {
    const Json& etablissement = objetOuVide(j, "etablissement");
    const Json& programme = objetOuVide(j, "programme");
    const Json& statistiques = objetOuVide(j, "statistiques");

    ProcesVerbal pv;
    pv.nom = texte(etablissement, "nom");
    pv.devise = json::optionalText(etablissement, "devise");
    pv.ville = json::optionalText(etablissement, "ville");
    for (const Json& t : _l(json::optionalKey(etablissement, "tutelles")))
        pv.tutelles.push_back(json::textForm(t));
    pv.libelle = texte(programme, "libelle");
    pv.specialite = json::optionalText(programme, "specialite");
    pv.departement = json::optionalText(programme, "departement");
    pv.niveau = texte(j, "niveau");
    pv.anneeAcademique = texte(j, "anneeAcademique");
    if (const Json* semestre = json::optionalKey(j, "semestre"); semestre && semestre->is_object())
        pv.semestre = _i(json::optionalKey(*semestre, "numero"));
    for (const Json& n : _l(json::optionalKey(j, "semestres")))
        pv.semestres.push_back(_i(&n));
    pv.ues = liste<UeColonne>(j, "ues");
    pv.lignes = liste<LignePv>(j, "lignes");
    pv.inscrits = _i(json::optionalKey(statistiques, "inscrits"));
    pv.deliberes = _i(json::optionalKey(statistiques, "deliberes"));
    pv.reussis = _i(json::optionalKey(statistiques, "reussis"));
    pv.echecs = _i(json::optionalKey(statistiques, "echecs"));
    pv.incomplets = _i(json::optionalKey(statistiques, "incomplets"));
    pv.tauxReussite = reel(statistiques, "tauxReussite");
    pv.moyenneMax = reel(statistiques, "moyenneMax");
    pv.moyenneMin = reel(statistiques, "moyenneMin");
    pv.moyenneGenerale = reel(statistiques, "moyenneGenerale");
    return pv;
}

QCoro::Task<ProcesVerbal> chargerProcesVerbal(std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                              QString niveauId, QString anneeAcademique,
                                              std::optional<QString> semestreId) {
    const std::shared_ptr<ApiClient> api = service->api();
    http::RequestParams params;
    params.query = {{QStringLiteral("programmeId"), programmeId},
                    {QStringLiteral("niveauId"), niveauId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    if (semestreId)
        params.query.push_back({QStringLiteral("semestreId"), *semestreId});
    auto requete = api->client().get(QStringLiteral("/lmd/deliberation"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return ProcesVerbal::fromJson(json::object(reponse.data, "procesVerbal"));
}

} // namespace korvane
