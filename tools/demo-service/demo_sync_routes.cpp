// The synchronisation: queued changes pushed in batches, and what changed since a date.

#include "demo-service/demo_access.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_eleves.h"
#include "demo-service/demo_etablissements.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <variant>

namespace korvane::demo {

namespace sync_routes {

using Refus = std::optional<DemoReply> (*)(const DemoCall&);

// What a pushed change of one record is, as its direct endpoint would be asked it.
struct Pushed {
    QString id;
    bool creation;
    const Json& payload;    // with the record's "id"
    const DemoRecord* held; // the record the service holds, if any
};

// The direct request a pushed change stands for, or the refusal of a change no endpoint makes.
struct DirectRequest {
    QString method;
    QStringList segments;
    Json body = nullptr;
    QUrlQuery query{};
};
// One request, several in turn (each only once the one before succeeded), or the refusal.
using Direct = std::variant<DirectRequest, std::vector<DirectRequest>, QString>;
using ToDirect = Direct (*)(const Pushed&);

// The payload's keys other than "id".
std::set<std::string> keysOf(const Json& payload) {
    std::set<std::string> keys;
    for (const auto& [key, value] : payload.items())
        if (key != "id")
            keys.insert(key);
    return keys;
}

// A student's status and assignment go by their own endpoints, any other change as the form sends it.
Direct eleveDirect(const Pushed& p) {
    if (p.creation)
        return DirectRequest{"POST", {"eleves"}, p.payload};
    const std::set<std::string> keys = keysOf(p.payload);
    if (keys == std::set<std::string>{"statut"})
        return DirectRequest{"PUT", {"eleves", p.id}, Json{{"statut", p.payload["statut"]}}};
    if (keys == std::set<std::string>{"classeId"}) {
        const Json eleveIds = Json::array({utf8(p.id)});
        if (const auto classeId = textOf(p.payload, "classeId"))
            return DirectRequest{"POST", {"classes", *classeId, "affecter-eleves"}, {{"eleveIds", eleveIds}}};
        // A removal is asked of the class that holds the student.
        const QString actuelle = p.held ? textOf(p.held->data, "classeId").value_or(QString()) : QString();
        return DirectRequest{"POST", {"classes", actuelle, "desaffecter-eleves"}, {{"eleveIds", eleveIds}}};
    }
    return DirectRequest{"PUT", {"eleves", p.id}, p.payload};
}

// Archiving is asked as the class list asks it; an edit carries the class without "actif".
Direct classeDirect(const Pushed& p) {
    if (p.creation)
        return DirectRequest{"POST", {"classes"}, p.payload};
    static const std::set<std::string> archivageSeul{"actif", "forcer"};
    const std::set<std::string> keys = keysOf(p.payload);
    const bool archivage =
        p.payload.value("actif", Json()) == false &&
        std::includes(archivageSeul.begin(), archivageSeul.end(), keys.begin(), keys.end());
    if (archivage) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("forcer"), p.payload.value("forcer", Json()) == true
                                                         ? QStringLiteral("true")
                                                         : QStringLiteral("false"));
        return DirectRequest{"DELETE", {"classes", p.id}, nullptr, query};
    }
    return DirectRequest{"PUT", {"classes", p.id}, p.payload};
}

Direct grilleDirect(const Pushed& p) {
    if (p.creation)
        return DirectRequest{"POST", {"frais", "grilles"}, p.payload};
    return DirectRequest{"PUT", {"frais", "grilles", p.id}, p.payload};
}

// A payment changes only through the journal: validated or cancelled.
Direct paiementDirect(const Pushed& p) {
    if (p.creation)
        return DirectRequest{"POST", {"frais", "paiements"}, p.payload};
    const QString statut = textOf(p.payload, "statut").value_or(QString());
    if (statut == QLatin1String("valide"))
        return DirectRequest{"PATCH",
                             {"frais", "paiements", p.id, "valider"},
                             {{"validePar", p.payload.value("validePar", Json())}}};
    if (statut == QLatin1String("annule"))
        return DirectRequest{"PATCH",
                             {"frais", "paiements", p.id, "annuler"},
                             {{"motif", p.payload.value("motifAnnulation", Json())},
                              {"annulePar", p.payload.value("annulePar", Json())}}};
    return QStringLiteral("Un paiement ne peut être que validé ou annulé.");
}

