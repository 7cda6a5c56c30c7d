// Fee schedules, payments and aids of the fees feature.

#include "demo-service/demo_access.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <algorithm>
#include <set>

namespace korvane::demo {

namespace frais_routes {

// Each name is the key under which the school keeps a kind of record. The journal routes repeat
// "paiements" for themselves, so the texts must stay in step.
const QString grilles = QStringLiteral("grilles");
const QString paiements = QStringLiteral("paiements");
const QString aides = QStringLiteral("boursesRemises");
const QString echeanciers = QStringLiteral("echeanciers");

DemoReply autreEtablissement() {
    return DemoReply::forbidden(QStringLiteral("Cet enregistrement appartient à un autre établissement."));
}

// 201 marks a record made by this very request; a creation sent again is answered through
// DemoReply::ok with 200.
DemoReply cree(Json body) {
    return {201, std::move(body)};
}

// `key` names both the query parameter and the record's field. Without the parameter the record
// passes; with it the texts must be equal, so a record whose field is missing or not a text is
// dropped.
bool correspond(const DemoCall& call, const Json& record, const char* key) {
    const auto attendu = call.request.queryValue(QString::fromLatin1(key));
    return !attendu || textOf(record, key) == *attendu;
}

DemoReply listerGrilles(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    // Just the exact text "true" filters; with "false", "1" or no parameter, inactive schedules
    // are listed too.
    const bool actives = call.request.queryValue(QStringLiteral("actif")) == QStringLiteral("true");
    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(grilles)) {
        if (!voit(*call.caller, record.data) || !correspond(call, record.data, "anneeAcademique") ||
            !correspond(call, record.data, "etablissementId"))
            continue;
        // A schedule without "actif" counts as active. value() falls back only on a missing key
        // and throws on another type, which is why grilleRecue stores a real boolean.
        if (actives && !record.data.value("actif", true))
            continue;
        list.push_back(record.data);
    }
    return DemoReply::ok(std::move(list));
}

DemoReply grilleParClasse(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    const QString classeId = call.request.queryValue(QStringLiteral("classeId")).value_or(QString());
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(QString());
    const Json* grille = grilleActive(call.school, classeId, annee);
    // A schedule the caller may not see gets the same 404 as none at all, so the answer does not
    // give away that it exists.
    if (!grille || !voit(*call.caller, *grille))
        return DemoReply::notFound(QStringLiteral("Aucune grille tarifaire pour cette classe."));
    return DemoReply::ok(*grille);
}

// The schedule's lines get their schedule's id; a line without id gets one.
Json grilleRecue(Json body, const QString& id) {
    // The id passed in replaces the body's own. For a PUT it is the path's id, so a body naming
    // another id still changes the schedule addressed.
    body["id"] = utf8(id);
    // Anything but a boolean, the text "false" included, becomes true here.
    if (!body.contains("actif") || !body["actif"].is_boolean())
        body["actif"] = true;
    if (!body.contains("lignes") || !body["lignes"].is_array())
        body["lignes"] = Json::array();
    int i = 0;
    for (Json& ligne : body["lignes"]) {
        if (!ligne.is_object())
            continue;
        ligne["grilleId"] = utf8(id);
        // Ids follow the position among the object lines: for schedule "grl_3", the lines {}, 5,
        // {} give "grl_3_l0" and "grl_3_l1", the 5 being passed over. A line with its own id still
        // advances the counter. The numbering depends on nothing but the body, so the same body
        // gives the same ids when it is sent again.
        if (!textOf(ligne, "id"))
            ligne["id"] = utf8(QStringLiteral("%1_l%2").arg(id).arg(i));
        ++i;
    }
    return body;
}

// Shared by creation and replacement. Missing fields are reported before rights are looked at, and
// an empty optional means the body may be stored.
std::optional<DemoReply> grilleInvalide(const DemoCall& call, const Json& body) {
    Json details = champsManquants(body, {"classeId", "anneeAcademique", "etablissementId"});
    if (!details.empty())
        return invalide(std::move(details));
    // The body is judged as if it were a held record, which keeps a caller from filing a schedule
    // where it could not see it.
    if (!voit(*call.caller, body))
        return autreEtablissement();
    return std::nullopt;
}

DemoReply creerGrille(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    const auto body = call.request.json();
    // json() gives a null value for an empty body and nothing for malformed text; both tests are
    // needed before the body is read as an object.
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    if (auto refus = grilleInvalide(call, *body))
        return *refus;
    QString id = textOf(*body, "id").value_or(QString());
    // With four schedules held, a body without id becomes "grl_5".
    if (id.isEmpty())
        id = QStringLiteral("grl_%1").arg(call.school.records(grilles).size() + 1);
    // Completed before the comparison below, because what is stored is the completed form:
    // compared raw, a body that left out "actif" or a line's id would never equal the schedule it
    // made.
    Json grille = grilleRecue(*body, id);
    if (const DemoRecord* tenue = call.school.findRecord(grilles, id)) {
        // Ids are the clients': the same creation sent again (its first answer lost) finds the
        // schedule it made; another schedule under that id is a conflict.
        if (tenue->data == grille && voit(*call.caller, tenue->data))
            return DemoReply::ok(tenue->data);
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Une grille porte déjà cet identifiant."));
    }
    call.school.putRecord(grilles, grille, call.now);
    return cree(std::move(grille));
}

DemoReply modifierGrille(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    DemoRecord* existante = call.school.findRecord(grilles, id);
    if (!existante)
        return DemoReply::notFound(QStringLiteral("Grille tarifaire introuvable."));
    // Rights are checked twice: here on the schedule held, then in grilleInvalide on the new
    // content. A schedule can thus neither be taken from nor handed to an establishment outside
    // the caller's view.
    if (!voit(*call.caller, existante->data))
        return autreEtablissement();
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    if (auto refus = grilleInvalide(call, *body))
        return *refus;
    // The body is taken as the whole schedule and nothing is copied from the one held. Leaving out
    // "actif" makes an inactive schedule active, and leaving out "lignes" empties it.
    Json grille = grilleRecue(*body, id);
    call.school.putRecord(grilles, grille, call.now);
    return DemoReply::ok(std::move(grille));
}

// The instalments of a class ("classeId"), or of the classes of students ("eleveIds") as the class
// page asks after moving them: each student concerned gets those of its class's schedules, one
// record per student and year ("echeanciers"). Answers how many dated lines they hold.
DemoReply genererEcheances(DemoCall& call) {
    if (auto refus = refusGenererEcheances(call))
        return *refus;
    const auto body = call.request.json();
    std::set<QString> classes;
    // These point into the school's own records, so nothing may be stored while they are in use.
    std::vector<const Json*> eleves;
    if (body && body->is_object()) {
        if (const auto classeId = textOf(*body, "classeId"); classeId && !classeId->isEmpty()) {
            classes.insert(*classeId);
            for (const DemoRecord& eleve : call.school.records(QStringLiteral("eleves")))
                if (textOf(eleve.data, "classeId") == *classeId && voit(*call.caller, eleve.data))
                    eleves.push_back(&eleve.data);
        }
        // Adds to what "classeId" selected when both are sent. Ids that are no text, unknown
        // students, students outside the caller's view and students without class are passed over
        // silently.
        for (const Json& id : body->value("eleveIds", Json::array())) {
            const DemoRecord* eleve =
                id.is_string() ? call.school.findRecord(QStringLiteral("eleves"),
                                                        QString::fromStdString(id.get<std::string>()))
                               : nullptr;
            if (eleve && voit(*call.caller, eleve->data))
                if (const auto classeId = textOf(eleve->data, "classeId")) {
                    classes.insert(*classeId);
                    eleves.push_back(&eleve->data);
                }
        }
    }
    // An "eleveIds" that leads to no class is a valid request: {"eleveIds": []} answers 0. A
    // request with neither field, or with an empty "classeId" alone, is refused.
    if (classes.empty() && !(body && body->is_object() && body->contains("eleveIds")))
        return invalide({{"classeId", "Ce champ est requis."}});
    int echeances = 0;
    // Collected first and stored after the loops, so that no record is written while schedules are
    // being walked and students pointed to.
    std::vector<Json> generes;
    for (const DemoRecord& record : call.school.records(grilles)) {
        const QString classeId = textOf(record.data, "classeId").value_or(QString());
        if (!classes.count(classeId) || !voit(*call.caller, record.data))
            continue;
        // Each comparison adds 0 or 1. Lines are counted per schedule, not per student: two dated
        // lines for a class of thirty add 2, not 60.
        for (const Json& ligne : record.data.value("lignes", Json::array()))
            echeances +=
                ligne.is_object() && ligne.contains("dateEcheance") && !ligne["dateEcheance"].is_null();
        if (!record.data.value("actif", true))
            continue;
        const QString annee = textOf(record.data, "anneeAcademique").value_or(QString());
        for (const Json* eleve : eleves)
            if (textOf(*eleve, "classeId") == classeId)
                generes.push_back({{"id", utf8(QStringLiteral("ech_%1_%2").arg(*textOf(*eleve, "id"), annee))},
                                   {"eleveId", (*eleve)["id"]},
                                   {"classeId", utf8(classeId)},
                                   {"grilleId", record.data["id"]},
                                   {"anneeAcademique", utf8(annee)},
                                   {"etablissementId", record.data.value("etablissementId", Json())}});
    }
    for (Json& echeancier : generes)
        call.school.putRecord(echeanciers, std::move(echeancier), call.now);
    return DemoReply::ok({{"echeances", echeances}});
}

DemoReply creerPaiement(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    Json details = champsManquants(
        *body, {"id", "eleveId", "anneeAcademique", "etablissementId", "mode", "encaissePar"});
    if (!details.empty())
        return invalide(std::move(details));
    if (!voit(*call.caller, *body))
        return autreEtablissement();
    // The dereferences of "id", "eleveId" and "anneeAcademique" rely on the champsManquants check
    // above.
    const QString id = *textOf(*body, "id");
    // Looked up before the student, the schedule and the amounts, so a payment sent again still
    // gets its answer when the student has since changed class.
    if (const DemoRecord* tenu = call.school.findRecord(paiements, id)) {
        // The same payment sent again (its first answer lost) gets the payment held, its receipt
        // number included; another payment under that id is a conflict.
        if (voit(*call.caller, tenu->data) && contenuCreation(tenu->data) == contenuCreation(*body))
            return DemoReply::ok(tenu->data);
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Ce paiement a déjà été enregistré."));
    }
    const QString eleveId = *textOf(*body, "eleveId");
    const QString annee = *textOf(*body, "anneeAcademique");
    const DemoRecord* eleve = call.school.findRecord(QStringLiteral("eleves"), eleveId);
    if (!eleve || !voit(*call.caller, eleve->data))
        return DemoReply::notFound(QStringLiteral("Élève introuvable."));
    // The class comes from the student's record, not from the body; a year without an active
    // schedule for that class takes no payment.
    const auto classeId = textOf(eleve->data, "classeId");
    if (!classeId || !grilleActive(call.school, *classeId, annee))
        return DemoReply::notFound(
            QStringLiteral("Aucune grille tarifaire %1 pour la classe de cet élève.").arg(annee));
    const Json montant = body->value("montantTotal", Json());
    const Json allocations = body->value("allocations", Json());
    qint64 somme = 0;
    // Missing fields read as null and so fail these type tests instead of throwing. Amounts must
    // be JSON integers: 500.0 is refused.
    bool lisible = montant.is_number_integer() && allocations.is_array() && !allocations.empty();
    if (lisible) {
        for (const Json& a : allocations) {
            if (!a.is_object() || !a.value("montant", Json()).is_number_integer() ||
                a["montant"].get<qint64>() < 1) {
                lisible = false;
                break;
            }
            somme += a["montant"].get<qint64>();
        }
    }
    // The readability test stands first because get() throws on a null amount. A total of 50000
    // passes with allocations of 30000 and 20000, and is refused with 30000 and 19000.
    if (!lisible || montant.get<qint64>() < 1 || somme != montant.get<qint64>())
        return invalide({{"allocations", "La somme des allocations ne correspond pas au montant total."}});
    Json paiement = *body;
    // Asked for once every check has passed; a number sent by the client is overwritten.
    paiement["numeroRecu"] = utf8(prochainNumeroRecu(call.school, annee));
    // "enregistre" is the status the journal's validation starts from.
    if (!textOf(paiement, "statut"))
        paiement["statut"] = "enregistre";
    call.school.putRecord(paiements, paiement, call.now);
    return cree(std::move(paiement));
}

DemoReply rechercherPaiements(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    std::vector<Json> trouves;
    for (const DemoRecord& record : call.school.records(paiements)) {
        if (voit(*call.caller, record.data) && correspond(call, record.data, "eleveId") &&
            correspond(call, record.data, "anneeAcademique"))
            trouves.push_back(record.data);
    }
    // Newest first; the ISO texts sort as their moments.
    std::stable_sort(trouves.begin(), trouves.end(), [](const Json& a, const Json& b) {
        // A payment without date compares as an empty text and comes last; equal dates keep the
        // school's order.
        return textOf(a, "datePaiement").value_or(QString()) > textOf(b, "datePaiement").value_or(QString());
    });
    Json list = Json::array();
    for (Json& p : trouves)
        list.push_back(std::move(p));
    return DemoReply::ok(std::move(list));
}

DemoReply boursesRemises(DemoCall& call) {
    if (auto refus = refusFrais(call))
        return *refus;
    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(aides)) {
        if (voit(*call.caller, record.data) && correspond(call, record.data, "eleveId") &&
            correspond(call, record.data, "anneeAcademique"))
            list.push_back(record.data);
    }
    return DemoReply::ok(std::move(list));
}

} // namespace frais_routes

