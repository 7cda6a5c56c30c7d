// The higher-education programmes: their list with counts worked out, one programme with its
// levels and semester templates, the creation of levels and semesters, the enrolments and their
// transcripts worked out from the grades.
// Writes: super administrator, head of establishment, censor; other staff read; parent 403.

#include "demo-service/demo_access.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_lmd.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace korvane::demo {

namespace lmd_routes {

// Answers the /lmd routes from the records of a DemoSchool and fills that store with sample
// programmes. Programmes, levels and semesters are chained by id; units and their elements live
// inside the semester record, while enrolments, grades and jury overrides are records of their own
// that point at them. A handler first checks the caller's right, then reaches its record through
// the programme the caller may see, checks the body, writes and answers. Averages and credits of a
// semester come from calculerSemestre, which feeds the transcripts, the minutes and the yearly
// figures alike. Those yearly figures are stored on the enrolment, so recalculerAnnee has to run
// after grades or overrides change.
const QString programmes = QStringLiteral("lmd_programmes");
// A level holds its "programmeId" and a semester its "niveauId". A semester has no direct link to
// its programme, so code that starts from one goes through the level to find who may see it.
const QString niveaux = QStringLiteral("lmd_niveaux");
const QString semestres = QStringLiteral("lmd_semestres");
const QString inscriptions = QStringLiteral("lmd_inscriptions");
// One record per enrolment, element and session. It repeats the "semestreId" so that grades can be
// filtered by semester without opening the template.
const QString notes = QStringLiteral("lmd_notes");
// The jury's overrides of one enrolment's semester, under "<enrolment id>_<semester id>".
const QString jury = QStringLiteral("lmd_jury");

// Fixes the refusal text for the write routes of this namespace; an empty optional means the
// caller may go on.
std::optional<DemoReply> refusEcriture(const DemoCall& call) {
    return demo::refusEcriture(call, QStringLiteral("Seule la direction modifie les programmes LMD."));
}

// Used both for duplicates (an id, a programme code, an enrolment for the same year) and for a
// template frozen by its grades.
DemoReply conflit(const QString& message) {
    return DemoReply::error(409, "CONFLICT", message);
}

DemoReply cree(Json body) {
    return {201, std::move(body)};
}

// Gives null both for an unknown id and for a programme the caller may not see, so the handlers
// answer the same "introuvable" in the two cases. The pointer leads into the stored record:
// handlers that change a programme work on a copy and put it back.
const Json* programmeVu(DemoCall& call, const QString& id) {
    const DemoRecord* p = call.school.findRecord(programmes, id);
    return p && voit(*call.caller, p->data) ? &p->data : nullptr;
}

// Scans the whole collection and returns copies, so a caller may alter the levels without touching
// the store.
std::vector<Json> niveauxDe(const DemoSchool& school, const QString& programmeId) {
    std::vector<Json> out;
    for (const DemoRecord& n : school.records(niveaux))
        if (textOf(n.data, "programmeId") == programmeId)
            out.push_back(n.data);
    // A level without "ordre" counts as 0 and comes first. The stable sort leaves levels of equal
    // order as the store lists them, which keeps the answers steady.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return a.value("ordre", 0) < b.value("ordre", 0);
    });
    return out;
}

// The order by "numero" matters beyond display: releve takes the last entry as the final semester
// of the level when it decides whether to add the cycle's average.
std::vector<Json> semestresDe(const DemoSchool& school, const QString& niveauId) {
    std::vector<Json> out;
    for (const DemoRecord& s : school.records(semestres))
        if (textOf(s.data, "niveauId") == niveauId)
            out.push_back(s.data);
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return a.value("numero", 0) < b.value("numero", 0);
    });
    return out;
}

// A unit's credits: its own "ects", else the sum of its elements' coefficients.
double creditsUe(const Json& ue) {
    // An "ects" of 0 is still a number and is kept as it is; the sum below serves just for units
    // whose "ects" is absent or not numeric.
    if (ue.contains("ects") && ue["ects"].is_number())
        return ue["ects"].get<double>();
    double total = 0;
    for (const Json& ec : ue.value("ecs", Json::array()))
        if (ec.contains("coefficient") && ec["coefficient"].is_number())
            total += ec["coefficient"].get<double>();
    return total;
}

// Takes the programme by value and adds the counts to that copy. They are worked out at each
// answer and not stored, so they cannot lag behind the levels, units and enrolments. The seeded
// prog_linfo gives 3 levels, 4 semesters of 3 units, hence 12 units and 120 credits.
Json avecComptes(const DemoSchool& school, Json p) {
    const QString id = textOf(p, "id").value_or(QString());
    const std::vector<Json> ns = niveauxDe(school, id);
    int nbUes = 0;
    double ects = 0;
    for (const Json& n : ns)
        for (const Json& s : semestresDe(school, textOf(n, "id").value_or(QString())))
            for (const Json& ue : s.value("ues", Json::array())) {
                ++nbUes;
                ects += creditsUe(ue);
            }
    // Counts enrolments, not persons: a student enrolled in L1 one year and in L2 the next counts
    // twice.
    int inscrits = 0;
    for (const DemoRecord& i : school.records(inscriptions))
        inscrits += textOf(i.data, "programmeId") == id ? 1 : 0;
    p["nbNiveaux"] = int(ns.size());
    p["nbUes"] = nbUes;
    // Rounded once, after the sum. Two units of 22.5 and 7.5 credits give 30; rounding each one
    // first would give 23 + 8 = 31.
    p["totalEcts"] = qint64(std::llround(ects));
    p["nbInscrits"] = inscrits;
    return p;
}

DemoReply listerProgrammes(DemoCall& call) {
    // The guard returns a ready reply when the caller is refused and an empty optional otherwise,
    // so it has to come before any access to the records. The other handlers open the same way.
    if (auto refus = refusLecture(call))
        return *refus;
    Json list = Json::array();
    // Programmes the caller may not see are left out silently instead of failing the whole list.
    for (const DemoRecord& p : call.school.records(programmes))
        if (voit(*call.caller, p.data))
            list.push_back(avecComptes(call.school, p.data));
    return DemoReply::ok(std::move(list));
}

// Creates a programme without levels; these are added afterwards through creerNiveau. The checks
// run from the body's shape to the fields, then duplicates, then the right on the establishment,
// and nothing is written before the last one.
DemoReply creerProgramme(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"programme", "Un objet programme est attendu."}});
    // Field errors are gathered in one object, so one reply can name several. Returning while it
    // is not empty is also what allows the optionals of the required fields to be dereferenced
    // below.
    Json details = champsManquants(*body, {"id", "code", "libelle", "cycle"});
    const QString cycle = textOf(*body, "cycle").value_or(QString());
    // An empty cycle is left to the missing-field check; without that test its message would be
    // replaced by the "unknown cycle" one.
    if (!cycle.isEmpty() && cycle != "licence" && cycle != "master" && cycle != "doctorat")
        details["cycle"] = Json::array({"Cycle inconnu : licence, master ou doctorat."});
    if (!details.empty())
        return invalide(std::move(details));
    const QString id = *textOf(*body, "id");
    // Normalised before the comparison with the stored codes: " l-info " becomes "L-INFO" and
    // meets the existing programme of that code.
    const QString code = textOf(*body, "code")->trimmed().toUpper();
    // The establishment named in the body wins over the caller's own. It therefore has to pass the
    // voit check made on the finished record further down.
    const QString etablissement =
        textOf(*body, "etablissementId").value_or(call.caller->etablissementId.value_or(QString()));
    if (call.school.findRecord(programmes, id))
        return conflit(QStringLiteral("Ce programme existe déjà."));
    // A code is unique within one establishment only; two establishments may each have their
    // "L-INFO". The id, checked just above, is unique over the whole collection.
    for (const DemoRecord& p : call.school.records(programmes))
        if (textOf(p.data, "code") == code && textOf(p.data, "etablissementId") == etablissement)
            return conflit(QStringLiteral("Un programme avec le code ") + code + QStringLiteral(" existe déjà."));
    // Status, transcript model and rounding start from fixed values whatever the body says. The
    // last two can be changed afterwards by modifierProgramme.
    Json p{{"id", utf8(id)},
           {"code", utf8(code)},
           {"libelle", utf8(textOf(*body, "libelle")->trimmed())},
           {"cycle", utf8(cycle)},
           {"dureeAnnees", body->value("dureeAnnees", Json(0))},
           {"domaine", textOrNull(nonBlank(*body, "domaine"))},
           {"etablissementId", utf8(etablissement)},
           {"statut", "actif"},
           {"modeleReleve", "releve"},
           {"arrondi", "troncature"}};
    // Made on the record as it would be stored, because the establishment may come from the body
    // and not from the caller.
    if (!voit(*call.caller, p))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    // The record is stored without the counts; avecComptes adds them to the reply alone.
    call.school.putRecord(programmes, p, call.now);
    return cree(avecComptes(call.school, p));
}

