// Students and their parents (the classes: demo_classes_routes.cpp).

#include "demo-service/demo_access.h"
#include "demo-service/demo_eleves.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <algorithm>

namespace korvane::demo {

namespace eleves_routes {

// Serves the requests on students and on their parents, from the refusal of a caller to the JSON
// reply. A handler first tests the caller's right, then the body, and stores only once nothing is
// left to refuse. Students hold copies of their linked parents, so a change to a parent is written
// to the parent's record and then into the students that list it. Student writes in these handlers
// go through enregistrerEleve, which also keeps the head count of the classes concerned. The
// yearly register reads the same records and changes nothing.
const QString eleves = QStringLiteral("eleves");
const QString parents = QStringLiteral("parents");
const QString classes = QStringLiteral("classes");

// Returns a ready reply for a parent and nothing for anyone else, so a handler can test it and
// return it at once. It guards the reading routes; writes are guarded by refusEcritureEleves.
std::optional<DemoReply> refusParent(const DemoCall& call) {
    if (estParent(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé au personnel de l'établissement."));
    return std::nullopt;
}

// The handlers give this same reply for a student that does not exist and for one the caller may
// not see, so the answer does not tell the two apart.
DemoReply introuvable() {
    return DemoReply::notFound(QStringLiteral("Élève introuvable."));
}

// The fields a student record needs, as the service checks them.
Json champsEleveManquants(const Json& body) {
    // The callers read an empty result as a complete record and send a filled one back as the
    // details of the refusal.
    return champsManquants(body, {"nom", "prenoms", "dateNaissance", "sexe", "etablissementId"});
}

// Walks the student records once and keeps those that pass the caller's scope and each filter
// given. The filters add up: a student must satisfy all of them.
DemoReply rechercher(DemoCall& call) {
    if (auto refus = refusParent(call))
        return *refus;
    const auto& q = call.request;
    // "recherche" is the enrolment dialog's name for the same search.
    const QString texte = plie(q.queryValue(QStringLiteral("q"))
                                   .value_or(q.queryValue(QStringLiteral("recherche")).value_or(QString()))
                                   .trimmed());
    // These stay optional on purpose: a parameter that is absent leaves its filter off, which an
    // empty string could not express.
    const auto classeId = q.queryValue(QStringLiteral("classeId"));
    const auto statut = q.queryValue(QStringLiteral("statut"));
    const auto sexe = q.queryValue(QStringLiteral("sexe"));
    const auto etablissementId = q.queryValue(QStringLiteral("etablissementId"));
    // An absent parameter compares unequal, so the filter is on for the exact text "true" and off
    // for anything else, "1" included.
    const bool sansClasse = q.queryValue(QStringLiteral("sansClasse")) == QStringLiteral("true");
    // Without a limit, 1000 applies. Text that is no number reads as 0 and a negative number is
    // raised to 0, so "abc" and "-5" both give an empty list.
    const int limit =
        std::max(0, q.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("1000")).toInt());

    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(eleves)) {
        // The size tested is that of the result, so students skipped by scope or filters do not
        // use up the limit.
        if (int(list.size()) >= limit)
            break;
        const Json& e = record.data;
        if (!voit(*call.caller, e))
            continue;
        // A student without a class gives an empty optional, which differs from any text asked
        // for, so it is left out here. The other equality filters work the same way.
        if (classeId && textOf(e, "classeId") != *classeId)
            continue;
        if (sansClasse && textOf(e, "classeId"))
            continue;
        if (statut && textOf(e, "statut") != *statut)
            continue;
        if (sexe && textOf(e, "sexe") != *sexe)
            continue;
        if (etablissementId && textOf(e, "etablissementId") != *etablissementId)
            continue;
        // The text must be found whole inside one of the three fields, with plie applied to both
        // sides. A search for a nom followed by a prenom does not match when the two sit in
        // separate fields.
        if (!texte.isEmpty()) {
            bool trouve = false;
            for (const char* key : {"matricule", "nom", "prenoms"})
                trouve = trouve || plie(textOf(e, key).value_or(QString())).contains(texte);
            if (!trouve)
                continue;
        }
        list.push_back(e);
    }
    return DemoReply::ok(std::move(list));
}

DemoReply obtenir(DemoCall& call) {
    if (auto refus = refusParent(call))
        return *refus;
    const DemoRecord* record = call.school.findRecord(eleves, call.param(QStringLiteral("id")));
    // The pointer is tested before the scope, as there is no data to judge when the record is
    // missing.
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    return DemoReply::ok(record->data);
}

// Checks run from the right to write, through the shape of the body and its id, to the fields and
// the scope. The store is touched after the last of them, so a refused request leaves no trace.
DemoReply creer(DemoCall& call) {
    if (auto refus = refusEcritureEleves(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"eleve", "Un objet élève est attendu."}});
    // The whole body is taken as the record, so keys beyond the required ones are stored too. The
    // matricule and the parents are settled further down.
    Json eleve = *body;
    // The client chooses the id; the service makes none up for a student.
    const QString id = textOf(eleve, "id").value_or(QString());
    if (id.isEmpty())
        return invalide({{"id", "Ce champ est requis."}});
    // Tested ahead of the required fields, so a reused id is answered with 409 even when the rest
    // of the body is incomplete.
    if (call.school.findRecord(eleves, id))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Un élève avec cet identifiant existe déjà."),
                                {{"id", "Identifiant déjà utilisé."}});
    Json details = champsEleveManquants(eleve);
    if (!details.empty())
        return invalide(std::move(details));
    // The scope test used for reading is applied to the record about to be made, so callers cannot
    // create a student they could not then see.
    if (!voit(*call.caller, eleve))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    // A matricule sent by the client is kept. A missing or empty one is replaced by the next
    // number, worked out from the school and the time of the call.
    if (textOf(eleve, "matricule").value_or(QString()).isEmpty())
        eleve["matricule"] = prochainMatricule(call.school, call.now).toStdString();
    // A student's parents are those linked by the parents' protocol, never the body's list.
    eleve["parents"] = Json::array();
    // Passed by value, so the record completed above, with its matricule, is still there for the
    // reply.
    enregistrerEleve(call.school, eleve, call.now);
    return {201, eleve};
}

