// The classes: list, one class, creation and change, archiving, and the assignment of students
// (the head counts follow every move of a student: enregistrerEleve). The two rosters are the
// student search of demo_eleves_routes.cpp ("classeId", or "etablissementId" with "sansClasse").

#include "demo-service/demo_access.h"
#include "demo-service/demo_eleves.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <variant>

namespace korvane::demo {

namespace classes_routes {

// Handlers over the "classes" collection, with a shared pattern: check the right to read, find the
// class, check the right to write, then build a full new object and store it with putRecord. creer
// and modifier both pass through lireClasse, which returns either the class to store or the
// refusal to send. deplacer serves both assignment routes and changes students, not the class
// itself: it sets their "classeId" and leaves the rest to enregistrerEleve. Archiving only clears
// a flag, so an archived class can still be read.
const QString classes = QStringLiteral("classes");
const QString eleves = QStringLiteral("eleves");

DemoReply introuvable() {
    return DemoReply::notFound(QStringLiteral("Classe introuvable."));
}

// A value of another type, such as the string "45", counts as absent and gives the default. A
// decimal number is cut to its whole part: 45.9 gives 45.
qint64 nombre(const Json& body, const char* key, qint64 defaut) {
    return body.contains(key) && body[key].is_number() ? body[key].get<qint64>() : defaut;
}

// The class as the service keeps it, from a body; the head count is the service's own, and a body
// without "actif" (an edit) leaves the class as archived or active as it was (`actif`).
std::variant<Json, DemoReply> lireClasse(const DemoCall& call, const Json& body, const QString& id,
                                         qint64 effectif, bool actif) {
    // Field errors are collected so that one reply lists them all. Callers must have checked that
    // the body is an object.
    Json details = Json::object();
    // The blank test trims the name, but the length test and the stored value use it as received,
    // so outer spaces count towards the 50.
    const QString nom = textOf(body, "nom").value_or(QString());
    if (nom.trimmed().isEmpty())
        details["nom"] = "Ce champ est requis.";
    else if (nom.size() > 50)
        details["nom"] = "50 caractères maximum.";
    const QString annee = textOf(body, "anneeAcademique").value_or(QString());
    if (!anneeValide(annee))
        details["anneeAcademique"] = "Année académique invalide (ex. 2025-2026).";
    for (const char* key : {"niveau", "etablissementId"}) {
        if (textOf(body, key).value_or(QString()).trimmed().isEmpty())
            details[key] = "Ce champ est requis.";
    }
    if (!details.empty())
        return invalide(std::move(details));
    // This runs once etablissementId is known to be filled. It tests the establishment written in
    // the body, so an edit cannot move a class to an establishment the caller has no access to.
    if (!voit(*call.caller, body))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    // The stored object is rebuilt from this list of keys and anything else in the body is
    // dropped. An edit replaces rather than merges: without "filiere" the class gets null, and
    // without "effectifMax" it goes back to 60.
    return Json{
        {"id", utf8(id)},
        {"nom", utf8(nom)},
        {"niveau", body["niveau"]},
        {"filiere", body.contains("filiere") ? body["filiere"] : Json(nullptr)},
        {"anneeAcademique", utf8(annee)},
        {"etablissementId", body["etablissementId"]},
        {"effectifMax", nombre(body, "effectifMax", 60)},
        {"effectifActuel", effectif},
        {"actif", body.contains("actif") && body["actif"].is_boolean() ? body["actif"].get<bool>() : actif}};
}

DemoReply lister(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const auto& r = call.request;
    // The search text and the class name both go through plie, so the two sides are compared in
    // the same form. A search made only of spaces is empty after trimming and filters nothing.
    const QString texte = plie(r.queryValue(QStringLiteral("q")).value_or(QString()).trimmed());
    const auto niveau = r.queryValue(QStringLiteral("niveau"));
    const auto annee = r.queryValue(QStringLiteral("anneeAcademique"));
    const auto actif = r.queryValue(QStringLiteral("actif"));
    const auto etablissementId = r.queryValue(QStringLiteral("etablissementId"));
    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(classes)) {
        const Json& c = record.data;
        if (!voit(*call.caller, c))
            continue;
        if (!texte.isEmpty() && !plie(textOf(c, "nom").value_or(QString())).contains(texte))
            continue;
        if (niveau && textOf(c, "niveau") != *niveau)
            continue;
        if (annee && textOf(c, "anneeAcademique") != *annee)
            continue;
        // Without the parameter, active and archived classes are both listed. When it is given,
        // "true" selects the active ones and any other text, "1" included, selects the archived
        // ones.
        if (actif && c["actif"].get<bool>() != (*actif == QLatin1String("true")))
            continue;
        if (etablissementId && textOf(c, "etablissementId") != *etablissementId)
            continue;
        list.push_back(c);
    }
    return DemoReply::ok(std::move(list));
}

DemoReply obtenir(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const DemoRecord* record = call.school.findRecord(classes, call.param(QStringLiteral("id")));
    // A class outside the caller's view gets the same 404 as an unknown id, here and in the
    // handlers below.
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    return DemoReply::ok(record->data);
}

DemoReply creer(DemoCall& call) {
    if (auto refus = refusEcritureClasses(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"classe", "Un objet classe est attendu."}});
    // The client chooses the id. It is required, and one already in use is refused with a 409,
    // because storing under it would replace the existing class.
    const QString id = textOf(*body, "id").value_or(QString());
    if (id.trimmed().isEmpty())
        return invalide({{"id", "Ce champ est requis."}});
    if (call.school.findRecord(classes, id))
        return DemoReply::error(409, "CONFLICT",
                                QStringLiteral("Une classe avec cet identifiant existe déjà."),
                                {{"id", "Identifiant déjà utilisé."}});
    // A new class starts with no students, whatever "effectifActuel" the body holds. It is active
    // unless the body says "actif": false.
    auto lue = lireClasse(call, *body, id, 0, true);
    if (auto* refus = std::get_if<DemoReply>(&lue))
        return *refus;
    Json classe = std::get<Json>(std::move(lue));
    call.school.putRecord(classes, classe, call.now);
    return {201, classe};
}

