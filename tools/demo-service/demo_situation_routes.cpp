// The accounting situation of a year: every student of every class with a schedule that year,
// their fees due after aids, what they paid and what is left, class by class.

#include "demo-service/demo_access.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <algorithm>
#include <cmath>

namespace korvane::demo {

namespace situation_routes {

// The same four roles that get the money figures on the dashboard.
bool litLaComptabilite(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "comptable", "caissier"});
}

qint64 entier(const Json& object, const char* key) {
    const Json v = object.value(key, Json());
    return v.is_number() ? qint64(v.get<double>()) : 0;
}

// The amount paid is not capped here and may exceed the net; situationComptable separates the
// excess.
struct Compte {
    qint64 net = 0;
    qint64 paye = 0;
};

// The same figures as the student's account: the compulsory lines of the schedule, less the
// active aids (a fixed amount up to its base, else its percentage of the base), against the
// payments counted (registered or validated).
Compte compteDe(DemoSchool& school, const QString& eleveId, const Json& grille, const QString& annee) {
    // The type is kept beside each amount because an aid may apply to some types only.
    std::vector<std::pair<QString, qint64>> lignes;
    qint64 brut = 0;
    for (const Json& ligne : grille.value("lignes", Json::array())) {
        // A line that does not say whether it is compulsory counts as compulsory.
        if (!ligne.is_object() || !ligne.value("obligatoire", true))
            continue;
        lignes.emplace_back(textOf(ligne, "type").value_or(QString()), entier(ligne, "montant"));
        brut += lignes.back().second;
    }
    qint64 reductions = 0;
    for (const DemoRecord& record : school.records(QStringLiteral("boursesRemises"))) {
        const Json& aide = record.data;
        if (textOf(aide, "eleveId") != eleveId || textOf(aide, "anneeAcademique") != annee ||
            !aide.value("actif", true))
            continue;
        QStringList limites;
        for (const Json& code : aide.value("limitesAuxTypes", Json::array()))
            if (code.is_string())
                limites << QString::fromStdString(code.get<std::string>());
        // The base is the sum of the lines the aid covers, or of all of them when it names no
        // type. With lines of 50 000 and 200 000, an aid limited to the second type has a base of
        // 200 000, and an unlimited one 250 000.
        qint64 base = 0;
        for (const auto& [type, montant] : lignes)
            if (limites.isEmpty() || limites.contains(type))
                base += montant;
        // Each aid is worked out on its full base, not on what earlier aids left, so the order of
        // the records does not matter.
        reductions += montantAide(aide, base);
    }
    Compte compte;
    // Aids cannot take off more than the gross: 130 000 of aids on 100 000 of fees leaves a net of
    // 0, not a credit.
    compte.net = std::max<qint64>(0, brut - std::min(reductions, brut));
    for (const DemoRecord& record : school.records(QStringLiteral("paiements"))) {
        const Json& p = record.data;
        const QString statut = textOf(p, "statut").value_or(QString());
        if (textOf(p, "eleveId") == eleveId && textOf(p, "anneeAcademique") == annee &&
            (statut == QLatin1String("enregistre") || statut == QLatin1String("valide")))
            compte.paye += entier(p, "montantTotal");
    }
    return compte;
}

qint64 moyenne(qint64 total, qint64 effectif) {
    // Rounds to the nearest unit, halves away from zero: 5 over 2 gives 3. An empty group gives 0
    // instead of a division by zero.
    return effectif > 0 ? qint64(std::llround(double(total) / double(effectif))) : 0;
}