// Builds the tree of programme, levels and semesters by nesting copies, in the order given by
// niveauxDe and semestresDe. A level without semesters gets an empty list, not a missing key.
DemoReply obtenirProgramme(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const Json* p = programmeVu(call, call.param(QStringLiteral("id")));
    if (!p)
        return DemoReply::notFound(QStringLiteral("Programme introuvable."));
    Json detail = *p;
    Json ns = Json::array();
    // The level is taken by value because the loop adds its semesters to it and then moves it into
    // the result.
    for (Json n : niveauxDe(call.school, textOf(*p, "id").value_or(QString()))) {
        Json ss = Json::array();
        for (const Json& s : semestresDe(call.school, textOf(n, "id").value_or(QString())))
            ss.push_back(s);
        n["semestres"] = std::move(ss);
        ns.push_back(std::move(n));
    }
    detail["niveaux"] = std::move(ns);
    return DemoReply::ok(std::move(detail));
}

// A partial update: a key that is absent or not a text leaves the stored value as it was.
DemoReply modifierProgramme(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    const Json* existant = programmeVu(call, id);
    if (!existant)
        return DemoReply::notFound(QStringLiteral("Programme introuvable."));
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"programme", "Un objet programme est attendu."}});
    // Starting from a copy of the whole record keeps the fields the request does not name.
    Json p = *existant;
    // The list of keys that may change. Code, cycle, establishment and status are not in it, so
    // sending them has no effect. "modeleReleve" and "arrondi" steer the arithmetic of
    // calculerSemestre, not just the look of the transcript.
    for (const char* key : {"libelle", "specialite", "departement", "signataire", "modeleReleve", "entete", "arrondi"})
        if (const auto texte = textOf(*body, key))
            p[key] = utf8(*texte);
    call.school.putRecord(programmes, p, call.now);
    return DemoReply::ok(avecComptes(call.school, p));
}

// The level's id comes from the client and has to be new among the levels of all programmes, not
// just of this one.
DemoReply creerNiveau(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"niveau", "Un objet niveau est attendu."}});
    if (Json details = champsManquants(*body, {"id", "programmeId", "niveau"}); !details.empty())
        return invalide(std::move(details));
    // A programme the caller cannot see is refused here, so a level cannot be attached to it by
    // giving its id.
    if (!programmeVu(call, *textOf(*body, "programmeId")))
        return DemoReply::notFound(QStringLiteral("Programme introuvable."));
    if (call.school.findRecord(niveaux, *textOf(*body, "id")))
        return conflit(QStringLiteral("Ce niveau existe déjà."));
    // Without "ordre" the level gets 0 and sorts before the numbered ones in niveauxDe.
    Json n{{"id", utf8(*textOf(*body, "id"))},
           {"programmeId", utf8(*textOf(*body, "programmeId"))},
           {"niveau", utf8(*textOf(*body, "niveau"))},
           {"ordre", body->value("ordre", Json(0))}};
    call.school.putRecord(niveaux, n, call.now);
    return cree(std::move(n));
}

// Creates the semester empty; its units come later through definirMaquette, which needs the
// semester to exist.
DemoReply creerSemestre(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"semestre", "Un objet semestre est attendu."}});
    if (Json details = champsManquants(*body, {"id", "niveauId"}); !details.empty())
        return invalide(std::move(details));
    // The right is checked through the level's programme, since the body names the level alone. A
    // level that is unknown and one that is out of sight give the same answer.
    const DemoRecord* niveau = call.school.findRecord(niveaux, *textOf(*body, "niveauId"));
    if (!niveau || !programmeVu(call, textOf(niveau->data, "programmeId").value_or(QString())))
        return DemoReply::notFound(QStringLiteral("Niveau introuvable."));
    if (call.school.findRecord(semestres, *textOf(*body, "id")))
        return conflit(QStringLiteral("Ce semestre existe déjà."));
    // "ues" starts as an empty array so that the counts and the template reading find a list.
    // Until units come, the semester has no credits and therefore no average.
    Json s{{"id", utf8(*textOf(*body, "id"))},
           {"niveauId", utf8(*textOf(*body, "niveauId"))},
           {"numero", body->value("numero", Json(0))},
           {"libelle", textOrNull(textOf(*body, "libelle"))},
           {"ues", Json::array()}};
    call.school.putRecord(semestres, s, call.now);
    return cree(std::move(s));
}

// A template as the service keeps and answers it: a unit's credits as "ects" (its own when sent,
// else the sum of its elements'), an element's credits as "coefficient" and its hours as lecture
// hours; ids kept when sent, else given as the seeded ones are (<semester>_ue<i>, _ec<i><j>).
Json maquetteRecue(const QString& semestreId, const Json& ues) {
    // Gives the value just when the key holds a number, so a credit sent as text or as null counts
    // as not sent.
    const auto nombre = [](const Json& o, const char* cle) {
        return o.contains(cle) && o[cle].is_number() ? std::optional<double>(o[cle].get<double>()) : std::nullopt;
    };
    Json out = Json::array();
    int i = 0;
    for (const Json& u : ues) {
        if (!u.is_object())
            continue;
        // Counts the accepted units only. An entry that is not an object is dropped without
        // leaving a gap in the generated ids.
        ++i;
        Json ue = u;
        if (!ue.contains("id") || !ue["id"].is_string())
            ue["id"] = utf8(semestreId + "_ue" + QString::number(i));
        Json ecs = Json::array();
        double somme = 0;
        // Restarts with each unit, which is why generated element ids carry both numbers: in
        // semester "x_s1" the third element of the second unit becomes "x_s1_ec23".
        int j = 0;
        const Json elements = u.value("ecs", Json::array());
        for (const Json& e : elements.is_array() ? elements : Json::array()) {
            if (!e.is_object())
                continue;
            ++j;
            Json ec = e;
            if (!ec.contains("id") || !ec["id"].is_string())
                ec["id"] = utf8(semestreId + "_ec" + QString::number(i) + QString::number(j));
            // "credits" wins over a "coefficient" sent beside it and is removed once converted, so
            // that the stored element has one source for its weight. The conversion to int drops
            // the fraction: 4.5 is stored as 4.
            if (const auto credits = nombre(e, "credits")) {
                ec["coefficient"] = int(*credits);
                ec.erase("credits");
            } else if (!nombre(e, "coefficient")) {
                // Ensures that "coefficient" is a number in either branch; the sum below reads it
                // as a double and would throw on another type.
                ec["coefficient"] = 0;
            }
            // A single total of hours goes wholly to the lectures and the two other kinds are set
            // to 0. The transcript adds the three, so 24 hours sent are 24 hours shown.
            if (const auto heures = nombre(e, "heures")) {
                ec["heuresCm"] = int(*heures);
                ec["heuresTd"] = 0;
                ec["heuresTp"] = 0;
                ec.erase("heures");
            }
            if (!ec.contains("type"))
                ec["type"] = "cm";
            // Adds the coefficient as stored, after its conversion, so a unit without credits of
            // its own matches what its elements show.
            somme += ec["coefficient"].get<double>();
            ecs.push_back(std::move(ec));
        }
        ue["ecs"] = std::move(ecs);
        // Comes after the elements because the last resort is their sum. Unlike an element, a unit
        // keeps its fraction, so 22.5 credits stay 22.5. A numeric "ects" sent without "credits"
        // is already in the copy and is left alone.
        if (const auto credits = nombre(u, "credits")) {
            ue["ects"] = *credits;
            ue.erase("credits");
        } else if (!nombre(u, "ects")) {
            ue["ects"] = somme;
        }
        out.push_back(std::move(ue));
    }
    return out;
}

// Replaces the semester's whole list of units; nothing is merged with the former one, so units not
// sent again are gone.
DemoReply definirMaquette(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* existant = call.school.findRecord(semestres, id);
    // Climbs from the semester to its level and then to the programme. A break at any step leaves
    // a null level or programme and ends in the same not-found reply.
    const DemoRecord* niveau = existant ? call.school.findRecord(niveaux, textOf(existant->data, "niveauId").value_or(QString())) : nullptr;
    if (!niveau || !programmeVu(call, textOf(niveau->data, "programmeId").value_or(QString())))
        return DemoReply::notFound(QStringLiteral("Semestre introuvable."));
    // Grades point at elements by id. Replacing the template under them could leave grades without
    // an element, so one grade record of the semester, an absence included, is enough to block the
    // change.
    for (const DemoRecord& n : call.school.records(notes))
        if (textOf(n.data, "semestreId") == id)
            return conflit(QStringLiteral("La maquette ne se modifie plus une fois des notes saisies."));
    const auto body = call.request.json();
    if (!body || !body->is_object() || !body->contains("ues") || !(*body)["ues"].is_array())
        return invalide({{"ues", Json::array({"Une liste d'UE est attendue."})}});
    // Copying the record keeps the semester's number, label and level; just its units change.
    Json s = existant->data;
    s["ues"] = maquetteRecue(id, (*body)["ues"]);
    call.school.putRecord(semestres, s, call.now);
    return DemoReply::ok(std::move(s));
}

