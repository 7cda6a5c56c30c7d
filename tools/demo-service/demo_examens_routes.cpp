// Exams: planning, status, grade publication and convocations seated room by room, with the
// planning form's look-ups of subjects, periods and rooms. The direction and the censor write;
// other staff read.

#include "demo-service/demo_access.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_examens.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QDate>

#include <algorithm>
#include <set>
#include <tuple>

namespace korvane::demo {

namespace examens_routes {

// Answers the exam requests out of the school's records and seats pupils for an exam. A handler
// first turns away callers without the right, then finds or validates the exam, writes a whole
// record back with putRecord and answers with JSON. convoquer does the seating both for the
// convocations route and for seedExamens, which needs the classes and students already in the
// school. Seats taken are not stored on the exam or the room: they are worked out again from the
// convocations, so a later run carries on where the last one stopped.
const QString kExamens = QStringLiteral("examens");
const QString kConvocations = QStringLiteral("examConvocations");
const QString kSalles = QStringLiteral("salles");
const QString kMatieresCommunes = QStringLiteral("matieresCommunes");

// The types creer accepts; any other is a validation error. seedExamens writes its records without
// this check, so its types must be kept in step with the list by hand.
const char* const kTypes[] = {"controle_continu", "devoir_surveille", "composition",
                              "examen_blanc",     "examen_officiel",  "rattrapage"};

// For a well-formed request that the exam's present status rules out, as opposed to invalide,
// which reports fields the caller can correct.
DemoReply conflit(const QString& message) {
    return DemoReply::error(409, "CONFLICT", message);
}

// An empty result lets the caller write; otherwise the value is the reply to return as it stands.
// The qualified call goes to the shared two-argument check and not back into this function.
std::optional<DemoReply> refusEcriture(const DemoCall& call) {
    return demo::refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de gérer les examens."));
}

// A look-up record without establishment serves every establishment.
bool voitOuCommun(const DemoUser& user, const Json& record) {
    // voit is asked only when the record names an establishment, so a shared record is shown
    // whatever the caller's own establishment is.
    return !textOf(record, "etablissementId") || voit(user, record);
}

// An absent key or a value that is not an array gives an empty list, and entries that are not
// strings are dropped: ["a", 3, "b"] gives a and b. Order and duplicates are kept, and convoquer
// depends on the order to fill rooms.
QStringList textes(const Json& body, const char* key) {
    QStringList out;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array())
        return out;
    for (const Json& v : *it)
        if (v.is_string())
            out << QString::fromStdString(v.get<std::string>());
    return out;
}

// Returns addresses of records rather than copies, so take what is needed from them before writing
// to the convocations again. convoquer does so: it copies the pupil ids and seat numbers out
// before its first putRecord.
std::vector<const Json*> convocationsDe(const DemoSchool& school, const QString& examenId) {
    std::vector<const Json*> out;
    for (const DemoRecord& r : school.records(kConvocations))
        if (textOf(r.data, "examenId") == examenId)
            out.push_back(&r.data);
    return out;
}

Json examenJson(const DemoSchool& school, const Json& examen) {
    Json e = examen;
    // The count goes into a copy made for the reply and is worked out each time. The handlers
    // store the exam without it, so it cannot fall behind the convocations.
    e["nbConvocations"] = qint64(convocationsDe(school, textOf(examen, "id").value_or(QString())).size());
    return e;
}

// The class's students still at school, by name.
std::vector<const Json*> elevesDe(const DemoSchool& school, const QString& classeId) {
    std::vector<const Json*> out;
    for (const DemoRecord& r : school.records(QStringLiteral("eleves"))) {
        // A student with no status gets an empty string here, which matches neither excluded
        // value, and so counts as still at school.
        const QString statut = textOf(r.data, "statut").value_or(QString());
        if (textOf(r.data, "classeId") == classeId && statut != QLatin1String("abandon") &&
            statut != QLatin1String("transfere"))
            out.push_back(&r.data);
    }
    // The key is the last name followed by the first names, passed through plie. This order
    // decides the seats, since convoquer gives the lowest free number to the first student it
    // meets. The stable sort leaves namesakes in record order, so the same records give the same
    // seating.
    const auto nom = [](const Json* e) {
        return plie(textOf(*e, "nom").value_or(QString()) + QLatin1Char(' ') + textOf(*e, "prenoms").value_or(QString()));
    };
    std::stable_sort(out.begin(), out.end(), [&](const Json* a, const Json* b) { return nom(a) < nom(b); });
    return out;
}

// The counts of one run of convoquer. sansPlace is a part of generees and not an addition to it:
// 42 new students for a single empty room of 40 give generees 42 and sansPlace 2.
struct Seance {
    qint64 generees = 0;
    qint64 sansPlace = 0;
};

// Convokes the students of the exam's classes not convoked yet, seating them in the exam's rooms
// in order up to each room's capacity; those left over get no seat.
Seance convoquer(DemoSchool& school, const Json& examen, const QDateTime& now) {
    const QString examenId = textOf(examen, "id").value_or(QString());
    struct Place {
        QString id, libelle;
        qint64 capacite = 0, occupees = 0;
    };
    // One entry per room of the exam, in the exam's own order, which is the order of filling. An
    // id that finds no room is passed over, and a room without a capacity counts as 0 and takes
    // nobody.
    std::vector<Place> places;
    for (const QString& salleId : textes(examen, "sallesIds"))
        if (const DemoRecord* s = school.findRecord(kSalles, salleId))
            places.push_back({salleId, textOf(s->data, "libelle").value_or(QString()),
                              s->data.value("capacite", qint64(0)), 0});
    // Earlier convocations are replayed before anyone is seated. A room's occupees becomes the
    // highest seat number given, not the number of pupils: with seats 1, 2 and 4 taken the next is
    // 5, so no number is handed out twice. The room is compared before numeroPlace is read,
    // because value() throws on a null number and a convocation without a seat has a null room
    // that matches none.
    std::set<QString> dejaConvoques;
    for (const Json* c : convocationsDe(school, examenId)) {
        dejaConvoques.insert(textOf(*c, "eleveId").value_or(QString()));
        for (Place& p : places)
            if (textOf(*c, "salleId") == p.id)
                p.occupees = std::max(p.occupees, c->value("numeroPlace", qint64(0)));
    }
    Seance seance;
    // Rooms are shared by all the classes of the exam, and numbering runs on from one class to the
    // next. With two empty rooms of 40, a first class of 45 fills the first room and seats 1 to 5
    // of the second, and the next class starts at seat 6 there.
    for (const QString& classeId : textes(examen, "classesIds")) {
        // A class that is not found leaves a null class name on the convocation; students who
        // carry its id are convoked all the same.
        const DemoRecord* classe = school.findRecord(QStringLiteral("classes"), classeId);
        const Json nomClasse = classe ? classe->data.value("nom", Json(nullptr)) : Json(nullptr);
        for (const Json* eleve : elevesDe(school, classeId)) {
            const QString eleveId = textOf(*eleve, "id").value_or(QString());
            // insert reports false for a student convoked by an earlier run, and also for one
            // already met in this run when a class id is listed twice. This is what lets the route
            // be called again without doubling anyone.
            if (!dejaConvoques.insert(eleveId).second)
                continue;
            Json salle = nullptr, salleId = nullptr, numero = nullptr;
            // Takes the first room with a seat left. Raising occupees before using it makes the
            // first seat number 1 and the last equal to the capacity.
            for (Place& p : places) {
                if (p.occupees < p.capacite) {
                    numero = ++p.occupees;
                    salle = utf8(p.libelle);
                    salleId = utf8(p.id);
                    break;
                }
            }
            // With every room full, or no room at all, the convocation is still written, with null
            // room and seat. The student then counts as convoked, so a later run passes over them.
            if (numero.is_null())
                ++seance.sansPlace;
            ++seance.generees;
            // The id is made from the exam and the student, so a pair has a single possible
            // convocation id. Both go through one arg call, which keeps a percent sign in a
            // client-drawn exam id from being taken for a placeholder. The names of pupil, class
            // and room are copied in, so a later renaming does not reach convocations already
            // made.
            school.putRecord(kConvocations,
                             {{"id", utf8(QStringLiteral("conv_%1_%2").arg(examenId, eleveId))},
                              {"examenId", utf8(examenId)},
                              {"eleveId", utf8(eleveId)},
                              {"nomComplet", utf8((textOf(*eleve, "nom").value_or(QString()) + QLatin1Char(' ') +
                                                   textOf(*eleve, "prenoms").value_or(QString()))
                                                      .trimmed())},
                              {"matricule", eleve->value("matricule", Json(nullptr))},
                              {"classe", nomClasse},
                              {"salleId", salleId},
                              {"salle", salle},
                              {"numeroPlace", numero},
                              {"statut", "convoque"}},
                             now);
        }
    }
    return seance;
}

// The exam the path names, if the caller may see it.
const DemoRecord* examenVu(DemoCall& call) {
    const DemoRecord* e = call.school.findRecord(kExamens, call.param(QStringLiteral("id")));
    // An unknown exam and one the caller may not see both give null, and the handlers answer both
    // with introuvable, so the reply does not tell them apart. caller is dereferenced here, so the
    // right must be checked first.
    return e && voit(*call.caller, e->data) ? e : nullptr;
}

DemoReply introuvable() {
    return DemoReply::notFound(QStringLiteral("Examen introuvable."));
}

DemoReply lister(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    Json out = Json::array();
    // Exams outside the caller's view are left out without an error; a caller who sees none gets
    // an empty array and a success.
    for (const DemoRecord& r : call.school.records(kExamens))
        if (voit(*call.caller, r.data))
            out.push_back(examenJson(call.school, r.data));
    return DemoReply::ok(std::move(out));
}

DemoReply creer(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const auto lu = call.request.json();
    if (!lu || !lu->is_object())
        return DemoReply::validation(QStringLiteral("Un objet examen est attendu."));
    const Json& body = *lu;
    Json details = champsManquants(body, {"libelle", "type", "matiereId", "periodeId", "dateExamen", "heureDebut",
                                          "heureFin", "anneeAcademique", "etablissementId"});
    // Absent fields end the request here because the lines below dereference nonBlank on these
    // same keys. Later errors are gathered in details instead, so that one reply reports them
    // together.
    if (!details.empty())
        return invalide(std::move(details));
    const QString etablissement = *nonBlank(body, "etablissementId");
    // voit works on records, so it is given a small one holding just the establishment asked for.
    // This keeps a caller from planning an exam where they could not see it afterwards.
    if (!voit(*call.caller, {{"etablissementId", utf8(etablissement)}}))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    const QString type = *nonBlank(body, "type");
    if (std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == QLatin1String(t); }))
        details["type"] = Json::array({"Type d'examen inconnu."});
    // The date must exist as well as fit the format: 2026-02-30 is refused.
    const QDate date = QDate::fromString(*nonBlank(body, "dateExamen"), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        details["dateExamen"] = Json::array({"Date attendue au format AAAA-MM-JJ."});
    const QTime debut = QTime::fromString(*nonBlank(body, "heureDebut"), QStringLiteral("HH:mm"));
    const QTime fin = QTime::fromString(*nonBlank(body, "heureFin"), QStringLiteral("HH:mm"));
    // Equal times are refused, and so is an exam that runs past midnight: 22:00 to 01:00 fails
    // because only the times of day are compared. An unreadable start time is reported under
    // heureFin too.
    if (!debut.isValid() || !fin.isValid() || debut >= fin)
        details["heureFin"] = Json::array({"L'heure de fin doit être après l'heure de début."});
    const QStringList classes = textes(body, "classesIds");
    if (classes.isEmpty())
        details["classesIds"] = Json::array({"Choisissez une classe."});
    // Each failing class replaces the message before it, so the reply names the last one. A class
    // without establishment fails as well, since an empty optional never equals the exam's
    // establishment.
    for (const QString& id : classes) {
        const DemoRecord* c = call.school.findRecord(QStringLiteral("classes"), id);
        if (!c || textOf(c->data, "etablissementId") != etablissement)
            details["classesIds"] = Json::array({utf8(QStringLiteral("Classe inconnue : %1.").arg(id))});
    }
    // Rooms may be left out, in which case convoquer makes convocations without seats. Those given
    // must belong to the exam's establishment; a shared room, having none, does not pass.
    const QStringList salles = textes(body, "sallesIds");
    for (const QString& id : salles) {
        const DemoRecord* s = call.school.findRecord(kSalles, id);
        if (!s || textOf(s->data, "etablissementId") != etablissement)
            details["sallesIds"] = Json::array({utf8(QStringLiteral("Salle inconnue ou d'un autre établissement : %1.").arg(id))});
    }
    const QString matiere = *nonBlank(body, "matiereId");
    const DemoRecord* m = call.school.findRecord(collectionMatieres, matiere);
    if (!m)
        m = call.school.findRecord(kMatieresCommunes, matiere);
    // A subject without establishment takes the exam's own through value_or and so passes, while
    // one of another establishment fails.
    if (!m || !(textOf(m->data, "etablissementId").value_or(etablissement) == etablissement))
        details["matiereId"] = Json::array({"Matière inconnue."});
    const DemoRecord* p = call.school.findRecord(collectionPeriodes, *nonBlank(body, "periodeId"));
    if (!p || textOf(p->data, "etablissementId") != etablissement)
        details["periodeId"] = Json::array({"Période inconnue."});
    // Nothing has been written up to this point, so a refused creation leaves no trace in the
    // school.
    if (!details.empty())
        return invalide(std::move(details));

    // The client draws the id: a creation sent again is answered with the exam already made.
    QString id = nonBlank(body, "id").value_or(QString());
    // Without a client id, one is made from the clock's milliseconds in base 36; 1000 would be
    // written rs. Such a request sent again later gets another id and makes a second exam, as only
    // an id from the client ties the two together.
    if (id.isEmpty())
        id = QStringLiteral("exam_") + QString::number(call.now.toMSecsSinceEpoch(), 36);
    // The stored exam is returned with the same 201 and without a write, so differing fields in
    // the repeated body are ignored. The repeat must still pass the validation above.
    if (const DemoRecord* deja = call.school.findRecord(kExamens, id))
        return {201, examenJson(call.school, deja->data)};
    // Built field by field, so extra fields of the body are not stored, and the status and the two
    // grade flags start from fixed values whatever the client sent. The label is cut to 200
    // characters.
    Json examen = {{"id", utf8(id)},
                   {"libelle", utf8(nonBlank(body, "libelle")->left(200))},
                   {"type", utf8(type)},
                   {"statut", "planifie"},
                   {"classesIds", body["classesIds"]},
                   {"matiereId", utf8(matiere)},
                   {"periodeId", utf8(*nonBlank(body, "periodeId"))},
                   {"dateExamen", utf8(date.toString(Qt::ISODate))},
                   {"heureDebut", utf8(debut.toString(QStringLiteral("HH:mm")))},
                   {"heureFin", utf8(fin.toString(QStringLiteral("HH:mm")))},
                   {"sallesIds", body.value("sallesIds", Json::array())},
                   {"notesSaisies", false},
                   {"notesPubliees", false},
                   {"etablissementId", utf8(etablissement)},
                   {"anneeAcademique", utf8(*nonBlank(body, "anneeAcademique"))}};
    call.school.putRecord(kExamens, examen, call.now);
    return {201, examenJson(call.school, examen)};
}

