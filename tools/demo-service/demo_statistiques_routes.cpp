// The payment statistics of a year, worked out at each request from the demo classes, schedules,
// aids and payments, with the same reckoning as the student account.

#include "demo-service/demo_access.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_statistiques.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korvane::demo {

namespace statistiques_routes {

// The page lists the largest balances; the status count gives the whole number.
constexpr std::size_t kElevesEnRetardListes = 20;

// Tested by the handler before it reads the request's parameters; an account with none of these
// four roles gets no figures at all.
bool litLesStatistiques(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "comptable", "caissier"});
}

// Takes the number as a double and drops its fraction, so 1500.9 gives 1500. A key that is
// missing, null or holds text gives 0 rather than an error.
qint64 entier(const Json& object, const char* key) {
    const Json v = object.value(key, Json());
    return v.is_number() ? qint64(v.get<double>()) : 0;
}

// One entry per active class of the establishment. Its place in the list is also its place in the
// list of schedules, so entries must not be reordered. "enRetard" counts students, while the other
// figures but "eleves" are amounts.
struct ParClasse {
    QString nom;
    qint64 eleves = 0, net = 0, encaisse = 0, reste = 0, enRetard = 0;
};

// Keyed by label across all classes: instalments of two schedules that carry the same label add up
// in one entry. "enRetard" counts late instalments, so one student can add several.
struct ParTranche {
    QString libelle;
    qint64 net = 0, paye = 0, enRetard = 0;
};

// Keyed by the mode's text as the payment gives it; payments naming no mode share the entry with
// an empty name.
struct ParMode {
    QString mode;
    qint64 montant = 0, nombre = 0;
};

struct EnRetard {
    QString eleveId, nomComplet, classe;
    qint64 reste = 0;
};

// A student without a "statut" matches neither value and so counts as still present.
bool quitte(const Json& eleve) {
    const auto statut = textOf(eleve, "statut");
    return statut == QLatin1String("abandon") || statut == QLatin1String("transfere");
}

// Whether a date-time text of the service falls within the academic year.
bool dansLAnnee(const std::optional<QString>& quand, const QString& annee) {
    // The day is taken as written, with no change of time zone. For "2024-2025" the range runs
    // from 1 September 2024, included, to 1 September 2025, left out. A missing or unreadable text
    // gives an invalid date, which falls in no year.
    const QDate jour = quand ? QDateTime::fromString(*quand, Qt::ISODateWithMs).date() : QDate();
    const int debut = annee.left(4).toInt();
    return jour.isValid() && jour >= QDate(debut, 9, 1) && jour < QDate(debut + 1, 9, 1);
}

} // namespace statistiques_routes

// Scaling by 1000 before rounding and dividing by 10 after keeps one decimal: 1 of 3 gives 333.3,
// rounded to 333, then 33.3. A zero or negative total gives 0 instead of a division by zero.
double taux(qint64 part, qint64 total) {
    return total > 0 ? std::round(double(part) * 1000.0 / double(total)) / 10.0 : 0.0;
}