// Adds names and codes read from the student, level and programme at the time of the answer, so a
// renamed student shows the new name without touching the enrolment. A linked record that is not
// found simply leaves its keys out.
Json inscriptionListee(DemoSchool& school, const Json& i) {
    Json out = i;
    const DemoRecord* e = school.findRecord(QStringLiteral("eleves"), textOf(i, "etudiantId").value_or(QString()));
    if (e) {
        out["etudiantNom"] = utf8((textOf(e->data, "nom").value_or(QString()) + QLatin1Char(' ') +
                                   textOf(e->data, "prenoms").value_or(QString()))
                                      .trimmed());
        out["matricule"] = textOrNull(textOf(e->data, "matricule"));
    }
    if (const DemoRecord* n = school.findRecord(niveaux, textOf(i, "niveauId").value_or(QString())))
        out["niveau"] = n->data["niveau"];
    if (const DemoRecord* p = school.findRecord(programmes, textOf(i, "programmeId").value_or(QString())))
        out["programmeCode"] = p->data["code"];
    // A new enrolment carries no yearly figures until recalculerAnnee writes them. These defaults
    // give the list the same shape in both cases: no average, 0 credits, not validated.
    if (!out.contains("moyenneAnnuelle"))
        out["moyenneAnnuelle"] = nullptr;
    if (!out.contains("ectsObtenus"))
        out["ectsObtenus"] = 0;
    if (!out.contains("anneeValidee"))
        out["anneeValidee"] = false;
    return out;
}

DemoReply listerInscriptions(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    // The filter is optional; without it the enrolments of all programmes visible to the caller
    // are listed.
    const auto programmeId = call.request.queryValue(QStringLiteral("programmeId"));
    Json list = Json::array();
    for (const DemoRecord& i : call.school.records(inscriptions)) {
        if (programmeId && textOf(i.data, "programmeId") != *programmeId)
            continue;
        // Applied to each enrolment even with the filter, because the programme asked for may be
        // one the caller cannot see.
        if (!programmeVu(call, textOf(i.data, "programmeId").value_or(QString())))
            continue;
        list.push_back(inscriptionListee(call.school, i.data));
    }
    return DemoReply::ok(std::move(list));
}

// Links a student to a level for one academic year. The level must belong to the programme named
// and the student must be visible to the caller, not just the programme.
DemoReply inscrire(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"inscription", "Un objet inscription est attendu."}});
    Json details = champsManquants(*body, {"id", "etudiantId", "programmeId", "niveauId", "anneeAcademique"});
    const QString annee = textOf(*body, "anneeAcademique").value_or(QString());
    // An empty year is left to the missing-field message, as for the cycle of a programme.
    if (!annee.isEmpty() && !anneeValide(annee))
        details["anneeAcademique"] = Json::array({"Année académique invalide."});
    if (!details.empty())
        return invalide(std::move(details));
    const QString programmeId = *textOf(*body, "programmeId");
    const QString etudiantId = *textOf(*body, "etudiantId");
    if (!programmeVu(call, programmeId))
        return DemoReply::notFound(QStringLiteral("Programme introuvable."));
    const DemoRecord* niveau = call.school.findRecord(niveaux, *textOf(*body, "niveauId"));
    // Without this comparison an enrolment could name one programme and a level of another, and
    // its semesters would be computed with the wrong programme's model.
    if (!niveau || textOf(niveau->data, "programmeId") != programmeId)
        return DemoReply::notFound(QStringLiteral("Niveau introuvable."));
    const DemoRecord* etudiant = call.school.findRecord(QStringLiteral("eleves"), etudiantId);
    if (!etudiant || !voit(*call.caller, etudiant->data))
        return DemoReply::notFound(QStringLiteral("Étudiant introuvable."));
    if (call.school.findRecord(inscriptions, *textOf(*body, "id")))
        return conflit(QStringLiteral("Cette inscription existe déjà."));
    // One enrolment per student, programme and year. The level is not compared, so a second level
    // of the same programme in the same year is refused, while the next year is accepted.
    for (const DemoRecord& i : call.school.records(inscriptions))
        if (textOf(i.data, "etudiantId") == etudiantId && textOf(i.data, "programmeId") == programmeId &&
            textOf(i.data, "anneeAcademique") == annee)
            return conflit(QStringLiteral("L'étudiant est déjà inscrit dans ce programme pour ") + annee +
                           QStringLiteral("."));
    Json i{{"id", utf8(*textOf(*body, "id"))},
           {"etudiantId", utf8(etudiantId)},
           {"programmeId", utf8(programmeId)},
           {"niveauId", utf8(*textOf(*body, "niveauId"))},
           {"anneeAcademique", utf8(annee)}};
    call.school.putRecord(inscriptions, i, call.now);
    return cree(inscriptionListee(call.school, i));
}

// ---- transcripts ----

QString nomEtudiant(const Json& e) {
    return (textOf(e, "nom").value_or(QString()) + QLatin1Char(' ') +
            textOf(e, "prenoms").value_or(QString()))
        .trimmed();
}

// Two decimals, rounded half away from zero ("arrondi") or cut ("troncature").
double aDeuxDecimales(double v, const QString& arrondi) {
    const double centiemes = v * 100;
    // The tiny addition before cutting makes up for binary fractions: 1.15 * 100 comes out as
    // 114.99999999999999, which would be cut to 1.14 instead of 1.15. Any value of "arrondi" other
    // than "arrondi" itself cuts.
    return (arrondi == QLatin1String("arrondi") ? std::round(centiemes) : std::trunc(centiemes + 1e-9)) / 100;
}

