// Payroll: staff, their contracts, monthly payslips with their payment and cancellation, and the
// monthly ledger, for the direction and the accounts of the caller's establishment.

#include "demo-service/demo_access.h"
#include "demo-service/demo_rh.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QDate>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

namespace korvane::demo {

namespace rh_routes {

// Values verserFiche accepts as "modeVersement", compared exactly, case included. The reference
// rule in that handler names "cheque" and "virement" literally, so renaming either here means
// changing it there too.
const char* const kModes[] = {"especes",      "nita_transfert", "amanata",  "airtel_money",
                              "mobile_money", "cheque",         "virement", "carte"};
// Ledger columns that livrePaie adds up. Each name must be a key of the row built there and hold
// an integer, because the summing loop reads it as qint64 and throws on a null. The days worked
// stay out: they are kept as a double and get no total.
const char* const kColonnes[] = {"salaireCategoriel",
                                 "totalIndemnites",
                                 "salaireTotal",
                                 "cnss",
                                 "avantagesNature",
                                 "rbg",
                                 "abattement1",
                                 "abattement2",
                                 "rbgi",
                                 "abattement3",
                                 "rni",
                                 "its",
                                 "cnssPlusIts",
                                 "avances",
                                 "autresRetenues",
                                 "totalRetenues",
                                 "net"};

// Twelve characters of a fresh UUID follow the prefix: eight hex digits, a dash and three more, as
// in "fp_1a2b3c4d-5e6". The prefix matters, since the handlers keep an id sent by the client only
// when it starts with the one they expect.
QString newId(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

// A whole amount of a body; what is no number, or lies beyond a year's payroll, counts as 0.
qint64 entier(const Json& object, const char* key) {
    const auto it = object.find(key);
    // A missing key and an amount sent as text both end here as 0, so a caller that needs a
    // positive amount can simply test for <= 0.
    if (it == object.end() || !it->is_number())
        return 0;
    const double valeur = it->get<double>();
    // Written as a negated "less than" so that NaN, for which every comparison is false, is turned
    // away too. The bound also keeps llround below within the range of qint64.
    if (!(std::abs(valeur) < 1e15))
        return 0;
    // Fractions round to the nearest unit, halves away from zero: 1500.5 gives 1501. Integers are
    // read directly, without passing through the double.
    return it->is_number_float() ? qint64(std::llround(valeur)) : it->get<qint64>();
}

QString nomComplet(const Json& employe) {
    // Trimming removes the joining space when one of the two names is missing.
    return (textOf(employe, "prenoms").value_or(QString()) + QLatin1Char(' ') +
            textOf(employe, "nom").value_or(QString()))
        .trimmed();
}

// The inputs of one month's pay.
struct Saisie {
    // 30 is a full month, because calculerPaie divides by 30; a default Saisie therefore pays the
    // whole base salary.
    double jours = 30;
    // Label and amount of each extra gain, in the order they will appear among the payslip's
    // lines.
    std::vector<std::pair<std::string, qint64>> gains;
    // Raises the taxable base but is never paid out, so it changes the net only through the tax.
    qint64 avantagesNature = 0;
    qint64 avances = 0;
    qint64 autresRetenues = 0;
};

// The one made-up pay rule of the demonstration (README.md): every figure of a payslip.
Json calculerPaie(const Json& employe, const Json& contrat, const Saisie& saisie) {
    // An employee record without this key counts as declared.
    const bool declare = employe.value("declareCnss", true) != false;
    // Only the base salary follows the days worked: 120000 for 3 days gives 120000 * 3 / 30 =
    // 12000, and 31 days give 124000.
    const qint64 base = std::llround(double(entier(contrat, "salaireBaseFcfa")) * saisie.jours / 30.0);
    Json lignes = Json::array();
    qint64 indemnites = 0;
    // Fixed allowances are paid in full whatever the days worked. The key of each entry serves as
    // its label, and a contract without the object simply has none.
    if (const auto it = contrat.find("indemnitesFixes"); it != contrat.end() && it->is_object()) {
        for (auto i = it->begin(); i != it->end(); ++i) {
            const qint64 montant = entier(*it, i.key().c_str());
            indemnites += montant;
            lignes.push_back({{"libelle", i.key()}, {"montantFcfa", montant}, {"categorie", "indemnite"}});
        }
    }
    // Extra gains join the same sum as the allowances, so "totalIndemnitesFcfa" covers both; only
    // "categorie" tells the lines apart.
    for (const auto& [libelle, montant] : saisie.gains) {
        indemnites += montant;
        lignes.push_back({{"libelle", libelle}, {"montantFcfa", montant}, {"categorie", "gain"}});
    }
    // Worked example, followed below: base 185000 with allowances of 25000 and 10000, a declared
    // employee, a family rate of 10 and no deductions give a gross of 220000.
    const qint64 brut = base + indemnites;
    // The rate is in ten-thousandths, 5.25 %. Multiplying before dividing keeps the precision, and
    // the division drops the fraction: 220000 * 525 / 10000 = 11550. Someone undeclared pays
    // nothing here, nor does the employer below.
    const qint64 cnss = declare ? brut * 525 / 10000 : 0;
    // The employer's share, 36080 in the example. It is recorded for the ledger and does not lower
    // the net.
    const qint64 cnssEmployeur = declare ? brut * 1640 / 10000 : 0;
    // Taxable gross: benefits in kind are added and the employee's contribution is taken off, so
    // 220000 - 11550 = 208450.
    const qint64 rbg = brut + saisie.avantagesNature - cnss;
    const qint64 abattement1 = rbg * 20 / 100;
    // The second allowance applies to what the first one leaves: 208450 - 41690 = 166760, hence
    // 16676. Changing the order of the two would change both figures.
    const qint64 abattement2 = (rbg - abattement1) * 10 / 100;
    const qint64 rbgi = rbg - abattement1 - abattement2;
    // A percentage, not a fraction: 10 means 10 %. Missing counts as 0.
    const double taux = employe.value("tauxAbattementFamille", 0.0);
    // The cast cuts the fraction off: 150084 * 10 / 100 = 15008.4 becomes 15008, which leaves
    // 135076 as "rni".
    const qint64 abattement3 = qint64(double(rbgi) * taux / 100.0);
    const qint64 rni = rbgi - abattement3;
    // 135076 * 10 / 100 is cut to 13507.
    const qint64 its = rni * 10 / 100;
    // Starts from the gross, not from the taxable base, so the allowances above matter only
    // through the tax: 220000 - 11550 - 13507 = 194943. The ledger relies on this sum, as its
    // total of deductions is the gross less the net.
    const qint64 net = brut - cnss - its - saisie.avances - saisie.autresRetenues;
    return {{"brutFcfa", brut},
            {"netFcfa", net},
            {"salaireBaseFcfa", base},
            {"joursTravailles", saisie.jours},
            {"avantagesNatureFcfa", saisie.avantagesNature},
            {"cnssSalarieFcfa", cnss},
            {"rbgFcfa", rbg},
            {"abattement1Fcfa", abattement1},
            {"abattement2Fcfa", abattement2},
            {"rbgiFcfa", rbgi},
            {"abattement3Fcfa", abattement3},
            {"rniFcfa", rni},
            {"itsFcfa", its},
            {"avancesFcfa", saisie.avances},
            {"autresRetenuesFcfa", saisie.autresRetenues},
            {"totalIndemnitesFcfa", indemnites},
            {"cnssEmployeurFcfa", cnssEmployeur},
            {"cnssDeclaree", declare},
            {"lignes", std::move(lignes)}};
}

// Gives the form in which "moisPaie" is stored and compared, for example "2024-03".
QString moisDe(const QDate& jour) {
    return jour.toString(QStringLiteral("yyyy-MM"));
}

// Tests a single payslip, whatever its status. A record lacking either field never matches, as an
// empty optional differs from any string.
bool fichesDuMois(const Json& fiche, const QString& mois, const QString& etablissement) {
    return textOf(fiche, "moisPaie") == mois && textOf(fiche, "etablissementId") == etablissement;
}

// The next "FP-<yyyyMM>-<n>" of the month in the establishment.
QString numeroSuivant(const DemoSchool& school, const QString& mois, const QString& etablissement) {
    // Cancelled payslips are counted as well, so their numbers are not given out again. With three
    // payslips in March 2024 the next is "FP-202403-4". A new payslip has to be stored before the
    // next number is asked for, or both would get the same one.
    int n = 0;
    for (const DemoRecord& fiche : school.records(collectionFichesPaie))
        if (fichesDuMois(fiche.data, mois, etablissement))
            ++n;
    return QStringLiteral("FP-%1-%2").arg(QString(mois).remove(QLatin1Char('-'))).arg(n + 1);
}

// Builds a payslip without storing it; the caller does that. The employee needs an active
// contract, since at() and value() throw when "contratActif" is missing or null, so callers check
// aContrat first. The figures are written into the payslip itself, which keeps later changes to
// the contract from altering it.
Json nouvelleFiche(const DemoSchool& school, const QString& id, const Json& employe, const QString& mois,
                   const Saisie& saisie) {
    const QString etablissement = textOf(employe, "etablissementId").value_or(QString());
    Json fiche = {{"id", utf8(id)},
                  {"numero", utf8(numeroSuivant(school, mois, etablissement))},
                  {"employeId", employe.at("id")},
                  {"moisPaie", utf8(mois)},
                  {"statut", "prepare"},
                  {"contratId", employe.at("contratActif").value("id", "")},
                  {"etablissementId", utf8(etablissement)}};
    // The figures go flat beside the fields above. The two sets of keys do not overlap, and a new
    // figure named like one of those fields would overwrite it.
    const Json chiffres = calculerPaie(employe, employe.at("contratActif"), saisie);
    for (auto it = chiffres.begin(); it != chiffres.end(); ++it)
        fiche[it.key()] = it.value();
    return fiche;
}

// A payslip of the month for this employee that still counts (not cancelled).
bool dejaFaite(const DemoSchool& school, const QString& employeId, const QString& mois) {
    // Because cancelled payslips are passed over, a month can be redone after a cancellation. A
    // record without a status still counts as done.
    for (const DemoRecord& fiche : school.records(collectionFichesPaie))
        if (textOf(fiche.data, "employeId") == employeId && textOf(fiche.data, "moisPaie") == mois &&
            textOf(fiche.data, "statut") != QLatin1String("annulee"))
            return true;
    return false;
}

// Presence of the key is not enough: new staff are stored with "contratActif" set to null until
// creerContrat fills it.
bool aContrat(const Json& employe) {
    const auto it = employe.find("contratActif");
    return it != employe.end() && it->is_object();
}

// The establishment the caller's payroll is about, or the refusal. The super administrator
// names one in "etablissementId" (query or body) or, reading, may name none: the network.
struct Perimetre {
    std::optional<QString> etablissement; // nothing: every establishment
    // To be checked before "etablissement" is read: a refusal leaves that one empty too, which
    // dansPerimetre would take for the whole network.
    std::optional<DemoReply> refus;
};

Perimetre perimetre(const DemoCall& call, const std::optional<Json>& body = std::nullopt) {
    // Dereferenced without a test, so a handler calling this needs a signed-in caller; its routes
    // are registered with A::SignedIn.
    const DemoUser& user = *call.caller;
    if (hasRole(user, {"super_admin"})) {
        std::optional<QString> choisi = call.request.queryValue(QStringLiteral("etablissementId"));
        // The body wins over the query when both name an establishment. The body may be missing or
        // no object at all, because handlers call this before validating it.
        if (body && body->is_object())
            if (const auto dansCorps = nonBlank(*body, "etablissementId"))
                choisi = dansCorps;
        // An empty query value means that none was named, not an establishment with an empty id.
        if (choisi && choisi->isEmpty())
            choisi.reset();
        return {choisi, std::nullopt};
    }
    // A director or accountant without an establishment is refused here; returning the empty value
    // would open every establishment to them.
    if (!hasRole(user, {"directeur_etablissement", "comptable"}) || !user.etablissementId ||
        user.etablissementId->isEmpty())
        return {std::nullopt,
                DemoReply::forbidden(QStringLiteral("Accès réservé à la direction et à la comptabilité."))};
    // Whatever establishment the request names is ignored for these roles; they stay in their own.
    return {user.etablissementId, std::nullopt};
}

// With no establishment set, everything is in reach. Otherwise the record must carry exactly that
// one, and a record without any is out.
bool dansPerimetre(const Perimetre& p, const Json& record) {
    return !p.etablissement || textOf(record, "etablissementId") == p.etablissement;
}

// Adds the employee as stored now, with the contract active today, which may differ from the one
// in "contratId" that the pay was worked out with. The payslip arrives by value, so the stored one
// does not gain the extra key. When no employee matches, "employe" is left out.
Json avecContratEtEmploye(const DemoSchool& school, Json fiche, bool details) {
    if (!details)
        return fiche;
    for (const DemoRecord& employe : school.records(collectionEmployes))
        if (employe.id() == textOf(fiche, "employeId"))
            fiche["employe"] = employe.data;
    return fiche;
}

// Serves both for an unknown id and for an employee of another establishment, so the reply does
// not tell the two cases apart.
DemoReply employeInconnu() {
    return DemoReply::notFound(QStringLiteral("Employé introuvable."));
}

DemoReply ficheInconnue() {
    return DemoReply::notFound(QStringLiteral("Fiche de paie introuvable."));
}

DemoReply corpsInvalide() {
    return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
}

// A super administrator who names no establishment gets the staff of all of them in one list.
DemoReply listerEmployes(DemoCall& call) {
    const Perimetre p = perimetre(call);
    if (p.refus)
        return *p.refus;
    Json liste = Json::array();
    for (const DemoRecord& employe : call.school.records(collectionEmployes))
        if (dansPerimetre(p, employe.data))
            liste.push_back(employe.data);
    return DemoReply::ok(std::move(liste));
}

// The only fields copierChamps takes from a body. Id, matricule, status, establishment and
// contract are left out on purpose of the copy: the handlers set them themselves, and adding one
// here would let a PUT overwrite it.
const char* const kChamps[] = {"nom",           "prenoms",
                               "fonction",      "dateEmbauche",
                               "sexe",          "cnss",
                               "telephone",     "adresse",
                               "rib",           "categorie",
                               "service",       "situationMatrimoniale",
                               "nombreEnfants", "tauxAbattementFamille",
                               "declareCnss"};

// Gathers the errors of both names before replying, so that the client sees them together.
// Creation and modification share it, which makes both names compulsory in a PUT as well.
std::optional<DemoReply> refusChamps(const Json& body) {
    Json details = Json::object();
    for (const char* key : {"nom", "prenoms"})
        if (!nonBlank(body, key))
            details[key] = Json::array({"Ce champ est requis."});
    if (!details.empty())
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                std::move(details));
    return std::nullopt;
}

// A key missing from the body leaves the employee's value as it was, while an explicit null
// replaces it.
void copierChamps(const Json& body, Json& employe) {
    for (const char* key : kChamps)
        if (const auto it = body.find(key); it != body.end())
            employe[key] = *it;
}

DemoReply creerEmploye(DemoCall& call) {
    const auto body = call.request.json();
    // Computed before the body is validated, so a caller without the right role gets the refusal
    // whatever was sent.
    const Perimetre p = perimetre(call, body);
    if (p.refus)
        return *p.refus;
    if (!body || !body->is_object())
        return corpsInvalide();
    if (auto refus = refusChamps(*body))
        return *refus;
    // Reached by a super administrator who named no establishment: reading the whole network is
    // possible, but a new employee must belong somewhere.
    if (!p.etablissement)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"etablissementId", Json::array({"Ce champ est requis."})}});
    // The matricule follows from the number of staff in the establishment, padded to three digits:
    // eight on record give "RH-009". Numbering restarts in each establishment, so it is the id
    // that identifies an employee.
    int n = 0;
    for (const DemoRecord& employe : call.school.records(collectionEmployes))
        if (textOf(employe.data, "etablissementId") == p.etablissement)
            ++n;
    QString id = textOf(*body, "id").value_or(QString());
    // The client may choose the id if it has the prefix and is still free; otherwise a new one
    // replaces it without an error, and the reply carries the id actually used.
    if (!id.startsWith(QLatin1String("emp_")) || call.school.findRecord(collectionEmployes, id))
        id = newId("emp_");
    Json employe = {{"id", utf8(id)},
                    {"matricule", utf8(QStringLiteral("RH-%1").arg(n + 1, 3, 10, QLatin1Char('0')))},
                    {"statut", "actif"}};
    copierChamps(*body, employe);
    employe["etablissementId"] = utf8(*p.etablissement);
    employe["contratActif"] = nullptr;
    call.school.putRecord(collectionEmployes, employe, call.now);
    return {201, std::move(employe)};
}