DemoReply changerStatut(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const DemoRecord* trouve = examenVu(call);
    if (!trouve)
        return introuvable();
    const auto lu = call.request.json();
    const QString statut = lu ? textOf(*lu, "statut").value_or(QString()) : QString();
    // publie is left out on purpose of the rule that publierNotes sets it together with
    // notesPubliees; accepted here, it would leave the flag false on a published exam.
    static const QStringList permis{QStringLiteral("planifie"), QStringLiteral("en_cours"),
                                    QStringLiteral("termine"), QStringLiteral("annule")};
    if (!permis.contains(statut))
        return invalide({{"statut", Json::array({"Statut inconnu."})}});
    Json examen = trouve->data;
    // Published is a final status, tested on the stored exam. The other statuses may follow one
    // another freely, so a cancelled exam can be planned again, and its convocations are not
    // touched by the change.
    if (textOf(examen, "statut") == QStringLiteral("publie"))
        return conflit(QStringLiteral("Un examen publié ne peut plus changer de statut."));
    examen["statut"] = utf8(statut);
    call.school.putRecord(kExamens, examen, call.now);
    return DemoReply::ok(examenJson(call.school, examen));
}

DemoReply publierNotes(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const DemoRecord* trouve = examenVu(call);
    if (!trouve)
        return introuvable();
    Json examen = trouve->data;
    const QString statut = textOf(examen, "statut").value_or(QString());
    // These two statuses are the only ones refused. A planned, running or finished exam can be
    // published, and notesSaisies is neither tested nor changed.
    if (statut == QLatin1String("publie"))
        return conflit(QStringLiteral("Notes déjà publiées."));
    if (statut == QLatin1String("annule"))
        return conflit(QStringLiteral("Examen annulé : ses notes ne peuvent pas être publiées."));
    // The status and the flag change in one write, so a reader never finds one without the other.
    examen["statut"] = "publie";
    examen["notesPubliees"] = true;
    call.school.putRecord(kExamens, examen, call.now);
    return DemoReply::ok(examenJson(call.school, examen));
}

