// The synchronisation: queued changes pushed in batches, and what changed since a date.

#include "demo-service/demo_access.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_eleves.h"
#include "demo-service/demo_etablissements.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <array>
#include <utility>

namespace korvane::demo {

namespace sync_routes {

using Refus = std::optional<DemoReply> (*)(const DemoCall&);

// Each queued record type, the collection it lands in (in the order the changes list them), and
// the rights of the direct endpoints that create and change such a record: a queue must not
// get an account further than the endpoints would.
struct SyncType {
    const char* type;
    const char* collection;
    Refus creation;
    Refus modification;
};

constexpr std::array<SyncType, 11> syncTypes{{
    {"etablissement", "etablissements", refusCreationEtablissement, refusModificationEtablissement},
    {"classe", "classes", refusEcritureClasses, refusEcritureClasses},
    {"eleve", "eleves", refusEcritureEleves, refusEcritureEleves},
    {"parent", "parents", refusEcritureEleves, refusEcritureEleves},
    {"grille", "grilles", refusFrais, refusFrais},
    {"paiement", "paiements", refusFrais, refusFrais},
    {"bourseRemise", "boursesRemises", refusAjoutReduction, refusRetraitReduction},
    {"matiere", "matieres", refusEcritureMatieres, refusEcritureMatieres},
    // No endpoint writes an assignment: staff push them, the parent account is refused.
    {"matiereClasse", "matieresClasses", refusLecture, refusLecture},
    {"periode", "periodes", refusEcriturePeriodes, refusEcriturePeriodes},
    {"note", "notes", refusSaisieNotes, refusSaisieNotes},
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

Json refused(const QString& localOpId, const char* status, const QString& error) {
    return {{"localOpId", utf8(localOpId)}, {"status", status}, {"error", utf8(error)}};
}

// Applies one operation and gives its result.
Json apply(DemoCall& call, const Json& op) {
    const QString localOpId = textOf(op, "localOpId").value_or(QString());
    if (!op.is_object())
        return refused(localOpId, "error", QStringLiteral("Opération illisible."));
    const QString ressource = textOf(op, "ressource").value_or(QString());
    const SyncType* syncType = syncTypeOf(ressource);
    if (!syncType)
        return refused(localOpId, "error", QStringLiteral("Ressource inconnue : %1").arg(ressource));
    const QString collection = QString::fromLatin1(syncType->collection);
    const QString operation = textOf(op, "operation").value_or(QString());
    if (operation != QLatin1String("create") && operation != QLatin1String("update"))
        return refused(localOpId, "error", QStringLiteral("Opération inconnue : %1").arg(operation));
    const QString entiteId = textOf(op, "entiteId").value_or(QString());
    if (entiteId.isEmpty())
        return refused(localOpId, "error", QStringLiteral("Identifiant d'entité manquant."));
    const auto payload = op.find("payload");
    if (payload == op.end() || !payload->is_object())
        return refused(localOpId, "error", QStringLiteral("Données de l'opération invalides."));
    const Refus regle = operation == QLatin1String("create") ? syncType->creation : syncType->modification;
    if (const auto refus = regle(call))
        return refused(localOpId, "error", textOf(refus->body, "message").value_or(QString()));

    // Grades are checked and merged on their natural key, as the batch route does.
    if (collection == collectionNotes) {
        if (const auto refus = enregistrerNotePoussee(call, entiteId, *payload))
            return refused(localOpId, "error", *refus);
        return {{"localOpId", utf8(localOpId)}, {"status", "success"}};
    }

    Json data = *payload;
    data["id"] = utf8(entiteId);
    DemoRecord* existing = call.school.findRecord(collection, entiteId);
    if (operation == QLatin1String("create") && existing) {
        // Ids are made by the clients, one per record: a creation the service already holds is
        // a repeat of one whose answer was lost, and leaves the record as it is now.
        if (!belongsTo(*call.caller, etablissementOf(call.school, collection, existing->data)))
            return refused(localOpId, "error", QStringLiteral("Accès refusé à cet établissement."));
        Json repeat{{"localOpId", utf8(localOpId)}, {"status", "success"}};
        const QString numero = textOf(*payload, "numeroRecu").value_or(QString());
        const QString tenu = textOf(existing->data, "numeroRecu").value_or(QString());
        if (collection == QLatin1String("paiements") && numero.startsWith(QLatin1String("PROV-")) &&
            !tenu.isEmpty() && !tenu.startsWith(QLatin1String("PROV-"))) {
            repeat["numeroRecu"] = utf8(tenu);
            repeat["numeroProvisoire"] = utf8(numero);
        }
        return repeat;
    }
    // A change of a record the service does not hold is refused, never made into a record.
    if (operation == QLatin1String("update") && !existing)
        return refused(localOpId, "error",
                       QStringLiteral("L'enregistrement %1 %2 est introuvable.").arg(ressource, entiteId));
    if (existing) {
        Json merged = existing->data;
        merged.update(data);
        data = std::move(merged);
    }
    // A student enrolled offline gets its service matricule when it arrives.
    if (collection == QLatin1String("eleves") && operation == QLatin1String("create") &&
        textOf(data, "matricule").value_or(QString()).isEmpty())
        data["matricule"] = utf8(prochainMatricule(call.school, call.now));
    if (!belongsTo(*call.caller, etablissementOf(call.school, collection, data)))
        return refused(localOpId, "error", QStringLiteral("Accès refusé à cet établissement."));
    Json result{{"localOpId", utf8(localOpId)}, {"status", "success"}};
    if (collection == QLatin1String("paiements")) {
        const QString numero = textOf(data, "numeroRecu").value_or(QString());
        const bool provisoire = numero.isEmpty() || numero.startsWith(QLatin1String("PROV-"));
        if (existing && provisoire) {
            // A change queued before the creation went through must not take back the service's number.
            data["numeroRecu"] = existing->data.value("numeroRecu", Json());
        } else if (operation == QLatin1String("create") && provisoire) {
            // A payment taken offline gets its receipt number here, as an online one does; the
            // answer gives both numbers so that the client replaces its provisional one.
            const QString annee = textOf(data, "anneeAcademique").value_or(anneeAcademiqueDe(call.now));
            const QString definitif = prochainNumeroRecu(call.school, annee);
            data["numeroRecu"] = utf8(definitif);
            result["numeroRecu"] = utf8(definitif);
            if (!numero.isEmpty())
                result["numeroProvisoire"] = utf8(numero);
        }
    }
    call.school.putRecord(collection, std::move(data), call.now);
    return result;
}

// Applies an operation once: a repeat of an answered one (same scope, same "localOpId", same
// content) gets the first result again, whoever sends it. Another content under a known id (a
// second device, a reinstalled client counting from 1 again) is a new operation.
Json applyOnce(DemoCall& call, const Json& op) {
    const QString localOpId = textOf(op, "localOpId").value_or(QString());
    if (localOpId.isEmpty())
        return apply(call, op);
    const QString scope = call.caller->etablissementId && !call.caller->etablissementId->isEmpty()
                              ? *call.caller->etablissementId
                              : QStringLiteral("global");
    auto& pushed = call.school.pushedOperations();
    const auto key = std::pair(scope, localOpId);
    if (const auto known = pushed.find(key); known != pushed.end() && known->second.operation == op)
        return known->second.result;
    Json result = apply(call, op);
    pushed[key] = {op, result};
    return result;
}

DemoReply push(DemoCall& call) {
    const auto body = call.request.json();
    if (!body || !body->is_object() || !body->contains("operations") || !(*body)["operations"].is_array())
        return DemoReply::validation(QStringLiteral("Données invalides."),
                                     {{"operations", "Une liste d'opérations est attendue."}});
    Json results = Json::array();
    for (const Json& op : (*body)["operations"])
        results.push_back(applyOnce(call, op));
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
    router.add(QStringLiteral("POST"), QStringLiteral("/sync/push"), A::SignedIn, push);
    router.add(QStringLiteral("GET"), QStringLiteral("/sync/changes"), A::SignedIn, changes);
}

} // namespace korvane::demo
