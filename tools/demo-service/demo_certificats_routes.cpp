// Certificates: the list, their issue with the data frozen from the pupil and the establishment,
// their revocation, and the public verification of a number that the QR code leads to.

#include "demo-service/demo_access.h"
#include "demo-service/demo_certificats.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace korvane::demo {

namespace certificats_routes {

// Certificates live as records of one collection: putRecord stores new ones and also writes
// revoked ones back. emettre checks the body, freezes the pupil and establishment data through
// donneesFigees, takes a number from prochainNumero and stores the object built by certificat.
// revoquer rewrites that same record, and verifier finds it again by its number, without a caller.
// The statut field steers the later steps: "emis" is what revoquer requires and what verifier
// reports as valid. seedCertificats builds its samples with the same certificat function, so
// seeded and issued records have one shape.
const QString kCertificats = QStringLiteral("certificats");
const char* const kTypes[] = {"scolarite", "inscription", "reussite", "frequentation", "bonne_conduite", "radiation"};

QString texte(const Json& objet, const char* cle) {
    return textOf(objet, cle).value_or(QString());
}

// What the certificate prints, taken from the pupil and the establishment as they are today.
Json donneesFigees(DemoSchool& school, const Json& eleve, const Json& etablissement) {
    // The values are copied as text, so a later change to the pupil or the establishment does not
    // reach a certificate already issued. These seven keys are written whatever happens, with an
    // empty string for a missing field; the keys added further down are simply left out when their
    // source is absent.
    Json d = {{"nomEleve", utf8(texte(eleve, "nom"))},
              {"prenomsEleve", utf8(texte(eleve, "prenoms"))},
              {"matricule", utf8(texte(eleve, "matricule"))},
              {"dateNaissance", utf8(texte(eleve, "dateNaissance"))},
              {"sexe", utf8(texte(eleve, "sexe"))},
              {"etablissementNom", utf8(texte(etablissement, "nom"))},
              {"directeur", utf8(texte(etablissement, "directeur"))}};
    // The class is frozen by its name, not its id. A pupil without a class, or whose class is not
    // found, gets a certificate with no "classe" key.
    if (const auto classeId = textOf(eleve, "classeId"))
        if (const DemoRecord* classe = school.findRecord(QStringLiteral("classes"), *classeId))
            d["classe"] = utf8(texte(classe->data, "nom"));
    // Each pair gives the key in the frozen data, then the key of the establishment record it is
    // read from.
    const std::pair<const char*, const char*> entete[] = {{"etablissementSousTitre", "sousTitre"},
                                                          {"etablissementAdresse", "adresse"},
                                                          {"etablissementTelephone", "telephone"},
                                                          {"etablissementEmail", "email"},
                                                          {"etablissementSiteWeb", "siteWeb"}};
    for (const auto& [cle, source] : entete)
        if (const auto valeur = textOf(etablissement, source))
            d[cle] = utf8(*valeur);
    return d;
}

// The next "CERT-<year>-NNNNNN" of the year.
QString prochainNumero(const DemoSchool& school, int annee) {
    // Numbering restarts each year because the year is part of the prefix: certificates of other
    // years do not match it and are ignored.
    const QString prefixe = QStringLiteral("CERT-%1-").arg(annee);
    int dernier = 0;
    // Takes the highest number in use, not the count of records, so a gap in the series cannot
    // lead to a number given twice. A tail that is not a number reads as 0 and changes nothing.
    for (const DemoRecord& r : school.records(kCertificats)) {
        const QString numero = texte(r.data, "numero");
        if (numero.startsWith(prefixe))
            dernier = std::max(dernier, numero.mid(prefixe.size()).toInt());
    }
    // With CERT-2025-000003 as the highest, dernier is 3 and the result is CERT-2025-000004; in a
    // year without certificates it is 000001. Six digits is a minimum width, so 1000000 would be
    // written in full.
    return prefixe + QStringLiteral("%1").arg(dernier + 1, 6, 10, QLatin1Char('0'));
}

Json certificat(DemoSchool& school, const QString& id, const QString& numero, const QString& type, const Json& eleve,
                const Json& etablissement, const QDateTime& emission) {
    // The two revocation fields exist from the start as null, so a reader finds the same keys
    // before and after revoquer fills them.
    return {{"id", utf8(id)},
            {"numero", utf8(numero)},
            {"type", utf8(type)},
            {"statut", "emis"},
            {"eleveId", utf8(texte(eleve, "id"))},
            {"etablissementId", utf8(texte(etablissement, "id"))},
            {"donneesFigees", donneesFigees(school, eleve, etablissement)},
            {"dateEmission", utf8(emission.toUTC().toString(Qt::ISODateWithMs))},
            {"dateRevocation", nullptr},
            {"motifRevocation", nullptr}};
}

DemoReply lister(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    Json liste = Json::array();
    for (const DemoRecord& r : call.school.records(kCertificats))
        if (voit(*call.caller, r.data))
            liste.push_back(r.data);
    // The reply runs in the reverse of the order in which the school keeps its records.
    std::reverse(liste.begin(), liste.end());
    return DemoReply::ok(std::move(liste));
}

DemoReply emettre(DemoCall& call) {
    if (auto refus = refusEcriture(call, QStringLiteral("Seule la direction peut émettre un certificat.")))
        return *refus;
    // A missing or unreadable body is treated as an empty object, so the caller gets the normal
    // list of missing fields instead of a separate error.
    const Json body = call.request.json().value_or(Json::object());
    Json details = champsManquants(body, {"type", "eleveId", "etablissementId"});
    const QString type = texte(body, "type");
    // The value checks run only for a field not already reported as missing, so the first message
    // is not overwritten. Errors of the three fields are gathered and sent together.
    if (!details.contains("type") && std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) {
            return type == QLatin1String(t);
        }))
        details["type"] = "Type de certificat inconnu.";
    const DemoRecord* etablissement =
        call.school.findRecord(QStringLiteral("etablissements"), texte(body, "etablissementId"));
    // An establishment the caller may not see gets the same message as one that does not exist, so
    // the reply does not tell them apart.
    if (!details.contains("etablissementId") && (!etablissement || !voit(*call.caller, {{"etablissementId", utf8(etablissement->id())}})))
        details["etablissementId"] = "Établissement inconnu.";
    const DemoRecord* eleve = call.school.findRecord(QStringLiteral("eleves"), texte(body, "eleveId"));
    // The pupil must belong to the establishment named in the body. Once details is empty, both
    // eleve and etablissement are known to be non-null, which the dereferences below rely on.
    if (!details.contains("eleveId") &&
        (!eleve || !etablissement || textOf(eleve->data, "etablissementId") != etablissement->id()))
        details["eleveId"] = "Élève introuvable dans cet établissement.";
    if (!details.empty())
        return invalide(std::move(details));

    // An id proposed by the client is kept if it is free. If it is absent or already taken, a new
    // one is made instead of answering with a conflict, so the client must read the id from the
    // reply.
    QString id = texte(body, "id");
    if (id.isEmpty() || call.school.findRecord(kCertificats, id))
        id = QStringLiteral("cert_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
    // The number is worked out just before the record is stored; until putRecord runs,
    // prochainNumero would hand out the same one again.
    Json nouveau = certificat(call.school, id, prochainNumero(call.school, call.now.date().year()), type,
                              eleve->data, etablissement->data, call.now);
    call.school.putRecord(kCertificats, nouveau, call.now);
    return {201, std::move(nouveau)};
}