// Accepts two kinds of body: a lone status, which changes that one field, or a full record, which
// replaces the stored one except for its id, its parents and, if none is sent, its matricule.
DemoReply modifier(DemoCall& call) {
    if (auto refus = refusParent(call))
        return *refus;
    // The lookup comes before the test of the right to write: a student out of sight gives 404,
    // while one in sight gives the refusal of refusEcritureEleves.
    DemoRecord* record = call.school.findRecord(eleves, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    if (auto refus = refusEcritureEleves(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"eleve", "Un objet élève est attendu."}});
    // Work is done on a copy, so a refusal further down leaves the stored record as it was.
    Json eleve = record->data;
    // The body must hold this key and no other. {"statut": "transfere"} takes this branch; the
    // same key sent beside "nom" takes the other one and needs every required field.
    if (body->size() == 1 && body->contains("statut")) {
        static const QStringList statuts{QStringLiteral("inscrit"), QStringLiteral("redoublant"),
                                         QStringLiteral("transfere"), QStringLiteral("abandon"),
                                         QStringLiteral("diplome")};
        // A missing or non-text status becomes an empty string, which is not in the list and is
        // refused as well.
        const QString statut = textOf(*body, "statut").value_or(QString());
        if (!statuts.contains(statut))
            return invalide({{"statut", "Statut inconnu."}});
        eleve["statut"] = statut.toStdString();
    } else {
        Json details = champsEleveManquants(*body);
        if (!details.empty())
            return invalide(std::move(details));
        // The stored record was checked above; the new content is checked too, so an update cannot
        // carry the student out of the caller's scope.
        if (!voit(*call.caller, *body))
            return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
        // Both values must be set aside before the body overwrites the copy, or they would be
        // lost.
        const Json matricule = eleve["matricule"];
        const Json parentsLies = eleve.value("parents", Json::array());
        // A replacement, not a merge: a stored field that the body leaves out is gone, apart from
        // those restored below.
        eleve = *body;
        // The id found through the path wins over the body's, otherwise the update could be
        // written to another student.
        eleve["id"] = record->data["id"];
        // The parents linked stay: the body's list is no link.
        eleve["parents"] = parentsLies;
        // The service owns the matricule: a record sent without one keeps the stored number.
        if (textOf(eleve, "matricule").value_or(QString()).isEmpty())
            eleve["matricule"] = matricule;
    }
    // If the new record names another class, this call also recounts the old class and the new
    // one.
    enregistrerEleve(call.school, eleve, call.now);
    return DemoReply::ok(eleve);
}

// The parent's own fields of a parents-protocol body.
Json champsParent(const Json& body) {
    Json parent = Json::object();
    // Each of the six keys is present in the result, null when the body lacks it. Since callers
    // merge the result with update, a body without "email" clears the stored email. Keys outside
    // this list are not carried over.
    for (const char* key : {"nom", "prenoms", "telephone", "email", "adresse", "profession"})
        parent[key] = body.contains(key) ? body[key] : Json(nullptr);
    return parent;
}