// The employee of the path when the caller may reach it, else the refusal.
std::variant<DemoRecord*, DemoReply> employeAtteint(DemoCall& call, const QString& id) {
    // No body is passed here, so a super administrator's reach is narrowed only by an
    // establishment named in the query.
    const Perimetre p = perimetre(call);
    if (p.refus)
        return *p.refus;
    DemoRecord* employe = call.school.findRecord(collectionEmployes, id);
    if (!employe || !dansPerimetre(p, employe->data))
        return employeInconnu();
    // Points at the record held by the school. The handlers copy its data, change the copy and
    // hand that to putRecord.
    return employe;
}

DemoReply modifierEmploye(DemoCall& call) {
    auto atteint = employeAtteint(call, call.param(QStringLiteral("id")));
    if (auto* refus = std::get_if<DemoReply>(&atteint))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return corpsInvalide();
    if (auto refus = refusChamps(*body))
        return *refus;
    // Starting from the stored data keeps the contract, the matricule and whatever else the body
    // cannot set.
    Json employe = std::get<DemoRecord*>(atteint)->data;
    copierChamps(*body, employe);
    call.school.putRecord(collectionEmployes, employe, call.now);
    return DemoReply::ok(std::move(employe));
}

DemoReply creerContrat(DemoCall& call) {
    const auto body = call.request.json();
    // Only the refusal is used here, so that the role is judged before the body. Whether this
    // employee is within reach is decided by employeAtteint below.
    if (const Perimetre p = perimetre(call, body); p.refus)
        return *p.refus;
    if (!body || !body->is_object())
        return corpsInvalide();
    auto atteint = employeAtteint(call, textOf(*body, "employeId").value_or(QString()));
    if (auto* refus = std::get_if<DemoReply>(&atteint))
        return *refus;
    // All field errors are collected before replying. Past that check both optionals are known to
    // hold a value, which the dereferences further down depend on.
    Json details = Json::object();
    const auto type = nonBlank(*body, "type");
    if (!type)
        details["type"] = Json::array({"Ce champ est requis."});
    const auto debut = nonBlank(*body, "dateDebut");
    if (!debut || !QDate::fromString(*debut, Qt::ISODate).isValid())
        details["dateDebut"] = Json::array({"Date attendue (AAAA-MM-JJ)."});
    // A missing or non-numeric salary reads as 0 and is refused here too.
    if (entier(*body, "salaireBaseFcfa") <= 0)
        details["salaireBaseFcfa"] = Json::array({"Le salaire de base doit être positif."});
    if (!details.empty())
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                std::move(details));
    QString id = textOf(*body, "id").value_or(QString());
    if (!id.startsWith(QLatin1String("cte_")))
        id = newId("cte_");
    Json contrat = {{"id", utf8(id)},
                    {"type", utf8(*type)},
                    {"salaireBaseFcfa", entier(*body, "salaireBaseFcfa")},
                    {"dateDebut", utf8(*debut)},
                    {"dateFin", nullptr}};
    // Amounts are stored as received and read through entier when a payslip is made, so one that
    // is not a number then counts as 0.
    if (const auto it = body->find("indemnitesFixes"); it != body->end() && it->is_object())
        contrat["indemnitesFixes"] = *it;
    // The former contract ends the day before; only the active one is kept here.
    Json employe = std::get<DemoRecord*>(atteint)->data;
    // The contract is stored inside the employee's record and replaces the previous one. Payslips
    // made earlier keep their own figures and "contratId".
    employe["contratActif"] = contrat;
    call.school.putRecord(collectionEmployes, employe, call.now);
    return {201, std::move(contrat)};
}