// The record as a change leaves it: what the service holds, with what was sent over it. The
// endpoints that change a record take it whole.
Json changed(const Pushed& p) {
    Json body = p.held ? p.held->data : Json::object();
    body.update(p.payload);
    return body;
}

Direct creationOrChange(const Pushed& p, const QStringList& collection) {
    if (p.creation)
        return DirectRequest{"POST", collection, p.payload};
    return DirectRequest{"PUT", collection + QStringList{p.id}, changed(p)};
}

Direct matiereDirect(const Pushed& p) {
    return creationOrChange(p, {"matieres"});
}

Direct periodeDirect(const Pushed& p) {
    return creationOrChange(p, {"periodes-evaluation"});
}

Direct matiereClasseDirect(const Pushed& p) {
    return creationOrChange(p, {"matieres-classes"});
}

Direct etablissementDirect(const Pushed& p) {
    return creationOrChange(p, {"etablissements"});
}

// A parent is written as the student's form sends it: the parent (made when the service does not
// hold it), then its link to the student when the change names one.
Direct parentDirect(const Pushed& p) {
    Json parent = Json::object();
    for (const char* key : {"nom", "prenoms", "telephone", "email", "adresse", "profession"})
        parent[key] = p.payload.value(key, Json());
    std::vector<DirectRequest> steps;
    if (p.held) {
        steps.push_back({"PUT", {"parents", p.id}, parent});
    } else {
        Json creation{{"id", utf8(p.id)}};
        creation.update(parent);
        steps.push_back({"POST", {"parents"}, std::move(creation)});
    }
    if (textOf(p.payload, "eleveId"))
        steps.push_back({"POST",
                         {"parents", p.id, "eleves"},
                         {{"eleveId", p.payload["eleveId"]},
                          {"lien", p.payload.value("lien", Json())},
                          {"estPrincipal", p.payload.value("estPrincipal", false)}}});
    return steps;
}

// An aid is granted, then only withdrawn.
Direct bourseRemiseDirect(const Pushed& p) {
    if (p.creation)
        return DirectRequest{"POST", {"frais", "bourses-remises"}, p.payload};
    if (p.payload.value("actif", Json()) == false)
        return DirectRequest{"DELETE", {"frais", "bourses-remises", p.id}};
    return QStringLiteral("Une réduction ne peut être que retirée.");
}

// The instalments of a schedule's class or of students just assigned, asked once their change is
// applied.
Direct echeancierDirect(const Pushed& p) {
    Json body = p.payload;
    body.erase("id");
    return DirectRequest{"POST", {"frais", "echeanciers", "generer"}, std::move(body)};
}

// Each queued record type, the collection it lands in (in the order the changes list them), the
// rights of the direct endpoints that create and change such a record (a queue must not get an
// account further than the endpoints would), and the direct request of a pushed change, answered
// as that endpoint answers. A parent is written whether the service holds it or not, as the form
// does; a generation of instalments is no record the service lists.
struct SyncType {
    const char* type;
    const char* collection;
    Refus creation;
    Refus modification;
    ToDirect direct;
    bool upsert = false;
};

const std::array<SyncType, 12> syncTypes{{
    {"etablissement", "etablissements", refusCreationEtablissement, refusModificationEtablissement,
     etablissementDirect},
    {"classe", "classes", refusEcritureClasses, refusEcritureClasses, classeDirect},
    {"eleve", "eleves", refusEcritureEleves, refusEcritureEleves, eleveDirect},
    {"parent", "parents", refusEcritureEleves, refusEcritureEleves, parentDirect, true},
    {"grille", "grilles", refusFrais, refusFrais, grilleDirect},
    {"paiement", "paiements", refusFrais, refusFrais, paiementDirect},
    {"echeancier", "echeanciers", refusGenererEcheances, refusGenererEcheances, echeancierDirect, true},
    {"bourseRemise", "boursesRemises", refusAjoutReduction, refusRetraitReduction, bourseRemiseDirect},
    {"matiere", "matieres", refusEcritureMatieres, refusEcritureMatieres, matiereDirect},
    {"matiereClasse", "matieresClasses", refusEcritureMatieres, refusEcritureMatieres, matiereClasseDirect},
    {"periode", "periodes", refusEcriturePeriodes, refusEcriturePeriodes, periodeDirect},
    // No endpoint keeps the client's id of a grade: a pushed one is merged by the batch's rule.
    {"note", "notes", refusSaisieNotes, refusSaisieNotes, nullptr},
}};

