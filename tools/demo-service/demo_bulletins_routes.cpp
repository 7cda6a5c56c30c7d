// The grades: subjects, evaluation periods, the subject assignments of the classes, and grades
// read by assignment and period or saved in batches. Subjects, periods and assignments are written
// by the super administrator, the head of establishment and the censor, grades also by the teachers;
// the other staff read; the parent account gets 403.

#include "demo-service/demo_access.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <variant>

namespace korvane::demo {

namespace bulletins_routes {

// Lets staff read and write the school's subjects, terms, subject assignments and grades, all held
// in call.school. Each handler first asks for a refusal by role, then limits what it shows or
// changes to the establishments the caller can see. Subjects, terms and assignments share creer
// and enregistrer, which take a reader function that turns the body into a record or a refusal.
// Grades go through lireNote instead and are matched by student, assignment and period, not by id,
// whether they come in a batch or from a synchronisation.
bool maySaisirNotes(const DemoUser& user) {
    return mayWrite(user) || hasRole(user, {"enseignant"});
}

DemoReply conflit(const QString& message, Json details) {
    return DemoReply::error(409, "CONFLICT", message, std::move(details));
}

// A fresh service id: the prefix and the first free number.
QString nouvelId(DemoSchool& school, const QString& collection, const QString& prefixe) {
    // Counting starts just past the number of records held: with the ten seeded subjects the first
    // try is mat_lp_11. The search moves on when a client has already taken that id. The id is not
    // reserved, so the record must be stored before another id is asked for.
    for (qsizetype n = school.records(collection).size() + 1;; ++n) {
        const QString id = prefixe + QString::number(n);
        if (!school.findRecord(collection, id))
            return id;
    }
}

// A date-time the client sends: ISO-8601, with or without zone, or a day alone.
bool dateValide(const Json& body, const char* key) {
    const auto texte = textOf(body, key);
    if (!texte)
        return false;
    // Ten characters are read as a day alone, such as 2025-12-03; any other length must parse as a
    // full date-time.
    if (texte->size() == 10)
        return QDate::fromString(*texte, Qt::ISODate).isValid();
    // The fraction is cut out before parsing, so its number of digits does not matter:
    // 2025-12-03T10:00:00.123456Z is read as 2025-12-03T10:00:00Z.
    QString sansFraction = *texte;
    static const QRegularExpression fraction(QStringLiteral("[.,]\\d+"));
    sansFraction.remove(fraction);
    return QDateTime::fromString(sansFraction, Qt::ISODate).isValid();
}

// Reads the text by the same steps as dateValide, and the two must change together. It reports no
// error: a missing or malformed date gives an invalid QDateTime, so callers check with dateValide
// first. A day alone becomes the start of that day.
QDateTime dateDe(const Json& body, const char* key) {
    const QString texte = textOf(body, key).value_or(QString());
    if (texte.size() == 10)
        return QDate::fromString(texte, Qt::ISODate).startOfDay();
    QString sansFraction = texte;
    static const QRegularExpression fraction(QStringLiteral("[.,]\\d+"));
    sansFraction.remove(fraction);
    return QDateTime::fromString(sansFraction, Qt::ISODate);
}

// The establishment a body names, or the caller's own.
QString etablissementDe(const DemoCall& call, const Json& body) {
    // The result is empty when neither the body nor the caller names one, and the readers report
    // that as a missing field. An establishment named in the body is not checked here; the readers
    // do that with voit on the finished record.
    return textOf(body, "etablissementId").value_or(call.caller->etablissementId.value_or(QString()));
}

// ---- subjects ----

std::variant<Json, DemoReply> lireMatiere(const DemoCall& call, const Json& body, const QString& id) {
    // Problems are gathered in details so that one reply names every bad field. Access and
    // duplicates are looked at only once the fields are sound.
    Json details = Json::object();
    // Trimming and upper-casing come before the duplicate search, so " math" clashes with a stored
    // "MATH".
    const QString code = textOf(body, "code").value_or(QString()).trimmed().toUpper();
    if (code.isEmpty())
        details["code"] = "Ce champ est requis.";
    else if (code.size() > 8)
        details["code"] = "8 caractères maximum.";
    const QString libelle = textOf(body, "libelle").value_or(QString()).trimmed();
    if (libelle.size() < 2 || libelle.size() > 100)
        details["libelle"] = "Le libellé doit compter de 2 à 100 caractères.";
    const QString etablissement = etablissementDe(call, body);
    if (etablissement.isEmpty())
        details["etablissementId"] = "Ce champ est requis.";
    if (!details.empty())
        return invalide(std::move(details));
    // The record is built afresh from known fields, and other keys in the body are dropped. A body
    // without a boolean actif gives true, on an update as well, because the stored record is not
    // consulted.
    Json matiere{
        {"id", utf8(id)},
        {"code", utf8(code)},
        {"libelle", utf8(libelle)},
        {"etablissementId", utf8(etablissement)},
        {"actif", body.contains("actif") && body["actif"].is_boolean() ? body["actif"].get<bool>() : true},
        {"observations", textOrNull(textOf(body, "observations"))}};
    // This comes before the duplicate search, whose answer would otherwise tell the caller which
    // codes another establishment uses.
    if (!voit(*call.caller, matiere))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    for (const DemoRecord& autre : call.school.records(collectionMatieres)) {
        // The record's own id is left out, so an update that keeps its code does not conflict with
        // itself.
        if (autre.id() != id && textOf(autre.data, "code") == code &&
            textOf(autre.data, "etablissementId") == etablissement)
            return conflit(QStringLiteral("Une matière avec ce code existe déjà dans l'établissement."),
                           {{"code", "Code déjà utilisé dans cet établissement."}});
    }
    return matiere;
}

DemoReply listerMatieres(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    Json list = Json::array();
    for (const DemoRecord& m : call.school.records(collectionMatieres))
        if (voit(*call.caller, m.data))
            list.push_back(m.data);
    return DemoReply::ok(std::move(list));
}

// The record a write's body makes under `id`, or the answer refusing it.
using Lecture = std::variant<Json, DemoReply> (*)(const DemoCall&, const Json&, const QString&);

// The refusal of a body that is no object: "Un objet matière est attendu." under "matiere".
DemoReply pasUnObjet(const char* objet) {
    // The key is the field name sent to the client, the value the word shown in the message. at()
    // throws for a name not listed, so a new kind of record passed to creer or enregistrer needs
    // an entry here.
    static const std::map<std::string, const char*> noms{
        {"matiere", "matière"}, {"periode", "période"}, {"matiereClasse", "affectation"}};
    const QString texte = QStringLiteral("Un objet %1 est attendu.").arg(QString::fromUtf8(noms.at(objet)));
    return invalide({{objet, texte.toStdString()}});
}

// Stores what the reader makes of the body, as a whole record: an update replaces every field
// instead of merging with the old ones. The id comes from the argument, so one in the body of an
// update has no effect. Callers check the role, and for an update the existing record, before
// coming here.
DemoReply enregistrer(DemoCall& call, const QString& collection, const QString& id, int statut, Lecture lire,
                      const char* objet) {
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return pasUnObjet(objet);
    auto lue = lire(call, *body, id);
    if (auto* refus = std::get_if<DemoReply>(&lue))
        return *refus;
    Json record = std::get<Json>(std::move(lue));
    call.school.putRecord(collection, record, call.now);
    return {statut, record};
}

// A creation keeps the client's id, or gets one of the service's. The same creation sent again
// (its answer lost) answers the record it made; another record under that id is a conflict.
DemoReply creer(DemoCall& call, const QString& collection, const QString& prefixe, Lecture lire,
                const char* objet) {
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return pasUnObjet(objet);
    const QString id = textOf(*body, "id").value_or(QString()).trimmed();
    // A blank id counts as none, and the service picks one.
    if (id.isEmpty())
        return enregistrer(call, collection, nouvelId(call.school, collection, prefixe), 201, lire, objet);
    const DemoRecord* tenu = call.school.findRecord(collection, id);
    if (!tenu)
        return enregistrer(call, collection, id, 201, lire, objet);
    // The repeated body goes through the reader again to get a record that can be compared. The
    // reader skips records with the same id in its duplicate search, so a repeat does not clash
    // with its own first copy.
    auto lue = lire(call, *body, id);
    if (auto* refus = std::get_if<DemoReply>(&lue))
        return *refus;
    const Json* origine = call.school.creationOf(collection, id);
    // The comparison is with the record as created, not as it stands now, so a repeat is still
    // recognised after a later update; the answer then carries the current data, with 200 instead
    // of 201. This needs readers that give equal records for equal bodies: a clock value in one
    // would turn each repeat into a conflict.
    if (origine && *origine == std::get<Json>(lue))
        return DemoReply::ok(tenu->data);
    return conflit(QStringLiteral("Un enregistrement porte déjà cet identifiant."),
                   {{"id", "Identifiant déjà utilisé."}});
}

DemoReply creerMatiere(DemoCall& call) {
    if (auto refus = refusEcritureMatieres(call))
        return *refus;
    return creer(call, collectionMatieres, QStringLiteral("mat_lp_"), lireMatiere, "matiere");
}

DemoReply modifierMatiere(DemoCall& call) {
    if (auto refus = refusEcritureMatieres(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* record = call.school.findRecord(collectionMatieres, id);
    // A subject of an establishment the caller cannot see is answered like one that does not
    // exist. The reader then checks the establishment named in the body, so both the old and the
    // new one must be visible.
    if (!record || !voit(*call.caller, record->data))
        return DemoReply::notFound(QStringLiteral("Matière introuvable."));
    return enregistrer(call, collectionMatieres, id, 200, lireMatiere, "matiere");
}

// ---- periods ----

std::variant<Json, DemoReply> lirePeriode(const DemoCall& call, const Json& body, const QString& id) {
    Json details = Json::object();
    const QString type = textOf(body, "type").value_or(QString());
    if (type != QLatin1String("trimestre") && type != QLatin1String("semestre"))
        details["type"] = "Type attendu : trimestre ou semestre.";
    // The type is tested first because get would throw on a text or a missing value. A number
    // written 1.0 is refused too, since JSON parsing makes it a floating-point value.
    const bool ordreEntier = body.contains("ordre") && body["ordre"].is_number_integer();
    if (!ordreEntier || body["ordre"].get<qint64>() < 1 || body["ordre"].get<qint64>() > 3)
        details["ordre"] = "L'ordre doit être un entier de 1 à 3.";
    const QString libelle = textOf(body, "libelle").value_or(QString()).trimmed();
    if (libelle.isEmpty() || libelle.size() > 60)
        details["libelle"] = "Le libellé doit compter de 1 à 60 caractères.";
    for (const char* key : {"dateDebut", "dateFin"})
        if (!dateValide(body, key))
            details[key] = "Date ISO-8601 attendue.";
    // The order is compared only when both dates parsed, so a malformed date keeps its own
    // message. Equal dates pass: a period may last one day.
    if (!details.contains("dateDebut") && !details.contains("dateFin") &&
        dateDe(body, "dateFin") < dateDe(body, "dateDebut"))
        details["dateFin"] = "La fin précède le début.";
    const QString annee = textOf(body, "anneeAcademique").value_or(QString());
    if (!anneeValide(annee))
        details["anneeAcademique"] = "Année académique invalide (ex. 2025-2026).";
    const QString statut = textOf(body, "statut").value_or(QStringLiteral("ouverte"));
    if (statut != QLatin1String("ouverte") && statut != QLatin1String("verrouillee") &&
        statut != QLatin1String("cloturee"))
        details["statut"] = "Statut attendu : ouverte, verrouillee ou cloturee.";
    const QString etablissement = etablissementDe(call, body);
    if (etablissement.isEmpty())
        details["etablissementId"] = "Ce champ est requis.";
    if (!details.empty())
        return invalide(std::move(details));
    // Dates are kept as the client wrote them, with or without a zone, and not rewritten in one
    // format.
    Json periode{{"id", utf8(id)},
                 {"type", utf8(type)},
                 {"ordre", body["ordre"]},
                 {"libelle", utf8(libelle)},
                 {"dateDebut", body["dateDebut"]},
                 {"dateFin", body["dateFin"]},
                 {"anneeAcademique", utf8(annee)},
                 {"etablissementId", utf8(etablissement)},
                 {"statut", utf8(statut)}};
    if (!voit(*call.caller, periode))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    for (const DemoRecord& autre : call.school.records(collectionPeriodes)) {
        const Json& p = autre.data;
        // A period is unique by type, rank, year and establishment together, so a first trimestre
        // and a first semestre can stand in the same year.
        if (autre.id() != id && textOf(p, "type") == type && p["ordre"] == periode["ordre"] &&
            textOf(p, "anneeAcademique") == annee && textOf(p, "etablissementId") == etablissement)
            return conflit(QStringLiteral("Cette période existe déjà pour l'année."),
                           {{"ordre", "Une période de ce type et de cet ordre existe déjà cette année."}});
    }
    return periode;
}

DemoReply listerPeriodes(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const auto annee = call.request.queryValue(QStringLiteral("anneeAcademique"));
    // A malformed year is refused, where a plain comparison would have answered an empty list.
    // Without the parameter, periods of all years are listed.
    if (annee && !anneeValide(*annee))
        return invalide({{"anneeAcademique", "Année académique invalide (ex. 2025-2026)."}});
    std::vector<Json> periodes;
    for (const DemoRecord& p : call.school.records(collectionPeriodes))
        if (voit(*call.caller, p.data) && (!annee || textOf(p.data, "anneeAcademique") == *annee))
            periodes.push_back(p.data);
    // Years come in rising order, then types by name, semestre before trimestre, then the rank.
    // The rank must be a number in every stored period, as lirePeriode makes sure, because get
    // throws on anything else.
    std::stable_sort(periodes.begin(), periodes.end(), [](const Json& a, const Json& b) {
        return std::tuple(textOf(a, "anneeAcademique"), textOf(a, "type"), a["ordre"].get<qint64>()) <
               std::tuple(textOf(b, "anneeAcademique"), textOf(b, "type"), b["ordre"].get<qint64>());
    });
    return DemoReply::ok(Json(periodes));
}

DemoReply creerPeriode(DemoCall& call) {
    if (auto refus = refusEcriturePeriodes(call))
        return *refus;
    return creer(call, collectionPeriodes, QStringLiteral("per_lp_"), lirePeriode, "periode");
}

DemoReply modifierPeriode(DemoCall& call) {
    if (auto refus = refusEcriturePeriodes(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* record = call.school.findRecord(collectionPeriodes, id);
    if (!record || !voit(*call.caller, record->data))
        return DemoReply::notFound(QStringLiteral("Période introuvable."));
    return enregistrer(call, collectionPeriodes, id, 200, lirePeriode, "periode");
}

// ---- assignments ----

// An assignment is seen through its class's establishment.
const Json* affectationVisible(DemoCall& call, const QString& id) {
    // Null covers an unknown assignment, one whose class is gone and one whose class the caller
    // may not see, and callers answer all three alike. The pointer returned is borrowed from the
    // store.
    const DemoRecord* affectation = call.school.findRecord(collectionAffectations, id);
    if (!affectation)
        return nullptr;
    const DemoRecord* classe = call.school.findRecord(
        QStringLiteral("classes"), textOf(affectation->data, "classeId").value_or(QString()));
    if (!classe || !voit(*call.caller, classe->data))
        return nullptr;
    return &affectation->data;
}

DemoReply listerAffectations(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const auto classeId = call.request.queryValue(QStringLiteral("classeId"));
    const auto annee = call.request.queryValue(QStringLiteral("anneeAcademique"));
    if (annee && !anneeValide(*annee))
        return invalide({{"anneeAcademique", "Année académique invalide (ex. 2025-2026)."}});
    std::vector<Json> affectations;
    for (const DemoRecord& a : call.school.records(collectionAffectations)) {
        // The plain comparisons run first, which spares the two lookups of affectationVisible for
        // assignments the filters drop anyway.
        if ((classeId && textOf(a.data, "classeId") != *classeId) ||
            (annee && textOf(a.data, "anneeAcademique") != *annee))
            continue;
        if (affectationVisible(call, a.id()))
            affectations.push_back(a.data);
    }
    // The heaviest subjects come first, and the stable sort leaves subjects of equal coefficient
    // in the order of the store.
    std::stable_sort(affectations.begin(), affectations.end(), [](const Json& a, const Json& b) {
        return a["coefficient"].get<qint64>() > b["coefficient"].get<qint64>();
    });
    return DemoReply::ok(Json(affectations));
}

std::variant<Json, DemoReply> lireAffectation(const DemoCall& call, const Json& body, const QString& id) {
    Json details = Json::object();
    const QString matiereId = textOf(body, "matiereId").value_or(QString());
    const DemoRecord* matiere = call.school.findRecord(collectionMatieres, matiereId);
    // A subject the caller may not see is reported as unknown, in the same words as one that does
    // not exist; the class below is treated the same way.
    if (!matiere || !voit(*call.caller, matiere->data))
        details["matiereId"] = "Matière inconnue.";
    const QString classeId = textOf(body, "classeId").value_or(QString());
    const DemoRecord* classe = call.school.findRecord(QStringLiteral("classes"), classeId);
    if (!classe || !voit(*call.caller, classe->data))
        details["classeId"] = "Classe inconnue.";
    const QString annee = textOf(body, "anneeAcademique").value_or(QString());
    if (!anneeValide(annee))
        details["anneeAcademique"] = "Année académique invalide (ex. 2025-2026).";
    const bool entier = body.contains("coefficient") && body["coefficient"].is_number_integer();
    if (!entier || body["coefficient"].get<qint64>() < 1 || body["coefficient"].get<qint64>() > 20)
        details["coefficient"] = "Le coefficient doit être un entier de 1 à 20.";
    if (!details.empty())
        return invalide(std::move(details));
    // A subject is assigned once per class and year. Coefficient and teacher are not part of that
    // key, so changing them means updating the assignment, not adding a second one.
    for (const DemoRecord& autre : call.school.records(collectionAffectations))
        if (autre.id() != id && textOf(autre.data, "matiereId") == matiereId &&
            textOf(autre.data, "classeId") == classeId && textOf(autre.data, "anneeAcademique") == annee)
            return conflit(QStringLiteral("Cette affectation existe déjà pour la classe et l'année."),
                           {{"matiereId", "Matière déjà affectée à cette classe."}});
    return Json{{"id", utf8(id)},
                {"matiereId", utf8(matiereId)},
                {"classeId", utf8(classeId)},
                {"coefficient", body["coefficient"]},
                {"anneeAcademique", utf8(annee)},
                {"enseignantId", textOrNull(textOf(body, "enseignantId"))},
                {"actif", body.contains("actif") && body["actif"].is_boolean() ? body["actif"].get<bool>() : true}};
}

DemoReply creerAffectation(DemoCall& call) {
    if (auto refus = refusEcritureMatieres(call))
        return *refus;
    return creer(call, collectionAffectations, QStringLiteral("mc_lp_"), lireAffectation, "matiereClasse");
}

DemoReply modifierAffectation(DemoCall& call) {
    if (auto refus = refusEcritureMatieres(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    // Checks the class the assignment has now; lireAffectation then checks the one in the body, so
    // moving an assignment needs access to both classes.
    if (!affectationVisible(call, id))
        return DemoReply::notFound(QStringLiteral("Affectation introuvable."));
    return enregistrer(call, collectionAffectations, id, 200, lireAffectation, "matiereClasse");
}

// ---- grades ----

DemoRecord* noteDeCle(DemoSchool& school, const Json& note) {
    // The three ids together identify a grade. The note passed in must hold all three keys, as
    // those from lireNote do, because reading a missing key of a const Json is undefined. The loop
    // sees const records, so the match is fetched again through findRecord to return a pointer
    // that can be written through.
    for (const DemoRecord& n : school.records(collectionNotes)) {
        if (n.data["eleveId"] == note["eleveId"] && n.data["matiereClasseId"] == note["matiereClasseId"] &&
            n.data["periodeId"] == note["periodeId"])
            return school.findRecord(collectionNotes, n.id());
    }
    return nullptr;
}

// The grade as the service keeps it (without its id), or the details of what is wrong, each
// key prefixed with `prefixe`.
struct NoteLue {
    // Null when details has entries. Otherwise its id is still null, and the caller sets one
    // before storing the grade.
    Json note;
    Json details; // empty when the grade is sound
};

NoteLue lireNote(DemoCall& call, const Json& body, const std::string& prefixe) {
    Json details = Json::object();
    if (!body.is_object()) {
        // The prefix ends in a dot, which is cut off when the whole item is at fault: "notes[3]."
        // is reported as "notes[3]". A pushed grade has no prefix and is reported as "note".
        details[prefixe.empty() ? "note" : prefixe.substr(0, prefixe.size() - 1)] =
            "Un objet note est attendu.";
        return {nullptr, details};
    }
    for (const char* key : {"eleveId", "matiereClasseId", "periodeId"})
        if (!nonBlank(body, key))
            details[prefixe + key] = "Ce champ est requis.";
    const bool nombre = body.contains("valeur") && body["valeur"].is_number();
    // Both ends are allowed, 0 and 20. The number is required of an absent student as well, since
    // the absence is not looked at here.
    if (!nombre || body["valeur"].get<double>() < 0 || body["valeur"].get<double>() > 20)
        details[prefixe + "valeur"] = "La note doit être comprise entre 0 et 20.";
    if (body.contains("dateAttribution") && !body["dateAttribution"].is_null() &&
        !dateValide(body, "dateAttribution"))
        details[prefixe + "dateAttribution"] = "Date ISO-8601 attendue.";
    // nonBlank gives nothing for an empty id, so the message that the field is required is not
    // overwritten by the one for an unknown record. The period and student checks below work the
    // same way.
    if (const auto id = nonBlank(body, "matiereClasseId"); id && !affectationVisible(call, *id))
        details[prefixe + "matiereClasseId"] = "Affectation inconnue.";
    if (const auto id = nonBlank(body, "periodeId")) {
        const DemoRecord* periode = call.school.findRecord(collectionPeriodes, *id);
        if (!periode || !voit(*call.caller, periode->data))
            details[prefixe + "periodeId"] = "Période inconnue.";
    }
    if (const auto id = nonBlank(body, "eleveId");
        id && !call.school.findRecord(QStringLiteral("eleves"), *id))
        details[prefixe + "eleveId"] = "Élève inconnu.";
    if (!details.empty())
        return {nullptr, details};
    const bool absent = body.contains("absent") && body["absent"].is_boolean() && body["absent"].get<bool>();
    // A missing or null date becomes the time of the call; a malformed one was already refused
    // above.
    return {
        Json{{"id", nullptr},
             {"eleveId", body["eleveId"]},
             {"matiereClasseId", body["matiereClasseId"]},
             {"periodeId", body["periodeId"]},
             {"valeur", body["valeur"]},
             {"dateAttribution", dateValide(body, "dateAttribution")
                                     ? body["dateAttribution"]
                                     : Json(utf8(call.now.toString(Qt::ISODateWithMs)))},
             {"encodeePar", textOf(body, "encodeePar") ? body["encodeePar"] : Json(utf8(call.caller->id))},
             {"observation", textOrNull(textOf(body, "observation"))},
             {"absent", absent}},
        Json::object()};
}

DemoReply listerNotes(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const auto affectation = call.request.queryValue(QStringLiteral("matiereClasseId"));
    const auto periode = call.request.queryValue(QStringLiteral("periodeId"));
    Json list = Json::array();
    for (const DemoRecord& n : call.school.records(collectionNotes)) {
        const QString affectationId = textOf(n.data, "matiereClasseId").value_or(QString());
        if ((affectation && affectationId != *affectation) ||
            (periode && textOf(n.data, "periodeId") != *periode))
            continue;
        // A grade is shown only through its assignment's class, and one whose assignment cannot be
        // seen is left out without an error.
        if (affectationVisible(call, affectationId))
            list.push_back(n.data);
    }
    return DemoReply::ok(std::move(list));
}

// The whole batch or nothing: a grade of a student already graded in that assignment and period
// keeps the stored grade's id, a new one gets a service id.
DemoReply enregistrerLot(DemoCall& call) {
    if (auto refus = refusSaisieNotes(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_array())
        return invalide({{"notes", "Une liste de notes est attendue."}});
    std::vector<Json> lues;
    Json details = Json::object();
    // The first pass only reads and checks. In a batch of three whose second grade is 21, the
    // reply names notes[1].valeur and none of the three is stored. The index in each key keeps the
    // errors of different items apart when they are merged.
    for (std::size_t i = 0; i < body->size(); ++i) {
        NoteLue lue = lireNote(call, (*body)[i], "notes[" + std::to_string(i) + "].");
        if (!lue.details.empty())
            details.update(lue.details);
        else
            lues.push_back(std::move(lue.note));
    }
    if (!details.empty())
        return invalide(std::move(details));
    Json stockees = Json::array();
    for (Json& note : lues) {
        // Looking up and storing take turns on purpose. If a batch holds the same student,
        // assignment and period twice, the second finds the first already stored, takes its id and
        // replaces it. nouvelId also relies on this, since it sees only ids already in the store.
        // An empty batch answers an empty list.
        const DemoRecord* existante = noteDeCle(call.school, note);
        note["id"] = utf8(existante ? existante->id()
                                    : nouvelId(call.school, collectionNotes, QStringLiteral("note_lp_")));
        call.school.putRecord(collectionNotes, note, call.now);
        stockees.push_back(note);
    }
    return DemoReply::ok(std::move(stockees));
}

} // namespace bulletins_routes

std::optional<DemoReply> refusEcritureMatieres(const DemoCall& call) {
    // Subject assignments are guarded by this check too, so their refusal also speaks of subjects.
    return refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de modifier les matières."));
}

std::optional<DemoReply> refusEcriturePeriodes(const DemoCall& call) {
    return refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de modifier les périodes."));
}

std::optional<DemoReply> refusSaisieNotes(const DemoCall& call) {
    // The reading rule comes first, so an account that may not read grades gets that refusal, and
    // one that reads but may not grade gets the message below.
    if (auto refus = refusLecture(call))
        return refus;
    if (!bulletins_routes::maySaisirNotes(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Vous n'avez pas le droit de saisir des notes."));
    return std::nullopt;
}

std::optional<QString> etablissementDeNote(DemoSchool& school, const QString& collection,
                                           const Json& record) {
    // The record is taken for an assignment unless it comes from the grades, in which case the
    // assignment it names takes its place. The class then gives the establishment. A broken link
    // along the way gives nothing, and no access is checked here.
    const Json* affectation = &record;
    if (collection == collectionNotes) {
        const DemoRecord* a =
            school.findRecord(collectionAffectations, textOf(record, "matiereClasseId").value_or(QString()));
        if (!a)
            return std::nullopt;
        affectation = &a->data;
    }
    const DemoRecord* classe =
        school.findRecord(QStringLiteral("classes"), textOf(*affectation, "classeId").value_or(QString()));
    return classe ? textOf(classe->data, "etablissementId") : std::nullopt;
}

std::optional<QString> enregistrerNotePoussee(DemoCall& call, const QString& entiteId, const Json& payload) {
    using namespace bulletins_routes;
    NoteLue lue = lireNote(call, payload, "");
    if (!lue.details.empty()) {
        // Only one problem fits in the text, so the first entry is used, as in "Note refusée
        // (valeur : La note doit être comprise entre 0 et 20.)". The list is known not to be empty
        // here, which makes begin() valid.
        const auto premiere = lue.details.begin();
        return QStringLiteral("Note refusée (%1 : %2)")
            .arg(QString::fromStdString(premiere.key()),
                 QString::fromStdString(premiere->get<std::string>()));
    }
    Json note = std::move(lue.note);
    // A grade queued twice, or for a student graded meanwhile, updates the grade already held.
    const DemoRecord* existante = noteDeCle(call.school, note);
    // entiteId is used only for a grade not yet held; an id inside the payload is ignored, because
    // lireNote sets it to null.
    note["id"] = utf8(existante ? existante->id() : entiteId);
    call.school.putRecord(collectionNotes, std::move(note), call.now);
    return std::nullopt;
}

void addBulletinsRoutes(DemoRouter& router) {
    using namespace bulletins_routes;
    using A = DemoRouter::Access;
    // SignedIn is needed on all of these because the handlers dereference call.caller. It does not
    // settle the role: each handler refuses for itself.
    router.add(QStringLiteral("GET"), QStringLiteral("/matieres"), A::SignedIn, listerMatieres);
    router.add(QStringLiteral("POST"), QStringLiteral("/matieres"), A::SignedIn, creerMatiere);
    // The name in braces must match the one the handler passes to call.param.
    router.add(QStringLiteral("PUT"), QStringLiteral("/matieres/{id}"), A::SignedIn, modifierMatiere);
    router.add(QStringLiteral("GET"), QStringLiteral("/periodes-evaluation"), A::SignedIn, listerPeriodes);
    router.add(QStringLiteral("POST"), QStringLiteral("/periodes-evaluation"), A::SignedIn, creerPeriode);
    router.add(QStringLiteral("PUT"), QStringLiteral("/periodes-evaluation/{id}"), A::SignedIn,
               modifierPeriode);
    router.add(QStringLiteral("GET"), QStringLiteral("/matieres-classes"), A::SignedIn, listerAffectations);
    router.add(QStringLiteral("POST"), QStringLiteral("/matieres-classes"), A::SignedIn, creerAffectation);
    router.add(QStringLiteral("PUT"), QStringLiteral("/matieres-classes/{id}"), A::SignedIn, modifierAffectation);
    router.add(QStringLiteral("GET"), QStringLiteral("/notes"), A::SignedIn, listerNotes);
    // Grades have no route by id: a correction is sent as a batch again and finds the stored grade
    // by its student, assignment and period.
    router.add(QStringLiteral("POST"), QStringLiteral("/notes/lot"), A::SignedIn, enregistrerLot);
}

} // namespace korvane::demo