// Groups aids and payments by student, ranks the classes, adds up each student's account, then
// goes over the payments of those same students. The lists hold pointers to the records' data, not
// copies, so no record may be added or removed before the answer is built.
StatistiquesDemo statistiquesDemo(DemoSchool& school, const QString& etablissementId, const QString& annee,
                                  const QDateTime& now) {
    using namespace statistiques_routes;
    // The year's records of each student, gathered once.
    std::map<QString, std::vector<const Json*>> aidesDe, paiementsDe;
    for (const DemoRecord& r : school.records(QStringLiteral("boursesRemises")))
        if (textOf(r.data, "anneeAcademique") == annee)
            aidesDe[textOf(r.data, "eleveId").value_or(QString())].push_back(&r.data);
    for (const DemoRecord& r : school.records(QStringLiteral("paiements")))
        if (textOf(r.data, "anneeAcademique") == annee)
            paiementsDe[textOf(r.data, "eleveId").value_or(QString())].push_back(&r.data);

    // The students placed in an active class of the establishment, once the year has a schedule;
    // those of a class still without one count as "sans_echeancier", in no class bar.
    std::map<QString, std::size_t> rangClasse;
    std::vector<ParClasse> classes;
    std::vector<const Json*> grilles;
    // Becomes true as soon as one active class has a schedule for the year.
    bool anneeTarifee = false;
    for (const DemoRecord& r : school.records(QStringLiteral("classes"))) {
        // A class without an "actif" key is taken as active.
        if (textOf(r.data, "etablissementId") != etablissementId || !r.data.value("actif", true))
            continue;
        // Null when the class has no schedule. It is pushed all the same, so that one rank serves
        // both "classes" and "grilles".
        const Json* grille = grilleActive(school, r.id(), annee);
        anneeTarifee = anneeTarifee || grille;
        rangClasse[r.id()] = classes.size();
        classes.push_back({textOf(r.data, "nom").value_or(QString())});
        grilles.push_back(grille);
    }
    // With no class left to find, every placed student is skipped below and the money totals stay
    // at 0; only students waiting for a class can still be counted.
    if (!anneeTarifee)
        rangClasse.clear();

    qint64 brut = 0, reductions = 0, net = 0, encaisse = 0, reste = 0, total = 0, inscrits = 0;
    std::map<QString, qint64> parStatut;
    std::vector<ParTranche> tranches;
    std::vector<EnRetard> enRetard;
    std::vector<const Json*> paiementsDeLAnnee;
    for (const DemoRecord& r : school.records(QStringLiteral("eleves"))) {
        const auto classeId = textOf(r.data, "classeId");
        // Students still waiting for a class are enrolled in the year of their enrolment.
        if (!classeId && textOf(r.data, "etablissementId") == etablissementId && !quitte(r.data) &&
            dansLAnnee(textOf(r.data, "dateInscription"), annee))
            ++inscrits;
        // A class that is archived, of another establishment or unknown has no rank, so its
        // students are left out of every figure.
        const auto rang = classeId ? rangClasse.find(*classeId) : rangClasse.end();
        if (rang == rangClasse.end())
            continue;
        const QString id = r.id();
        const CompteDemo compte = compteDemo(grilles[rang->second], aidesDe[id], paiementsDe[id], annee, now);
        // A student who left still weighs in the totals and amounts, only not here: 30 students of
        // whom 2 left give a total of 30 and 28 enrolled.
        inscrits += quitte(r.data) ? 0 : 1;
        // Capped at what is due: 120 paid for 100 counts as 100, so one account's excess cannot
        // hide what another still owes.
        const qint64 paye = std::min(compte.paye, compte.net);
        ++total;
        brut += compte.brut;
        reductions += compte.reductionsRetenues;
        net += compte.net;
        encaisse += paye;
        reste += compte.reste;
        ++parStatut[QString::fromLatin1(compte.statut)];
        // Wrapped in a QByteArray to compare the text; two plain C strings would compare by
        // address.
        const bool retard = QByteArray(compte.statut) == "en_retard";
        ParClasse& c = classes[rang->second];
        ++c.eleves;
        c.net += compte.net;
        c.encaisse += paye;
        c.reste += compte.reste;
        c.enRetard += retard ? 1 : 0;
        for (const TrancheDemo& t : compte.tranches) {
            // A linear search rather than a map keeps the instalments in the order they are first
            // met, which is the order of the answer.
            auto it = std::find_if(tranches.begin(), tranches.end(),
                                   [&](const ParTranche& p) { return p.libelle == t.libelle; });
            if (it == tranches.end())
                it = tranches.insert(tranches.end(), ParTranche{t.libelle});
            it->net += t.net;
            // The same cap as for the whole account, applied to each instalment.
            it->paye += std::min(t.paye, t.net);
            it->enRetard += QByteArray(t.statut) == "en_retard" ? 1 : 0;
        }
        if (retard)
            enRetard.push_back({id,
                                textOf(r.data, "prenoms").value_or(QString()) + QLatin1Char(' ') +
                                    textOf(r.data, "nom").value_or(QString()).toUpper(),
                                c.nom, compte.reste});
        // Gathered here so that the payment figures cover exactly the students reckoned above.
        for (const Json* p : paiementsDe[id])
            paiementsDeLAnnee.push_back(p);
    }

    // Payments collected this year, by mode, this month, and those still to validate.
    qint64 nombrePaiements = 0, collecte = 0, encaisseMois = 0, enAttente = 0, nombreEnAttente = 0;
    std::vector<ParMode> modes;
    const QDate aujourdhui = now.date();
    for (const Json* p : paiementsDeLAnnee) {
        if (!paiementCompte(*p))
            continue;
        // The full amount, without the cap used for "encaisse"; the sum collected, and even the
        // month's, can therefore exceed it.
        const qint64 montant = entier(*p, "montantTotal");
        ++nombrePaiements;
        collecte += montant;
        const QDate jour =
            QDateTime::fromString(textOf(*p, "datePaiement").value_or(QString()), Qt::ISODateWithMs).date();
        // The year is compared too, or March of last year would pass for this March.
        if (jour.year() == aujourdhui.year() && jour.month() == aujourdhui.month())
            encaisseMois += montant;
        // Payments awaiting validation are already in the sum collected; this amount is a part of
        // it, not an addition.
        if (textOf(*p, "statut") == QStringLiteral("enregistre")) {
            enAttente += montant;
            ++nombreEnAttente;
        }
        const QString mode = textOf(*p, "mode").value_or(QString());
        auto it = std::find_if(modes.begin(), modes.end(), [&](const ParMode& m) { return m.mode == mode; });
        if (it == modes.end())
            it = modes.insert(modes.end(), ParMode{mode});
        it->montant += montant;
        ++it->nombre;
    }
    // Largest amount first; equal amounts stay in the order they were met.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const ParMode& a, const ParMode& b) { return a.montant > b.montant; });
    std::stable_sort(enRetard.begin(), enRetard.end(),
                     [](const EnRetard& a, const EnRetard& b) { return a.reste > b.reste; });
    // Cut only after the sort, or the list would keep the first students met instead of the
    // largest balances.
    if (enRetard.size() > kElevesEnRetardListes)
        enRetard.resize(kElevesEnRetardListes);

    Json statuts = Json::object();
    for (const auto& [code, nombre] : parStatut)
        statuts[utf8(code)] = {{"nombre", nombre}, {"part", taux(nombre, total)}};
    Json listeClasses = Json::array();
    // Walked by index because the schedule that decides whether a class is listed sits at the same
    // rank in the other list.
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const ParClasse& c = classes[i];
        if (!grilles[i])
            continue;
        listeClasses.push_back({{"nom", utf8(c.nom)},
                                {"eleves", c.eleves},
                                {"net", c.net},
                                {"encaisse", c.encaisse},
                                {"reste", c.reste},
                                {"enRetard", c.enRetard},
                                {"taux", taux(c.encaisse, c.net)}});
    }
    Json listeTranches = Json::array();
    for (const ParTranche& t : tranches)
        listeTranches.push_back({{"libelle", utf8(t.libelle)},
                                 {"net", t.net},
                                 {"paye", t.paye},
                                 {"enRetard", t.enRetard},
                                 {"taux", taux(t.paye, t.net)}});
    Json listeModes = Json::array();
    // Shares are of the sum collected, uncapped like the amounts themselves, so they add up to 100
    // apart from rounding.
    for (const ParMode& m : modes)
        listeModes.push_back({{"mode", utf8(m.mode)},
                              {"montant", m.montant},
                              {"nombre", m.nombre},
                              {"part", taux(m.montant, collecte)}});
    Json listeRetard = Json::array();
    for (const EnRetard& e : enRetard)
        listeRetard.push_back({{"eleveId", utf8(e.eleveId)},
                               {"nomComplet", utf8(e.nomComplet)},
                               {"classe", utf8(e.classe)},
                               {"reste", e.reste}});
    StatistiquesDemo resultat;
    resultat.net = net;
    resultat.encaisse = encaisse;
    resultat.reste = reste;
    resultat.encaisseMois = encaisseMois;
    resultat.elevesInscrits = inscrits;
    // The lists are moved into the answer and must not be read after this.
    resultat.corps = Json{{"anneeAcademique", utf8(annee)},
                          {"global",
                           {{"brut", brut},
                            {"reductions", reductions},
                            {"net", net},
                            {"encaisse", encaisse},
                            {"reste", reste},
                            {"tauxRecouvrement", taux(encaisse, net)},
                            {"tauxReduction", taux(reductions, brut)},
                            {"encaisseMois", encaisseMois},
                            {"nombrePaiements", nombrePaiements},
                            {"enAttenteValidation", enAttente},
                            {"nombreEnAttenteValidation", nombreEnAttente}}},
                          {"eleves", {{"total", total}, {"parStatut", std::move(statuts)}}},
                          {"parClasse", std::move(listeClasses)},
                          {"parTranche", std::move(listeTranches)},
                          {"parMode", std::move(listeModes)},
                          {"elevesEnRetard", std::move(listeRetard)}};
    return resultat;
}

namespace statistiques_routes {

// Checks the role, then the year, then the establishment, and the first refusal ends the request
// before any reckoning.
DemoReply statistiques(DemoCall& call) {
    if (!litLesStatistiques(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé à la comptabilité de l'établissement."));
    // The current academic year stands in only when the parameter is absent; a malformed one is
    // refused just below, since the reckoning reads the first four characters as a year.
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique"))
                              .value_or(anneeAcademiqueDe(call.now))
                              .trimmed();
    if (!anneeValide(annee))
        return invalide({{"anneeAcademique", "Année académique attendue au format AAAA-AAAA."}});
    // The establishment may be read only once the refusal is known to be empty.
    const auto [etablissementId, refus] = etablissementDesChiffres(call);
    if (refus)
        return *refus;
    return DemoReply::ok(statistiquesDemo(call.school, *etablissementId, annee, call.now).corps);
}

} // namespace statistiques_routes

// The router asks only for a signed-in account, which the handler needs because it reads the
// caller without a check; the roles are tested in the handler itself.
void addStatistiquesRoutes(DemoRouter& router) {
    using namespace statistiques_routes;
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/statistiques"), DemoRouter::Access::SignedIn,
               statistiques);
}

} // namespace korvane::demo