// Turns a text of several lines into a list, trimmed and without the blank ones; a missing field
// gives an empty list. The establishment's "tutelles" and the programme's "entete" are stored that
// way.
QStringList lignesDe(const Json& j, const char* key) {
    QStringList out;
    for (const QString& l : textOf(j, key).value_or(QString()).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

Json tableau(const QStringList& lignes) {
    Json out = Json::array();
    for (const QString& l : lignes)
        out.push_back(utf8(l));
    return out;
}

// "VALIDE" from 10, "NON VALIDE" below; nothing without an average.
Json decisionDe(const std::optional<double>& moyenne) {
    if (!moyenne)
        return nullptr;
    return *moyenne >= 10 ? "VALIDE" : "NON VALIDE";
}

// The result of one semester for one enrolment, a plain value that nothing writes back to the
// store. "moyenneCalculee" comes from the units, "moyenne" is the one that decides once the jury
// has spoken; keeping both lets the transcript show the correction.
struct SemestreCalcule {
    Json ues = Json::array();
    // Sum of unit average times unit credits. It still holds a partial sum when a unit has no
    // average, so it means little without "moyenne".
    double total = 0;
    double credits = 0;
    // Credits of the units from 10 upwards, or the full credits of the semester once its average
    // reaches 10.
    double creditsValides = 0;
    std::optional<double> moyenneCalculee;
    std::optional<double> moyenne;
    bool corrigee = false;
    std::optional<QString> observationJury;
};

// One semester of an enrolment: unit averages weighted by the elements' credits ("releve") or
// simple means ("bulletin"), the semester's weighted by the units' credits; a unit or a semester
// missing a grade has no average. The jury's overrides replace what they name.
SemestreCalcule calculerSemestre(DemoSchool& school, const QString& inscriptionId, const Json& semestre,
                                 const Json& programme) {
    const QString semestreId = textOf(semestre, "id").value_or(QString());
    // Any other value, a missing one included, takes the weighted path.
    const bool bulletin = textOf(programme, "modeleReleve") == QLatin1String("bulletin");
    const QString arrondi = textOf(programme, "arrondi").value_or(QStringLiteral("troncature"));
    // Element id to its best grade over the sessions. An element that is not in the map has no
    // grade, which is different from a grade of 0.
    std::map<QString, double> notesEc;
    // At the make-up session the better of the two grades counts.
    for (const DemoRecord& n : school.records(notes))
        if (textOf(n.data, "inscriptionId") == inscriptionId && textOf(n.data, "semestreId") == semestreId &&
            n.data.contains("note") && n.data["note"].is_number()) {
            // Inserts the first grade met; when the element is already there, the grade is
            // compared with the kept one. With 8 then 11, or 11 then 8, the map ends with 11, so
            // the order of the records does not matter. An absence has a null note and was skipped
            // by the test above.
            const auto [place, nouvelle] =
                notesEc.try_emplace(textOf(n.data, "ecId").value_or(QString()), n.data["note"].get<double>());
            if (!nouvelle)
                place->second = std::max(place->second, n.data["note"].get<double>());
        }
    const DemoRecord* corrections = school.findRecord(jury, inscriptionId + QLatin1Char('_') + semestreId);
    // An empty object when the jury has said nothing, so that the lookups below need no further
    // test.
    const Json correctionsUe = corrections ? corrections->data.value("ues", Json::object()) : Json::object();

    SemestreCalcule s;
    // Becomes false as soon as one unit has no average, which withholds the semester's computed
    // average.
    bool complet = true;
    double points = 0;
    for (const Json& ue : semestre.value("ues", Json::array())) {
        const QString ueId = textOf(ue, "id").value_or(QString());
        const double ects = creditsUe(ue);
        Json ecs = Json::array();
        double somme = 0, poids = 0;
        bool toutes = true;
        int nb = 0;
        for (const Json& ec : ue.value("ecs", Json::array())) {
            const QString ecId = textOf(ec, "id").value_or(QString());
            const double coefficient =
                ec.value("coefficient", Json(0)).is_number() ? ec["coefficient"].get<double>() : 0;
            const auto note = notesEc.find(ecId);
            // The template keeps three kinds of hours and the transcript shows their sum; a
            // missing kind counts as 0.
            const qint64 heures = ec.value("heuresCm", 0) + ec.value("heuresTd", 0) + ec.value("heuresTp", 0);
            ecs.push_back({{"libelle", ec.value("libelle", Json(""))},
                           {"credits", ec.value("coefficient", Json(0))},
                           {"heures", heures},
                           {"type", ec.value("type", Json("cm"))},
                           {"note", note != notesEc.end() ? Json(note->second) : Json(nullptr)}});
            // The element has already been listed with a null note, so the transcript shows the
            // gap; it just stays out of the sums and deprives the unit of its computed average.
            if (note == notesEc.end()) {
                toutes = false;
                continue;
            }
            ++nb;
            // Grades 12 and 9 with coefficients 6 and 4 give (72 + 36) / 10 = 10.8 in the weighted
            // model, and (12 + 9) / 2 = 10.5 in the "bulletin" one, where the coefficients are
            // ignored.
            somme += bulletin ? note->second : note->second * coefficient;
            poids += bulletin ? 1 : coefficient;
        }
        std::optional<double> calculee;
        // The test on the weight avoids a division by zero: a unit without elements, or with
        // coefficients of 0 in the weighted model, has no average. Rounding applies to the
        // "bulletin" model alone; the other keeps full precision for the sums that follow.
        if (toutes && poids > 0)
            calculee = bulletin ? aDeuxDecimales(somme / poids, arrondi) : somme / poids;
        std::optional<double> moyenne = calculee;
        // A jury average replaces the computed one and also fills a missing one, so it can
        // complete a semester that lacks a grade. The computed value stays in the line beside it.
        const bool parJury = correctionsUe.contains(utf8(ueId)) && correctionsUe[utf8(ueId)].is_number();
        if (parJury)
            moyenne = correctionsUe[utf8(ueId)].get<double>();
        // All or nothing: a unit gives its full credits from 10, otherwise 0 at this stage.
        // Compensation may still raise it once the semester's average is known.
        const double acquis = moyenne && *moyenne >= 10 ? ects : 0;
        s.ues.push_back(Json{{"ueId", utf8(ueId)},
                             {"code", ue.value("code", Json(""))},
                             {"libelle", ue.value("libelle", Json(""))},
                             {"ects", ects},
                             {"creditsAcquis", acquis},
                             {"moyenneCalculee", calculee ? Json(*calculee) : Json(nullptr)},
                             {"moyenneJury", parJury},
                             {"moyenne", moyenne ? Json(*moyenne) : Json(nullptr)},
                             {"decision", moyenne ? decisionDe(moyenne) : Json("")},
                             {"ecs", std::move(ecs)}});
        s.credits += ects;
        s.creditsValides += acquis;
        if (moyenne) {
            points += *moyenne * ects;
        } else {
            complet = false;
        }
    }
    // Weighted by the units' credits in both models. With 22.5 credits at 12 and 7.5 at 8, the
    // points are 270 + 60 = 330 and the average 330 / 30 = 11.
    if (complet && s.credits > 0)
        s.moyenneCalculee = bulletin ? aDeuxDecimales(points / s.credits, arrondi) : points / s.credits;
    s.total = points;
    s.moyenne = s.moyenneCalculee;
    // The jury's semester average takes the place of the computed one, or stands where there was
    // none. A record that carries just an observation or unit averages has a null "moyenne" and
    // leaves "corrigee" false.
    if (corrections && corrections->data.contains("moyenne") && corrections->data["moyenne"].is_number()) {
        s.moyenne = corrections->data["moyenne"].get<double>();
        s.corrigee = true;
    }
    if (corrections)
        s.observationJury = textOf(corrections->data, "observation");
    // A validated semester compensates its failed units: their credits are acquired too.
    if (s.moyenne && *s.moyenne >= 10) {
        for (Json& ue : s.ues)
            if (ue["moyenne"].is_number() && ue["moyenne"].get<double>() < 10) {
                ue["creditsAcquis"] = ue["ects"];
                ue["decision"] = "VALIDE PAR COMPENSATION";
            }
        s.creditsValides = s.credits;
    }
    return s;
}

Json moyenneOuNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The year's average over its semesters, weighted by their credits; nothing while one is missing.
std::optional<double> moyenneAnnee(DemoSchool& school, const QString& inscriptionId,
                                   const std::vector<Json>& sems, const Json& programme) {
    // Two semesters of 30 credits at 12 and 9 give (360 + 270) / 60 = 10.5. The average used is
    // the one after the jury's overrides.
    double points = 0, credits = 0;
    for (const Json& s : sems) {
        const SemestreCalcule c = calculerSemestre(school, inscriptionId, s, programme);
        if (!c.moyenne)
            return std::nullopt;
        points += *c.moyenne * c.credits;
        credits += c.credits;
    }
    // A level without semesters, or whose units carry no credits, has no yearly average instead of
    // dividing by zero.
    return credits > 0 ? std::optional<double>(points / credits) : std::nullopt;
}

// The lower bound belongs to the better band: 11.99 is "Passable" and 12 is already "Assez bien".
QString mention(double moyenne) {
    if (moyenne < 10)
        return QStringLiteral("Insuffisant");
    if (moyenne < 12)
        return QStringLiteral("Passable");
    if (moyenne < 14)
        return QStringLiteral("Assez bien");
    if (moyenne < 16)
        return QStringLiteral("Bien");
    return QStringLiteral("Très bien");
}

// An unknown establishment gives an empty object, so the heading keeps its keys with empty or null
// values. The stored "region" is what goes out as "ville".
Json etablissementJson(DemoSchool& school, const Json& p) {
    const DemoRecord* etab =
        school.findRecord(QStringLiteral("etablissements"), textOf(p, "etablissementId").value_or(QString()));
    const Json e = etab ? etab->data : Json::object();
    return {{"nom", e.value("nom", Json(""))},
            {"devise", e.value("devise", Json(nullptr))},
            {"ville", e.value("region", Json(nullptr))},
            {"tutelles", tableau(lignesDe(e, "tutelles"))}};
}

// Builds the transcript of one enrolment for one semester. The parts on the previous semester, the
// year and the cycle are added only when the semester's place in its level calls for them.
DemoReply releve(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const DemoRecord* ins = call.school.findRecord(inscriptions, call.param(QStringLiteral("id")));
    // The right to read the enrolment is the right to see its programme.
    const Json* programme =
        ins ? programmeVu(call, textOf(ins->data, "programmeId").value_or(QString())) : nullptr;
    if (!programme)
        return DemoReply::notFound(QStringLiteral("Inscription introuvable."));
    const Json inscription = ins->data;
    const QString inscriptionId = textOf(inscription, "id").value_or(QString());
    const QString niveauId = textOf(inscription, "niveauId").value_or(QString());
    const auto semestreId = call.request.queryValue(QStringLiteral("semestreId"));
    // The semester is compulsory: a missing parameter, an unknown id and a semester of another
    // level end in the same reply.
    const DemoRecord* sem = semestreId ? call.school.findRecord(semestres, *semestreId) : nullptr;
    if (!sem || textOf(sem->data, "niveauId") != niveauId)
        return DemoReply::notFound(QStringLiteral("Semestre introuvable pour ce niveau."));
    const Json semestre = sem->data;
    const Json p = *programme;

    const std::vector<Json> sems = semestresDe(call.school, niveauId);
    const int numero = semestre.value("numero", 0);
    const SemestreCalcule c = calculerSemestre(call.school, inscriptionId, semestre, p);

    // A student whose record is not found does not block the transcript: the name comes out empty
    // and the other details null.
    const DemoRecord* etu = call.school.findRecord(QStringLiteral("eleves"),
                                                   textOf(inscription, "etudiantId").value_or(QString()));
    const Json etudiant = etu ? etu->data : Json::object();
    const DemoRecord* niveau = call.school.findRecord(niveaux, niveauId);

    // "observation" carries the jury's text when there is one, else the mention drawn from the
    // average, else null. "observationJury" repeats the jury's text alone, so a client can tell
    // the two apart.
    Json out{{"etablissement", etablissementJson(call.school, p)},
             {"programme",
              {{"libelle", p.value("libelle", Json(""))},
               {"specialite", p.value("specialite", Json(nullptr))},
               {"departement", p.value("departement", Json(nullptr))},
               {"signataire", p.value("signataire", Json(nullptr))},
               {"modeleReleve", p.value("modeleReleve", Json("releve"))},
               {"entete", tableau(lignesDe(p, "entete"))}}},
             {"etudiant",
              {{"nomComplet", utf8(nomEtudiant(etudiant))},
               {"matricule", etudiant.value("matricule", Json(nullptr))},
               {"dateNaissance", etudiant.value("dateNaissance", Json(nullptr))},
               {"lieuNaissance", etudiant.value("lieuNaissance", Json(nullptr))}}},
             {"anneeAcademique", inscription.value("anneeAcademique", Json(""))},
             {"classe", niveau ? Json(utf8(textOf(niveau->data, "niveau").value_or(QString()).toUpper()))
                               : Json(nullptr)},
             {"semestre", {{"id", semestre.value("id", Json(""))}, {"numero", numero}}},
             {"ues", c.ues},
             {"total", c.total},
             {"credits", c.credits},
             {"creditsValides", c.creditsValides},
             {"moyenneCalculee", moyenneOuNull(c.moyenneCalculee)},
             {"moyenneCorrigee", c.corrigee},
             {"observationJury", textOrNull(c.observationJury)},
             {"moyenne", moyenneOuNull(c.moyenne)},
             {"decision", decisionDe(c.moyenne)},
             {"observation", c.observationJury ? textOrNull(c.observationJury)
                             : c.moyenne       ? Json(utf8(mention(*c.moyenne)))
                                               : Json(nullptr)}};
    // Semesters are numbered through the programme, two to a year, so an even number closes a
    // year: semester 4 recalls semester 3 and adds the average of its level.
    if (numero % 2 == 0) {
        for (const Json& avant : sems)
            if (avant.value("numero", 0) == numero - 1)
                out["rappel"] = {
                    {"numero", numero - 1},
                    {"moyenne",
                     moyenneOuNull(calculerSemestre(call.school, inscriptionId, avant, p).moyenne)}};
        const auto annuelle = moyenneAnnee(call.school, inscriptionId, sems, p);
        out["annuelle"] = {{"moyenne", moyenneOuNull(annuelle)}, {"decision", decisionDe(annuelle)}};
    }
    // Holds for the last semester of the level by number, thanks to the sorting done in
    // semestresDe.
    if (!sems.empty() && sems.back().value("id", Json("")) == semestre.value("id", Json(""))) {
        // The cycle so far: the annual averages of the student's years in the programme.
        double somme = 0;
        int annees = 0;
        // One year without an average is enough to withhold the cycle's average.
        bool manque = false;
        for (const DemoRecord& autre : call.school.records(inscriptions)) {
            // Gathers the student's enrolments in this programme whatever the level or year, the
            // current one included.
            if (textOf(autre.data, "etudiantId") != textOf(inscription, "etudiantId") ||
                textOf(autre.data, "programmeId") != textOf(inscription, "programmeId"))
                continue;
            std::optional<double> a;
            // The current year is worked out afresh, while the others are taken from the figure
            // stored on their enrolment. That is how an earlier year with a stored average but no
            // grade records can still count.
            if (autre.id() == inscriptionId)
                a = moyenneAnnee(call.school, inscriptionId, sems, p);
            else if (autre.data.contains("moyenneAnnuelle") && autre.data["moyenneAnnuelle"].is_number())
                a = autre.data["moyenneAnnuelle"].get<double>();
            manque = manque || !a;
            somme += a.value_or(0);
            ++annees;
        }
        // A simple mean over the years, without weighting by credits: 12.46 and 11 give 11.73.
        const std::optional<double> cycle =
            !manque && annees > 0 ? std::optional<double>(somme / annees) : std::nullopt;
        out["cycle"] = {{"moyenne", moyenneOuNull(cycle)}, {"decision", decisionDe(cycle)}};
    }
    return DemoReply::ok(std::move(out));
}

// ---- grades and jury overrides ----

const QString kSession1 = QStringLiteral("session_1");
// The make-up session. Its grade is stored beside that of the first session, not over it, and
// calculerSemestre keeps the better one.
const QString kSession2 = QStringLiteral("session_2");

// The enrolment the caller may see, with its programme.
const DemoRecord* inscriptionVue(DemoCall& call, const Json** programme) {
    // Reads the {id} of the route. When the enrolment is unknown or its programme out of sight,
    // both the result and *programme are null, so a caller needs to test just one of them.
    const DemoRecord* ins = call.school.findRecord(inscriptions, call.param(QStringLiteral("id")));
    *programme = ins ? programmeVu(call, textOf(ins->data, "programmeId").value_or(QString())) : nullptr;
    return *programme ? ins : nullptr;
}

// Element id → its semester's id, over the semesters of one level.
std::map<QString, QString> ecsDuNiveau(const DemoSchool& school, const QString& niveauId) {
    // Serves as the list of elements that may be graded for a level and, at once, as the source of
    // the "semestreId" written on each grade. An element id present in two semesters would keep
    // the last one.
    std::map<QString, QString> out;
    for (const Json& s : semestresDe(school, niveauId))
        for (const Json& ue : s.value("ues", Json::array()))
            for (const Json& ec : ue.value("ecs", Json::array()))
                out[textOf(ec, "id").value_or(QString())] = textOf(s, "id").value_or(QString());
    return out;
}

// Both bounds are allowed. Null is not a number and fails, so the callers that accept null test
// for it first.
bool surVingt(const Json& v) {
    return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 20;
}

// The enrolment's year as the list shows it: its average once every semester has one, the
// credits acquired, validated from 10. The credits are the annual minutes' own sum, a half
// credit kept (a unit of 22,5 credits): whole, they go as an integer.
void recalculerAnnee(DemoSchool& school, const QString& inscriptionId, const QDateTime& now) {
    const DemoRecord* ins = school.findRecord(inscriptions, inscriptionId);
    const DemoRecord* prog =
        ins ? school.findRecord(programmes, textOf(ins->data, "programmeId").value_or(QString())) : nullptr;
    // Silent on purpose for its callers: without the enrolment or its programme there is nothing
    // to compute, and the stored record stays as it is.
    if (!prog)
        return;
    // A copy of the whole record, so the student, level and year go back unchanged with the new
    // figures.
    Json i = ins->data;
    const Json p = prog->data;
    const std::vector<Json> sems = semestresDe(school, textOf(i, "niveauId").value_or(QString()));
    double acquis = 0;
    // Adds the credits even when the yearly average is missing, so a student with one finished
    // semester already shows its credits.
    for (const Json& s : sems)
        acquis += calculerSemestre(school, inscriptionId, s, p).creditsValides;
    const std::optional<double> annuelle = moyenneAnnee(school, inscriptionId, sems, p);
    i["moyenneAnnuelle"] = moyenneOuNull(annuelle);
    // 60.0 goes out as 60 and 22.5 stays 22.5.
    i["ectsObtenus"] = acquis == std::trunc(acquis) ? Json(qint64(acquis)) : Json(acquis);
    // Without a yearly average the year is not validated, whatever the credits.
    i["anneeValidee"] = annuelle && *annuelle >= 10;
    school.putRecord(inscriptions, std::move(i), now);
}

// Lists the grades of both sessions as stored, without choosing the better one; that choice
// belongs to calculerSemestre. Also used by enregistrerNotes to build its reply.
DemoReply lireNotes(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const Json* programme = nullptr;
    const DemoRecord* ins = inscriptionVue(call, &programme);
    if (!ins)
        return DemoReply::notFound(QStringLiteral("Inscription introuvable."));
    Json list = Json::array();
    for (const DemoRecord& n : call.school.records(notes))
        if (textOf(n.data, "inscriptionId") == ins->id())
            list.push_back({{"ecId", n.data.value("ecId", Json(""))},
                            {"session", n.data.value("session", Json(utf8(kSession1)))},
                            {"note", n.data.value("note", Json(nullptr))},
                            {"absent", n.data.value("absent", false)}});
    return DemoReply::ok(std::move(list));
}

// A grade without figure nor absence is no grade: its record goes.
DemoReply enregistrerNotes(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const Json* programme = nullptr;
    const DemoRecord* ins = inscriptionVue(call, &programme);
    if (!ins)
        return DemoReply::notFound(QStringLiteral("Inscription introuvable."));
    const QString inscriptionId = ins->id();
    const auto body = call.request.json();
    if (!body || !body->is_object() || !body->contains("notes") || !(*body)["notes"].is_array())
        return invalide({{"notes", Json::array({"Une liste de notes est attendue."})}});
    const QString session = textOf(*body, "session").value_or(QString());
    if (session != kSession1 && session != kSession2)
        return invalide({{"session", Json::array({"Session inconnue : session_1 ou session_2."})}});
    // Built from the level of the enrolment, so a grade for an element of another level is
    // refused.
    const std::map<QString, QString> ecs =
        ecsDuNiveau(call.school, textOf(ins->data, "niveauId").value_or(QString()));
    // The whole list is checked before the first write. With a single loop, a bad third entry
    // would leave the first two stored and the yearly figures not recomputed.
    for (const Json& n : (*body)["notes"]) {
        // An entry that is not an object, or has no "ecId", falls back to an empty id and is
        // refused by the lookup that follows. The second loop relies on this when it dereferences
        // the id.
        const QString ecId = n.is_object() ? textOf(n, "ecId").value_or(QString()) : QString();
        if (!ecs.count(ecId))
            return invalide(
                {{"notes",
                  Json::array({utf8(QStringLiteral("L'EC « ") + ecId +
                                    QStringLiteral(" » n'appartient pas au niveau de l'inscription."))})}});
        // Null passes the check because it has a meaning in the second loop: it erases the grade.
        const Json note = n.value("note", Json(nullptr));
        if (!note.is_null() && !surVingt(note))
            return invalide({{"notes", Json::array({"Une note va de 0 à 20."})}});
    }
    for (const Json& n : (*body)["notes"]) {
        const QString ecId = *textOf(n, "ecId");
        // The id is derived from the enrolment, the element and the session, so sending a grade
        // again addresses the same record. For example "ins_demo1_prog_linfo_s1_ec11", with "_s2"
        // added for the make-up session. The seeded grades follow the same form.
        const QString id = inscriptionId + QLatin1Char('_') + ecId +
                           (session == kSession2 ? QStringLiteral("_s2") : QString());
        // Only a boolean true marks an absence, and it then wins over a grade sent beside it.
        const bool absent = n.value("absent", Json(false)) == Json(true);
        const Json note = absent ? Json(nullptr) : n.value("note", Json(nullptr));
        if (!absent && note.is_null()) {
            // Removes the record of this session only; a grade of the other session still counts.
            call.school.removeRecord(notes, id);
            continue;
        }
        // The semester comes from the map and not from the request, so the grade cannot be filed
        // under a semester its element does not belong to.
        Json r{{"id", utf8(id)},
               {"inscriptionId", utf8(inscriptionId)},
               {"semestreId", utf8(ecs.at(ecId))},
               {"ecId", utf8(ecId)},
               {"session", utf8(session)},
               {"note", note}};
        if (absent)
            r["absent"] = true;
        call.school.putRecord(notes, std::move(r), call.now);
    }
    // Once, after the last write, so that it sees the complete set of grades.
    recalculerAnnee(call.school, inscriptionId, call.now);
    // Answers with the enrolment's full list, not just the elements sent.
    return lireNotes(call);
}

// Records the jury's averages and observation for one semester. The record is built from this
// request alone, so an override the jury wants to keep has to be sent again with the new ones.
DemoReply corrigerMoyenneSemestre(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const Json* programme = nullptr;
    const DemoRecord* ins = inscriptionVue(call, &programme);
    if (!ins)
        return DemoReply::notFound(QStringLiteral("Inscription introuvable."));
    const QString inscriptionId = ins->id();
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"semestreId", Json::array({"Un objet est attendu."})}});
    const QString semestreId = textOf(*body, "semestreId").value_or(QString());
    const DemoRecord* sem = call.school.findRecord(semestres, semestreId);
    // The semester must be one of the enrolment's own level, as on the transcript.
    if (!sem || textOf(sem->data, "niveauId") != textOf(ins->data, "niveauId"))
        return DemoReply::notFound(QStringLiteral("Semestre introuvable pour ce niveau."));
    // Null means "no override of the semester" and is stored as such; calculerSemestre uses the
    // value only when it is a number.
    const Json moyenne = body->value("moyenne", Json(nullptr));
    if (!moyenne.is_null() && !surVingt(moyenne))
        return invalide({{"moyenne", Json::array({"La moyenne du jury va de 0 à 20."})}});
    const Json observation = body->value("observation", Json(nullptr));
    if (!observation.is_null() && !observation.is_string())
        return invalide({{"observation", Json::array({"Une observation est un texte."})}});
    // Unit id to the jury's average, the form in which calculerSemestre looks it up.
    Json ues = Json::object();
    for (const Json& u : body->value("ues", Json::array())) {
        const Json valeur = u.is_object() ? u.value("moyenne", Json(nullptr)) : Json(nullptr);
        if (!valeur.is_null() && !surVingt(valeur))
            return invalide({{"ues", Json::array({"Une moyenne d'UE du jury va de 0 à 20."})}});
        // A unit sent with a null average is left out of the map, which brings back its computed
        // average.
        if (valeur.is_number())
            ues[utf8(textOf(u, "ueId").value_or(QString()))] = valeur;
    }
    const QString id = inscriptionId + QLatin1Char('_') + semestreId;
    // With nothing left to override, the record goes instead of staying as an empty one. Sending
    // nulls is thus the way to withdraw the jury's decision.
    if (moyenne.is_null() && observation.is_null() && ues.empty())
        call.school.removeRecord(jury, id);
    else
        call.school.putRecord(
            jury,
            {{"id", utf8(id)}, {"moyenne", moyenne}, {"observation", observation}, {"ues", std::move(ues)}},
            call.now);
    // Needed here too, since an override can change the credits acquired and the year's average.
    recalculerAnnee(call.school, inscriptionId, call.now);
    return DemoReply::ok(Json::object());
}