DemoReply modifier(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    DemoRecord* record = call.school.findRecord(classes, call.param(QStringLiteral("id")));
    // The class is looked up before the right to write is checked, so a caller who cannot see it
    // gets 404 and one who can see but not change it gets 403.
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    if (auto refus = refusEcritureClasses(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return invalide({{"classe", "Un objet classe est attendu."}});
    // A record without "actif" counts as active; only an explicit false means archived.
    const bool actif = !record->data.contains("actif") || record->data["actif"] != Json(false);
    // The id and the head count come from the stored record, not from the body: an edit can
    // neither rename the key nor alter the count.
    auto lue = lireClasse(call, *body, record->id(), nombre(record->data, "effectifActuel", 0), actif);
    if (auto* refus = std::get_if<DemoReply>(&lue))
        return *refus;
    Json classe = std::get<Json>(std::move(lue));
    call.school.putRecord(classes, classe, call.now);
    return DemoReply::ok(classe);
}

// Archives the class. With students and "forcer" false it is archived all the same: the client
// warns before asking, and the students keep their class for the year's records.
DemoReply archiver(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    DemoRecord* record = call.school.findRecord(classes, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    if (auto refus = refusEcritureClasses(call))
        return *refus;
    // Only the flag changes and the record stays. Archiving an archived class again gives the same
    // result.
    Json classe = record->data;
    classe["actif"] = false;
    call.school.putRecord(classes, std::move(classe), call.now);
    return {204, nullptr};
}

// The student ids of an assignment body, or the reply refusing it.
std::variant<QStringList, DemoReply> idsEleves(const DemoCall& call) {
    // Shape errors are refused before any student is looked up, which keeps deplacer free of type
    // checks.
    const auto body = call.request.json();
    if (!body || !body->is_object() || !body->contains("eleveIds") || !(*body)["eleveIds"].is_array())
        return invalide({{"eleveIds", "Une liste d'identifiants d'élèves est attendue."}});
    QStringList ids;
    for (const Json& id : (*body)["eleveIds"]) {
        // One entry that is not a string refuses the whole list; none is skipped. Repeated ids are
        // kept as they come.
        if (!id.is_string())
            return invalide({{"eleveIds", "Une liste d'identifiants d'élèves est attendue."}});
        ids << QString::fromStdString(id.get<std::string>());
    }
    if (ids.isEmpty())
        return invalide({{"eleveIds", "Sélectionnez au moins un élève."}});
    return ids;
}

// Serves both routes: with affecter true the students receive this class, with false their class
// becomes null.
DemoReply deplacer(DemoCall& call, bool affecter) {
    if (auto refus = refusLecture(call))
        return *refus;
    DemoRecord* record = call.school.findRecord(classes, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return introuvable();
    if (auto refus = refusEcritureClasses(call))
        return *refus;
    auto lus = idsEleves(call);
    if (auto* refus = std::get_if<DemoReply>(&lus))
        return *refus;
    const QStringList ids = std::get<QStringList>(lus);
    // The id and establishment are copied out before the moves, so the loops below do not go back
    // to record once enregistrerEleve has started changing the school.
    const QString classeId = record->id();
    const auto etablissement = textOf(record->data, "etablissementId");
    // Every student is checked before any is moved: a refusal changes nothing.
    for (const QString& id : ids) {
        const DemoRecord* eleve = call.school.findRecord(eleves, id);
        if (!eleve || textOf(eleve->data, "etablissementId") != etablissement)
            return invalide(
                {{"eleveIds", utf8(QStringLiteral("Élève %1 inconnu dans cet établissement.").arg(id))}});
    }
    // A removal takes the students out of whatever class holds them, as the client's store does.
    for (const QString& id : ids) {
        // Each student is fetched again and copied; the pointer is known to be non-null because
        // the loop above has checked every id. The change goes through enregistrerEleve rather
        // than a plain putRecord, as that is where the head counts are kept in step.
        Json eleve = call.school.findRecord(eleves, id)->data;
        eleve["classeId"] = affecter ? Json(utf8(classeId)) : Json(nullptr);
        enregistrerEleve(call.school, std::move(eleve), call.now);
    }
    // "nombre" is the length of the list received, so it includes students who were already in the
    // class and ids sent twice.
    return DemoReply::ok({{"classeId", utf8(classeId)}, {"nombre", ids.size()}});
}

} // namespace classes_routes

// Gives the class handlers one common refusal message. It sits outside classes_routes, in the demo
// namespace.
std::optional<DemoReply> refusEcritureClasses(const DemoCall& call) {
    return refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de modifier les classes."));
}

void addClassesRoutes(DemoRouter& router) {
    using namespace classes_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/classes"), A::SignedIn, lister);
    router.add(QStringLiteral("POST"), QStringLiteral("/classes"), A::SignedIn, creer);
    router.add(QStringLiteral("GET"), QStringLiteral("/classes/{id}"), A::SignedIn, obtenir);
    router.add(QStringLiteral("PUT"), QStringLiteral("/classes/{id}"), A::SignedIn, modifier);
    // DELETE leads to archiver, so the class is flagged as inactive and not removed.
    router.add(QStringLiteral("DELETE"), QStringLiteral("/classes/{id}"), A::SignedIn, archiver);
    router.add(QStringLiteral("POST"), QStringLiteral("/classes/{id}/affecter-eleves"), A::SignedIn,
               [](DemoCall& call) { return deplacer(call, true); });
    router.add(QStringLiteral("POST"), QStringLiteral("/classes/{id}/desaffecter-eleves"), A::SignedIn,
               [](DemoCall& call) { return deplacer(call, false); });
}

} // namespace korvane::demo