// Without "moisPaie" the payslips of every month are returned, cancelled ones included. The
// employee is attached only when "details" is exactly "1".
DemoReply listerFiches(DemoCall& call) {
    const Perimetre p = perimetre(call);
    if (p.refus)
        return *p.refus;
    const QString mois = call.request.queryValue(QStringLiteral("moisPaie")).value_or(QString());
    const bool details = call.request.queryValue(QStringLiteral("details")) == QStringLiteral("1");
    Json liste = Json::array();
    for (const DemoRecord& fiche : call.school.records(collectionFichesPaie))
        if (dansPerimetre(p, fiche.data) && (mois.isEmpty() || textOf(fiche.data, "moisPaie") == mois))
            liste.push_back(avecContratEtEmploye(call.school, fiche.data, details));
    return DemoReply::ok(std::move(liste));
}

// The payslip of the path if the caller may reach it, else the refusal. One from another
// establishment gets the same reply as an unknown id.
std::variant<DemoRecord*, DemoReply> ficheAtteinte(DemoCall& call) {
    const Perimetre p = perimetre(call);
    if (p.refus)
        return *p.refus;
    DemoRecord* fiche = call.school.findRecord(collectionFichesPaie, call.param(QStringLiteral("id")));
    if (!fiche || !dansPerimetre(p, fiche->data))
        return ficheInconnue();
    return fiche;
}