// ---- deliberation minutes ----

struct LigneCalculee {
    // The line as it will be answered, still without its rank, which needs all the averages.
    Json ligne;
    // Kept beside the JSON so that ranking and statistics work on the number itself, whichever
    // form of minutes filled it.
    std::optional<double> moyenne;
    bool reussi = false;
};

// The minutes of one level and year: every enrolment's semester (or year) worked out as the
// transcripts are, ranked by average (equal averages share a rank), with the statistics.
DemoReply deliberation(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const QString programmeId = call.request.queryValue(QStringLiteral("programmeId")).value_or(QString());
    const QString niveauId = call.request.queryValue(QStringLiteral("niveauId")).value_or(QString());
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(QString());
    const auto semestreId = call.request.queryValue(QStringLiteral("semestreId"));
    const Json* programme = programmeVu(call, programmeId);
    if (!programme)
        return DemoReply::notFound(QStringLiteral("Programme introuvable."));
    // The level has to belong to the programme named, as it is through the programme that the
    // right was checked.
    const DemoRecord* niveau = call.school.findRecord(niveaux, niveauId);
    if (!niveau || textOf(niveau->data, "programmeId") != programmeId)
        return DemoReply::notFound(QStringLiteral("Niveau introuvable."));
    const Json p = *programme;
    const std::vector<Json> sems = semestresDe(call.school, niveauId);
    // Decides the form of the minutes: set, they cover one semester with its units; empty, the
    // whole year with its semesters.
    std::optional<Json> semestre;
    if (semestreId) {
        const DemoRecord* s = call.school.findRecord(semestres, *semestreId);
        // A semester given but not of this level is refused as invalid, instead of falling back to
        // the yearly minutes.
        if (!s || textOf(s->data, "niveauId") != niveauId)
            return invalide({{"semestreId", Json::array({"Ce semestre n'appartient pas au niveau choisi."})}});
        semestre = s->data;
    }

    std::vector<LigneCalculee> lignes;
    for (const DemoRecord& ins : call.school.records(inscriptions)) {
        if (textOf(ins.data, "programmeId") != programmeId || textOf(ins.data, "niveauId") != niveauId ||
            textOf(ins.data, "anneeAcademique") != annee)
            continue;
        const DemoRecord* etu =
            call.school.findRecord(QStringLiteral("eleves"), textOf(ins.data, "etudiantId").value_or(QString()));
        const Json etudiant = etu ? etu->data : Json::object();
        LigneCalculee l;
        l.ligne = {{"nomComplet", utf8(nomEtudiant(etudiant))}, {"matricule", etudiant.value("matricule", Json(nullptr))}};
        if (semestre) {
            const SemestreCalcule c = calculerSemestre(call.school, ins.id(), *semestre, p);
            Json ues = Json::array();
            for (const Json& ue : c.ues) {
                const bool aMoyenne = ue["moyenne"].is_number();
                const double m = aMoyenne ? ue["moyenne"].get<double>() : 0;
                // A unit at 8 in a semester at 11 is "validee_compensation", at 8 in a semester at
                // 9 "non_validee". A unit without an average is "non_validee" even when the
                // semester passes.
                const char* statut = aMoyenne && m >= 10                        ? "validee"
                                     : aMoyenne && c.moyenne && *c.moyenne >= 10 ? "validee_compensation"
                                                                                 : "non_validee";
                ues.push_back({{"code", ue["code"]}, {"moyenne", ue["moyenne"]}, {"statut", statut}});
            }
            l.moyenne = c.moyenne;
            l.reussi = c.moyenne && *c.moyenne >= 10;
            l.ligne["moyenne"] = moyenneOuNull(c.moyenne);
            // The sum of points is partial while a unit lacks its average, so it is hidden when
            // the semester has none.
            l.ligne["total"] = c.moyenne ? Json(c.total) : Json(nullptr);
            l.ligne["creditsValides"] = c.creditsValides;
            l.ligne["credits"] = c.credits;
            l.ligne["decision"] = !c.moyenne ? "INCOMPLET" : l.reussi ? "VALIDE" : "NON VALIDE";
            l.ligne["ues"] = std::move(ues);
        } else {
            Json resultats = Json::array();
            double points = 0, credits = 0, valides = 0;
            // A level without semesters makes its students incomplete rather than failed.
            bool complet = !sems.empty();
            for (const Json& s : sems) {
                const SemestreCalcule c = calculerSemestre(call.school, ins.id(), s, p);
                resultats.push_back({{"numero", s.value("numero", 0)},
                                     {"moyenne", moyenneOuNull(c.moyenne)},
                                     {"creditsValides", c.creditsValides},
                                     {"decision", decisionDe(c.moyenne)}});
                complet = complet && c.moyenne.has_value();
                // A missing average adds 0 to the points, which does no harm: "complet" is then
                // false and the points are not used. Credits go on adding up so that the line
                // shows the total of the year.
                points += c.moyenne.value_or(0) * c.credits;
                credits += c.credits;
                valides += c.creditsValides;
            }
            // The same weighting as moyenneAnnee, done here because the loop also needs the detail
            // of each semester.
            if (complet && credits > 0)
                l.moyenne = points / credits;
            l.reussi = l.moyenne && *l.moyenne >= 10;
            l.ligne["moyenne"] = moyenneOuNull(l.moyenne);
            l.ligne["creditsValides"] = valides;
            l.ligne["credits"] = credits;
            // The yearly minutes speak of "ADMIS" and "AJOURNE", the semester ones of "VALIDE" and
            // "NON VALIDE"; both use "INCOMPLET" without an average.
            l.ligne["decision"] = !l.moyenne ? "INCOMPLET" : l.reussi ? "ADMIS" : "AJOURNE";
            l.ligne["mention"] = l.moyenne ? Json(utf8(mention(*l.moyenne))) : Json(nullptr);
            l.ligne["semestres"] = std::move(resultats);
        }
        lignes.push_back(std::move(l));
    }
    // The lines go out by name and not by rank. The comparison is on UTF-8 bytes, so a name
    // beginning with "É" comes after those beginning with "Z".
    std::stable_sort(lignes.begin(), lignes.end(), [](const LigneCalculee& a, const LigneCalculee& b) {
        return a.ligne["nomComplet"].get<std::string>() < b.ligne["nomComplet"].get<std::string>();
    });

    Json sortie = Json::array();
    int reussis = 0, echecs = 0, incomplets = 0;
    double somme = 0;
    std::optional<double> plusForte, plusFaible;
    for (const LigneCalculee& l : lignes) {
        Json ligne = l.ligne;
        if (l.moyenne) {
            // One plus the number of strictly higher averages: 14, 12, 12 and 10 give the ranks 1,
            // 2, 2 and 4. The averages are compared as computed, so two that look equal once
            // rounded may still rank apart.
            int rang = 1;
            for (const LigneCalculee& autre : lignes)
                rang += autre.moyenne && *autre.moyenne > *l.moyenne ? 1 : 0;
            ligne["rang"] = rang;
            somme += *l.moyenne;
            // The first average met is compared with itself, which avoids starting from an
            // arbitrary bound; with no average at all, both extremes stay null.
            plusForte = std::max(plusForte.value_or(*l.moyenne), *l.moyenne);
            plusFaible = std::min(plusFaible.value_or(*l.moyenne), *l.moyenne);
            (l.reussi ? reussis : echecs) += 1;
        } else {
            // Incomplete students have no rank and do not push the others down.
            ligne["rang"] = nullptr;
            ++incomplets;
        }
        sortie.push_back(std::move(ligne));
    }
    // Incomplete students stay out of the rate and of the general average: with 3 passes, 1
    // failure and 1 incomplete, the rate is 3 / 4 = 75, not 60.
    const int deliberes = reussis + echecs;
    Json colonnes = Json::array();
    // The columns follow the template's order, which is also the order of the units in each line
    // since calculerSemestre walks the same list.
    if (semestre)
        for (const Json& ue : semestre->value("ues", Json::array()))
            colonnes.push_back({{"code", ue.value("code", Json(""))}, {"libelle", ue.value("libelle", Json(""))},
                                {"ects", creditsUe(ue)}});
    // The columns of the yearly minutes; they are replaced by an empty list when a single semester
    // was asked for.
    Json numeros = Json::array();
    for (const Json& s : sems)
        numeros.push_back(s.value("numero", 0));

    Json out{{"etablissement", etablissementJson(call.school, p)},
             {"programme",
              {{"libelle", p.value("libelle", Json(""))},
               {"specialite", p.value("specialite", Json(nullptr))},
               {"departement", p.value("departement", Json(nullptr))}}},
             {"niveau", utf8(textOf(niveau->data, "niveau").value_or(QString()).toUpper())},
             {"anneeAcademique", utf8(annee)},
             {"semestre", semestre ? Json{{"id", (*semestre)["id"]}, {"numero", (*semestre)["numero"]}} : Json(nullptr)},
             {"semestres", semestre ? Json::array() : numeros},
             {"ues", colonnes},
             {"lignes", sortie},
             {"statistiques",
              {{"inscrits", int(lignes.size())},
               {"deliberes", deliberes},
               {"reussis", reussis},
               {"echecs", echecs},
               {"incomplets", incomplets},
               {"tauxReussite", deliberes > 0 ? Json(100.0 * reussis / deliberes) : Json(nullptr)},
               {"moyenneMax", moyenneOuNull(plusForte)},
               {"moyenneMin", moyenneOuNull(plusFaible)},
               {"moyenneGenerale", deliberes > 0 ? Json(somme / deliberes) : Json(nullptr)}}}};
    return DemoReply::ok(std::move(out));
}