const SyncType* syncTypeOf(const QString& ressource) {
    for (const SyncType& t : syncTypes) {
        if (ressource == QLatin1String(t.type))
            return &t;
    }
    return nullptr;
}

// The establishment a record belongs to: its own id for an establishment, its class's for a
// subject assignment and a grade, else its "etablissementId"; nothing when it names none.
std::optional<QString> etablissementOf(DemoSchool& school, const QString& collection, const Json& data) {
    if (collection == QLatin1String("etablissements"))
        return textOf(data, "id");
    if (collection == collectionAffectations || collection == collectionNotes)
        return etablissementDeNote(school, collection, data);
    return textOf(data, "etablissementId");
}

bool belongsTo(const DemoUser& caller, const std::optional<QString>& etablissementId) {
    return !caller.etablissementId || caller.etablissementId->isEmpty() || !etablissementId ||
           *etablissementId == *caller.etablissementId;
}

bool provisoire(const Json& numero) {
    const QString texte = numero.is_string() ? QString::fromStdString(numero.get<std::string>()) : QString();
    return texte.isEmpty() || texte.startsWith(QLatin1String("PROV-"));
}

// What the service sets itself on a record, left out when a pushed record is compared with the
// one held: a payment's receipt number (against a provisional one) and the journal's own times,
// a student's matricule (against none) and parents (the links' own records), a class's head count.
bool setByService(const QString& collection, const std::string& key, const Json& sent) {
    if (collection == QLatin1String("paiements"))
        return (key == "numeroRecu" && provisoire(sent)) || key == "dateValidation" ||
               key == "dateAnnulation";
    if (collection == QLatin1String("eleves"))
        return (key == "matricule" && (sent.is_null() || sent == "")) || key == "parents";
    if (collection == QLatin1String("classes"))
        return key == "effectifActuel";
    return false;
}

// Whether `held` carries what was sent: objects on the keys sent (an absent key as null), lists
// item by item, numbers by value.
bool carries(const Json& held, const Json& sent) {
    if (sent.is_object()) {
        if (!held.is_object())
            return false;
        for (const auto& [key, value] : sent.items()) {
            const auto found = held.find(key);
            if (!carries(found == held.end() ? Json() : *found, value))
                return false;
        }
        return true;
    }
    if (sent.is_array()) {
        if (!held.is_array() || held.size() != sent.size())
            return false;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (!carries(held[i], sent[i]))
                return false;
        return true;
    }
    return held == sent;
}

bool carriesRecord(const QString& collection, const Json& held, const Json& sent) {
    for (const auto& [key, value] : sent.items()) {
        if (key == "id" || setByService(collection, key, value))
            continue;
        const auto found = held.find(key);
        if (!carries(found == held.end() ? Json() : *found, value))
            return false;
    }
    return true;
}

Json result(const QString& localOpId, const char* status,
            const std::optional<QString>& error = std::nullopt) {
    Json r{{"localOpId", utf8(localOpId)}, {"status", status}};
    if (error)
        r["error"] = utf8(*error);
    return r;
}

// The direct endpoint's answer as a push result: its words, with the first field it names; a 409
// saying the record exists already is a conflict.
Json resultOf(const QString& localOpId, const DemoReply& reply) {
    if (reply.status >= 200 && reply.status < 300)
        return result(localOpId, "success");
    QString message = textOf(reply.body, "message").value_or(QStringLiteral("Erreur %1").arg(reply.status));
    if (const auto details = reply.body.find("details");
        reply.body.is_object() && details != reply.body.end() && details->is_object() && !details->empty() &&
        details->begin()->is_string())
        message += QStringLiteral(" (%1 : %2)")
                       .arg(QString::fromStdString(details->begin().key()),
                            QString::fromStdString(details->begin()->get<std::string>()));
    const bool conflit = reply.status == 409 && message.contains(QLatin1String("exist"), Qt::CaseInsensitive);
    return result(localOpId, conflit ? "conflict" : "error", message);
}