DemoReply detailFiche(DemoCall& call) {
    auto atteinte = ficheAtteinte(call);
    if (auto* refus = std::get_if<DemoReply>(&atteinte))
        return *refus;
    return DemoReply::ok(avecContratEtEmploye(call.school, std::get<DemoRecord*>(atteinte)->data, true));
}

// Returns nothing only after adding an error to "details", so a caller that stops on non-empty
// details may dereference the result. Other faulty entries do not fail the request.
std::optional<Saisie> saisieDe(const Json& body, Json& details) {
    Saisie s;
    // Null is treated like a missing key and keeps the default of 30 days.
    if (const auto it = body.find("joursTravailles"); it != body.end() && !it->is_null()) {
        // The type test comes first because reading a non-number as a double would throw. 31 is
        // allowed and pays slightly more than the monthly base.
        if (!it->is_number() || it->get<double>() < 0 || it->get<double>() > 31) {
            details["joursTravailles"] = Json::array({"Entre 0 et 31 jours."});
            return std::nullopt;
        }
        s.jours = it->get<double>();
    }
    if (const auto it = body.find("gainsAdditionnels"); it != body.end() && it->is_array())
        for (const Json& gain : *it)
            if (gain.is_object() && gain.contains("libelle") && gain["libelle"].is_string() &&
                entier(gain, "montantFcfa") > 0)
                s.gains.emplace_back(gain["libelle"].get<std::string>(), entier(gain, "montantFcfa"));
    // Negative amounts become 0 here and in the two lines below, so that a deduction cannot raise
    // the net.
    s.avantagesNature = std::max<qint64>(0, entier(body, "avantagesNatureFcfa"));
    s.avances = std::max<qint64>(0, entier(body, "avancesFcfa"));
    s.autresRetenues = std::max<qint64>(0, entier(body, "autresRetenuesFcfa"));
    return s;
}