// ---- the school's programmes ----

Json ec(const QString& id, const char* libelle, int coefficient, int heuresCm, const char* type = "cm") {
    // Ten hours of "heuresTd" are added to each seeded element, so one given 20 lecture hours
    // shows 30 on the transcript.
    return {{"id", utf8(id)}, {"libelle", libelle}, {"coefficient", coefficient},
            {"heuresCm", heuresCm}, {"heuresTd", 10}, {"heuresTp", 0}, {"type", type}};
}

// Credits come as Json so that a whole number stays an integer and 22.5 keeps its fraction.
Json ue(const QString& id, const char* code, const char* libelle, Json ects, Json ecs) {
    return {{"id", utf8(id)}, {"code", code}, {"libelle", libelle}, {"ects", std::move(ects)}, {"ecs", std::move(ecs)}};
}

// 30 credits in three units, carried by the elements.
Json maquetteReleve(const QString& s, int numero) {
    // Goes into the unit codes, so semester 2 has INF21, INF22 and INF23. The temporary byte
    // arrays behind constData() last until the end of the return expression, by which time ue has
    // copied the text.
    const QString n = QString::number(numero);
    return Json::array(
        {ue(s + "_ue1", ("INF" + n + "1").toUtf8().constData(), "Programmation", 12,
            Json::array({ec(s + "_ec11", "Algorithmique", 6, 20), ec(s + "_ec12", "Langage C", 6, 20)})),
         ue(s + "_ue2", ("INF" + n + "2").toUtf8().constData(), "Systèmes", 10,
            Json::array({ec(s + "_ec21", "Architecture", 5, 15), ec(s + "_ec22", "Systèmes d'exploitation", 5, 15)})),
         ue(s + "_ue3", ("INF" + n + "3").toUtf8().constData(), "Mathématiques", 8,
            Json::array({ec(s + "_ec31", "Analyse", 4, 15), ec(s + "_ec32", "Algèbre", 4, 15)}))});
}