// The request asked of the route that answers it online, under the caller's identity.
DemoReply dispatch(const DemoRouter& router, DemoCall& call, const DirectRequest& direct) {
    DemoRequest request;
    request.method = direct.method;
    request.segments = direct.segments;
    for (const QString& segment : direct.segments)
        request.path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    request.query = direct.query;
    if (!direct.body.is_null())
        request.body = QByteArray::fromStdString(direct.body.dump());
    const auto match = router.match(request.method, request.segments);
    if (!match.route)
        return DemoReply::notFound(
            QStringLiteral("Ressource introuvable : %1 %2").arg(request.method, request.path));
    DemoCall directCall{request, match.params, call.caller, call.school, call.tokens, call.now};
    return match.route->handler(directCall);
}

// A payment created offline gets its receipt number as an online one does; the answer gives both
// numbers so that the client replaces its provisional one.
void numerosRecu(Json& answer, const Json& sent, const Json& held) {
    const Json numero = sent.value("numeroRecu", Json());
    const Json tenu = held.value("numeroRecu", Json());
    if (provisoire(tenu))
        return;
    answer["numeroRecu"] = tenu;
    if (numero.is_string() && !numero.get<std::string>().empty() && numero != tenu)
        answer["numeroProvisoire"] = numero;
}

// Applies one operation and gives its result.
Json apply(const DemoRouter& router, DemoCall& call, const Json& op) {
    const QString localOpId = textOf(op, "localOpId").value_or(QString());
    if (!op.is_object())
        return result(localOpId, "error", QStringLiteral("Opération illisible."));
    const QString ressource = textOf(op, "ressource").value_or(QString());
    const SyncType* syncType = syncTypeOf(ressource);
    if (!syncType)
        return result(localOpId, "error", QStringLiteral("Ressource inconnue : %1").arg(ressource));
    const QString collection = QString::fromLatin1(syncType->collection);
    const QString operation = textOf(op, "operation").value_or(QString());
    if (operation != QLatin1String("create") && operation != QLatin1String("update"))
        return result(localOpId, "error", QStringLiteral("Opération inconnue : %1").arg(operation));
    const bool creation = operation == QLatin1String("create");
    const QString entiteId = textOf(op, "entiteId").value_or(QString());
    if (entiteId.isEmpty())
        return result(localOpId, "error", QStringLiteral("Identifiant d'entité manquant."));
    const auto payload = op.find("payload");
    if (payload == op.end() || !payload->is_object())
        return result(localOpId, "error", QStringLiteral("Données de l'opération invalides."));
    const Refus regle = creation ? syncType->creation : syncType->modification;
    if (const auto refus = regle(call))
        return result(localOpId, "error", textOf(refus->body, "message").value_or(QString()));

    // Grades are checked and merged on their natural key, as the batch route does.
    if (collection == collectionNotes) {
        if (const auto refus = enregistrerNotePoussee(call, entiteId, *payload))
            return result(localOpId, "error", *refus);
        return result(localOpId, "success");
    }

    Json sent = *payload;
    sent["id"] = utf8(entiteId);
    const DemoRecord* held = call.school.findRecord(collection, entiteId);
    // A change of a record the service does not hold is refused, never made into a record.
    if (!creation && !held && !syncType->upsert)
        return result(localOpId, "error",
                      QStringLiteral("L'enregistrement %1 %2 est introuvable.").arg(ressource, entiteId));
    if (held && !belongsTo(*call.caller, etablissementOf(call.school, collection, held->data)))
        return result(localOpId, "error", QStringLiteral("Accès refusé à cet établissement."));
    const bool paiement = collection == QLatin1String("paiements");
    if (held) {
        // Ids are made by the clients, one per record: a creation the service already holds is a
        // repeat of one whose answer was lost when the record came from it, whatever changed it
        // since; so is a change the record already carries. Anything else under a known id is
        // another record.
        const Json* origine = creation ? call.school.creationOf(collection, entiteId) : &held->data;
        const Json carried = creation && paiement ? contenuCreation(sent) : sent;
        if (carriesRecord(collection, origine ? *origine : held->data, carried)) {
            Json repeat = result(localOpId, "success");
            if (creation && paiement)
                numerosRecu(repeat, sent, held->data);
            return repeat;
        }
        if (creation)
            return result(localOpId, "conflict",
                          QStringLiteral("L'enregistrement %1 %2 existe déjà avec un autre contenu.")
                              .arg(ressource, entiteId));
    }

    const Direct direct = syncType->direct(Pushed{entiteId, creation, sent, held});
    if (const auto* refus = std::get_if<QString>(&direct))
        return result(localOpId, "error", *refus);
    std::vector<DirectRequest> steps;
    if (const auto* seule = std::get_if<DirectRequest>(&direct))
        steps.push_back(*seule);
    else
        steps = std::get<std::vector<DirectRequest>>(direct);
    DemoReply reply = DemoReply::ok(Json::object());
    for (const DirectRequest& step : steps) {
        reply = dispatch(router, call, step);
        if (reply.status < 200 || reply.status >= 300)
            break;
    }
    Json answer = resultOf(localOpId, reply);
    if (creation && paiement && answer["status"] == "success")
        numerosRecu(answer, sent, reply.body);
    return answer;
}