DemoReply dejaGeneree() {
    return DemoReply::error(409, "CONFLICT", QStringLiteral("Fiche déjà générée pour ce mois."));
}

DemoReply genererFiche(DemoCall& call) {
    const auto body = call.request.json();
    if (const Perimetre p = perimetre(call, body); p.refus)
        return *p.refus;
    if (!body || !body->is_object())
        return corpsInvalide();
    auto atteint = employeAtteint(call, textOf(*body, "employeId").value_or(QString()));
    if (auto* refus = std::get_if<DemoReply>(&atteint))
        return *refus;
    const Json employe = std::get<DemoRecord*>(atteint)->data;
    Json details = Json::object();
    const QString mois = textOf(*body, "moisPaie").value_or(QString());
    // Adding a day turns the month into a date that Qt can check: "2024-03" passes as 2024-03-01,
    // while "2024-13" and an empty month are refused.
    if (!QDate::fromString(mois + QStringLiteral("-01"), Qt::ISODate).isValid())
        details["moisPaie"] = Json::array({"Mois attendu (AAAA-MM)."});
    if (!aContrat(employe))
        details["employeId"] = Json::array({"Aucun contrat actif pour cet employé."});
    // Called even when errors were found above, so that they are all reported in one reply.
    const auto saisie = saisieDe(*body, details);
    if (!details.empty())
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                std::move(details));
    // Comes after the validation, since the month must be well formed to be compared with the
    // stored ones.
    if (dejaFaite(call.school, textOf(employe, "id").value_or(QString()), mois))
        return dejaGeneree();
    QString id = textOf(*body, "id").value_or(QString());
    if (!id.startsWith(QLatin1String("fp_")) || call.school.findRecord(collectionFichesPaie, id))
        id = newId("fp_");
    // Both needs are met by now: empty details prove that the employee has a contract and that
    // "saisie" holds a value.
    Json fiche = nouvelleFiche(call.school, id, employe, mois, *saisie);
    call.school.putRecord(collectionFichesPaie, fiche, call.now);
    return {201, avecContratEtEmploye(call.school, std::move(fiche), true)};
}

DemoReply genererLot(DemoCall& call) {
    const auto body = call.request.json();
    const Perimetre p = perimetre(call, body);
    if (p.refus)
        return *p.refus;
    if (!body || !body->is_object())
        return corpsInvalide();
    const QString mois = textOf(*body, "moisPaie").value_or(QString());
    if (!QDate::fromString(mois + QStringLiteral("-01"), Qt::ISODate).isValid())
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"moisPaie", Json::array({"Mois attendu (AAAA-MM)."})}});
    // The batch covers one establishment at a time, so a super administrator has to name it.
    if (!p.etablissement)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"etablissementId", Json::array({"Ce champ est requis."})}});
    int generees = 0;
    int dejaFaites = 0;
    Json sansContrat = Json::array();
    // A copy of the list, so that the loop does not depend on the school's own container while
    // payslips are being stored.
    const std::vector<DemoRecord> employes = call.school.records(collectionEmployes);
    for (const DemoRecord& employe : employes) {
        if (!dansPerimetre(p, employe.data))
            continue;
        // Staff without a contract are reported by name rather than failing the batch, and they
        // must be set aside before nouvelleFiche, which would throw on them.
        if (!aContrat(employe.data)) {
            sansContrat.push_back(utf8(nomComplet(employe.data)));
        } else if (dejaFaite(call.school, employe.id(), mois)) {
            ++dejaFaites;
        } else {
            // Full month, no gains and no deductions; a payslip needing other input goes through
            // genererFiche. Storing each one at once lets numeroSuivant count it for the next
            // employee.
            call.school.putRecord(collectionFichesPaie,
                                  nouvelleFiche(call.school, newId("fp_"), employe.data, mois, Saisie{}),
                                  call.now);
            ++generees;
        }
    }
    return DemoReply::ok(
        {{"nbGenerees", generees}, {"dejaFaites", dejaFaites}, {"sansContrat", sansContrat}});
}

// Shared by payment and cancellation. Both start from "prepare" only, so "payee" and "annulee" are
// final.
DemoReply pasAVerser() {
    return DemoReply::error(409, "CONFLICT",
                            QStringLiteral("Seule une fiche à verser peut changer de statut."));
}