DemoReply genererConvocations(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    const DemoRecord* trouve = examenVu(call);
    if (!trouve)
        return introuvable();
    if (textOf(trouve->data, "statut") == QStringLiteral("annule"))
        return conflit(QStringLiteral("Examen annulé : aucune convocation."));
    // Copied before convoquer starts writing, so nothing after this line depends on trouve still
    // pointing at a stored record.
    const Json examen = trouve->data;
    const Seance seance = convoquer(call.school, examen, call.now);
    // Counted after the run, earlier convocations included. A first run for 45 students gives
    // generees 45 and total 45; run again after two arrivals, it gives 2 and 47.
    const auto total = qint64(convocationsDe(call.school, textOf(examen, "id").value_or(QString())).size());
    return DemoReply::ok({{"generees", seance.generees}, {"sansPlace", seance.sansPlace}, {"total", total}});
}

DemoReply listerConvocations(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const DemoRecord* trouve = examenVu(call);
    if (!trouve)
        return introuvable();
    std::vector<const Json*> liste = convocationsDe(call.school, trouve->id());
    // Seated pupils by room and seat, the others after them.
    const auto cle = [](const Json* c) {
        // false sorts before true, so seated pupils come first, then room label, then seat number.
        // Labels compare as text, which puts Salle 10 before Salle 2. The number's type is tested
        // before it is read, since value() falls back to its default for an absent key but throws
        // on a null.
        return std::tuple{!c->contains("numeroPlace") || (*c)["numeroPlace"].is_null(),
                          textOf(*c, "salle").value_or(QString()), c->value("numeroPlace", Json(0)).is_number()
                                                                       ? c->value("numeroPlace", qint64(0))
                                                                       : qint64(0)};
    };
    std::stable_sort(liste.begin(), liste.end(), [&](const Json* a, const Json* b) { return cle(a) < cle(b); });
    Json out = Json::array();
    for (const Json* c : liste) {
        // Erasing on a copy leaves the stored convocation whole; convoquer needs both the exam id
        // and the room id on its next run.
        Json publique = *c;
        publique.erase("examenId");
        publique.erase("salleId");
        out.push_back(std::move(publique));
    }
    return DemoReply::ok(std::move(out));
}