DemoReply revoquer(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    if (!hasRole(*call.caller, {"super_admin", "directeur_etablissement"}))
        return DemoReply::forbidden(QStringLiteral("Seul le chef d'établissement peut révoquer un certificat."));
    // A certificate outside the caller's view is answered as not found, and this comes before the
    // status check, so its state is not disclosed.
    DemoRecord* record = call.school.findRecord(kCertificats, call.param(QStringLiteral("id")));
    if (!record || !voit(*call.caller, record->data))
        return DemoReply::notFound(QStringLiteral("Certificat introuvable."));
    // Revocation works once: a second call gets a 409 and the first date and motive stay as they
    // were.
    if (texte(record->data, "statut") != QLatin1String("emis"))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Ce certificat est déjà révoqué."));
    const Json body = call.request.json().value_or(Json::object());
    const auto motif = nonBlank(body, "motif");
    if (!motif)
        return invalide({{"motif", "Ce champ est requis."}});
    // Works on a copy and stores it whole under the same id, so the number, type and frozen data
    // carry over unchanged.
    Json revoque = record->data;
    revoque["statut"] = "revoque";
    revoque["dateRevocation"] = utf8(call.now.toString(Qt::ISODateWithMs));
    revoque["motifRevocation"] = utf8(*motif);
    call.school.putRecord(kCertificats, revoque, call.now);
    return DemoReply::ok(std::move(revoque));
}