DemoReply verserFiche(DemoCall& call) {
    auto atteinte = ficheAtteinte(call);
    if (auto* refus = std::get_if<DemoReply>(&atteinte))
        return *refus;
    Json fiche = std::get<DemoRecord*>(atteinte)->data;
    if (textOf(fiche, "statut") != QLatin1String("prepare"))
        return pasAVerser();
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return corpsInvalide();
    const QString mode = textOf(*body, "modeVersement").value_or(QString());
    bool connu = false;
    for (const char* m : kModes)
        connu = connu || mode == QLatin1String(m);
    if (!connu)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"modeVersement", Json::array({"Mode de versement inconnu."})}});
    // Cheques and bank transfers need a reference. For the other modes it is optional: kept when
    // given, stored as null otherwise.
    const auto reference = nonBlank(*body, "referenceVersement");
    if (!reference && (mode == QLatin1String("cheque") || mode == QLatin1String("virement")))
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"referenceVersement", Json::array({"Référence requise pour ce mode."})}});
    fiche["statut"] = "payee";
    fiche["modeVersement"] = utf8(mode);
    fiche["referenceVersement"] = reference ? Json(utf8(*reference)) : Json(nullptr);
    // The payment is dated by the service's clock; a date in the body is not read.
    fiche["dateVersement"] = utf8(call.now.toString(Qt::ISODateWithMs));
    call.school.putRecord(collectionFichesPaie, fiche, call.now);
    return DemoReply::ok(std::move(fiche));
}

// Works only before payment. The payslip stays on record with its number and reason, and dejaFaite
// then ignores it, so the month can be generated again for that employee.
DemoReply annulerFiche(DemoCall& call) {
    auto atteinte = ficheAtteinte(call);
    if (auto* refus = std::get_if<DemoReply>(&atteinte))
        return *refus;
    Json fiche = std::get<DemoRecord*>(atteinte)->data;
    if (textOf(fiche, "statut") != QLatin1String("prepare"))
        return pasAVerser();
    const auto body = call.request.json();
    // A missing or malformed body ends in the same reply as a blank reason.
    const auto motif = body && body->is_object() ? nonBlank(*body, "motif") : std::nullopt;
    if (!motif)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"motif", Json::array({"Le motif est requis."})}});
    fiche["statut"] = "annulee";
    fiche["motifAnnulation"] = utf8(*motif);
    call.school.putRecord(collectionFichesPaie, fiche, call.now);
    return DemoReply::ok(std::move(fiche));
}

// Copies just these keys, and only those the record has. An unknown establishment gives an empty
// object, not an error.
Json etablissementPaie(DemoSchool& school, const QString& id) {
    Json e = Json::object();
    if (const DemoRecord* record = school.findRecord(QStringLiteral("etablissements"), id))
        for (const char* key :
             {"id", "nom", "adresse", "telephone", "numeroEmployeur", "sousTitre", "email", "siteWeb"})
            if (record->data.contains(key))
                e[key] = record->data[key];
    return e;
}

// Builds the ledger from paid payslips only, in three steps: one row per payslip, the column
// totals, then a summary drawn from those totals. A month without any match still answers, with no
// rows and zero totals.
DemoReply livrePaie(DemoCall& call) {
    const Perimetre p = perimetre(call);
    if (p.refus)
        return *p.refus;
    const QString mois = call.request.queryValue(QStringLiteral("moisPaie")).value_or(QString());
    const QString groupe =
        call.request.queryValue(QStringLiteral("groupe")).value_or(QStringLiteral("declares"));
    if (groupe != QLatin1String("declares") && groupe != QLatin1String("non_declares"))
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"groupe", Json::array({"« declares » ou « non_declares »."})}});
    if (!p.etablissement)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"etablissementId", Json::array({"Ce champ est requis."})}});
    const bool declares = groupe == QLatin1String("declares");
    Json lignes = Json::array();
    std::map<std::string, qint64> totaux;
    qint64 cnssPatronale = 0;
    for (const DemoRecord& record : call.school.records(collectionFichesPaie)) {
        // The group is read from the payslip, which recorded it when it was made, so changing the
        // employee's declaration later does not move past months from one ledger to the other.
        const Json& f = record.data;
        if (!fichesDuMois(f, mois, *p.etablissement) || textOf(f, "statut") != QLatin1String("payee") ||
            f.value("cnssDeclaree", true) != declares)
            continue;
        // Needed for the name alone; if the employee is not found, the row stays with an empty
        // name.
        const DemoRecord* employe =
            call.school.findRecord(collectionEmployes, textOf(f, "employeId").value_or(QString()));
        const qint64 cnss = entier(f, "cnssSalarieFcfa");
        const qint64 its = entier(f, "itsFcfa");
        const qint64 retenues = cnss + its + entier(f, "avancesFcfa") + entier(f, "autresRetenuesFcfa");
        Json ligne = {{"nomComplet", employe ? utf8(nomComplet(employe->data)) : std::string()},
                      {"joursTravailles", f["joursTravailles"]},
                      {"salaireCategoriel", entier(f, "salaireBaseFcfa")},
                      {"totalIndemnites", entier(f, "totalIndemnitesFcfa")},
                      {"salaireTotal", entier(f, "brutFcfa")},
                      {"cnss", cnss},
                      {"avantagesNature", entier(f, "avantagesNatureFcfa")},
                      {"rbg", entier(f, "rbgFcfa")},
                      {"abattement1", entier(f, "abattement1Fcfa")},
                      {"abattement2", entier(f, "abattement2Fcfa")},
                      {"rbgi", entier(f, "rbgiFcfa")},
                      {"abattement3", entier(f, "abattement3Fcfa")},
                      {"rni", entier(f, "rniFcfa")},
                      {"its", its},
                      {"cnssPlusIts", cnss + its},
                      {"avances", entier(f, "avancesFcfa")},
                      {"autresRetenues", entier(f, "autresRetenuesFcfa")},
                      {"totalRetenues", retenues},
                      {"net", entier(f, "netFcfa")}};
        // Every column in kColonnes is read as an integer, so a new one has to be added to the row
        // above as well.
        for (const char* colonne : kColonnes)
            totaux[colonne] += ligne[colonne].get<qint64>();
        cnssPatronale += entier(f, "cnssEmployeurFcfa");
        lignes.push_back(std::move(ligne));
    }
    // Filled from the list of columns, not from the map, so each column is present even without
    // rows: operator[] then creates it as 0.
    Json sommes = Json::object();
    for (const char* colonne : kColonnes)
        sommes[colonne] = totaux[colonne];
    // 2.5 % of the total gross, cut once on the sum and not row by row: 220000 gives 5500.
    const qint64 vps = totaux["salaireTotal"] * 25 / 1000;
    Json recap = {{"salairesNets", totaux["net"]},
                  {"cnssOuvriere", totaux["cnss"]},
                  {"cnssPatronale", cnssPatronale},
                  {"its", totaux["its"]},
                  {"vps", vps}};
    // For the payslip traced in calculerPaie alone: 194943 net + 11550 + 36080 + 13507 + 5500 =
    // 261580, which is also the gross plus the employer's share and "vps".
    recap["total"] = totaux["net"] + totaux["cnss"] + cnssPatronale + totaux["its"] + vps;
    return DemoReply::ok({{"etablissement", etablissementPaie(call.school, *p.etablissement)},
                          {"moisPaie", utf8(mois)},
                          {"groupe", utf8(groupe)},
                          {"lignes", std::move(lignes)},
                          {"totaux", std::move(sommes)},
                          {"recapitulatif", std::move(recap)}});
}