// An empty object means the body passes. Text made of spaces alone counts as missing, and the
// email, address and profession are not required.
Json detailsParent(const Json& body) {
    Json details = Json::object();
    for (const char* key : {"nom", "prenoms", "telephone"}) {
        const auto value = textOf(body, key);
        if (!value || value->trimmed().isEmpty())
            details[key] = "Ce champ est requis.";
    }
    return details;
}

// Works in two stages: the parent's own record first, then the copy held by each student that
// lists this parent.
DemoReply modifierParent(DemoCall& call) {
    if (auto refus = refusEcritureEleves(call))
        return *refus;
    DemoRecord* record = call.school.findRecord(parents, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return DemoReply::notFound(QStringLiteral("Parent introuvable."));
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"parent", "Un objet parent est attendu."}});
    if (Json details = detailsParent(*body); !details.empty())
        return invalide(std::move(details));
    Json parent = record->data;
    // The merge touches the six fields of champsParent alone, so the id and the establishment stay
    // as stored.
    parent.update(champsParent(*body));
    call.school.putRecord(parents, parent, call.now);
    // The students it is linked to list it as it now is.
    const QString parentId = call.param(QStringLiteral("id"));
    // The ids are gathered first and the students saved afterwards, because enregistrerEleve
    // writes to the very records this loop is walking.
    QStringList lies;
    for (const DemoRecord& e : call.school.records(eleves)) {
        const Json liste = e.data.value("parents", Json::array());
        if (std::any_of(liste.begin(), liste.end(),
                        [&](const Json& p) { return textOf(p, "id") == parentId; }))
            lies << e.id();
    }
    for (const QString& eleveId : lies) {
        Json eleve = call.school.findRecord(eleves, eleveId)->data;
        // Merging into the copy keeps what belongs to the link and not to the parent, such as
        // "lien" and "estPrincipal".
        for (Json& p : eleve["parents"])
            if (textOf(p, "id") == parentId)
                p.update(champsParent(*body));
        // The student's class has not changed, so this save triggers no recount.
        enregistrerEleve(call.school, std::move(eleve), call.now);
    }
    return DemoReply::ok(parent);
}

// Creates the parent alone. It appears in a student's record once lierParent has been called.
DemoReply creerParent(DemoCall& call) {
    if (auto refus = refusEcritureEleves(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"parent", "Un objet parent est attendu."}});
    const QString id = textOf(*body, "id").value_or(QString());
    if (id.isEmpty())
        return invalide({{"id", "Ce champ est requis."}});
    if (call.school.findRecord(parents, id))
        return DemoReply::error(409, "CONFLICT",
                                QStringLiteral("Un parent avec cet identifiant existe déjà."),
                                {{"id", "Identifiant déjà utilisé."}});
    if (Json details = detailsParent(*body); !details.empty())
        return invalide(std::move(details));
    // Built from known fields instead of copied from the body, so other keys sent by the client
    // are not stored.
    Json parent = Json::object();
    parent["id"] = id.toStdString();
    parent.update(champsParent(*body));
    // The stored record also carries the establishment, taken from the caller and not from the
    // body, for the later scope tests. The reply is made from the parent without it.
    Json stored = parent;
    stored["etablissementId"] = textOrNull(call.caller->etablissementId);
    call.school.putRecord(parents, std::move(stored), call.now);
    return {201, parent};
}

