// The cash journal's changes of a payment: its validation and its cancellation.

#include "demo-service/demo_access.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <variant>

namespace korvane::demo {

namespace journal_routes {

const QString paiements = QStringLiteral("paiements");

// Converted to UTC first, so the texts end in "Z" and sort in time order whatever zone the clock
// is in.
QString horodatage(const QDateTime& now) {
    return now.toUTC().toString(Qt::ISODateWithMs);
}

// The payment named in the path, or the reply that refuses the change. A payment already in the
// status asked for is answered as it is: the same change sent again (its first answer lost) changes
// nothing and is no refusal.
std::variant<DemoRecord*, DemoReply> paiementModifiable(DemoCall& call, const QString& statutVise) {
    if (auto refus = refusFrais(call))
        return *refus;
    DemoRecord* record = call.school.findRecord(paiements, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return DemoReply::notFound(QStringLiteral("Paiement introuvable."));
    // Must come before the "annule" test: cancelling a cancelled payment then gets its 200, while
    // validating it gets the 409.
    if (textOf(record->data, "statut") == statutVise)
        return DemoReply::ok(record->data);
    if (textOf(record->data, "statut") == QStringLiteral("annule"))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Ce paiement est déjà annulé."));
    // Points to the school's own record; callers copy its data before changing anything.
    return record;
}

DemoReply valider(DemoCall& call) {
    auto trouve = paiementModifiable(call, QStringLiteral("valide"));
    // This covers refusals and the 200 of a repeated change alike, so a repeat is answered without
    // its body being looked at.
    if (auto* refus = std::get_if<DemoReply>(&trouve))
        return *refus;
    const auto body = call.request.json();
    // A missing, malformed or non-object body is read as an empty object, so the reply names the
    // missing fields.
    const Json corps = body && body->is_object() ? *body : Json::object();
    if (const Json manquants = champsManquants(corps, {"validePar"}); !manquants.empty())
        return invalide(manquants);
    Json paiement = std::get<DemoRecord*>(trouve)->data;
    // "valide" and "annule" were answered above; this stops a payment with another status or none.
    if (textOf(paiement, "statut") != QStringLiteral("enregistre"))
        return DemoReply::error(409, "CONFLICT",
                                QStringLiteral("Seul un paiement enregistré peut être validé."));
    paiement["statut"] = "valide";
    paiement["validePar"] = utf8(*nonBlank(corps, "validePar"));
    paiement["dateValidation"] = utf8(horodatage(call.now));
    call.school.putRecord(paiements, paiement, call.now);
    return DemoReply::ok(std::move(paiement));
}

DemoReply annuler(DemoCall& call) {
    auto trouve = paiementModifiable(call, QStringLiteral("annule"));
    if (auto* refus = std::get_if<DemoReply>(&trouve))
        return *refus;
    const auto body = call.request.json();
    const Json corps = body && body->is_object() ? *body : Json::object();
    Json details = champsManquants(corps, {"motif", "annulePar"});
    const auto motif = nonBlank(corps, "motif");
    // Nine characters are refused and ten pass. A missing reason is already in the details, so the
    // dereference below is not reached without one.
    if (motif && motif->size() < 10)
        details["motif"] = "Le motif d'annulation doit faire au moins 10 caractères.";
    if (!details.empty())
        return invalide(std::move(details));
    // No particular status is required: a validated payment can be cancelled too, and its
    // "validePar" and "dateValidation" stay as a trace.
    Json paiement = std::get<DemoRecord*>(trouve)->data;
    paiement["statut"] = "annule";
    paiement["motifAnnulation"] = utf8(*motif);
    paiement["annulePar"] = utf8(*nonBlank(corps, "annulePar"));
    paiement["dateAnnulation"] = utf8(horodatage(call.now));
    call.school.putRecord(paiements, paiement, call.now);
    return DemoReply::ok(std::move(paiement));
}

} // namespace journal_routes

void addJournalRoutes(DemoRouter& router) {
    using namespace journal_routes;
    using A = DemoRouter::Access;
    // "{id}" is the name paiementModifiable asks for, in both routes.
    router.add(QStringLiteral("PATCH"), QStringLiteral("/frais/paiements/{id}/valider"), A::SignedIn,
               valider);
    router.add(QStringLiteral("PATCH"), QStringLiteral("/frais/paiements/{id}/annuler"), A::SignedIn,
               annuler);
}

} // namespace korvane::demo