// Goes by the caller's establishment, not by role: a caller attached to one reads only that one,
// and a caller without any may read each of them. Another establishment gets the same reply as an
// unknown id.
DemoReply lireEtablissement(DemoCall& call) {
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* record = call.school.findRecord(QStringLiteral("etablissements"), id);
    const auto& propre = call.caller->etablissementId;
    if (!record || (propre && !propre->isEmpty() && *propre != id))
        return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
    return DemoReply::ok(record->data);
}

} // namespace rh_routes

void seedRh(DemoSchool& school, const QDateTime& now) {
    using namespace rh_routes;
    // One row of the staff table below. "tauxFamille" is a percentage, and a salary without a
    // contract type is not used.
    struct Personne {
        const char *id, *matricule, *nom, *prenoms, *fonction, *sexe, *etablissement;
        bool declare;
        const char* type; // nullptr: no contract
        qint64 salaire;
        std::vector<std::pair<const char*, qint64>> indemnites;
        double tauxFamille;
    };
    // The order matters: payslips are numbered by position among the school's staff with a
    // contract, and the second and fourth get special input below. Every id starts with "emp_",
    // which the contract ids rely on.
    const std::vector<Personne> personnes{
        {"emp_lp_01",
         "RH-001",
         "Diallo",
         "Awa",
         "Comptable",
         "F",
         "etab_lespalmiers",
         true,
         "cdi",
         185000,
         {{"Logement", 25000}, {"Déplacement", 10000}},
         10},
        {"emp_lp_02",
         "RH-002",
         "Moussa",
         "Issa",
         "Surveillant",
         "M",
         "etab_lespalmiers",
         true,
         "cdi",
         120000,
         {},
         5},
        {"emp_lp_03",
         "RH-003",
         "Garba",
         "Fati",
         "Secrétaire",
         "F",
         "etab_lespalmiers",
         true,
         "cdd",
         110000,
         {{"Communication", 5000}},
         0},
        {"emp_lp_04",
         "RH-004",
         "Hamani",
         "Ali",
         "Professeur de mathématiques",
         "M",
         "etab_lespalmiers",
         true,
         "cdi",
         250000,
         {{"Ancienneté", 15000}, {"Responsabilité", 25000}},
         15},
        {"emp_lp_05",
         "RH-005",
         "Souley",
         "Mariama",
         "Professeure de français",
         "F",
         "etab_lespalmiers",
         true,
         "fonctionnaire",
         230000,
         {},
         10},
        {"emp_lp_06",
         "RH-006",
         "Kané",
         "Oumar",
         "Agent d'entretien",
         "M",
         "etab_lespalmiers",
         false,
         "cdd",
         70000,
         {},
         0},
        {"emp_lp_07",
         "RH-007",
         "Abdou",
         "Bachir",
         "Gardien",
         "M",
         "etab_lespalmiers",
         false,
         "prestation",
         60000,
         {{"Autre indemnité", 5000}},
         0},
        {"emp_lp_08",
         "RH-008",
         "Sani",
         "Halima",
         "Bibliothécaire",
         "F",
         "etab_lespalmiers",
         true,
         nullptr,
         0,
         {},
         0},
        {"emp_ldf_01",
         "RH-001",
         "Maïga",
         "Boubacar",
         "Intendant",
         "M",
         "etab_lyceedufleuve",
         true,
         "cdi",
         160000,
         {},
         5},
        {"emp_ldf_02",
         "RH-002",
         "Yacouba",
         "Aïssa",
         "Secrétaire",
         "F",
         "etab_lyceedufleuve",
         true,
         "cdd",
         95000,
         {},
         0},
    };
    // Going back from the first day of the month avoids any trouble with month lengths, and
    // January leads to December of the year before.
    const QDate debutMois(now.date().year(), now.date().month(), 1);
    const QDate moisPrecedent = debutMois.addMonths(-1);
    for (const Personne& p : personnes) {
        Json employe = {{"id", p.id},
                        {"matricule", p.matricule},
                        {"nom", p.nom},
                        {"prenoms", p.prenoms},
                        {"fonction", p.fonction},
                        {"sexe", p.sexe},
                        {"cnss", p.declare ? Json(std::string("CNSS-") + p.id) : Json(nullptr)},
                        {"telephone", nullptr},
                        {"adresse", "Niamey"},
                        {"rib", nullptr},
                        {"categorie", nullptr},
                        {"service", nullptr},
                        {"situationMatrimoniale", p.tauxFamille > 0 ? "marie" : "celibataire"},
                        {"nombreEnfants", p.tauxFamille > 0 ? 2 : 0},
                        {"tauxAbattementFamille", p.tauxFamille},
                        {"declareCnss", p.declare},
                        {"dateEmbauche", "2021-09-01"},
                        {"etablissementId", p.etablissement},
                        {"statut", "actif"},
                        {"contratActif", nullptr}};
        if (p.type) {
            // Skips the four characters of "emp_", so "emp_lp_01" gets the contract "cte_lp_01".
            Json contrat = {{"id", std::string("cte_") + (p.id + 4)},
                            {"type", p.type},
                            {"salaireBaseFcfa", p.salaire},
                            {"dateDebut", "2021-09-01"},
                            {"dateFin", nullptr}};
            // The key is left out when there are no allowances, which calculerPaie reads as none.
            if (!p.indemnites.empty()) {
                Json indemnites = Json::object();
                for (const auto& [libelle, montant] : p.indemnites)
                    indemnites[libelle] = montant;
                contrat["indemnitesFixes"] = std::move(indemnites);
            }
            employe["contratActif"] = std::move(contrat);
        }
        // All staff are stored before the first payslip, because employeDe below looks them up and
        // dereferences the result without a test.
        school.putRecord(collectionEmployes, employe, now);
    }

    // Last month's pay: one payslip cancelled for wrong days, then redone; all the others paid.
    const QString mois = moisDe(moisPrecedent);
    // The last day of the paid month at 10:00 UTC: from 2024-02-01, a month forward and a day back
    // give 2024-02-29.
    const QDateTime verse(moisPrecedent.addMonths(1).addDays(-1), QTime(10, 0), Qt::UTC);
    const auto employeDe = [&](const char* id) {
        return school.findRecord(collectionEmployes, QString::fromLatin1(id))->data;
    };
    // Three days instead of thirty make the base 120000 * 3 / 30 = 12000. Being stored first, this
    // payslip takes number 1 of the month, and the paid ones follow from 2.
    Json annulee = nouvelleFiche(school, QStringLiteral("fp_seed_annulee"), employeDe("emp_lp_02"), mois,
                                 Saisie{.jours = 3});
    annulee["statut"] = "annulee";
    annulee["motifAnnulation"] = "Jours travaillés mal saisis";
    school.putRecord(collectionFichesPaie, annulee, now);
    int n = 0;
    for (const Personne& p : personnes) {
        // Skipped staff do not advance the counter, so "n" runs from 1 to 7 over the payslips
        // really made.
        if (!p.type || QLatin1String(p.etablissement) != DemoSchool::etablissementId)
            continue;
        Saisie saisie;
        // The increment happens in this test, so it must stay ahead of the other uses of "n". The
        // fourth payslip has a gross of 250000 + 40000 + 18000 = 308000.
        if (++n == 4)
            saisie.gains = {{"Heures sup.", 18000}};
        // The redone payslip of the employee whose first one was cancelled: 120000 less 6300, 7777
        // of tax and the advance of 20000 leaves 85923.
        if (n == 2)
            saisie.avances = 20000;
        Json fiche =
            nouvelleFiche(school, QStringLiteral("fp_seed_%1").arg(n), employeDe(p.id), mois, saisie);
        fiche["statut"] = "payee";
        // Payslips 3 and 6 are paid by transfer and carry "VIR-3" and "VIR-6", in line with
        // verserFiche, which demands a reference for that mode. The others are paid in cash.
        fiche["modeVersement"] = n % 3 == 0 ? "virement" : "especes";
        fiche["referenceVersement"] = n % 3 == 0 ? Json("VIR-" + std::to_string(n)) : Json(nullptr);
        fiche["dateVersement"] = utf8(verse.toString(Qt::ISODateWithMs));
        school.putRecord(collectionFichesPaie, fiche, now);
    }
}