DemoReply situationComptable(DemoCall& call) {
    if (!litLaComptabilite(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé à la comptabilité de l'établissement."));
    const QString annee =
        call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(QString()).trimmed();
    if (!anneeValide(annee))
        return invalide({{"anneeAcademique", "Année académique attendue au format AAAA-AAAA."}});
    const auto [demande, refus] = etablissementDesChiffres(call);
    // A refusal is a finished reply; it must be ruled out before the establishment is read from
    // the other half of the pair.
    if (refus)
        return *refus;
    const QString etablissementId = *demande;
    const DemoRecord* etablissement =
        call.school.findRecord(QStringLiteral("etablissements"), etablissementId);
    if (!etablissement)
        return invalide({{"etablissementId", "Aucun établissement n'est associé à ce compte."}});

    // These pointers lead into the school's own records, so nothing may be added to or removed
    // from the classes while they are in use. Classes without an active schedule for the year are
    // left out here.
    std::vector<const DemoRecord*> classes;
    for (const DemoRecord& record : call.school.records(QStringLiteral("classes")))
        if (textOf(record.data, "etablissementId") == etablissementId &&
            grilleActive(call.school, record.id(), annee))
            classes.push_back(&record);
    std::stable_sort(classes.begin(), classes.end(),
                     [](const DemoRecord* a, const DemoRecord* b) { return classeAvant(a->data, b->data); });

    qint64 scolarite = 0, paye = 0, solde = 0, tropPercu = 0, effectif = 0;
    Json groupes = Json::array();
    for (const DemoRecord* classe : classes) {
        // Safe to dereference: the selection above kept only classes for which this same call
        // finds a schedule.
        const Json grille = *grilleActive(call.school, classe->id(), annee);
        std::vector<const Json*> membres;
        // Membership comes from the class on the student's record; the year plays no part in it. A
        // class without students still gives a group, with zero totals.
        for (const DemoRecord& record : call.school.records(QStringLiteral("eleves")))
            if (textOf(record.data, "classeId") == classe->id())
                membres.push_back(&record.data);
        // By family name, then first names, compared by character code, so capitals sort before
        // small letters.
        std::stable_sort(membres.begin(), membres.end(), [](const Json* a, const Json* b) {
            const QString na = textOf(*a, "nom").value_or(QString());
            const QString nb = textOf(*b, "nom").value_or(QString());
            if (na != nb)
                return na < nb;
            return textOf(*a, "prenoms").value_or(QString()) < textOf(*b, "prenoms").value_or(QString());
        });
        qint64 cScolarite = 0, cPaye = 0, cSolde = 0;
        Json eleves = Json::array();
        for (const Json* e : membres) {
            const Compte compte = compteDe(call.school, textOf(*e, "id").value_or(QString()), grille, annee);
            // Payments count only up to the net, and the excess goes to tropPercu. A net of 200
            // 000 with 230 000 paid shows 200 000 paid, 0 left and 30 000 overpaid. Paid plus left
            // thus equals the fees on each row and in the totals, and one student's excess never
            // hides another's debt.
            const qint64 dejaPaye = std::min(compte.paye, compte.net);
            tropPercu += compte.paye - dejaPaye;
            cScolarite += compte.net;
            cPaye += dejaPaye;
            cSolde += compte.net - dejaPaye;
            eleves.push_back(
                {{"nomComplet", utf8(textOf(*e, "nom").value_or(QString()).toUpper() + QLatin1Char(' ') +
                                     textOf(*e, "prenoms").value_or(QString()))},
                 {"scolarite", compte.net},
                 {"dejaPaye", dejaPaye},
                 {"solde", compte.net - dejaPaye}});
        }
        const auto nombre = qint64(membres.size());
        groupes.push_back({{"classe", classe->data.value("nom", Json(""))},
                           {"scolarite", cScolarite},
                           {"dejaPaye", cPaye},
                           {"solde", cSolde},
                           {"moyenneScolarite", moyenne(cScolarite, nombre)},
                           {"eleves", std::move(eleves)}});
        scolarite += cScolarite;
        paye += cPaye;
        solde += cSolde;
        // Students are counted across classes so that the overall average is per student, not an
        // average of class averages: 10 students at 100 000 and 30 at 200 000 give 175 000, not
        // 150 000.
        effectif += nombre;
    }

    const Json& etab = etablissement->data;
    Json entete = Json::object();
    // Each key is sent, as null when the establishment lacks it. The contains() test is needed
    // because reading a missing key of a const object with [] is undefined.
    for (const char* cle : {"nom", "code", "sousTitre", "adresse", "telephone", "email", "siteWeb"})
        entete[cle] = etab.contains(cle) ? etab[cle] : Json(nullptr);
    return DemoReply::ok({{"etablissement", std::move(entete)},
                          {"anneeAcademique", utf8(annee)},
                          {"totaux",
                           {{"scolarite", scolarite},
                            {"dejaPaye", paye},
                            {"solde", solde},
                            {"moyenneScolarite", moyenne(scolarite, effectif)},
                            {"tropPercu", tropPercu}}},
                          {"groupes", std::move(groupes)}});
}

} // namespace situation_routes

void addSituationComptableRoutes(DemoRouter& router) {
    using namespace situation_routes;
    // SignedIn access is required: the handler dereferences the caller without testing it, then
    // checks the role itself.
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/situation-comptable"),
               DemoRouter::Access::SignedIn, situationComptable);
}

} // namespace korvane::demo