// Links a parent to a student; the student's record lists the parent from then on.
DemoReply lierParent(DemoCall& call) {
    if (auto refus = refusEcritureEleves(call))
        return *refus;
    const QString parentId = call.param(QStringLiteral("id"));
    const DemoRecord* parent = call.school.findRecord(parents, parentId);
    if (!parent || !voit(*call.caller, parent->data))
        return DemoReply::notFound(QStringLiteral("Parent introuvable."));
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"lien", "Un objet lien est attendu."}});
    DemoRecord* eleve = call.school.findRecord(eleves, textOf(*body, "eleveId").value_or(QString()));
    if (!eleve || !voit(*call.caller, eleve->data))
        return introuvable();
    Json record = eleve->data;
    // A missing or malformed list is treated as empty, so the first link can create it.
    Json liste =
        record.contains("parents") && record["parents"].is_array() ? record["parents"] : Json::array();
    // The type is tested before the value is read, because get<bool> throws on another type. The
    // text "true" or the number 1 therefore counts as false.
    const bool principal = body->contains("estPrincipal") && (*body)["estPrincipal"].is_boolean() &&
                           (*body)["estPrincipal"].get<bool>();
    // A parent already in the list is neither added again nor changed: repeating the request
    // writes nothing, and the status is still 201.
    const auto deja =
        std::find_if(liste.begin(), liste.end(), [&](const Json& p) { return textOf(p, "id") == parentId; });
    if (deja == liste.end()) {
        // The student receives a copy of the parent, less its establishment and plus the fields of
        // the link. This copy is the one modifierParent has to refresh.
        Json p = parent->data;
        p.erase("etablissementId");
        p["lien"] = textOf(*body, "lien").value_or(QStringLiteral("autre")).toStdString();
        p["numeroPiece"] = nullptr;
        p["estPrincipal"] = principal;
        liste.push_back(std::move(p));
        record["parents"] = std::move(liste);
        // A later principal parent replaces this id; linking one that is not principal leaves it
        // alone.
        if (principal)
            record["parentPrincipalId"] = parentId.toStdString();
        enregistrerEleve(call.school, record, call.now);
    }
    return {201,
            {{"parentId", parentId.toStdString()},
             {"eleveId", record["id"]},
             {"lien", (*body)["lien"]},
             {"estPrincipal", principal}}};
}

// The register of one year: the caller's establishment, its classes of the year by level, each
// with its students by name.
DemoReply listeAlphabetique(DemoCall& call) {
    if (auto refus = refusParent(call))
        return *refus;
    const QString annee =
        call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(QString()).trimmed();
    if (!anneeValide(annee))
        return invalide({{"anneeAcademique", "Année académique attendue au format AAAA-AAAA."}});
    // The establishment comes from the account, not from the query, so a caller cannot ask for
    // another one's register.
    const QString etablissementId = call.caller->etablissementId.value_or(QString());
    const DemoRecord* etablissement =
        call.school.findRecord(QStringLiteral("etablissements"), etablissementId);
    if (!etablissement)
        return invalide({{"etablissementId", "Aucun établissement n'est associé à ce compte."}});

    // These point straight into the school's records, which holds as long as nothing is stored
    // before the reply is built. Adding a write to this handler would put them at risk.
    std::vector<const Json*> classesAnnee;
    for (const DemoRecord& record : call.school.records(classes))
        if (textOf(record.data, "etablissementId") == etablissementId &&
            textOf(record.data, "anneeAcademique") == annee)
            classesAnnee.push_back(&record.data);
    // A stable sort keeps classes that classeAvant ranks as equal in the order of the records.
    std::stable_sort(classesAnnee.begin(), classesAnnee.end(),
                     [](const Json* a, const Json* b) { return classeAvant(*a, *b); });

    // The totals cover the students listed in the groups, so a student with no class, or in a
    // class of another year, is not counted.
    int filles = 0;
    int garcons = 0;
    Json groupes = Json::array();
    for (const Json* classe : classesAnnee) {
        std::vector<const Json*> membres;
        // All students are walked again for each class, so the work grows with the number of
        // classes times that of students.
        for (const DemoRecord& record : call.school.records(eleves))
            if (textOf(record.data, "classeId") == textOf(*classe, "id"))
                membres.push_back(&record.data);
        // A class without students gets no group at all, not an empty one.
        if (membres.empty())
            continue;
        // Sorted by nom, then by prenoms when the nom is the same.
        std::stable_sort(membres.begin(), membres.end(), [](const Json* a, const Json* b) {
            const QString na = textOf(*a, "nom").value_or(QString());
            const QString nb = textOf(*b, "nom").value_or(QString());
            if (na != nb)
                return na < nb;
            return textOf(*a, "prenoms").value_or(QString()) < textOf(*b, "prenoms").value_or(QString());
        });
        Json lignes = Json::array();
        for (const Json* e : membres) {
            (textOf(*e, "sexe") == QStringLiteral("F") ? filles : garcons) += 1;
            // The nom is put in capitals and the prenoms left as they are: "Diallo" and "Awa" give
            // "DIALLO Awa".
            lignes.push_back({{"nomComplet", (textOf(*e, "nom").value_or(QString()).toUpper() +
                                              QLatin1Char(' ') + textOf(*e, "prenoms").value_or(QString()))
                                                 .toStdString()},
                              {"matricule", (*e)["matricule"]},
                              {"dateInscription", (*e)["dateInscription"]}});
        }
        groupes.push_back({{"classe", (*classe)["nom"]}, {"eleves", std::move(lignes)}});
    }

    const Json& etab = etablissement->data;
    Json entete = Json::object();
    // The header holds these keys alone, and each is present, null when the establishment lacks
    // it.
    for (const char* cle : {"nom", "code", "adresse", "telephone", "email", "siteWeb", "sousTitre"})
        entete[cle] = etab.contains(cle) ? etab[cle] : Json(nullptr);
    return DemoReply::ok({{"etablissement", std::move(entete)},
                          {"anneeAcademique", annee.toStdString()},
                          {"filles", filles},
                          {"garcons", garcons},
                          {"groupes", std::move(groupes)}});
}