// Public: whoever holds the paper may check it. Only the names leave, not the frozen birth
// date or registration number.
DemoReply verifier(DemoCall& call) {
    const QString numero = call.param(QStringLiteral("numero"));
    const auto& tous = call.school.records(kCertificats);
    // The comparison is exact, so the number has to be given as printed, including its leading
    // zeros. All establishments are searched, since there is no caller to filter by.
    const auto trouve =
        std::find_if(tous.begin(), tous.end(), [&](const DemoRecord& r) { return texte(r.data, "numero") == numero; });
    if (trouve == tous.end())
        return {404, {{"valide", false}, {"message", "Aucun certificat ne porte ce numéro."}}};
    const Json& c = trouve->data;
    const bool valide = texte(c, "statut") == QLatin1String("emis");
    // The conditional yields a temporary copy, which the const reference keeps alive until the
    // function ends.
    const Json& figees = c.contains("donneesFigees") ? c["donneesFigees"] : Json::object();
    Json publiques = Json::object();
    // This list is what decides which frozen fields become public; a key added to donneesFigees
    // stays private until it is named here.
    for (const char* cle : {"nomEleve", "prenomsEleve", "etablissementNom"})
        if (figees.contains(cle))
            publiques[cle] = figees[cle];
    Json reponse = {{"valide", valide},       {"numero", c["numero"]},
                    {"type", c["type"]},       {"statut", c["statut"]},
                    {"dateEmission", c["dateEmission"]}, {"donneesFigees", std::move(publiques)},
                    {"message", valide ? "Ce certificat est authentique et en vigueur."
                                       : "Ce certificat a été révoqué par l'établissement."}};
    // A revoked certificate still answers 200, with "valide" false and the motive; 404 is kept for
    // numbers that are not found.
    if (!valide)
        reponse["motifRevocation"] = c["motifRevocation"];
    return DemoReply::ok(std::move(reponse));
}

} // namespace certificats_routes

void seedCertificats(DemoSchool& school, const QDateTime& now) {
    using namespace certificats_routes;
    const DemoRecord* etablissement = school.findRecord(QStringLiteral("etablissements"), DemoSchool::etablissementId);
    if (!etablissement)
        return;
    // These pointers refer to the pupil records themselves. The loop below writes to the
    // certificate collection, not to the one they point into.
    std::vector<const DemoRecord*> eleves;
    for (const DemoRecord& r : school.records(QStringLiteral("eleves")))
        if (textOf(r.data, "etablissementId") == DemoSchool::etablissementId && textOf(r.data, "classeId") &&
            texte(r.data, "statut") == QLatin1String("inscrit"))
            eleves.push_back(&r);
    if (eleves.size() < 3)
        return;
    const std::pair<const char*, int> faits[] = {{"scolarite", 0}, {"inscription", 7}, {"bonne_conduite", 19}};
    // Issue dates are counted from 6 October 2025, 09:00 UTC: adding 0, 7 and 19 days gives 6, 13
    // and 25 October. The third is then revoked two days later, on 27 October.
    const QDateTime debut(QDate(2025, 10, 6), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 3; ++i) {
        const QDateTime emission = debut.addDays(faits[i].second);
        Json c = certificat(school, QStringLiteral("cert_demo%1").arg(i + 1),
                            QStringLiteral("CERT-2025-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                            QString::fromLatin1(faits[i].first), eleves[size_t(i) * 37]->data, etablissement->data,
                            emission);
        if (i == 2) {
            c["statut"] = "revoque";
            c["dateRevocation"] = utf8(emission.addDays(2).toString(Qt::ISODateWithMs));
            c["motifRevocation"] = "Délivré par erreur : mauvaise classe indiquée.";
        }
        school.putRecord(kCertificats, std::move(c), now);
    }
}

void addCertificatsRoutes(DemoRouter& router) {
    using namespace certificats_routes;
    using A = DemoRouter::Access;
    // The first three handlers dereference call.caller without a test, so they need a route that
    // requires a signed-in user. verifier does not touch call.caller, which is what lets it be
    // public.
    router.add(QStringLiteral("GET"), QStringLiteral("/certificats"), A::SignedIn, lister);
    router.add(QStringLiteral("POST"), QStringLiteral("/certificats"), A::SignedIn, emettre);
    router.add(QStringLiteral("POST"), QStringLiteral("/certificats/{id}/revoquer"), A::SignedIn, revoquer);
    router.add(QStringLiteral("GET"), QStringLiteral("/certificats/verify/{numero}"), A::Public, verifier);
}

} // namespace korvane::demo