// Applies an operation once: a repeat of an answered one (same scope, same "localOpId", same
// content) gets the first result again, whoever sends it. Another content under a known id (a
// second device, a reinstalled client counting from 1 again) is a new operation.
Json applyOnce(const DemoRouter& router, DemoCall& call, const Json& op) {
    const QString localOpId = textOf(op, "localOpId").value_or(QString());
    if (localOpId.isEmpty())
        return apply(router, call, op);
    const QString scope = call.caller->etablissementId && !call.caller->etablissementId->isEmpty()
                              ? *call.caller->etablissementId
                              : QStringLiteral("global");
    auto& pushed = call.school.pushedOperations();
    const auto key = std::pair(scope, localOpId);
    if (const auto known = pushed.find(key); known != pushed.end() && known->second.operation == op)
        return known->second.result;
    Json answer = apply(router, call, op);
    pushed[key] = {op, answer};
    return answer;
}

// Each operation is applied by the route that makes the same change online, with its rights and
// rules, and answered as that route answers.
DemoReply push(const DemoRouter& router, DemoCall& call) {
    const auto body = call.request.json();
    if (!body || !body->is_object() || !body->contains("operations") || !(*body)["operations"].is_array())
        return DemoReply::validation(QStringLiteral("Données invalides."),
                                     {{"operations", "Une liste d'opérations est attendue."}});
    Json results = Json::array();
    for (const Json& op : (*body)["operations"])
        results.push_back(applyOnce(router, call, op));
    return DemoReply::ok({{"results", std::move(results)}});
}

DemoReply changes(DemoCall& call) {
    std::optional<QDateTime> since;
    if (const auto text = call.request.queryValue(QStringLiteral("since"))) {
        // A date without a zone is this machine's local time, as the client sends it.
        since = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (!since->isValid())
            return DemoReply::validation(QStringLiteral("Données invalides."),
                                         {{"since", "Date ISO-8601 attendue."}});
    }
    const auto etablissementId = call.request.queryValue(QStringLiteral("etablissementId"));
    if (etablissementId && !belongsTo(*call.caller, etablissementId))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));

    Json answer = Json::object();
    for (const SyncType& t : syncTypes) {
        const QString collection = QString::fromLatin1(t.collection);
        Json list = Json::array();
        for (const DemoRecord& record : call.school.records(collection)) {
            if (since && record.updatedAt.toSecsSinceEpoch() < since->toSecsSinceEpoch())
                continue;
            const auto owner = etablissementOf(call.school, collection, record.data);
            if (!belongsTo(*call.caller, owner) || (etablissementId && owner && *owner != *etablissementId))
                continue;
            list.push_back(record.data);
        }
        answer[t.collection] = std::move(list);
    }
    answer["serverTime"] = utf8(call.now.toUTC().toString(Qt::ISODateWithMs));
    return DemoReply::ok(std::move(answer));
}

} // namespace sync_routes

void addSyncRoutes(DemoRouter& router) {
    using namespace sync_routes;
    using A = DemoRouter::Access;
    // The router outlives its routes: the push asks the other routes of the same service.
    router.add(QStringLiteral("POST"), QStringLiteral("/sync/push"), A::SignedIn,
               [&router](DemoCall& call) { return push(router, call); });
    router.add(QStringLiteral("GET"), QStringLiteral("/sync/changes"), A::SignedIn, changes);
}

} // namespace korvane::demo