void addRhRoutes(DemoRouter& router) {
    using namespace rh_routes;
    using A = DemoRouter::Access;
    // A::SignedIn is the only access level asked for here; roles and establishments are checked by
    // the handlers through perimetre. A new payroll handler has to call it itself.
    router.add(QStringLiteral("GET"), QStringLiteral("/rh/employes"), A::SignedIn, listerEmployes);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/employes"), A::SignedIn, creerEmploye);
    router.add(QStringLiteral("PUT"), QStringLiteral("/rh/employes/{id}"), A::SignedIn, modifierEmploye);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/contrats-emploi"), A::SignedIn, creerContrat);
    router.add(QStringLiteral("GET"), QStringLiteral("/rh/fiches-paie"), A::SignedIn, listerFiches);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/fiches-paie"), A::SignedIn, genererFiche);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/fiches-paie/lot"), A::SignedIn, genererLot);
    router.add(QStringLiteral("GET"), QStringLiteral("/rh/fiches-paie/{id}"), A::SignedIn, detailFiche);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/fiches-paie/{id}/verser"), A::SignedIn,
               verserFiche);
    router.add(QStringLiteral("POST"), QStringLiteral("/rh/fiches-paie/{id}/annuler"), A::SignedIn,
               annulerFiche);
    router.add(QStringLiteral("GET"), QStringLiteral("/rh/livre-paie"), A::SignedIn, livrePaie);
    // The one handler here that does not use perimetre; it compares the caller's establishment
    // with the path on its own.
    router.add(QStringLiteral("GET"), QStringLiteral("/etablissements/{id}"), A::SignedIn, lireEtablissement);
}

} // namespace korvane::demo