// A class counts the students it holds, whatever their status, as the client's store does.
void recompterClasse(DemoSchool& school, const QString& classeId, const QDateTime& now) {
    DemoRecord* classe = school.findRecord(classes, classeId);
    // A student may name a class that has no record; there is then nothing to update.
    if (!classe)
        return;
    // Counted afresh from the records, not adjusted by one, so an earlier wrong figure corrects
    // itself. The student must already be stored when this runs.
    qint64 n = 0;
    for (const DemoRecord& e : school.records(eleves))
        n += textOf(e.data, "classeId") == classeId ? 1 : 0;
    // Avoids rewriting a class whose count is right. A missing count reads as null, which equals
    // no number, so even a count of 0 gets stored.
    if (classe->data.value("effectifActuel", Json()) == Json(n))
        return;
    Json data = classe->data;
    data["effectifActuel"] = n;
    school.putRecord(classes, std::move(data), now);
}

// A missing class and an empty one both become nullopt, so that going from one to the other is not
// taken for a change of class.
std::optional<QString> classeDeLEleve(const Json& eleve) {
    const auto id = textOf(eleve, "classeId");
    return id && !id->isEmpty() ? id : std::nullopt;
}

} // namespace eleves_routes

// Stores a student and keeps the class counts true. Writing a student with putRecord directly
// would skip the recount.
void enregistrerEleve(DemoSchool& school, Json eleve, const QDateTime& now) {
    using namespace eleves_routes;
    // The former class has to be read before putRecord replaces the record; a new student has
    // none.
    const DemoRecord* tenu = school.findRecord(eleves, textOf(eleve, "id").value_or(QString()));
    const std::optional<QString> avant = tenu ? classeDeLEleve(tenu->data) : std::nullopt;
    const std::optional<QString> apres = classeDeLEleve(eleve);
    school.putRecord(eleves, std::move(eleve), now);
    // With the same class before and after, no count can have moved. This also covers a new
    // student without a class.
    if (avant == apres)
        return;
    // A move from class "c1" to "c2" recounts both. A new student or one who leaves has one side
    // empty, and only the other is recounted.
    for (const auto& classeId : {avant, apres})
        if (classeId)
            recompterClasse(school, *classeId, now);
}

// Gives every student and parent write the same refusal text; refusEcriture decides who is
// refused.
std::optional<DemoReply> refusEcritureEleves(const DemoCall& call) {
    return refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de modifier les élèves."));
}

// The routes share one access level, so what a parent or another role may not do is refused inside
// the handlers. A new handler needs its own test.
void addElevesRoutes(DemoRouter& router) {
    using namespace eleves_routes;
    using A = DemoRouter::Access;
    // This fixed path also has the shape of "/eleves/{id}", with "liste-alphabetique" as the id,
    // so it is registered ahead of that route.
    router.add(QStringLiteral("GET"), QStringLiteral("/eleves/liste-alphabetique"), A::SignedIn,
               listeAlphabetique);
    router.add(QStringLiteral("GET"), QStringLiteral("/eleves"), A::SignedIn, rechercher);
    router.add(QStringLiteral("POST"), QStringLiteral("/eleves"), A::SignedIn, creer);
    router.add(QStringLiteral("GET"), QStringLiteral("/eleves/{id}"), A::SignedIn, obtenir);
    router.add(QStringLiteral("PUT"), QStringLiteral("/eleves/{id}"), A::SignedIn, modifier);
    router.add(QStringLiteral("POST"), QStringLiteral("/parents"), A::SignedIn, creerParent);
    router.add(QStringLiteral("PUT"), QStringLiteral("/parents/{id}"), A::SignedIn, modifierParent);
    router.add(QStringLiteral("POST"), QStringLiteral("/parents/{id}/eleves"), A::SignedIn, lierParent);
}

} // namespace korvane::demo