// Strips what is set at or after creation: the receipt number and status, then the marks of
// validation and cancellation. Without this, a payment sent again after its validation would look
// like another one and get a 409. A field that a new change writes to payments belongs in this
// list too. The parameter is a copy, so the record held stays whole.
Json contenuCreation(Json paiement) {
    for (const char* cle : {"numeroRecu", "statut", "dateValidation", "validePar", "dateAnnulation",
                            "motifAnnulation", "annulePar"})
        paiement.erase(cle);
    return paiement;
}

// An empty optional lets the handler go on. The routes ask just for a signed-in caller, so this
// call is where the role is checked, for the journal's changes as well.
std::optional<DemoReply> refusFrais(const DemoCall& call) {
    if (!hasRole(*call.caller, {"super_admin", "directeur_etablissement", "comptable", "caissier"}))
        return DemoReply::forbidden(QStringLiteral("Accès réservé à la comptabilité de l'établissement."));
    return std::nullopt;
}

// A "censeur" may generate instalments although refusFrais would turn that role away from the
// other fee routes.
std::optional<DemoReply> refusGenererEcheances(const DemoCall& call) {
    if (call.caller->role == QLatin1String("censeur"))
        return std::nullopt;
    return refusFrais(call);
}

void addFraisRoutes(DemoRouter& router) {
    using namespace frais_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/grilles"), A::SignedIn, listerGrilles);
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/grilles/par-classe"), A::SignedIn,
               grilleParClasse);
    router.add(QStringLiteral("POST"), QStringLiteral("/frais/grilles"), A::SignedIn, creerGrille);
    // modifierGrille reads the path's id by this placeholder's name, so the two must change
    // together.
    router.add(QStringLiteral("PUT"), QStringLiteral("/frais/grilles/{id}"), A::SignedIn, modifierGrille);
    router.add(QStringLiteral("POST"), QStringLiteral("/frais/echeanciers/generer"), A::SignedIn,
               genererEcheances);
    router.add(QStringLiteral("POST"), QStringLiteral("/frais/paiements"), A::SignedIn, creerPaiement);
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/paiements"), A::SignedIn, rechercherPaiements);
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/bourses-remises"), A::SignedIn, boursesRemises);
}

} // namespace korvane::demo
