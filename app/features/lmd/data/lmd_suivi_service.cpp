/*
 * Turns the JSON answers of the LMD endpoints into typed values and sends changes to programmes,
 * their structure, enrolments and grades. The fromJson functions nest: a programme reads its
 * levels, which read semesters, units and elements, and a transcript reads its units and elements
 * in the same way. The lmd_lecture helpers and the json:: readers decide what a missing or odd
 * value becomes. The service's coroutines build a request, await it and hand the body to those
 * readers. They catch nothing, so transport and reading errors reach the caller, who can pass them
 * to messageApi for a text. The providers at the end build the service and load programme data
 * through it.
 */
#include "features/lmd/data/lmd_suivi_service.h"

#include "core/core_providers.h"
#include "core/utils/decimal_formatter.h"
#include "features/lmd/data/datasources/lmd_remote_datasource.h"
#include "framework/http/http_error.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

#include <QStringList>

namespace korvane {

using Json = nlohmann::ordered_json;

namespace lmd_lecture {

// The result refers either to the caller's own node or to a shared empty array, so it must not
// outlive the JSON passed in. An object or a text where a list was expected reads as an empty
// list, not as an error.
const Json& _l(const Json* value) {
    static const Json vide = Json::array();
    return value && value->is_array() ? *value : vide;
}

// A missing value and a real 0 give the same result. Use _r where the two must stay distinct.
qint64 _i(const Json* value) {
    return value ? json::lenientInt64(*value).value_or(0) : 0;
}

// An empty result means "no figure", which callers keep apart from 0 for grades and averages.
std::optional<double> _r(const Json* value) {
    if (!value)
        return std::nullopt;
    // Text is trimmed and wrapped as JSON again before parsing, so " 12.5 " reads as 12.5.
    if (value->is_string())
        return json::lenientReal(Json(json::textForm(*value).trimmed().toStdString()));
    return json::lenientReal(*value);
}

// The boolean kind is tested before get, so 1 or the text "true" gives false instead of throwing.
bool _b(const Json* value) {
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace lmd_lecture

using namespace lmd_lecture;

namespace {

// The key serves twice: to find the list and as the label given to mapObjects. A missing key gives
// an empty vector.
template <typename T> std::vector<T> listeSuivi(const Json& j, const char* key) {
    return json::mapObjects(_l(json::optionalKey(j, key)), key, T::fromJson);
}

// The server's own words from an error answer: the first "details" value (or its first element),
// else "message".
std::optional<QString> texteServeur(const Json& body) {
    // A body that is plain text or a list has neither key, so the caller falls back on its own
    // wording.
    if (!body.is_object())
        return std::nullopt;
    const auto details = body.find("details");
    // The emptiness test must come before begin().value(), which has nothing to point at in an
    // empty object.
    if (details != body.end() && details->is_object() && !details->empty()) {
        // ordered_json keeps the keys as they were received, so "first" means first in the answer:
        // {"nom": ["Requis"], "code": ["Pris"]} gives "Requis".
        const Json* premier = &details->begin().value();
        // An empty array is left as it is; it then fails the text test below and "message" is
        // used.
        if (premier->is_array() && !premier->empty())
            premier = &premier->front();
        if (premier->is_string() && !premier->get<std::string>().empty())
            return QString::fromStdString(premier->get<std::string>());
    }
    return json::lenientText(body, "message");
}

// An object, or nothing when absent or null; any other kind throws.
const Json* objetOptionnel(const Json& j, const char* key) {
    // The pointer leads into j and is valid only while j lives.
    const Json* value = json::optionalKey(j, key);
    return value ? &json::object(*value, key) : nullptr;
}

// Lets a missing section be read like one with no keys, so each field takes its default without a
// null test. A section of the wrong kind still throws, through objetOptionnel.
const Json& objetOuVideSuivi(const Json& j, const char* key) {
    static const Json vide = Json::object();
    const Json* value = objetOptionnel(j, key);
    return value ? *value : vide;
}

// Each element gives one text, whatever its kind, so positions match the received list.
std::vector<QString> textesLmdSuivi(const Json& j, const char* key) {
    std::vector<QString> out;
    for (const Json& element : _l(json::optionalKey(j, key)))
        out.push_back(json::textForm(element));
    return out;
}

// Reads a day from a plain ISO date or from a date with a time. A missing key and an unreadable
// text both give nothing, so a bad date does not reject the whole transcript.
std::optional<QDate> dateIsoLmdSuivi(const Json& j, const char* key) {
    const Json* value = json::optionalKey(j, key);
    const QString ecrit = value ? json::textForm(*value) : QString();
    const QDate jour = QDate::fromString(ecrit, Qt::ISODate);
    if (jour.isValid())
        return jour;
    // date() takes the day as written, with no change to local time, so a moment near midnight
    // does not shift to the neighbouring day.
    const QDateTime moment = QDateTime::fromString(ecrit, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.date();
    return std::nullopt;
}

// For figures where missing counts as zero, such as credits and totals. Averages go through _r
// directly so that "none" survives.
double reel0(const Json& j, const char* key) {
    return _r(json::optionalKey(j, key)).value_or(0.0);
}

} // namespace

// Element of a programme's structure, as opposed to EcReleve, which carries a grade.
EcMaquette EcMaquette::fromJson(const Json& j) {
    EcMaquette ec;
    ec.id = json::textOr(j, "id");
    ec.libelle = json::textOr(j, "libelle");
    ec.coefficient = _i(json::optionalKey(j, "coefficient"));
    // Only the sum of the three kinds of hours is kept: 20 for heuresCm, 10 for heuresTd and no
    // heuresTp give 30. The split cannot be recovered from the result.
    ec.heures = _i(json::optionalKey(j, "heuresCm")) + _i(json::optionalKey(j, "heuresTd")) +
                _i(json::optionalKey(j, "heuresTp"));
    ec.type = json::textOr(j, "type", QStringLiteral("cm"));
    return ec;
}

// The id is read only for its kind check: a non-text id throws, while a text or missing one is
// dropped, since the type has no field for it.
UeMaquette UeMaquette::fromJson(const Json& j) {
    (void)json::optionalText(j, "id");
    UeMaquette ue;
    ue.code = json::textOr(j, "code");
    ue.libelle = json::textOr(j, "libelle");
    ue.ects = _r(json::optionalKey(j, "ects")).value_or(0.0);
    ue.ecs = listeSuivi<EcMaquette>(j, "ecs");
    return ue;
}

// Sums the units on each call, so it follows changes to ues: units of 6, 4.5 and 7 give 17.5, and
// no units give 0.
double SemestreMaquette::credits() const {
    double total = 0;
    for (const UeMaquette& ue : ues)
        total += ue.ects;
    return total;
}

// The libelle is checked for its kind and then dropped.
SemestreMaquette SemestreMaquette::fromJson(const Json& j) {
    (void)json::optionalText(j, "libelle");
    SemestreMaquette s;
    s.id = json::textOr(j, "id");
    // creerStructure looks semesters up by this number. A missing one becomes 0, which matches
    // none of the numbers it creates, as those start at 1.
    s.numero = _i(json::optionalKey(j, "numero"));
    s.ues = listeSuivi<UeMaquette>(j, "ues");
    return s;
}

NiveauMaquette NiveauMaquette::fromJson(const Json& j) {
    NiveauMaquette n;
    n.id = json::textOr(j, "id");
    // Kept in the case received; creerStructure compares it exactly with codes such as "l1", so
    // "L1" would count as another level.
    n.niveau = json::textOr(j, "niveau");
    n.semestres = listeSuivi<SemestreMaquette>(j, "semestres");
    return n;
}

// Reads the whole tree in one pass, so a reading error at any depth rejects the programme. domaine
// and etablissementId are only checked for their kind.
ProgrammeDetail ProgrammeDetail::fromJson(const Json& j) {
    (void)json::optionalText(j, "domaine");
    (void)json::optionalText(j, "etablissementId");
    ProgrammeDetail p;
    p.id = json::textOr(j, "id");
    p.code = json::textOr(j, "code");
    p.libelle = json::textOr(j, "libelle");
    // The default matters beyond display: creerStructure picks the level codes from it.
    p.cycle = json::textOr(j, "cycle", QStringLiteral("licence"));
    p.specialite = json::optionalText(j, "specialite");
    p.departement = json::optionalText(j, "departement");
    p.signataire = json::optionalText(j, "signataire");
    p.modeleReleve = json::textOr(j, "modeleReleve", QStringLiteral("releve"));
    // One single text here, whereas the transcript receives its entete as a list of lines.
    p.entete = json::optionalText(j, "entete");
    p.arrondi = json::textOr(j, "arrondi", QStringLiteral("troncature"));
    p.niveaux = listeSuivi<NiveauMaquette>(j, "niveaux");
    return p;
}

InscriptionSuivi InscriptionSuivi::fromJson(const Json& j) {
    InscriptionSuivi i;
    i.id = json::textOr(j, "id");
    i.etudiantNom = json::textOr(j, "etudiantNom", QStringLiteral("?"));
    i.niveauId = json::textOr(j, "niveauId");
    i.niveau = json::optionalText(j, "niveau");
    i.matricule = json::optionalText(j, "matricule");
    i.anneeAcademique = json::textOr(j, "anneeAcademique");
    // Left empty when there is no average yet, so it is not mistaken for an average of 0.
    i.moyenneAnnuelle = _r(json::optionalKey(j, "moyenneAnnuelle"));
    // Whole credits only: 22.5 is cut to 22.
    i.ectsObtenus = _i(json::optionalKey(j, "ectsObtenus"));
    i.anneeValidee = _b(json::optionalKey(j, "anneeValidee"));
    return i;
}

EtudiantChoix EtudiantChoix::fromJson(const Json& j) {
    // Goes through textForm, so a name part that is not a text does not throw here, unlike the
    // keys read with textOr.
    const auto partie = [&j](const char* key) {
        const Json* v = json::optionalKey(j, key);
        return v ? json::textForm(*v) : QString();
    };
    EtudiantChoix e;
    e.id = json::textOr(j, "id");
    // The trim removes the space left when one part is missing: "Martin" without prenoms gives
    // "MARTIN", and with both parts missing the name is empty.
    e.nomComplet = (partie("nom") + QLatin1Char(' ') + partie("prenoms")).trimmed().toUpper();
    e.matricule = json::optionalText(j, "matricule");
    return e;
}

// The type is checked for its kind but not kept. A missing note stays empty, distinct from a grade
// of 0.
EcReleve EcReleve::fromJson(const Json& j) {
    (void)json::optionalText(j, "type");
    EcReleve ec;
    ec.libelle = json::textOr(j, "libelle");
    ec.credits = _i(json::optionalKey(j, "credits"));
    ec.heures = _i(json::optionalKey(j, "heures"));
    ec.note = _r(json::optionalKey(j, "note"));
    return ec;
}

// Both averages and the moyenneJury flag are copied as sent; nothing is recomputed or
// cross-checked here.
UeReleve UeReleve::fromJson(const Json& j) {
    UeReleve ue;
    ue.ueId = json::textOr(j, "ueId");
    ue.code = json::textOr(j, "code");
    ue.libelle = json::textOr(j, "libelle");
    ue.ects = reel0(j, "ects");
    ue.creditsAcquis = reel0(j, "creditsAcquis");
    ue.moyenneCalculee = _r(json::optionalKey(j, "moyenneCalculee"));
    ue.moyenneJury = _b(json::optionalKey(j, "moyenneJury"));
    ue.moyenne = _r(json::optionalKey(j, "moyenne"));
    ue.decision = json::textOr(j, "decision");
    ue.ecs = listeSuivi<EcReleve>(j, "ecs");
    return ue;
}

// Flattens the nested sections of the answer into one value. All sections are located first, so
// one of the wrong kind throws before any field is read.
ReleveNotes ReleveNotes::fromJson(const Json& j) {
    const Json& etablissement = objetOuVideSuivi(j, "etablissement");
    const Json& programme = objetOuVideSuivi(j, "programme");
    const Json& etudiant = objetOuVideSuivi(j, "etudiant");
    // These four stay pointers, not empty objects, because their absence has a meaning of its own
    // below.
    const Json* semestre = objetOptionnel(j, "semestre");
    const Json* rappel = objetOptionnel(j, "rappel");
    const Json* annuelle = objetOptionnel(j, "annuelle");
    const Json* cycle = objetOptionnel(j, "cycle");

    ReleveNotes r;
    r.nom = json::textOr(etablissement, "nom");
    r.devise = json::optionalText(etablissement, "devise");
    r.ville = json::optionalText(etablissement, "ville");
    r.tutelles = textesLmdSuivi(etablissement, "tutelles");
    (void)json::optionalText(etablissement, "sousTitre");
    r.libelle = json::textOr(programme, "libelle");
    r.specialite = json::optionalText(programme, "specialite");
    r.departement = json::optionalText(programme, "departement");
    r.signataire = json::optionalText(programme, "signataire");
    r.modeleReleve = json::textOr(programme, "modeleReleve", QStringLiteral("releve"));
    // Must be a list: a single text under this key would read as no lines at all.
    r.entete = textesLmdSuivi(programme, "entete");
    r.nomComplet = json::textOr(etudiant, "nomComplet");
    r.matricule = json::optionalText(etudiant, "matricule");
    r.dateNaissance = dateIsoLmdSuivi(etudiant, "dateNaissance");
    r.lieuNaissance = json::optionalText(etudiant, "lieuNaissance");
    r.anneeAcademique = json::textOr(j, "anneeAcademique");
    r.classe = json::optionalText(j, "classe");
    // 0 stands for a missing semester section as well as for a missing number.
    r.semestre = semestre ? _i(json::optionalKey(*semestre, "numero")) : 0;
    r.ues = listeSuivi<UeReleve>(j, "ues");
    r.total = reel0(j, "total");
    r.credits = reel0(j, "credits");
    r.creditsValides = reel0(j, "creditsValides");
    r.moyenneCalculee = _r(json::optionalKey(j, "moyenneCalculee"));
    r.moyenneCorrigee = _b(json::optionalKey(j, "moyenneCorrigee"));
    r.observationJury = json::optionalText(j, "observationJury");
    r.moyenne = _r(json::optionalKey(j, "moyenne"));
    r.decision = json::optionalText(j, "decision");
    r.observation = json::optionalText(j, "observation");
    // There is no flag for this section; a filled rappelNumero marks its presence, and it is 0
    // when the section has no number.
    if (rappel) {
        r.rappelNumero = _i(json::optionalKey(*rappel, "numero"));
        r.rappelMoyenne = _r(json::optionalKey(*rappel, "moyenne"));
    }
    // The flag tells an annual section without an average from no annual section, which the
    // optional fields alone could not do. The cycle section below follows the same rule.
    if (annuelle) {
        r.aAnnuelle = true;
        r.moyenneAnnuelle = _r(json::optionalKey(*annuelle, "moyenne"));
        r.decisionAnnuelle = json::optionalText(*annuelle, "decision");
    }
    if (cycle) {
        r.aCycle = true;
        r.moyenneCycle = _r(json::optionalKey(*cycle, "moyenne"));
        r.decisionCycle = json::optionalText(*cycle, "decision");
    }
    return r;
}

// The grade and the absence are read independently; an absent entry that also carries a grade
// keeps both.
NoteSaisie NoteSaisie::fromJson(const Json& j) {
    NoteSaisie n;
    n.ecId = json::textOr(j, "ecId");
    n.session = json::textOr(j, "session", QStringLiteral("session_1"));
    n.note = _r(json::optionalKey(j, "note"));
    n.absent = _b(json::optionalKey(j, "absent"));
    return n;
}

QString fmtCredits(double value) {
    return DecimalFormatter::upToTwoDecimals(value);
}

// Keeps one entry per student in a single pass: annees remembers the year of the track currently
// held in parcours, and each enrolment either replaces both or is skipped. A body that is not a
// list gives an empty table.
QHash<QString, QString> parcoursDepuisInscriptions(const Json& body) {
    QHash<QString, QString> annees;
    QHash<QString, QString> parcours;
    int index = 0;
    for (const Json& element : _l(&body)) {
        // The label carries the position, such as "inscriptions[3]". The index advances before any
        // skip, so it matches the place in the received list.
        const QByteArray nom = "inscriptions[" + QByteArray::number(index++) + ']';
        const Json& ins = json::object(element, nom.constData());
        const QString etudiantId = json::textOr(ins, "etudiantId");
        // Without a student id there is no key to file the track under.
        if (etudiantId.isEmpty())
            continue;
        const QString annee = json::textOr(ins, "anneeAcademique");
        // Years are compared as text, which orders "2023-2024" before "2024-2025" as long as they
        // share that form. On equal years the later element in the list wins. A student not met
        // yet has an empty year, which is never greater, so the first enrolment is accepted.
        if (annees.value(etudiantId).compare(annee) > 0)
            continue;
        QStringList parties;
        const Json* niveau = json::optionalKey(ins, "niveau");
        parties << (niveau ? json::textForm(*niveau).toUpper() : QString());
        const Json* code = json::optionalKey(ins, "programmeCode");
        parties << (code ? json::textForm(*code) : QString());
        parties << annee;
        // Drops the empty parts so no stray separator appears: level l2 without a programme code
        // gives "L2 · 2024-2025".
        parties.removeAll(QString());
        // Both tables must change together, or a later comparison would use the year of a track no
        // longer held.
        annees.insert(etudiantId, annee);
        parcours.insert(etudiantId, parties.join(QStringLiteral(" · ")));
    }
    return parcours;
}

LmdSuiviService::LmdSuiviService(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<ProgrammeDetail> LmdSuiviService::programme(QString id) {
    // The coroutine holds its own reference to the client, and nothing after the wait touches
    // this, so the request can finish even if the service is destroyed meanwhile. The other
    // operations follow the same pattern and take their arguments by value for the same reason.
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/lmd/programmes/") + http::pathSegment(id));
    const http::Response reponse = co_await std::move(requete);
    // An answer that is not an object throws here, instead of giving a programme made of defaults.
    co_return ProgrammeDetail::fromJson(json::object(reponse.data, "programme"));
}

// Fills the gaps only: levels and semesters already in the argument are left alone. What exists is
// judged from that argument, so pass a freshly loaded programme. If a request fails, the error
// stops the loop and what was already created stays; calling again after a reload resumes from
// there.
QCoro::Task<> LmdSuiviService::creerStructure(ProgrammeDetail programme) {
    const auto api = api_;
    QStringList codes;
    // Any cycle other than master or doctorat takes the three licence levels.
    if (programme.cycle == QLatin1String("master"))
        codes = {QStringLiteral("m1"), QStringLiteral("m2")};
    else if (programme.cycle == QLatin1String("doctorat"))
        codes = {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")};
    else
        codes = {QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3")};

    // The position i gives both the level's ordre (i + 1) and its semester numbers.
    for (int i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        // Points into programme, which this coroutine owns and does not change, so it stays valid
        // across the waits below.
        const NiveauMaquette* existant = nullptr;
        for (const NiveauMaquette& n : programme.niveaux) {
            if (n.niveau == code) {
                existant = &n;
                break;
            }
        }
        // An existing level keeps its own id, whatever its form. A new one gets a predictable id:
        // programme "p7" and code "l2" give "p7_l2".
        const QString niveauId = existant ? existant->id : programme.id + QLatin1Char('_') + code;
        if (!existant) {
            Json corps{{"id", niveauId.toStdString()},
                       {"programmeId", programme.id.toStdString()},
                       {"niveau", code.toStdString()},
                       {"ordre", i + 1}};
            auto requete = api->client().post(QStringLiteral("/lmd/niveaux"), std::move(corps));
            // Awaited before the semesters are sent, because they refer to this level by niveauId.
            co_await std::move(requete);
        }
        // Two semesters per level, counted from the start of the cycle: l1 gives 1 and 2, l3 gives
        // 5 and 6, and m2 gives 3 and 4.
        for (const int numero : {2 * i + 1, 2 * i + 2}) {
            bool present = false;
            // A level just created has no semesters, so both are then sent.
            if (existant)
                for (const SemestreMaquette& s : existant->semestres)
                    present = present || s.numero == numero;
            if (present)
                continue;
            // The semester id is built from the programme, not from the level: "p7" and 3 give
            // "p7_s3".
            Json corps{{"id", (programme.id + QStringLiteral("_s") + QString::number(numero)).toStdString()},
                       {"niveauId", niveauId.toStdString()},
                       {"numero", numero},
                       {"libelle", (QStringLiteral("Semestre ") + QString::number(numero)).toStdString()}};
            auto requete = api->client().post(QStringLiteral("/lmd/semestres"), std::move(corps));
            co_await std::move(requete);
        }
    }
}

QCoro::Task<> LmdSuiviService::definirMaquette(QString semestreId, Json ues) {
    const auto api = api_;
    // The double braces build an object with one key: nlohmann reads a list of pairs that each
    // begin with a text as an object.
    Json corps{{"ues", std::move(ues)}};
    auto requete = api->client().put(
        QStringLiteral("/lmd/semestres/") + http::pathSegment(semestreId) + QStringLiteral("/maquette"),
        std::move(corps));
    co_await std::move(requete);
}

// The body uses the same seven keys that ProgrammeDetail::fromJson reads back, so a renamed key
// must change in both places.
QCoro::Task<> LmdSuiviService::modifierProgramme(QString id, ModificationProgramme m) {
    const auto api = api_;
    Json corps{{"libelle", m.libelle.toStdString()},
               {"specialite", m.specialite.toStdString()},
               {"departement", m.departement.toStdString()},
               {"signataire", m.signataire.toStdString()},
               {"modeleReleve", m.modeleReleve.toStdString()},
               {"entete", m.entete.toStdString()},
               {"arrondi", m.arrondi.toStdString()}};
    auto requete = api->client().put(QStringLiteral("/lmd/programmes/") + http::pathSegment(id), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<std::vector<InscriptionSuivi>> LmdSuiviService::inscriptions(QString programmeId) {
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("programmeId"), programmeId}};
    auto requete = api->client().get(QStringLiteral("/lmd/inscriptions"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    // Unlike programme, an answer that is not a list gives no enrolments instead of an error.
    co_return json::mapObjects(_l(&reponse.data), "inscriptions", InscriptionSuivi::fromJson);
}

QCoro::Task<> LmdSuiviService::inscrire(QString programmeId, QString etudiantId, QString niveauId,
                                        QString anneeAcademique) {
    const auto api = api_;
    // The id is chosen on this side and the answer is not read, so a caller who needs the new
    // enrolment must reload the list.
    Json corps{{"id", lmdClientId(QStringLiteral("ins_")).toStdString()},
               {"etudiantId", etudiantId.toStdString()},
               {"programmeId", programmeId.toStdString()},
               {"niveauId", niveauId.toStdString()},
               {"anneeAcademique", anneeAcademique.toStdString()}};
    auto requete = api->client().post(QStringLiteral("/lmd/inscriptions"), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<std::vector<EtudiantChoix>> LmdSuiviService::rechercherEtudiants(QString texteRecherche) {
    const auto api = api_;
    http::RequestParams params;
    // Asks for at most 30 hits; the caller cannot tell from the result whether more exist.
    params.query = {{QStringLiteral("recherche"), texteRecherche}, {QStringLiteral("limit"), QStringLiteral("30")}};
    auto requete = api->client().get(QStringLiteral("/eleves"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(lmd_detail::_asList(reponse.data), "eleves", EtudiantChoix::fromJson);
}

// Sends no programme filter and returns the body unread, in the form parcoursDepuisInscriptions
// takes. Shape errors therefore appear there, not here.
QCoro::Task<Json> LmdSuiviService::toutesInscriptions() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/lmd/inscriptions"));
    const http::Response reponse = co_await std::move(requete);
    co_return reponse.data;
}

QCoro::Task<ReleveNotes> LmdSuiviService::releve(QString inscriptionId, QString semestreId) {
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("semestreId"), semestreId}};
    auto requete = api->client().get(
        QStringLiteral("/lmd/inscriptions/") + http::pathSegment(inscriptionId) + QStringLiteral("/releve"),
        std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return ReleveNotes::fromJson(json::object(reponse.data, "releve"));
}

namespace {

// Only the id is passed through pathSegment; suite is appended as it stands, so it must already be
// valid in a path.
QString cheminInscription(const QString& inscriptionId, const char* suite) {
    return QStringLiteral("/lmd/inscriptions/") + http::pathSegment(inscriptionId) + QLatin1Char('/') +
           QLatin1String(suite);
}

// Gives an explicit null, so the key stays in the body when there is no figure.
Json nombreOuNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

// Entries of both sessions come in one list; NoteSaisie::session tells them apart.
QCoro::Task<std::vector<NoteSaisie>> LmdSuiviService::notes(QString inscriptionId) {
    const auto api = api_;
    auto requete = api->client().get(cheminInscription(inscriptionId, "notes"));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(_l(&reponse.data), "notes", NoteSaisie::fromJson);
}

// Sends the grades of one session in a single request. The notes list decides what is sent: an id
// found only in absents produces no element.
QCoro::Task<> LmdSuiviService::enregistrerNotes(QString inscriptionId, QString session, NotesParEc notes,
                                                QSet<QString> absents) {
    const auto api = api_;
    Json listeSuivi = Json::array();
    for (const auto& [ecId, note] : notes) {
        // Absence wins over a grade: 12.5 entered for an element that is also in absents goes out
        // as a null note with absent true.
        const bool absent = absents.contains(ecId);
        Json element{{"ecId", ecId.toStdString()}, {"note", absent ? Json(nullptr) : nombreOuNull(note)}};
        // The key is added only for an absence; other elements go without it instead of carrying
        // false.
        if (absent)
            element["absent"] = true;
        listeSuivi.push_back(std::move(element));
    }
    Json corps{{"session", session.toStdString()}, {"notes", std::move(listeSuivi)}};
    auto requete = api->client().post(cheminInscription(inscriptionId, "notes"), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<> LmdSuiviService::corrigerMoyenneSemestre(QString inscriptionId, QString semestreId,
                                                       std::optional<double> moyenne,
                                                       std::optional<QString> observation,
                                                       NotesParEc moyennesUe) {
    const auto api = api_;
    // Starts as an array so that no unit averages gives [] and not null.
    Json ues = Json::array();
    for (const auto& [ueId, valeur] : moyennesUe)
        ues.push_back({{"ueId", ueId.toStdString()}, {"moyenne", nombreOuNull(valeur)}});
    // A missing observation is sent as null, while an empty text is sent as "", so the two remain
    // distinct in the request.
    Json corps{{"semestreId", semestreId.toStdString()},
               {"moyenne", nombreOuNull(moyenne)},
               {"observation", observation ? Json(observation->toStdString()) : Json(nullptr)},
               {"ues", std::move(ues)}};
    auto requete = api->client().put(cheminInscription(inscriptionId, "moyenne-semestre"), std::move(corps));
    co_await std::move(requete);
}

// Picks the text in order of precision: the server's own words, then a connection message, then a
// general one.
QString LmdSuiviService::messageApi(const std::exception_ptr& error) {
    const QString inattendue = QStringLiteral("Erreur inattendue.");
    // The error is thrown again because an exception_ptr can only be sorted by type through a
    // catch.
    try {
        // Rethrowing a null pointer is undefined, so an empty error skips to the last return.
        if (error)
            std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        // The response can be missing, for instance when no answer arrived. An answer without
        // usable text goes on to the tests below.
        if (e.response())
            if (auto texteSuivi = texteServeur(e.response()->data))
                return *texteSuivi;
        if (e.kind() == http::ErrorKind::ConnectionError || e.kind() == http::ErrorKind::ConnectionTimeout)
            return QStringLiteral("Pas de connexion au serveur.");
        return inattendue;
    } catch (...) {
        // Reading errors such as json::JsonShapeError end here, so their technical details are not
        // shown.
        return inattendue;
    }
    return inattendue;
}

// The service is held by shared_ptr, so a loader that took it keeps it alive until its call ends.
const state::Provider<std::shared_ptr<LmdSuiviService>> lmdSuiviProvider([](state::Ref& ref) {
    return std::make_shared<LmdSuiviService>(ref.watch(apiClientProvider));
});

const state::Family<state::FutureProvider<ProgrammeDetail>, QString> programmeDetailProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<ProgrammeDetail> {
        // id is only a reference, so it is copied into the coroutine before the first wait. ref is
        // likewise used only before that point.
        const QString programmeId = id;
        const auto service = ref.watch(lmdSuiviProvider);
        auto appel = service->programme(programmeId);
        co_return co_await std::move(appel);
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose});

const state::Family<state::FutureProvider<std::vector<InscriptionSuivi>>, QString> inscriptionsProgrammeProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<std::vector<InscriptionSuivi>> {
        // Same precaution as for the programme: copy the id and fetch the service before waiting.
        const QString programmeId = id;
        const auto service = ref.watch(lmdSuiviProvider);
        auto appel = service->inscriptions(programmeId);
        co_return co_await std::move(appel);
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose, .keepPreviousData = true});

} // namespace korvane
