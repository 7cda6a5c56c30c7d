// The establishments of the network and their academic years: listing, creating and changing
// them, for the super administrator and, within their own establishment, its head.

#include "demo-service/demo_access.h"
#include "demo-service/demo_etablissements.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QDate>
#include <QUuid>

#include <variant>

namespace korvane::demo {

namespace etablissements_routes {

// Answers the requests on establishments and on their academic years. Two tests lie behind the
// handlers: the caller's role, and whether the establishment concerned is the caller's own. Bodies
// are checked in full on copies or new records before anything is stored, so a refusal changes
// nothing. Changing and deleting a year both start from yearToManage, which yields either the
// record or the reply to send. The two refusal functions at the end are kept outside the inner
// namespace because the header declares them for use elsewhere.
const QString etablissements = QStringLiteral("etablissements");
const QString annees = QStringLiteral("anneesAcademiques");

bool isSuperAdmin(const DemoUser& user) {
    return user.role == QLatin1String("super_admin");
}
bool isHead(const DemoUser& user) {
    return user.role == QLatin1String("directeur_etablissement");
}

// A caller with no establishment, whether absent or empty, reads them all; a caller tied to one
// reads that one alone.
bool mayRead(const DemoUser& caller, const QString& etablissementId) {
    return !caller.etablissementId || caller.etablissementId->isEmpty() ||
           *caller.etablissementId == etablissementId;
}

// A head of establishment acts on their own establishment only.
bool mayManage(const DemoUser& caller, const QString& etablissementId) {
    // A head whose account has no establishment manages none, since an empty optional equals no
    // id. mayRead would let the same account read every one.
    return isSuperAdmin(caller) || (isHead(caller) && caller.etablissementId == etablissementId);
}

DemoReply refusedRole() {
    return DemoReply::forbidden(
        QStringLiteral("Action réservée au super administrateur et au chef d'établissement."));
}

QString newId(const char* prefix) {
    // Twelve characters of a UUID are eight hex digits, the hyphen and three more digits, so a
    // year's id looks like "ann_1b4e28ba-2fa".
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

DemoReply lister(DemoCall& call) {
    // An absent limit, text that is no number, 0 and a negative number all mean no limit here,
    // unlike the student search, where 0 gives an empty list.
    const int limit = call.request.queryValue(QStringLiteral("limit")).value_or(QString()).toInt();
    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(etablissements)) {
        if (limit > 0 && int(list.size()) >= limit)
            break;
        // Records the caller may not read are skipped and do not count towards the limit.
        if (mayRead(*call.caller, record.id()))
            list.push_back(record.data);
    }
    return DemoReply::ok(std::move(list));
}

// Only the listed fields are taken from the body, so other keys are not stored. The reply carries
// the final id, which may differ from the one sent.
DemoReply creer(DemoCall& call) {
    if (auto refus = refusCreationEtablissement(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    Json details = Json::object();
    // The loop goes through all three fields before replying, so one answer names every field that
    // is missing.
    for (const char* key : {"nom", "code", "region"})
        if (!nonBlank(*body, key))
            details[key] = Json::array({"Champ requis."});
    if (!details.empty())
        return DemoReply::validation(QStringLiteral("Données invalides."), std::move(details));
    // The value can be read without a test because a blank code has already been refused above.
    const QString code = *nonBlank(*body, "code");
    // The code is unique over all establishments whatever its case: "AB1" is refused when "ab1"
    // exists.
    for (const DemoRecord& record : call.school.records(etablissements))
        if (textOf(record.data, "code").value_or(QString()).compare(code, Qt::CaseInsensitive) == 0)
            return DemoReply::error(
                409, "CONFLICT", QStringLiteral("Code établissement déjà utilisé."),
                {{"code", Json::array({utf8(QStringLiteral("Le code « %1 » existe déjà.").arg(code))})}});
    // The client's id is kept if it starts with "etab_" and is still free. Otherwise a new one is
    // made without any error, so the client must use the id of the reply.
    QString id = textOf(*body, "id").value_or(QString());
    if (!id.startsWith(QLatin1String("etab_")) || call.school.findRecord(etablissements, id))
        id = newId("etab_");
    Json record = {{"id", utf8(id)}};
    for (const char* key : {"nom", "code", "region"})
        record[key] = utf8(*nonBlank(*body, key));
    // Optional fields that are blank are left out of the record, not stored as null.
    for (const char* key : {"telephone", "commune", "directeur"})
        if (const auto value = nonBlank(*body, key))
            record[key] = utf8(*value);
    call.school.putRecord(etablissements, record, call.now);
    return {201, std::move(record)};
}

// Changes the fields present in the body and keeps the others. Role, visibility and the right to
// manage are tested in that order, each with its own reply.
DemoReply modifier(DemoCall& call) {
    const QString id = call.param(QStringLiteral("id"));
    DemoRecord* record = call.school.findRecord(etablissements, id);
    // The role is refused before the result of the lookup is used, so a caller without the right
    // role gets the same answer whether or not the id exists.
    if (auto refus = refusModificationEtablissement(call))
        return *refus;
    if (!record || !mayRead(*call.caller, id))
        return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
    // Reached when the caller may read the establishment but not manage it, as with a head whose
    // account has no establishment.
    if (!mayManage(*call.caller, id))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    // The name is required on each change, even when the request is about another field.
    if (!nonBlank(*body, "nom"))
        return DemoReply::validation(QStringLiteral("Données invalides."),
                                     {{"nom", Json::array({"Champ requis."})}});
    // The loop below can refuse a field after accepting others, so the changes are gathered on a
    // copy.
    Json data = record->data;
    // This list decides what can be changed. The code and the region are not in it, so sending
    // them has no effect.
    for (const char* key :
         {"nom", "sousTitre", "adresse", "telephone", "email", "siteWeb", "numeroEmployeur", "directeur",
          "tutelles", "devise", "releveTutelles", "releveEcole", "releveSignataire"}) {
        // A key that is absent leaves the stored value; a key sent as null replaces it with null.
        const auto it = body->find(key);
        if (it == body->end())
            continue;
        if (!it->is_null() && !it->is_string())
            return DemoReply::validation(QStringLiteral("Données invalides."),
                                         {{key, Json::array({"Texte attendu."})}});
        data[key] = *it;
    }
    call.school.putRecord(etablissements, data, call.now);
    return DemoReply::ok(std::move(data));
}

// Reads the first ten characters, so "2024-09-01T08:00:00" gives 2024-09-01. Missing text and
// impossible days such as "2024-02-30" both give nullopt.
std::optional<QDate> dayOf(const Json& body, const char* key) {
    const auto text = textOf(body, key);
    if (!text)
        return std::nullopt;
    const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// Labels are unique within one establishment, so two establishments may use the same one. exceptId
// leaves out the year being changed, which would otherwise clash with itself; creation passes an
// empty id.
bool labelTaken(const DemoSchool& school, const QString& etablissementId, const QString& libelle,
                const QString& exceptId) {
    for (const DemoRecord& year : school.records(annees))
        if (year.id() != exceptId && textOf(year.data, "etablissementId") == etablissementId &&
            textOf(year.data, "libelle") == libelle)
            return true;
    return false;
}

DemoReply labelRefused(const QString& libelle) {
    return DemoReply::error(409, "CONFLICT",
                            QStringLiteral("L'année « %1 » existe déjà dans cet établissement.").arg(libelle),
                            {{"libelle", Json::array({"Libellé déjà utilisé."})}});
}

// Equal dates get this reply too, as both callers require the start to come strictly before the
// end.
DemoReply datesRefused() {
    return DemoReply::error(422, "VALIDATION_ERROR",
                            QStringLiteral("La date de début doit précéder la date de fin."),
                            {{"dateFin", Json::array({"La date de fin doit être après la date de début."})}});
}

DemoReply creerAnnee(DemoCall& call) {
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller))
        return refusedRole();
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    // All three are read before any is judged, so one reply can list every wrong field.
    const auto libelle = nonBlank(*body, "libelle");
    const auto debut = dayOf(*body, "dateDebut");
    const auto fin = dayOf(*body, "dateFin");
    Json details = Json::object();
    if (!libelle)
        details["libelle"] = Json::array({"Champ requis."});
    if (!debut)
        details["dateDebut"] = Json::array({"Date attendue (AAAA-MM-JJ)."});
    if (!fin)
        details["dateFin"] = Json::array({"Date attendue (AAAA-MM-JJ)."});
    // The head's years always belong to their own establishment.
    QString etablissementId;
    // A head's "etablissementId" in the body is ignored, not refused. The super administrator has
    // to name one.
    if (isHead(*call.caller))
        etablissementId = call.caller->etablissementId.value_or(QString());
    else if (const auto chosen = nonBlank(*body, "etablissementId"))
        etablissementId = *chosen;
    else
        details["etablissementId"] = Json::array({"Champ requis."});
    if (!details.empty())
        return DemoReply::validation(QStringLiteral("Données invalides."), std::move(details));
    // This also stops a head whose account has no establishment, since the empty id was let
    // through above.
    if (!call.school.findRecord(etablissements, etablissementId))
        return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
    // Both dates are known to be present here, because a missing one has added to the details and
    // ended the request.
    if (*debut >= *fin)
        return datesRefused();
    if (labelTaken(call.school, etablissementId, *libelle, {}))
        return labelRefused(*libelle);
    // The id is made by the service, and the dates are written back as plain days, so a time sent
    // after the day is dropped.
    Json record = {{"id", utf8(newId("ann_"))},
                   {"etablissementId", utf8(etablissementId)},
                   {"libelle", utf8(*libelle)},
                   {"dateDebut", utf8(debut->toString(Qt::ISODate))},
                   {"dateFin", utf8(fin->toString(Qt::ISODate))}};
    call.school.putRecord(annees, record, call.now);
    return {201, std::move(record)};
}

// The year of the path when the caller may change it, else the refusal.
std::variant<DemoRecord*, DemoReply> yearToManage(DemoCall& call) {
    // Tested before the lookup, so other roles learn nothing about which years exist.
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller))
        return refusedRole();
    DemoRecord* year = call.school.findRecord(annees, call.param(QStringLiteral("id")));
    // A year of an establishment the caller does not manage gets the same 404 as a missing one.
    if (!year || !mayManage(*call.caller, textOf(year->data, "etablissementId").value_or(QString())))
        return DemoReply::notFound(QStringLiteral("Année académique introuvable."));
    // Callers can use the pointer without a null test, since a missing year has already become a
    // reply.
    return year;
}

DemoReply modifierAnnee(DemoCall& call) {
    auto found = yearToManage(call);
    if (auto* refusal = std::get_if<DemoReply>(&found))
        return *refusal;
    DemoRecord* year = std::get<DemoRecord*>(found);
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    // The label must be sent on every change, while the dates may be left out.
    const auto libelle = nonBlank(*body, "libelle");
    if (!libelle)
        return DemoReply::validation(QStringLiteral("Données invalides."),
                                     {{"libelle", Json::array({"Champ requis."})}});
    Json data = year->data;
    // A date that is absent keeps its stored value; one that is present must be valid, so null
    // does not clear it.
    for (const char* key : {"dateDebut", "dateFin"}) {
        if (!body->contains(key))
            continue;
        const auto day = dayOf(*body, key);
        if (!day)
            return DemoReply::validation(QStringLiteral("Données invalides."),
                                         {{key, Json::array({"Date attendue (AAAA-MM-JJ)."})}});
        data[key] = utf8(day->toString(Qt::ISODate));
    }
    // The dates are compared after the merge, so a single new date is checked against the stored
    // other one. With a year stored from 2024-09-01 to 2025-07-31, sending only "dateFin" as
    // 2024-08-01 is refused.
    if (*dayOf(data, "dateDebut") >= *dayOf(data, "dateFin"))
        return datesRefused();
    // Taken from the stored year and not from the body, so a change cannot move a year to another
    // establishment.
    const QString etablissementId = textOf(data, "etablissementId").value_or(QString());
    // Passing the year's own id lets a request keep its label while changing the dates.
    if (labelTaken(call.school, etablissementId, *libelle, year->id()))
        return labelRefused(*libelle);
    data["libelle"] = utf8(*libelle);
    call.school.putRecord(annees, data, call.now);
    return DemoReply::ok(std::move(data));
}

// Shares yearToManage with modifierAnnee, so the same callers may delete a year as may change it.
DemoReply supprimerAnnee(DemoCall& call) {
    auto found = yearToManage(call);
    if (auto* refusal = std::get_if<DemoReply>(&found))
        return *refusal;
    call.school.removeRecord(annees, std::get<DemoRecord*>(found)->id());
    // Status 204 stands for success without content, hence the null body.
    return {204, nullptr};
}

} // namespace etablissements_routes