// 30 credits carried by two units, one of them 22,5.
Json maquetteBulletin(const QString& s, bool stage) {
    // The elements have a coefficient of 0, which works with the simple means of the "bulletin"
    // model; in the weighted model these units would have no average.
    return Json::array(
        {ue(s + "_ue1", "SP1", "Épidémiologie", 22.5,
            Json::array({ec(s + "_ec11", "Épidémiologie descriptive", 0, 30),
                         ec(s + "_ec12", "Biostatistique", 0, 30)})),
         ue(s + "_ue2", "SP2", stage ? "Stage" : "Santé communautaire", 7.5,
            Json::array({stage ? ec(s + "_ec21", "Stage de terrain", 0, 0, "stage")
                               : ec(s + "_ec21", "Promotion de la santé", 0, 20)}))});
}

// Puts each seeded programme in the demo establishment and makes it active, so the callers below
// give only what differs.
void programme(DemoSchool& school, const QDateTime& now, Json p) {
    p["etablissementId"] = utf8(DemoSchool::etablissementId);
    p["statut"] = "actif";
    school.putRecord(programmes, std::move(p), now);
}

// The id is the programme's id and the level's code, such as "prog_linfo_l1". seedLmd builds the
// same string again for semesters and enrolments, so the two must change together.
void niveau(DemoSchool& school, const QDateTime& now, const QString& programmeId, const char* code, int ordre) {
    school.putRecord(niveaux,
                     {{"id", utf8(programmeId + "_" + code)}, {"programmeId", utf8(programmeId)}, {"niveau", code},
                      {"ordre", ordre}},
                     now);
}

