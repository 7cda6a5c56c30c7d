/*
 * Fetches and saves module grade reports, their layouts and their templates over the web service.
 * A request coroutine builds its query or body, awaits the client's answer and, where a result is
 * expected, passes the JSON to a fromJson function. Those rely on the local helpers, which replace
 * many missing values with defaults but still refuse some wrong kinds by throwing. The service
 * methods catch nothing: messageReleve and refusReleve turn a caught exception into a text or a
 * failure. The providers at the end supply the service and its class list.
 */
#include "features/bulletins/data/releve_modules_service.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "framework/http/http_error.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"

#include <algorithm>

namespace korvane {

namespace {

using json::Json;

const QString kReleves = QStringLiteral("/releves-modules");

// Absent or null takes the default; anything else reads as its text, so this never fails.
QString texte(const Json& json, const char* key, const QString& defaut = {}) {
    const Json* value = json::optionalKey(json, key);
    return value ? json::textForm(*value) : defaut;
}

// A record without an identifier is kept under the text "null" instead of being refused. Two such
// records compare equal, so noteDe would match them.
QString identifiant(const Json& json, const char* key) {
    return texte(json, key, QStringLiteral("null"));
}

// Empty both for a missing key and for a value lenientReal cannot read; callers cannot tell the
// two apart.
std::optional<double> reel(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    return value ? json::lenientReal(*value) : std::nullopt;
}

// Only a JSON true counts. 1, "true" and null all read as false, without an error.
bool drapeau(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

// An array is the list; anything else, absent included, none.
const Json& listeReleveModules(const Json& json, const char* key) {
    // Static so that the reference returned for a missing list stays valid. Otherwise the
    // reference points into json, which must outlive its use.
    static const Json vide = Json::array();
    const auto it = json.find(key);
    return it != json.end() && it->is_array() ? *it : vide;
}

std::vector<QString> textes(const Json& json, const char* key) {
    std::vector<QString> lignes;
    for (const Json& element : listeReleveModules(json, key))
        lignes.push_back(json::textForm(element));
    return lignes;
}

// A value that is not an array gives an empty vector, while the elements of a real array go
// through mapObjects under a label such as Clé « modules ».
template <typename Read> auto objets(const Json& json, const char* key, Read&& read) {
    const QByteArray what = QByteArray("Clé « ") + key + " »";
    return json::mapObjects(listeReleveModules(json, key), what.constData(), std::forward<Read>(read));
}

// An object or absent; absent reads as an empty object.
const Json& sousObjet(const Json& json, const char* key) {
    static const Json vide = Json::object();
    const Json* value = json::optionalKey(json, key);
    if (!value)
        return vide;
    // Unlike a list of the wrong kind, which reads as empty, a present value that is not an object
    // is refused. The label is a named local so that its characters live through the call.
    const QByteArray what = QByteArray("Clé « ") + key + " »";
    return json::object(*value, what.constData());
}

std::optional<QDate> dateReleveModules(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    if (!value)
        return std::nullopt;
    // Unreadable text ends as no date, so a malformed birth date does not reject the pupil. The
    // day is taken as written, with no change of time zone: 2008-03-14T23:30:00Z gives 14 March
    // everywhere.
    const QString ecrit = json::textForm(*value);
    const QDate jour = QDate::fromString(ecrit, Qt::ISODate);
    if (jour.isValid())
        return jour;
    const QDateTime moment = QDateTime::fromString(ecrit, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.date();
    return std::nullopt;
}

// An absent number is sent as an explicit null, so its key stays in the body. A real 0 is sent as
// 0.
Json reelOuNull(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json texteOuNull(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

ModuleMaquette ModuleMaquette::fromJson(const Json& json) {
    ModuleMaquette m;
    m.matiereClasseId = identifiant(json, "matiereClasseId");
    m.libelle = texte(json, "libelle");
    // A missing or unreadable coefficient weighs 1; a coefficient of 0 is a value and stays 0.
    m.coefficient = reel(json, "coefficient").value_or(1);
    m.sansBilan = drapeau(json, "sansBilan");
    m.aDesNotes = drapeau(json, "aDesNotes");
    // The position is checked for its kind but not kept. Absent, null, 3 and 3.5 pass; "3" in
    // quotes throws.
    if (const Json* ordre = json::optionalKey(json, "ordre"); ordre && !ordre->is_number())
        throw json::JsonShapeError(QStringLiteral("Clé « ordre » : nombre attendu"));
    return m;
}

ModuleNote ModuleNote::fromJson(const Json& json) {
    ModuleNote n;
    n.matiereClasseId = identifiant(json, "matiereClasseId");
    // Stays empty when no grade was given, so it is not mistaken for a 0.
    n.note = reel(json, "note");
    n.observation = json::optionalText(json, "observation");
    return n;
}

// Counts entries that hold a number: grades 12, none and 0 give 2.
int EleveReleve::notesSaisies() const {
    return int(std::count_if(modules.begin(), modules.end(), [](const ModuleNote& n) { return n.note.has_value(); }));
}

// Returns the first match, or null when the pupil has no entry for the module. A non-null result
// can still have an empty note. The pointer leads into modules and is valid until that vector
// changes.
const ModuleNote* EleveReleve::noteDe(const QString& matiereClasseId) const {
    const auto it = std::find_if(modules.begin(), modules.end(),
                                 [&](const ModuleNote& n) { return n.matiereClasseId == matiereClasseId; });
    return it == modules.end() ? nullptr : &*it;
}

EleveReleve EleveReleve::fromJson(const Json& json) {
    EleveReleve e;
    e.eleveId = identifiant(json, "eleveId");
    e.nomComplet = texte(json, "nomComplet");
    e.matricule = json::optionalText(json, "matricule");
    e.dateNaissance = dateReleveModules(json, "dateNaissance");
    e.lieuNaissance = json::optionalText(json, "lieuNaissance");
    e.modules = objets(json, "modules", ModuleNote::fromJson);
    e.complet = drapeau(json, "complet");
    // Keeps three states, true, false and not stated, where drapeau would merge the last two.
    e.stageValide = json::optionalBool(json, "stageValide");
    e.observationSaisie = json::optionalText(json, "observationSaisie");
    e.observationGenerale = json::optionalText(json, "observationGenerale");
    // Checked for its kind only: the entry page computes its own preview.
    json::optionalText(json, "observationCalculee");
    // Totals and average are taken as the service sends them, not recomputed from the modules.
    e.totalNotes = reel(json, "totalNotes");
    e.totalCoefficients = reel(json, "totalCoefficients");
    e.moyenne = reel(json, "moyenne");
    return e;
}

RelevesModules RelevesModules::fromJson(const Json& json) {
    json::object(json, "Relevés par modules");
    const Json& etablissement = sousObjet(json, "etablissement");
    const Json& classe = sousObjet(json, "classe");
    RelevesModules r;
    r.modele = texte(json, "modele", QStringLiteral("releve"));
    // Falls back to the class name, then to empty text: with no filiere and a class named "L2",
    // the result is "L2". The school below falls back to nom in the same way.
    r.filiere = texte(json, "filiere", texte(classe, "nom"));
    r.systeme = json::optionalText(etablissement, "systeme");
    r.coordonnees = textes(etablissement, "coordonnees");
    r.tutelles = textes(etablissement, "tutelles");
    r.ecole = texte(etablissement, "ecole", texte(etablissement, "nom"));
    r.devise = json::optionalText(etablissement, "devise");
    r.signataire = texte(etablissement, "signataire", QStringLiteral("DE LA DIRECTRICE DES ETUDES"));
    r.ville = json::optionalText(etablissement, "ville");
    r.classe = texte(classe, "nom");
    r.anneeAcademique = texte(json, "anneeAcademique");
    r.classeSuivante = json::optionalText(json, "classeSuivante");
    r.modules = objets(json, "modules", ModuleMaquette::fromJson);
    r.eleves = objets(json, "eleves", EleveReleve::fromJson);
    return r;
}

ModeleReleve ModeleReleve::fromJson(const Json& json) {
    json::object(json, "Modèle de relevé");
    const Json& perso = sousObjet(json, "personnalise");
    ModeleReleve m;
    m.modele = texte(json, "modele", QStringLiteral("releve"));
    // Empty means that no custom value was set. tutelles and coordonnees are single texts here,
    // while RelevesModules holds them as lists of lines.
    m.filiere = json::optionalText(perso, "filiere");
    m.tutelles = json::optionalText(perso, "tutelles");
    m.ecole = json::optionalText(perso, "ecole");
    m.systeme = json::optionalText(perso, "systeme");
    m.coordonnees = json::optionalText(perso, "coordonnees");
    m.signataire = json::optionalText(perso, "signataire");
    return m;
}

ClasseReleve ClasseReleve::fromJson(const Json& json) {
    // Filled by position, so the order must match the declaration of ClasseReleve. All three are
    // texts, and a swap would still compile.
    return {identifiant(json, "id"), texte(json, "nom"), texte(json, "anneeAcademique")};
}

ReleveModulesService::ReleveModulesService(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<RelevesModules> ReleveModulesService::releves(QString classeId, QString anneeAcademique) {
    // The coroutine holds its own share of the client, and api_ is not read after the await, so
    // the request can finish even if the service is destroyed meanwhile. The parameters are taken
    // by value for the same need.
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("classeId"), classeId}, {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto requete = api->client().get(kReleves, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return RelevesModules::fromJson(reponse.data);
}

QCoro::Task<std::vector<ClasseReleve>> ReleveModulesService::classes() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/classes"));
    const http::Response reponse = co_await std::move(requete);
    // The answer may be a bare array or an object with a data key. Both are brought to the second
    // form so that one reader serves them; any other answer leaves the envelope empty and gives no
    // classes.
    Json enveloppe = Json::object();
    if (reponse.data.is_array())
        enveloppe["data"] = reponse.data;
    else if (reponse.data.is_object() && reponse.data.contains("data"))
        enveloppe["data"] = reponse.data["data"];
    std::vector<ClasseReleve> classes = objets(enveloppe, "data", ClasseReleve::fromJson);
    // Character-code order on both keys, as the service writes them.
    std::stable_sort(classes.begin(), classes.end(), [](const ClasseReleve& a, const ClasseReleve& b) {
        // Latest year first, then names ascending: 2023-2024 B, 2024-2025 A, 2023-2024 A becomes
        // 2024-2025 A, 2023-2024 A, 2023-2024 B. Names compare character by character, so "B10"
        // comes before "B2".
        if (a.anneeAcademique != b.anneeAcademique)
            return QString::compare(a.anneeAcademique, b.anneeAcademique, Qt::CaseSensitive) > 0;
        return QString::compare(a.nom, b.nom, Qt::CaseSensitive) < 0;
    });
    co_return classes;
}

QCoro::Task<std::vector<ModuleMaquette>> ReleveModulesService::maquette(QString classeId,
                                                                        QString anneeAcademique) {
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("classeId"), classeId}, {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto requete = api->client().get(kReleves + QStringLiteral("/maquette"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    // The bare answer is wrapped under a key so that objets can read it; an answer that is not an
    // array gives an empty layout.
    Json enveloppe = Json::object();
    enveloppe["modules"] = reponse.data;
    co_return objets(enveloppe, "modules", ModuleMaquette::fromJson);
}

Json ReleveModulesService::corpsMaquette(const QString& classeId, const QString& anneeAcademique,
                                         const std::vector<ModuleMaquette>& modules) {
    Json corps = Json::object();
    corps["classeId"] = classeId.toStdString();
    corps["anneeAcademique"] = anneeAcademique.toStdString();
    Json liste = Json::array();
    // Array position carries the order of the modules. matiereClasseId and aDesNotes are left out
    // of the body, so the caller's identifiers are not sent.
    for (const ModuleMaquette& m : modules) {
        Json module = Json::object();
        module["libelle"] = m.libelle.toStdString();
        module["coefficient"] = m.coefficient;
        module["sansBilan"] = m.sansBilan;
        liste.push_back(std::move(module));
    }
    corps["modules"] = std::move(liste);
    return corps;
}

QCoro::Task<void> ReleveModulesService::definirMaquette(QString classeId, QString anneeAcademique,
                                                        std::vector<ModuleMaquette> modules) {
    const auto api = api_;
    Json corps = corpsMaquette(classeId, anneeAcademique, modules);
    auto requete = api->client().put(kReleves + QStringLiteral("/maquette"), std::move(corps));
    // The answer's content is ignored, but the await is needed for completion and for errors to
    // reach the caller.
    co_await std::move(requete);
}

QCoro::Task<ModeleReleve> ReleveModulesService::modele(QString classeId) {
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("classeId"), classeId}};
    auto requete = api->client().get(kReleves + QStringLiteral("/modele"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return ModeleReleve::fromJson(reponse.data);
}

Json ReleveModulesService::corpsModele(const QString& classeId, const ModeleReleve& modele) {
    // The custom texts are sent flat beside modele, although ModeleReleve::fromJson reads them
    // under personnalise. An empty one goes out as null.
    Json corps = Json::object();
    corps["classeId"] = classeId.toStdString();
    corps["modele"] = modele.modele.toStdString();
    corps["filiere"] = texteOuNull(modele.filiere);
    corps["tutelles"] = texteOuNull(modele.tutelles);
    corps["ecole"] = texteOuNull(modele.ecole);
    corps["systeme"] = texteOuNull(modele.systeme);
    corps["coordonnees"] = texteOuNull(modele.coordonnees);
    corps["signataire"] = texteOuNull(modele.signataire);
    return corps;
}

QCoro::Task<void> ReleveModulesService::definirModele(QString classeId, ModeleReleve modele) {
    const auto api = api_;
    Json corps = corpsModele(classeId, modele);
    auto requete = api->client().put(kReleves + QStringLiteral("/modele"), std::move(corps));
    co_await std::move(requete);
}

Json ReleveModulesService::corpsEleve(const SaisieEleve& saisie) {
    // Starts as an object so that an entry without grades sends {} and not null. Grades are keyed
    // by module: m1 at 12.5 and m2 left blank give {"m1": 12.5, "m2": null}.
    Json notes = Json::object();
    for (const auto& [id, note] : saisie.notes)
        notes[id.toStdString()] = reelOuNull(note);
    Json corps = Json::object();
    corps["eleveId"] = saisie.eleveId.toStdString();
    corps["classeId"] = saisie.classeId.toStdString();
    corps["anneeAcademique"] = saisie.anneeAcademique.toStdString();
    corps["notes"] = std::move(notes);
    corps["stageValide"] = saisie.stageValide ? Json(*saisie.stageValide) : Json(nullptr);
    // Sent as text even when empty, unlike stageValide, which becomes null when undecided.
    corps["observationGenerale"] = saisie.observationGenerale.toStdString();
    return corps;
}

QCoro::Task<EleveReleve> ReleveModulesService::saisirEleve(SaisieEleve saisie) {
    const auto api = api_;
    Json corps = corpsEleve(saisie);
    auto requete = api->client().put(kReleves + QStringLiteral("/eleve"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    // EleveReleve::fromJson does not check that it was given an object, so the check is made here.
    json::object(reponse.data, "Relevé de l'élève");
    co_return EleveReleve::fromJson(reponse.data);
}

// Picks the most specific text available: the first detail, then the answer's message, then a
// connection text, then a generic one. error must hold an exception, since rethrowing a null
// pointer is undefined.
QString messageReleve(const std::exception_ptr& error) {
    const QString inattendue = QStringLiteral("Erreur inattendue.");
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        const auto& reponse = e.response();
        if (reponse && reponse->data.is_object()) {
            const Json& corps = reponse->data;
            const auto details = corps.find("details");
            if (details != corps.end() && details->is_object() && !details->empty()) {
                // Details keep the order the service wrote them in. The first may be a text or a
                // list of texts: {"note": ["Trop haute", "Invalide"]} gives "Trop haute". An empty
                // or non-text detail falls through to message.
                const Json* premier = &details->begin().value();
                if (premier->is_array() && !premier->empty())
                    premier = &premier->front();
                if (premier->is_string() && !premier->get_ref<const std::string&>().empty())
                    return QString::fromStdString(premier->get<std::string>());
            }
            const auto message = corps.find("message");
            if (message != corps.end() && message->is_string())
                return QString::fromStdString(message->get<std::string>());
        }
        // Reached when the answer held no usable text, or when there was no answer at all.
        if (e.kind() == http::ErrorKind::ConnectionError || e.kind() == http::ErrorKind::ConnectionTimeout)
            return QStringLiteral("Pas de connexion au serveur.");
        return inattendue;
    } catch (...) {
        return inattendue;
    }
}

FailurePtr refusReleve(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        // Only status 403 counts as a refusal. Any other exception is swallowed and gives null,
        // which tells the caller to handle the error in another way.
        if (e.statusCode() == 403)
            return ForbiddenFailure::make(messageReleve(error));
    } catch (...) {
    }
    return nullptr;
}

const state::Provider<std::shared_ptr<ReleveModulesService>> releveModulesProvider([](state::Ref& ref) {
    return std::make_shared<ReleveModulesService>(ref.watch(apiClientProvider));
});

const state::FutureProvider<std::vector<ClasseReleve>> classesReleveProvider(
    [](state::Ref& ref) -> QCoro::Task<std::vector<ClasseReleve>> {
        // The local pointer keeps the service alive until the list arrives, and ref is not used
        // after the await.
        const auto service = ref.watch(releveModulesProvider);
        auto classes = service->classes();
        co_return co_await std::move(classes);
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose});

} // namespace korvane