std::optional<DemoReply> refusCreationEtablissement(const DemoCall& call) {
    if (!etablissements_routes::isSuperAdmin(*call.caller))
        return DemoReply::forbidden(
            QStringLiteral("Seul le super administrateur peut créer un établissement."));
    return std::nullopt;
}

// Judges the role alone, not which establishment is meant. A caller of this function must still
// check the establishment itself, as modifier does with mayRead and mayManage.
std::optional<DemoReply> refusModificationEtablissement(const DemoCall& call) {
    using namespace etablissements_routes;
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller))
        return refusedRole();
    return std::nullopt;
}

// Each route asks for the same access level; the narrower limits by role and establishment are
// applied in the handlers. Listing refuses no one and filters its result instead.
void addEtablissementsRoutes(DemoRouter& router) {
    using namespace etablissements_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/etablissements"), A::SignedIn, lister);
    router.add(QStringLiteral("POST"), QStringLiteral("/etablissements"), A::SignedIn, creer);
    router.add(QStringLiteral("PUT"), QStringLiteral("/etablissements/{id}"), A::SignedIn, modifier);
    router.add(QStringLiteral("POST"), QStringLiteral("/annees-academiques"), A::SignedIn, creerAnnee);
    router.add(QStringLiteral("PUT"), QStringLiteral("/annees-academiques/{id}"), A::SignedIn, modifierAnnee);
    router.add(QStringLiteral("DELETE"), QStringLiteral("/annees-academiques/{id}"), A::SignedIn,
               supprimerAnnee);
}

} // namespace korvane::demo