void semestre(DemoSchool& school, const QDateTime& now, const QString& programmeId, const QString& niveauId,
              int numero, Json ues) {
    // Numbered within the programme and not within the level, as in "prog_linfo_s3" for the first
    // semester of L2. The grades below find their semester by this form.
    const QString id = programmeId + "_s" + QString::number(numero);
    school.putRecord(semestres,
                     {{"id", utf8(id)}, {"niveauId", utf8(niveauId)}, {"numero", numero},
                      {"libelle", utf8("Semestre " + QString::number(numero))}, {"ues", std::move(ues)}},
                     now);
}

} // namespace lmd_routes

// Expects the students to be in the store already, since it enrols existing ones. The order
// counts: programmes, levels and semesters first, then enrolments, then grades, and the yearly
// figures last.
void seedLmd(DemoSchool& school, const QDateTime& now) {
    using namespace lmd_routes;
    const QString info = QStringLiteral("prog_linfo");
    const QString sante = QStringLiteral("prog_msp");
    programme(school, now,
              {{"id", utf8(info)}, {"code", "L-INFO"}, {"libelle", "Licence Informatique"}, {"cycle", "licence"},
               {"dureeAnnees", 3}, {"domaine", "Sciences et technologies"}, {"modeleReleve", "releve"},
               {"arrondi", "troncature"}, {"departement", "Département d'informatique"}});
    programme(school, now,
              {{"id", utf8(sante)}, {"code", "M-SP"}, {"libelle", "Master Santé publique"}, {"cycle", "master"},
               {"dureeAnnees", 2}, {"domaine", "Sciences de la santé"}, {"modeleReleve", "bulletin"},
               {"arrondi", "arrondi"}, {"specialite", "Épidémiologie"}});
    programme(school, now,
              {{"id", "prog_dsci"}, {"code", "D-SCI"}, {"libelle", "Doctorat Sciences"}, {"cycle", "doctorat"},
               {"dureeAnnees", 3}, {"modeleReleve", "releve"}, {"arrondi", "troncature"}});
    // L3 gets a level but no semester, which gives the demo a level without a template.
    for (int i = 1; i <= 3; ++i)
        niveau(school, now, info, ("l" + std::to_string(i)).c_str(), i);
    // (s + 1) / 2 in whole numbers sends semesters 1 and 2 to L1, 3 and 4 to L2.
    for (int s = 1; s <= 4; ++s)
        semestre(school, now, info, info + "_l" + QString::number((s + 1) / 2), s,
                 maquetteReleve(info + "_s" + QString::number(s), s));
    niveau(school, now, sante, "m1", 1);
    semestre(school, now, sante, sante + "_m1", 1, maquetteBulletin(sante + "_s1", false));
    semestre(school, now, sante, sante + "_m1", 2, maquetteBulletin(sante + "_s2", true));

    // Eight students of the school without class.
    std::vector<QString> etudiants;
    for (const DemoRecord& e : school.records(QStringLiteral("eleves"))) {
        // The limit matches the eight entries of "places", which is read below with the same
        // index. With fewer students in the store, just the first places are filled.
        if (etudiants.size() == 8)
            break;
        if (textOf(e.data, "etablissementId") == DemoSchool::etablissementId && !textOf(e.data, "classeId") &&
            textOf(e.data, "statut").value_or(QString()) == QLatin1String("inscrit"))
            etudiants.push_back(e.id());
    }
    const QString annee = anneeAcademiqueDe(now);
    // The k-th student gets the k-th place: three in L1, three in L2 and two in M1. The pointers
    // refer to the local ids above and are not kept beyond this function.
    const struct {
        const QString* programmeId;
        const char* niveau;
    } places[] = {{&info, "l1"}, {&info, "l1"}, {&info, "l1"}, {&info, "l2"},
                  {&info, "l2"}, {&info, "l2"}, {&sante, "m1"}, {&sante, "m1"}};
    for (std::size_t k = 0; k < etudiants.size(); ++k) {
        const QString& p = *places[k].programmeId;
        const QString n = p + "_" + places[k].niveau;
        school.putRecord(inscriptions,
                         {{"id", utf8("ins_demo" + QString::number(k + 1))}, {"etudiantId", utf8(etudiants[k])},
                          {"programmeId", utf8(p)}, {"niveauId", utf8(n)}, {"anneeAcademique", utf8(annee)}},
                         now);
    }
    // Grades of the first year's semesters (L1 and M1) and of the first semester of L2; the
    // third L1 student misses one in S2.
    for (std::size_t k = 0; k < etudiants.size(); ++k) {
        const bool l2 = QLatin1String(places[k].niveau) == QLatin1String("l2");
        const QString& p = *places[k].programmeId;
        const QString insId = "ins_demo" + QString::number(k + 1);
        // L2 students are graded in semester 3 only, so semester 4 leaves them without a yearly
        // average while their credits of semester 3 count.
        for (const int numero : l2 ? std::vector<int>{3} : std::vector<int>{1, 2}) {
            const QString semId = p + "_s" + QString::number(numero);
            // Used without a null test because the semesters 1, 2 and 3 asked for here were
            // created a few lines above.
            const DemoRecord* sem = school.findRecord(semestres, semId);
            // Runs through the elements of the whole semester without restarting at each unit, so
            // that neighbouring elements get different grades.
            int rang = 0;
            for (const Json& u : sem->data["ues"])
                for (const Json& e : u["ecs"]) {
                    ++rang;
                    // No record at all, not a grade of 0: the unit, the semester and the year of
                    // this student then have no average.
                    if (k == 2 && numero == 2 && rang == 1)
                        continue;
                    // Fixed by the three indexes, so each seeding gives the same grades. First
                    // student, first element, semester 1: (0 + 5 + 3) % 13 = 8, hence 4 + 8 + 0.5
                    // = 12.5. The results stay between 4.25 and 16.5, with passes and failures on
                    // both sides of 10.
                    const double note =
                        4 + double((int(k) * 7 + rang * 5 + numero * 3) % 13) + (rang % 2 ? 0.5 : 0.25);
                    const QString ecId = textOf(e, "id").value_or(QString());
                    school.putRecord(notes,
                                     {{"id", utf8(insId + "_" + ecId)},
                                      {"inscriptionId", utf8(insId)},
                                      {"semestreId", utf8(semId)},
                                      {"ecId", utf8(ecId)},
                                      {"note", note}},
                                     now);
                }
        }
    }
    // Writes the yearly figures the enrolment list shows, as the grades were stored directly and
    // not through enregistrerNotes. "ins_demo0", added afterwards, is not recomputed: it has no
    // grades and keeps the figures given to it.
    for (std::size_t k = 0; k < etudiants.size(); ++k)
        recalculerAnnee(school, "ins_demo" + QString::number(k + 1), now);
    // The first L2 student did L1 the year before.
    if (etudiants.size() > 3)
        school.putRecord(inscriptions,
                         {{"id", "ins_demo0"}, {"etudiantId", utf8(etudiants[3])}, {"programmeId", utf8(info)},
                          {"niveauId", utf8(info + "_l1")}, {"anneeAcademique", utf8(anneeAvant(annee))},
                          {"moyenneAnnuelle", 12.46}, {"ectsObtenus", 60}, {"anneeValidee", true}},
                         now);
}

// Links the paths to the handlers. The router asks just for a signed-in caller; roles and
// establishment are checked inside each handler, so a new one must begin with refusLecture or
// refusEcriture.
void addLmdRoutes(DemoRouter& router) {
    using namespace lmd_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/programmes"), A::SignedIn, listerProgrammes);
    router.add(QStringLiteral("POST"), QStringLiteral("/lmd/programmes"), A::SignedIn, creerProgramme);
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/programmes/{id}"), A::SignedIn, obtenirProgramme);
    router.add(QStringLiteral("PUT"), QStringLiteral("/lmd/programmes/{id}"), A::SignedIn, modifierProgramme);
    router.add(QStringLiteral("POST"), QStringLiteral("/lmd/niveaux"), A::SignedIn, creerNiveau);
    router.add(QStringLiteral("POST"), QStringLiteral("/lmd/semestres"), A::SignedIn, creerSemestre);
    // Here {id} is a semester; in the programme routes it is a programme and in the enrolment ones
    // an enrolment. The handlers read it under the same name.
    router.add(QStringLiteral("PUT"), QStringLiteral("/lmd/semestres/{id}/maquette"), A::SignedIn, definirMaquette);
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/inscriptions"), A::SignedIn, listerInscriptions);
    router.add(QStringLiteral("POST"), QStringLiteral("/lmd/inscriptions"), A::SignedIn, inscrire);
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/inscriptions/{id}/releve"), A::SignedIn, releve);
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/inscriptions/{id}/notes"), A::SignedIn, lireNotes);
    router.add(QStringLiteral("POST"), QStringLiteral("/lmd/inscriptions/{id}/notes"), A::SignedIn,
               enregistrerNotes);
    router.add(QStringLiteral("PUT"), QStringLiteral("/lmd/inscriptions/{id}/moyenne-semestre"), A::SignedIn,
               corrigerMoyenneSemestre);
    // Takes programme, level, year and the optional semester from the query, as the minutes cover
    // a group and not one record.
    router.add(QStringLiteral("GET"), QStringLiteral("/lmd/deliberation"), A::SignedIn, deliberation);
}

} // namespace korvane::demo