// Collections are answered one after the other in the order given, so the establishment's subjects
// come before the shared ones. Records go out as stored, with no field removed.
DemoReply listerCollection(DemoCall& call, std::initializer_list<const QString*> collections) {
    if (auto refus = refusLecture(call))
        return *refus;
    Json out = Json::array();
    for (const QString* collection : collections)
        for (const DemoRecord& r : call.school.records(*collection))
            if (voitOuCommun(*call.caller, r.data))
                out.push_back(r.data);
    return DemoReply::ok(std::move(out));
}

} // namespace examens_routes

void seedExamens(DemoSchool& school, const QDateTime& now) {
    using namespace examens_routes;
    const std::string etab = utf8(DemoSchool::etablissementId);
    // propre decides between a room of the demo establishment and a shared one, whose null
    // establishment is what voitOuCommun looks for.
    const auto salle = [&](const char* id, const char* code, const char* libelle, int capacite, bool propre) {
        school.putRecord(kSalles,
                         {{"id", id},
                          {"code", code},
                          {"libelle", libelle},
                          {"capacite", capacite},
                          {"etablissementId", propre ? Json(etab) : Json(nullptr)}},
                         now);
    };
    salle("salle_lp_1", "S1", "Salle 1", 40, true);
    salle("salle_lp_2", "S2", "Salle 2", 40, true);
    salle("salle_lp_amphi", "AMPHI", "Amphi", 120, true);
    salle("salle_reseau_polyvalente", "POLY", "Salle polyvalente du réseau", 60, false);
    school.putRecord(kMatieresCommunes,
                     {{"id", "mat_reseau_conduite"},
                      {"code", "COND"},
                      {"libelle", "Conduite"},
                      {"etablissementId", nullptr},
                      {"actif", true}},
                     now);

    const QString annee = anneeAcademiqueDe(now);
    const int debut = annee.left(4).toInt();
    // These ids are built here and not looked up, so they must keep the form of the school's own
    // period ids. For the year beginning in 2026 the second term is per_lp_2026_t2.
    const auto periode = [&](int t) { return utf8(QStringLiteral("per_lp_%1_t%2").arg(debut).arg(t)); };
    const auto jour = [](int a, int m, int j) { return utf8(QDate(a, m, j).toString(Qt::ISODate)); };
    struct Graine {
        const char* id;
        const char* libelle;
        const char* type;
        const char* statut;
        const char* classe;
        const char* matiere;
        int trimestre;
        std::string date;
        const char* salle;
        bool convoque;
    };
    // December falls in the year's first calendar year and March in its second: for 2026-2027 the
    // dates are 2026-12-09 and 2027-03-17 to 2027-03-20.
    const Graine graines[] = {
        {"exam_demo_maths_t1", "Compo Maths T1", "composition", "publie", "cls_lp_3a", "mat_lp_math", 1,
         jour(debut, 12, 9), "salle_lp_1", true},
        {"exam_demo_fr_t2", "Devoir surveillé de Français", "devoir_surveille", "planifie", "cls_lp_4a", "mat_lp_fr",
         2, jour(debut + 1, 3, 17), "salle_lp_2", true},
        {"exam_demo_ang_t2", "Compo Anglais T2", "composition", "planifie", "cls_lp_5a", "mat_lp_ang", 2,
         jour(debut + 1, 3, 19), "salle_lp_1", false},
        {"exam_demo_svt_t2", "Compo SVT T2", "composition", "annule", "cls_lp_6a", "mat_lp_svt", 2,
         jour(debut + 1, 3, 20), "salle_lp_amphi", false},
    };
    for (const Graine& g : graines) {
        Json examen = {{"id", g.id},
                       {"libelle", g.libelle},
                       {"type", g.type},
                       {"statut", g.statut},
                       {"classesIds", Json::array({g.classe})},
                       {"matiereId", g.matiere},
                       {"periodeId", periode(g.trimestre)},
                       {"dateExamen", g.date},
                       {"heureDebut", "08:00"},
                       {"heureFin", "10:00"},
                       {"sallesIds", Json::array({g.salle})},
                       {"coefficient", 2},
                       {"noteMax", 20},
                       {"notesSaisies", QLatin1String(g.statut) == QLatin1String("publie")},
                       {"notesPubliees", QLatin1String(g.statut) == QLatin1String("publie")},
                       {"etablissementId", etab},
                       {"anneeAcademique", utf8(annee)}};
        school.putRecord(kExamens, examen, now);
        // Comes after the rooms above are stored, because convoquer looks up their capacity. It
        // also reads the classes and their students: seeded before them, an exam would get no
        // convocations.
        if (g.convoque)
            convoquer(school, examen, now);
    }
}

void addExamensRoutes(DemoRouter& router) {
    using namespace examens_routes;
    using A = DemoRouter::Access;
    // SignedIn asks only for a signed-in caller; the finer refusal is the handler's first step, so
    // a route added here must make its own check.
    router.add(QStringLiteral("GET"), QStringLiteral("/examens"), A::SignedIn, lister);
    router.add(QStringLiteral("POST"), QStringLiteral("/examens"), A::SignedIn, creer);
    router.add(QStringLiteral("PATCH"), QStringLiteral("/examens/{id}/statut"), A::SignedIn, changerStatut);
    router.add(QStringLiteral("POST"), QStringLiteral("/examens/{id}/publier-notes"), A::SignedIn, publierNotes);
    router.add(QStringLiteral("POST"), QStringLiteral("/examens/{id}/convocations"), A::SignedIn,
               genererConvocations);
    router.add(QStringLiteral("GET"), QStringLiteral("/examens/{id}/convocations"), A::SignedIn, listerConvocations);
    // The lambda fixes the collections and gives listerCollection the one-argument form the router
    // is handed for the other routes.
    router.add(QStringLiteral("GET"), QStringLiteral("/bulletins/matieres"), A::SignedIn,
               [](DemoCall& call) { return listerCollection(call, {&collectionMatieres, &kMatieresCommunes}); });
    router.add(QStringLiteral("GET"), QStringLiteral("/bulletins/periodes"), A::SignedIn,
               [](DemoCall& call) { return listerCollection(call, {&collectionPeriodes}); });
    router.add(QStringLiteral("GET"), QStringLiteral("/edt/salles"), A::SignedIn,
               [](DemoCall& call) { return listerCollection(call, {&kSalles}); });
}

} // namespace korvane::demo
