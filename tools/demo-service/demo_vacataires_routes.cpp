// Adjunct teachers: contracts, sessions, the monthly statement over three work sites with its
// closing, reopening and payment, and the receipts, for the direction and the accountant.

#include "demo-service/demo_access.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_vacataires.h"

#include <QDate>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace korvane::demo {

namespace vacataires_routes {

// Contracts, sessions and payments have ids of their own. An entry of hours is keyed by contract
// and month, a statement by establishment and month, and the labels by establishment alone, so
// saving one of these again replaces it.
const QString kContrats = QStringLiteral("vacContrats");
const QString kSeances = QStringLiteral("vacSeances");
const QString kSaisies = QStringLiteral("vacSaisies");
const QString kEtats = QStringLiteral("vacEtats");
const QString kColonnes = QStringLiteral("vacColonnes");
const QString kPaiements = QStringLiteral("vacPaiements");

// The payment modes payerEtat accepts, compared exactly.
const char* const kModes[] = {"especes",      "nita_transfert", "amanata",  "airtel_money",
                              "mobile_money", "cheque",         "virement", "carte"};
// The kinds of session saisirSeances accepts; one unknown kind refuses the whole batch.
const char* const kTypes[] = {"cours_regulier", "remplacement", "surveillance", "cours_extra"};

// Three labels, one for each work site: the loops over hours, rates and amounts count to three as
// well.
Json colonnesParDefaut() {
    return Json::array({"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"});
}

// The twelve characters kept are eight hex digits, the hyphen and three more digits, as in
// "ctr_1b4e28ba-2fa".
QString newId(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

// Reads a whole amount and never fails: an absent key, a value that is not a number or one of 1e15
// and above gives 0. Fractions are rounded, so 2500.6 gives 2501.
qint64 entier(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    const double valeur = it->get<double>();
    // Written as a negation so that NaN, for which every comparison is false, is refused too;
    // llround could not convert it.
    if (!(std::abs(valeur) < 1e15))
        return 0;
    return it->is_number_float() ? qint64(std::llround(valeur)) : it->get<qint64>();
}

// The counterpart of entier for hours and percentages: it keeps the fraction, and gives 0 for what
// is absent, not a number, or 1e6 and above in size.
double reel(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    const double valeur = it->get<double>();
    return std::isfinite(valeur) && std::abs(valeur) < 1e6 ? valeur : 0;
}

// The same reading by position. A value that is not a list, or a list that is too short, gives 0,
// so callers can pass a null Json for a missing key.
double reelDe(const Json& liste, size_t i) {
    if (!liste.is_array() || i >= liste.size() || !liste[i].is_number())
        return 0;
    const double v = liste[i].get<double>();
    return std::isfinite(v) && std::abs(v) < 1e6 ? v : 0;
}

// Who may keep the contracts, the sessions and the statements, and pay them.
bool ecrit(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "comptable"});
}

// The narrower circle, without the accountant, for undoing what was settled: reopening a month and
// cancelling a receipt.
bool dirige(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement"});
}

// Gives nothing when the caller may go on, so a handler starts by returning the reply if there is
// one. `direction` asks for the narrower circle of dirige.
std::optional<DemoReply> refus(const DemoCall& call, bool direction = false) {
    if (!(direction ? dirige(*call.caller) : ecrit(*call.caller)))
        return DemoReply::forbidden(direction ? QStringLiteral("Réservé à la direction de l'établissement.")
                                              : QStringLiteral("Réservé à la direction et à la comptabilité."));
    return std::nullopt;
}

// The caller's establishment, or the one a super administrator names.
std::optional<QString> etablissementDe(const DemoCall& call, const Json& body) {
    // The caller's own establishment comes first, so someone attached to a school cannot name
    // another one. Otherwise the query is read before the body, and nothing is returned when
    // neither gives one.
    if (call.caller->etablissementId && !call.caller->etablissementId->isEmpty())
        return call.caller->etablissementId;
    if (auto demande = call.request.queryValue(QStringLiteral("etablissementId")))
        return demande;
    return nonBlank(body, "etablissementId");
}

DemoReply sansEtablissement() {
    return invalide({{"etablissementId", "Choisissez un établissement."}});
}

// Appending a first day lets QDate judge the month: "2026-03" is valid, "2026-13" is not. The
// length test holds the text to the form that keys and date prefixes are built on.
bool moisValide(const QString& mois) {
    return mois.size() == 7 && QDate::fromString(mois + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid();
}

// The first part is an establishment for kEtats but a contract for kSaisies, as in
// "ctr_seed_001|2026-03". Both are read and written through this one function, so the forms agree.
QString cleMois(const QString& etablissement, const QString& mois) {
    return etablissement + QLatin1Char('|') + mois;
}

// An unknown user gives an empty name rather than an error, so lines and contracts can still be
// shown.
QString nomEnseignant(DemoSchool& school, const QString& id) {
    const DemoUser* u = school.findUserById(id);
    return u ? (u->prenom + QLatin1Char(' ') + u->nom).trimmed() : QString();
}

// The stored contract plus figures worked out at each call: nothing computed here is saved, so
// they follow the sessions and receipts at once. With 6 unpaid hours at 2500, heuresAPayer is 6
// and montantAPayerFcfa 15000.
Json contratJson(DemoSchool& school, const Json& contrat) {
    Json c = contrat;
    const QString id = textOf(contrat, "id").value_or(QString());
    const qint64 taux = entier(contrat, "tauxHoraireFcfa");
    double aPayer = 0;
    for (const DemoRecord& s : school.records(kSeances))
        if (textOf(s.data, "contratId") == id && textOf(s.data, "statut") == QStringLiteral("saisie"))
            aPayer += reel(s.data, "heures");
    // The hours paid are those of the receipts the amount counts: the statement's three work sites,
    // not the sessions.
    double payees = 0;
    // Cancelled receipts have another status and drop out of both sums, while annulerPaiement puts
    // their sessions back among the hours to pay.
    qint64 verse = 0;
    for (const DemoRecord& p : school.records(kPaiements))
        if (textOf(p.data, "contratId") == id && textOf(p.data, "statut") == QStringLiteral("paye")) {
            payees += reel(p.data, "totalHeures");
            verse += entier(p.data, "montantNet");
        }
    c["enseignantNom"] = utf8(nomEnseignant(school, textOf(contrat, "enseignantId").value_or(QString())));
    c["heuresAPayer"] = aPayer;
    // Rounded once on the total of the hours, not session by session.
    c["montantAPayerFcfa"] = qint64(std::llround(aPayer * double(taux)));
    c["heuresPayees"] = payees;
    c["montantVerseFcfa"] = verse;
    return c;
}

// Finds the receipt in force for a contract's month. A cancelled one is passed over, which is what
// lets the line be corrected and paid again. The pointer leads into the stored record, not to a
// copy.
const Json* paiementDuMois(const DemoSchool& school, const QString& contratId, const QString& mois) {
    for (const DemoRecord& p : school.records(kPaiements))
        if (textOf(p.data, "contratId") == contratId && textOf(p.data, "moisPaie") == mois &&
            textOf(p.data, "statut") == QStringLiteral("paye"))
            return &p.data;
    return nullptr;
}

// The frozen line and the month are kept for this module's own use, in quittanceDetail and
// paiementDuMois, and are taken out of what clients receive.
Json publicPaiement(const Json& p) {
    Json out = p;
    out.erase("ligne");
    out.erase("moisPaie");
    return out;
}

// One line of the statement, every figure worked out: amount = hours × rate, ISB on the gross,
// net = gross − ISB − advances − other deduction.
Json ligneEtat(DemoSchool& school, const Json& contrat, const QString& mois) {
    const QString id = textOf(contrat, "id").value_or(QString());
    const qint64 tauxContrat = entier(contrat, "tauxHoraireFcfa");
    const DemoRecord* saisie = school.findRecord(kSaisies, cleMois(id, mois));
    // Without an entry the object is empty: hours and deductions read as 0, and the line still
    // shows the contract's rate.
    const Json s = saisie ? saisie->data : Json::object();
    Json heures = Json::array(), taux = Json::array(), montants = Json::array();
    double cumul = 0;
    qint64 brut = 0;
    // For hours 6, 2 and 0 without site rates and a contract at 2500, the amounts are 15000, 5000
    // and 0, cumul is 8 and brut 20000.
    for (size_t i = 0; i < 3; ++i) {
        const double h = reelDe(s.value("heures", Json()), i);
        const qint64 t = qint64(reelDe(s.value("taux", Json()), i));
        // The contract's rate stands for a site without its own, and is shown as such.
        const qint64 applique = t > 0 ? t : tauxContrat;
        // Each site is rounded before it is added, so the gross is exactly the sum of the amounts
        // shown.
        const qint64 m = qint64(std::llround(h * double(applique)));
        heures.push_back(h);
        taux.push_back(applique);
        montants.push_back(m);
        cumul += h;
        brut += m;
    }
    // Once there is an entry its own rate counts, even when it is 0; the contract's rate serves
    // only a line without an entry.
    const double tauxIsb = saisie ? reel(s, "tauxIsbPourcent") : reel(contrat, "tauxIsbPourcent");
    // At 2 percent, a gross of 20000 gives an ISB of 400 and, without other deductions, a net of
    // 19600.
    const qint64 isb = qint64(std::llround(double(brut) * tauxIsb / 100.0));
    const qint64 avances = entier(s, "avancesFcfa");
    const qint64 autres = entier(s, "autresRetenuesFcfa");
    // The recorded sessions are summed for comparison only: the amounts come from the entered
    // hours, and the two may differ. Both paid and unpaid sessions count, cancelled ones do not.
    double heuresSeances = 0;
    for (const DemoRecord& r : school.records(kSeances))
        if (textOf(r.data, "contratId") == id && textOf(r.data, "date").value_or(QString()).startsWith(mois) &&
            textOf(r.data, "statut") != QStringLiteral("annulee"))
            heuresSeances += reel(r.data, "heures");
    const Json* paiement = paiementDuMois(school, id, mois);
    // The net is not held at zero: large advances can make it negative, and payerEtat then leaves
    // the line out.
    return {{"contratId", utf8(id)},
            {"ligneId", saisie ? Json(utf8(saisie->id())) : Json(nullptr)},
            {"reference", contrat.value("reference", Json(nullptr))},
            {"nomComplet", utf8(nomEnseignant(school, textOf(contrat, "enseignantId").value_or(QString())))},
            {"discipline", s.contains("discipline") ? s["discipline"] : contrat.value("discipline", Json(nullptr))},
            {"tauxContratFcfa", tauxContrat},
            {"heures", heures},
            {"taux", taux},
            {"montants", montants},
            {"cumulHeures", cumul},
            {"brut", brut},
            {"tauxIsbPourcent", tauxIsb},
            {"isb", isb},
            {"avances", avances},
            {"autresRetenues", autres},
            {"autresRetenuesLibelle", s.value("autresRetenuesLibelle", Json(nullptr))},
            {"cumulAutresRetenues", avances + autres},
            {"net", brut - isb - avances - autres},
            {"heuresSeances", heuresSeances},
            {"saisie", saisie != nullptr},
            {"paiement", paiement ? publicPaiement(*paiement) : Json(nullptr)}};
}

// The keys are present even for an unknown establishment, with null values, so a client can read
// them without testing.
Json etablissementJson(DemoSchool& school, const QString& id) {
    const DemoRecord* e = school.findRecord(QStringLiteral("etablissements"), id);
    Json out = {{"id", utf8(id)}};
    for (const char* cle : {"nom", "adresse", "telephone", "sousTitre", "email", "siteWeb"})
        out[cle] = e ? e->data.value(cle, Json(nullptr)) : Json(nullptr);
    return out;
}

// The labels in use now; etatJson prefers those saved with a closed month.
Json colonnesDe(DemoSchool& school, const QString& etablissement) {
    const DemoRecord* r = school.findRecord(kColonnes, etablissement);
    return r ? r->data["colonnes"] : colonnesParDefaut();
}

// Returns copies, so the list does not depend on what is stored later.
std::vector<Json> contratsDe(const DemoSchool& school, const QString& etablissement) {
    std::vector<Json> out;
    for (const DemoRecord& c : school.records(kContrats))
        if (textOf(c.data, "etablissementId") == etablissement)
            out.push_back(c.data);
    return out;
}

// Whether a contract runs during some of the month ("yyyy-MM"): from the month of its start to the
// month of its end, when it has one.
bool couvre(const Json& contrat, const QString& mois) {
    // Cut to "yyyy-MM", the dates sort as text in calendar order. A contract starting on
    // 2026-01-15 thus covers all of January, and one without an end covers every later month.
    const QString debut = textOf(contrat, "dateDebut").value_or(QString()).left(7);
    const QString fin = textOf(contrat, "dateFin").value_or(QString()).left(7);
    return debut <= mois && (fin.isEmpty() || mois <= fin);
}

// Builds a month's statement from the stored contracts and entries. Being closed decides which
// contracts have a line and which labels are shown; the figures are worked out by ligneEtat in
// both cases.
Json etatJson(DemoSchool& school, const QString& etablissement, const QString& mois) {
    const DemoRecord* etat = school.findRecord(kEtats, cleMois(etablissement, mois));
    const Json e = etat ? etat->data : Json::object();
    const bool clos = e.contains("cloture") && e["cloture"].is_object();
    // A closed month keeps the lines it was closed with, whatever contract came since.
    const Json fermees = clos ? e.value("contratIds", Json()) : Json();
    Json lignes = Json::array();
    for (const Json& c : contratsDe(school, etablissement)) {
        const QString id = textOf(c, "id").value_or(QString());
        // A list means the month is closed and only its contracts count. When it is null, the rule
        // for an open month applies: an entry is enough, otherwise the contract must be active and
        // cover the month.
        if (fermees.is_array()) {
            if (std::find(fermees.begin(), fermees.end(), Json(utf8(id))) == fermees.end())
                continue;
        } else if (!school.findRecord(kSaisies, cleMois(id, mois)) &&
                   (textOf(c, "statut") != QStringLiteral("actif") || !couvre(c, mois))) {
            // A line already entered stays; otherwise only an active contract of the month has one.
            continue;
        }
        lignes.push_back(ligneEtat(school, c, mois));
    }
    return {{"etablissement", etablissementJson(school, etablissement)},
            {"moisPaie", utf8(mois)},
            // A closed month prints the labels it was closed with.
            {"colonnes", clos && e.contains("colonnes") ? e["colonnes"] : colonnesDe(school, etablissement)},
            {"lignes", std::move(lignes)},
            {"cloture", clos ? e["cloture"] : Json(nullptr)},
            {"derniereReouverture", e.value("derniereReouverture", Json(nullptr))}};
}

bool estClos(DemoSchool& school, const QString& etablissement, const QString& mois) {
    // Reopening leaves the key in place with a null value, so finding it is not enough: only an
    // object marks a closed month.
    const DemoRecord* etat = school.findRecord(kEtats, cleMois(etablissement, mois));
    return etat && etat->data.contains("cloture") && etat->data["cloture"].is_object();
}

// Closes a month with its event, the labels of the day and the lines as they stand, which it
// keeps until it is reopened.
void fermer(DemoSchool& school, const QString& etablissement, const QString& mois, Json cloture,
            const QDateTime& now) {
    Json contratIds = Json::array();
    // Worked out before the closing event is saved, so an open month still chooses its lines by
    // the rule for open months, and that choice is what gets frozen.
    const Json ouvert = etatJson(school, etablissement, mois);
    for (const Json& ligne : ouvert["lignes"])
        contratIds.push_back(ligne["contratId"]);
    const DemoRecord* etat = school.findRecord(kEtats, cleMois(etablissement, mois));
    // Starting from the existing record keeps derniereReouverture when a month is closed again
    // after a reopening.
    Json e = etat ? etat->data : Json{{"id", utf8(cleMois(etablissement, mois))}};
    e["cloture"] = std::move(cloture);
    e["colonnes"] = colonnesDe(school, etablissement);
    e["contratIds"] = std::move(contratIds);
    school.putRecord(kEtats, std::move(e), now);
}

DemoReply clos() {
    return DemoReply::error(409, "CONFLICT", QStringLiteral("État clôturé : rouvrez-le d'abord."));
}

// The month is named in French whatever the machine's locale, to match the rest of the message.
QString moisClos(const QDate& jour) {
    return QStringLiteral("Le mois de ") +
           QLocale(QLocale::French, QLocale::France).toString(jour, QStringLiteral("MMMM yyyy")) +
           QStringLiteral(" est clôturé : aucune séance ne peut y être ajoutée.");
}

// Times are written in UTC with milliseconds, whatever zone the given time is in.
std::string horodatage(const QDateTime& now) {
    return utf8(now.toUTC().toString(Qt::ISODateWithMs));
}

// Gives "MOIS DE MARS 2026" for "2026-03". The month must already be valid, since the date is not
// tested here.
QString periode(const QString& mois) {
    const QDate d = QDate::fromString(mois + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("MOIS DE ") + QLocale(QLocale::French, QLocale::France).toString(d, QStringLiteral("MMMM yyyy")).toUpper();
}

// Pays one line: the next "Q-<yyyyMM>-<n>" of the establishment, the month's sessions paid.
Json payer(DemoSchool& school, const QString& etablissement, const QString& mois, const Json& ligne,
           const QString& mode, const std::optional<QString>& reference, const QDateTime& now) {
    // Cancelled receipts are counted too, so a number is not given twice: after Q-202603-1 is
    // cancelled, the next payment of that month is Q-202603-2.
    int n = 0;
    for (const DemoRecord& p : school.records(kPaiements))
        if (textOf(p.data, "moisPaie") == mois && textOf(p.data, "etablissementId") == etablissement)
            ++n;
    const QString contratId = textOf(ligne, "contratId").value_or(QString());
    const DemoRecord* contrat = school.findRecord(kContrats, contratId);
    // The first day of the month; a month later less a day is its last, so 2026-02-01 ends on
    // 2026-02-28 without a table of lengths.
    const QDate debut = QDate::fromString(mois + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QString id = newId("pvac_");
    // The whole line is stored with the payment, so the receipt keeps the figures that were paid
    // even if the entry changes later. The deductions are added up: an ISB of 360 and advances of
    // 5000 give a retenuesFcfa of 5360.
    Json p = {{"id", utf8(id)},
              {"numeroQuittance", utf8(QStringLiteral("Q-%1-%2").arg(QString(mois).remove(QLatin1Char('-'))).arg(n + 1))},
              {"contratId", utf8(contratId)},
              {"enseignantId", contrat ? contrat->data.value("enseignantId", Json("")) : Json("")},
              {"totalHeures", ligne["cumulHeures"]},
              {"montantBrut", ligne["brut"]},
              {"montantNet", ligne["net"]},
              {"periodeDebut", utf8(debut.toString(Qt::ISODate))},
              {"periodeFin", utf8(debut.addMonths(1).addDays(-1).toString(Qt::ISODate))},
              {"tauxHoraireFcfa", ligne["tauxContratFcfa"]},
              {"retenuesFcfa", entier(ligne, "isb") + entier(ligne, "cumulAutresRetenues")},
              {"retenuesLibelle", nullptr},
              {"mode", utf8(mode)},
              {"statut", "paye"},
              {"datePaiement", horodatage(now)},
              {"referenceTransaction", textOrNull(reference)},
              {"motifAnnulation", nullptr},
              {"moisPaie", utf8(mois)},
              {"etablissementId", utf8(etablissement)},
              {"ligne", ligne}};
    school.putRecord(kPaiements, p, now);
    // Goes through a copy of the list, because putRecord changes the stored one during the loop.
    for (const DemoRecord& s : std::vector<DemoRecord>(school.records(kSeances))) {
        // Takes only the unpaid sessions of this contract dated in the month; cancelled ones and
        // those tied to another payment keep their status.
        if (textOf(s.data, "contratId") != contratId || !textOf(s.data, "date").value_or(QString()).startsWith(mois) ||
            textOf(s.data, "statut") != QStringLiteral("saisie"))
            continue;
        // The payment's id is written on each session, and annulerPaiement finds them by it to
        // undo the change.
        Json maj = s.data;
        maj["statut"] = "payee";
        maj["paiementId"] = utf8(id);
        school.putRecord(kSeances, maj, now);
    }
    return publicPaiement(p);
}

DemoReply listerContrats(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    // A caller with no establishment who names none gets the contracts of every school.
    const auto etab = etablissementDe(call, Json::object());
    Json out = Json::array();
    for (const DemoRecord& c : call.school.records(kContrats))
        if (!etab || textOf(c.data, "etablissementId") == etab)
            out.push_back(contratJson(call.school, c.data));
    return DemoReply::ok(std::move(out));
}

// Creates an active contract for an active teacher of the establishment. Faults are gathered by
// field and answered together, before anything is stored.
DemoReply creerContrat(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    // A body that cannot be read becomes an empty object, so the answer lists the missing fields.
    const Json body = call.request.json().value_or(Json::object());
    if (!body.is_object())
        return invalide({{"body", "Objet JSON attendu."}});
    Json details = champsManquants(body, {"enseignantId", "anneeAcademique", "dateDebut"});
    const auto etab = etablissementDe(call, body);
    const auto enseignantId = nonBlank(body, "enseignantId");
    const DemoUser* enseignant = enseignantId ? call.school.findUserById(*enseignantId) : nullptr;
    // The account must exist, be active, have the teacher's role and belong to the same
    // establishment; one message covers these cases without saying which failed.
    if (enseignantId && (!enseignant || enseignant->role != QLatin1String("enseignant") || !enseignant->actif ||
                         enseignant->etablissementId != etab))
        details["enseignantId"] = "Enseignant inconnu dans cet établissement.";
    // entier gives 0 for a missing or unusable rate, so this one test refuses those as well as
    // zero and negative rates.
    if (entier(body, "tauxHoraireFcfa") <= 0)
        details["tauxHoraireFcfa"] = "Le taux horaire doit être positif.";
    // Checked only when given: a missing year has already been reported by champsManquants, and
    // its message stays.
    if (auto annee = nonBlank(body, "anneeAcademique"); annee && !anneeValide(*annee))
        details["anneeAcademique"] = "Année académique invalide (ex. 2025-2026).";
    // The months a contract has lines in follow from its start.
    if (auto debut = nonBlank(body, "dateDebut");
        debut && !QDate::fromString(*debut, QStringLiteral("yyyy-MM-dd")).isValid())
        details["dateDebut"] = "Date invalide (ex. 2026-09-01).";
    if (!etab)
        details["etablissementId"] = "Choisissez un établissement.";
    if (!details.empty())
        return invalide(std::move(details));
    // A client may choose the id; sending the same creation twice then ends in a conflict and not
    // in a second contract.
    const QString id = nonBlank(body, "id").value_or(newId("ctr_"));
    if (call.school.findRecord(kContrats, id))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Ce contrat existe déjà."));
    // Numbers run through the calendar year over all establishments. With three references
    // starting "CTR-2026-", the next is CTR-2026-004; the padding is a minimum, so 1000 would
    // follow 999.
    int n = 0;
    for (const DemoRecord& c : call.school.records(kContrats))
        n += textOf(c.data, "reference").value_or(QString()).startsWith(QStringLiteral("CTR-%1-").arg(call.now.date().year())) ? 1 : 0;
    // The contract starts active, with no end date and an ISB rate of 2 percent, whatever the body
    // says about these.
    Json contrat = {{"id", utf8(id)},
                    {"reference", utf8(QStringLiteral("CTR-%1-%2").arg(call.now.date().year()).arg(n + 1, 3, 10, QLatin1Char('0')))},
                    {"enseignantId", utf8(*enseignantId)},
                    {"statut", "actif"},
                    {"etablissementId", utf8(*etab)},
                    {"anneeAcademique", body["anneeAcademique"]},
                    {"tauxHoraireFcfa", entier(body, "tauxHoraireFcfa")},
                    {"dateDebut", body["dateDebut"]},
                    {"dateFin", nullptr},
                    {"heuresHebdoPrevu", body.value("heuresHebdoPrevu", Json(nullptr))},
                    {"heuresMaxContrat", body.value("heuresMaxContrat", Json(nullptr))},
                    {"observations", nullptr},
                    {"discipline", textOrNull(nonBlank(body, "discipline"))},
                    {"tauxIsbPourcent", 2.0}};
    call.school.putRecord(kContrats, contrat, call.now);
    return {201, contratJson(call.school, contrat)};
}

// Applies the same conditions as creerContrat, active teachers of the establishment, so a person
// offered here is accepted there.
DemoReply listerEnseignants(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const auto etab = etablissementDe(call, Json::object());
    Json out = Json::array();
    for (const DemoUser& u : call.school.users())
        if (u.role == QLatin1String("enseignant") && u.actif && (!etab || u.etablissementId == etab))
            out.push_back({{"id", utf8(u.id)}, {"nom", utf8(u.nom)}, {"prenom", utf8(u.prenom)}});
    return DemoReply::ok(std::move(out));
}

DemoReply listerSeances(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const auto contratId = call.request.queryValue(QStringLiteral("contratId"));
    Json out = Json::array();
    for (const DemoRecord& s : call.school.records(kSeances))
        if (!contratId || textOf(s.data, "contratId") == contratId)
            out.push_back(s.data);
    return DemoReply::ok(std::move(out));
}

// Adds a batch of sessions to one contract. Both loops of checks end before the first write, so a
// single bad session or closed month means that none is stored.
DemoReply saisirSeances(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const QString contratId = body.is_object() ? textOf(body, "contratId").value_or(QString()) : QString();
    const DemoRecord* contrat = call.school.findRecord(kContrats, contratId);
    if (!contrat)
        return DemoReply::notFound(QStringLiteral("Contrat introuvable."));
    const Json seances = body.value("seances", Json::array());
    if (!seances.is_array() || seances.empty())
        return invalide({{"seances", "Au moins une séance est requise."}});
    for (const Json& s : seances) {
        const QString type = s.is_object() ? textOf(s, "type").value_or(QString()) : QString();
        const bool typeConnu = std::any_of(std::begin(kTypes), std::end(kTypes),
                                           [&](const char* t) { return type == QLatin1String(t); });
        // reel gives 0 for hours that are absent, not a number or out of range, so the test for
        // positive hours covers those too.
        if (!s.is_object() || reel(s, "heures") <= 0 || !typeConnu ||
            !QDate::fromString(textOf(s, "date").value_or(QString()), Qt::ISODate).isValid())
            return invalide({{"seances", "Chaque séance demande une date, des heures positives et un type connu."}});
    }
    // A closed month is frozen: its statement was drawn from the sessions it had then.
    const QString etablissement = textOf(contrat->data, "etablissementId").value_or(QString());
    // Each session is tested against its own month, since one batch may spread over several.
    for (const Json& s : seances) {
        const QDate jour = QDate::fromString(textOf(s, "date").value_or(QString()), Qt::ISODate);
        if (estClos(call.school, etablissement, jour.toString(QStringLiteral("yyyy-MM"))))
            return DemoReply::error(409, "CONFLICT", moisClos(jour));
    }
    // Sessions start as "saisie", unpaid, which is the status payer looks for and contratJson
    // counts as hours to pay. An id given by the client is kept, otherwise one is drawn.
    for (const Json& s : seances)
        call.school.putRecord(kSeances,
                              {{"id", utf8(textOf(s, "id").value_or(newId("sea_")))},
                               {"contratId", utf8(contratId)},
                               {"heures", reel(s, "heures")},
                               {"type", s["type"]},
                               {"statut", "saisie"},
                               {"date", s["date"]},
                               {"description", nullptr},
                               {"paiementId", nullptr},
                               {"etablissementId", contrat->data.value("etablissementId", Json(""))}},
                              call.now);
    return DemoReply::ok({{"saisies", seances.size()}});
}

DemoReply supprimerSeance(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* s = call.school.findRecord(kSeances, id);
    if (!s)
        return DemoReply::notFound(QStringLiteral("Séance introuvable."));
    // A paid session is tied to its receipt; cancelling the receipt returns it to "saisie", after
    // which it can be deleted.
    if (textOf(s->data, "statut") == QStringLiteral("payee"))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Séance déjà payée : elle ne peut être supprimée."));
    call.school.removeRecord(kSeances, id);
    return {204, nullptr};
}

// The establishment and the month of a statement request; else the refusal to answer with.
struct Cible {
    // Either `refus` is set, or the two texts are filled in and the month is valid: callers must
    // test `refus` before using them.
    QString etablissement;
    QString mois;
    std::optional<DemoReply> refus;
};

// The establishment is settled before the month, so a request lacking both hears about the
// establishment first.
Cible cible(DemoCall& call, const Json& body) {
    const auto etab = etablissementDe(call, body);
    if (!etab)
        return {.refus = sansEtablissement()};
    // A month in the body wins over the query. If it is there but not text it becomes empty and is
    // refused, without falling back to the query.
    const QString mois = body.is_object() && body.contains("moisPaie")
                             ? textOf(body, "moisPaie").value_or(QString())
                             : call.request.queryValue(QStringLiteral("moisPaie")).value_or(QString());
    if (!moisValide(mois))
        return {.refus = invalide({{"moisPaie", "Mois invalide (ex. 2026-03)."}})};
    return {*etab, mois, std::nullopt};
}

DemoReply etatMensuel(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    // A reading request has no body, so the month, and the establishment when it must be named,
    // come from the query.
    const Cible c = cible(call, Json::object());
    if (c.refus)
        return *c.refus;
    return DemoReply::ok(etatJson(call.school, c.etablissement, c.mois));
}

// Saves the entered hours, rates and deductions of an open month. Only the lines sent are touched;
// the other entries of the month stay as they are.
DemoReply saisirEtat(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const Cible c = cible(call, body);
    if (c.refus)
        return *c.refus;
    if (estClos(call.school, c.etablissement, c.mois))
        return clos();
    const Json lignes = body.value("lignes", Json::array());
    if (!lignes.is_array())
        return invalide({{"lignes", "Liste de lignes attendue."}});
    // Every line is checked before any is saved, so a refusal in the middle of the list leaves the
    // month unchanged.
    for (const Json& l : lignes) {
        const DemoRecord* contrat = l.is_object() ? call.school.findRecord(kContrats, textOf(l, "contratId").value_or(QString())) : nullptr;
        if (!contrat || textOf(contrat->data, "etablissementId") != c.etablissement)
            return DemoReply::notFound(QStringLiteral("Contrat introuvable."));
        // Reopening a month leaves its receipts in force. A paid line therefore stays locked until
        // its receipt is cancelled, which keeps the entry in step with what was paid.
        if (paiementDuMois(call.school, contrat->id(), c.mois))
            return DemoReply::error(409, "CONFLICT", QStringLiteral("Ligne déjà payée."));
    }
    // Counts the lines kept, not those taken off, so clearing a line adds nothing to it.
    int enregistrees = 0;
    for (const Json& l : lignes) {
        const QString contratId = textOf(l, "contratId").value_or(QString());
        double total = 0;
        Json heures = Json::array(), taux = Json::array();
        for (size_t i = 0; i < 3; ++i) {
            // Negative hours count as 0, and a short or missing list is filled up to three sites.
            const double h = std::max(0.0, reelDe(l.value("heures", Json()), i));
            heures.push_back(h);
            // A rate loses its fraction and cannot be negative. A stored 0 means that the site has
            // no rate of its own, and ligneEtat then applies the contract's.
            taux.push_back(qint64(std::max(0.0, reelDe(l.value("taux", Json()), i))));
            total += h;
        }
        // Deductions cannot be negative either, so they never raise the net.
        const qint64 avances = std::max<qint64>(0, entier(l, "avancesFcfa"));
        const qint64 autres = std::max<qint64>(0, entier(l, "autresRetenuesFcfa"));
        const QString cle = cleMois(contratId, c.mois);
        // A line without hours or deductions is taken off the statement.
        if (total <= 0 && avances == 0 && autres == 0) {
            // This also holds for a line that has only a rate or a label. An active contract of
            // the month still appears in the open statement, with zero hours.
            call.school.removeRecord(kSaisies, cle);
            continue;
        }
        // Keyed by contract and month, so a second save replaces the first as a whole. The ISB
        // rate is held between 0 and 100, and one left out is stored as 0.
        call.school.putRecord(kSaisies,
                              {{"id", utf8(cle)},
                               {"contratId", utf8(contratId)},
                               {"moisPaie", utf8(c.mois)},
                               {"heures", heures},
                               {"taux", taux},
                               {"discipline", textOrNull(nonBlank(l, "discipline"))},
                               {"tauxIsbPourcent", std::clamp(reel(l, "tauxIsbPourcent"), 0.0, 100.0)},
                               {"avancesFcfa", avances},
                               {"autresRetenuesFcfa", autres},
                               {"autresRetenuesLibelle", textOrNull(nonBlank(l, "autresRetenuesLibelle"))}},
                              call.now);
        ++enregistrees;
    }
    return DemoReply::ok({{"enregistrees", enregistrees}});
}

DemoReply definirColonnes(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const auto etab = etablissementDe(call, body);
    if (!etab)
        return sansEtablissement();
    const Json colonnes = body.is_object() ? body.value("colonnes", Json()) : Json();
    // Exactly three texts are needed, because quittanceDetail takes a label by position for each
    // of the three sites.
    if (!colonnes.is_array() || colonnes.size() != 3 ||
        !std::all_of(colonnes.begin(), colonnes.end(), [](const Json& c) { return c.is_string(); }))
        return invalide({{"colonnes", "Trois libellés sont attendus."}});
    // This changes open months and those closed from now on; a closed month keeps the labels saved
    // by fermer.
    call.school.putRecord(kColonnes, {{"id", utf8(*etab)}, {"colonnes", colonnes}}, call.now);
    return DemoReply::ok({{"colonnes", colonnes}});
}

// The stamp of a closing or a reopening: when, by whom and why. A closing passes a null reason, a
// reopening must give one.
Json evenement(const DemoCall& call, const Json& motif) {
    return {{"le", horodatage(call.now)},
            {"par", utf8((call.caller->prenom + QLatin1Char(' ') + call.caller->nom).trimmed())},
            {"motif", motif}};
}

DemoReply cloturerEtat(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const Cible c = cible(call, body);
    if (c.refus)
        return *c.refus;
    // At least one contract of the establishment needs an entry. Active contracts alone are not
    // enough, although they already give the statement lines with zero hours.
    bool saisi = false;
    for (const Json& contrat : contratsDe(call.school, c.etablissement))
        saisi = saisi || call.school.findRecord(kSaisies, cleMois(textOf(contrat, "id").value_or(QString()), c.mois));
    if (!saisi)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Aucune heure saisie pour ce mois."));
    fermer(call.school, c.etablissement, c.mois, evenement(call, nullptr), call.now);
    return {204, nullptr};
}

DemoReply rouvrirEtat(DemoCall& call) {
    // Reopening is for the direction only; the accountant may close a month but not undo it.
    if (auto r = refus(call, true))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const Cible c = cible(call, body);
    if (c.refus)
        return *c.refus;
    const auto motif = nonBlank(body, "motif");
    if (!motif)
        return invalide({{"motif", "Ce champ est requis."}});
    // Tested before the record is read below: a closed month has a record under this key, so the
    // result of findRecord there is not null.
    if (!estClos(call.school, c.etablissement, c.mois))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Cet état n'est pas clôturé."));
    Json e = call.school.findRecord(kEtats, cleMois(c.etablissement, c.mois))->data;
    // The null marks the month open again, and without contratIds the next closing chooses its
    // lines anew. Receipts already made are not touched, so their lines remain paid.
    e["cloture"] = nullptr;
    e.erase("contratIds");
    e["derniereReouverture"] = evenement(call, utf8(*motif));
    call.school.putRecord(kEtats, e, call.now);
    return {204, nullptr};
}

// Pays the lines of a closed month and answers with the new receipts. Paying only after closing
// means that saisirEtat can no longer change the hours behind the amounts.
DemoReply payerEtat(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const Json body = call.request.json().value_or(Json::object());
    const Cible c = cible(call, body);
    if (c.refus)
        return *c.refus;
    const QString mode = textOf(body, "mode").value_or(QString());
    if (std::none_of(std::begin(kModes), std::end(kModes), [&](const char* m) { return mode == QLatin1String(m); }))
        return invalide({{"mode", "Mode de paiement inconnu."}});
    if (!estClos(call.school, c.etablissement, c.mois))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Clôturez d'abord l'état."));
    // Without a list every line that can be paid is paid; an empty list pays none.
    const Json ids = body.value("contratIds", Json());
    Json quittances = Json::array();
    const Json etat = etatJson(call.school, c.etablissement, c.mois);
    for (const Json& ligne : etat["lignes"]) {
        if (ids.is_array() && std::find(ids.begin(), ids.end(), ligne["contratId"]) == ids.end())
            continue;
        // Lines already paid, or with nothing left to pay, are passed over without an error.
        // Sending the request again therefore makes no second receipt and answers with an empty
        // list.
        if (!ligne["paiement"].is_null() || entier(ligne, "net") <= 0)
            continue;
        // The lines were worked out before the first payment, and each call to payer counts the
        // receipts again, so the numbers follow one another within the request.
        quittances.push_back(payer(call.school, c.etablissement, c.mois, ligne, mode,
                                   nonBlank(body, "referenceTransaction"), call.now));
    }
    return DemoReply::ok({{"quittances", std::move(quittances)}});
}

// A receipt of another school gives null just like an unknown id, and callers answer both with not
// found. A caller attached to no establishment can reach any receipt.
const DemoRecord* paiementVisible(DemoCall& call) {
    const DemoRecord* p = call.school.findRecord(kPaiements, call.param(QStringLiteral("id")));
    const auto etab = etablissementDe(call, Json::object());
    if (!p || (call.caller->etablissementId && textOf(p->data, "etablissementId") != etab))
        return nullptr;
    return p;
}

DemoReply quittancesContrat(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const QString id = call.param(QStringLiteral("id"));
    if (!call.school.findRecord(kContrats, id))
        return DemoReply::notFound(QStringLiteral("Contrat introuvable."));
    Json out = Json::array();
    // Cancelled receipts are listed as well, with their status and reason, although contratJson
    // leaves them out of its totals.
    for (const DemoRecord& p : call.school.records(kPaiements))
        if (textOf(p.data, "contratId") == id)
            out.push_back(publicPaiement(p.data));
    return DemoReply::ok(std::move(out));
}

// Composes the printable receipt from the line saved at payment, so later changes to the entry,
// the contract's rate or the teacher's name do not alter its figures or beneficiary.
DemoReply quittanceDetail(DemoCall& call) {
    if (auto r = refus(call))
        return *r;
    const DemoRecord* p = paiementVisible(call);
    if (!p)
        return DemoReply::notFound(QStringLiteral("Quittance introuvable."));
    const Json& l = p->data["ligne"];
    const QString etab = textOf(p->data, "etablissementId").value_or(QString());
    const QString mois = textOf(p->data, "moisPaie").value_or(QString());
    const DemoRecord* etat = call.school.findRecord(kEtats, cleMois(etab, mois));
    // Labels saved at a closing are used even if the month has been reopened since; the current
    // ones serve only when none were saved.
    const Json colonnes = etat && etat->data.contains("colonnes") ? etat->data["colonnes"] : colonnesDe(call.school, etab);
    Json detail = Json::array();
    for (size_t i = 0; i < 3; ++i) {
        const double h = reelDe(l["heures"], i);
        const qint64 m = qint64(reelDe(l["montants"], i));
        // Sites without hours and amount are left out: hours 6, 2 and 0 print two rows.
        if (h <= 0 && m <= 0)
            continue;
        const qint64 t = qint64(reelDe(l["taux"], i));
        detail.push_back({{"libelle", colonnes.at(i)},
                          {"heures", h},
                          {"tauxFcfa", t > 0 ? t : entier(l, "tauxContratFcfa")},
                          {"montantFcfa", m}});
    }
    // Only deductions above zero get a row, so a receipt without any has an empty list.
    Json retenues = Json::array();
    // The rate is printed with a decimal comma and no needless zeros: 2.0 gives "ISB (2 %)" and
    // 2.5 gives "ISB (2,5 %)".
    if (entier(l, "isb") > 0)
        retenues.push_back({{"libelle", utf8(QStringLiteral("ISB (%1 %)").arg(QString::number(reel(l, "tauxIsbPourcent")).replace(QLatin1Char('.'), QLatin1Char(','))))},
                            {"montantFcfa", entier(l, "isb")}});
    if (entier(l, "avances") > 0)
        retenues.push_back({{"libelle", "Avances"}, {"montantFcfa", entier(l, "avances")}});
    // A deduction entered without a label still needs a name on the receipt, hence the general
    // one.
    if (entier(l, "autresRetenues") > 0)
        retenues.push_back({{"libelle", l["autresRetenuesLibelle"].is_string() ? l["autresRetenuesLibelle"] : Json("Autre retenue")},
                            {"montantFcfa", entier(l, "autresRetenues")}});
    return DemoReply::ok({{"paiement", publicPaiement(p->data)},
                          {"etablissement", etablissementJson(call.school, etab)},
                          {"beneficiaire", l["nomComplet"]},
                          {"discipline", l["discipline"]},
                          {"reference", l["reference"]},
                          {"periode", utf8(periode(mois))},
                          {"detail", std::move(detail)},
                          {"retenues", std::move(retenues)},
                          {"heures", l["cumulHeures"]},
                          {"brutFcfa", l["brut"]},
                          {"netFcfa", l["net"]}});
}

// Cancels a receipt without deleting it: it stays listed with its reason, and its number stays
// used. The month may remain closed, and payerEtat can then pay the line again.
DemoReply annulerPaiement(DemoCall& call) {
    if (auto r = refus(call, true))
        return *r;
    const DemoRecord* p = paiementVisible(call);
    if (!p)
        return DemoReply::notFound(QStringLiteral("Quittance introuvable."));
    // A second cancellation is refused, so the first reason is not overwritten.
    if (textOf(p->data, "statut") == QStringLiteral("annule"))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Quittance déjà annulée."));
    const Json body = call.request.json().value_or(Json::object());
    const auto motif = nonBlank(body, "motif");
    if (!motif)
        return invalide({{"motif", "Ce champ est requis."}});
    Json maj = p->data;
    maj["statut"] = "annule";
    maj["motifAnnulation"] = utf8(*motif);
    // Taken before the write below, since `p` points at the stored record that putRecord is about
    // to replace.
    const QString id = p->id();
    call.school.putRecord(kPaiements, maj, call.now);
    // Undoes what payer did, again over a copy of the list because the loop writes to it. Only
    // sessions carrying this payment's id go back to "saisie", so those of other payments are
    // untouched.
    for (const DemoRecord& s : std::vector<DemoRecord>(call.school.records(kSeances))) {
        if (textOf(s.data, "paiementId") != id)
            continue;
        Json seance = s.data;
        seance["statut"] = "saisie";
        seance["paiementId"] = nullptr;
        call.school.putRecord(kSeances, seance, call.now);
    }
    return DemoReply::ok(publicPaiement(maj));
}

} // namespace vacataires_routes

// The order matters: entries need their contracts, fermer freezes the lines those entries give,
// and payer marks sessions that must already exist.
void seedVacataires(DemoSchool& school, const QDateTime& now) {
    using namespace vacataires_routes;
    const QString etab = DemoSchool::etablissementId;
    const QDate debut(now.date().year(), now.date().month(), 1);
    const QDate precedent = debut.addMonths(-1);
    const QDate avant = debut.addMonths(-2);
    // An academic year is taken to start in September: with last month in October 2026 it is
    // "2026-2027", with last month in March 2026 it is "2025-2026".
    const QString annee = precedent.month() >= 9
                              ? QStringLiteral("%1-%2").arg(precedent.year()).arg(precedent.year() + 1)
                              : QStringLiteral("%1-%2").arg(precedent.year() - 1).arg(precedent.year());
    struct Contrat {
        const char *id, *reference, *enseignant, *statut, *discipline;
        qint64 taux;
    };
    // The suspended contract gets no session and no entry, so it appears among the contracts but
    // on none of the statements.
    const Contrat contrats[] = {
        {"ctr_seed_001", "CTR-2025-001", "usr_enseignant", "actif", "Mathématiques", 2500},
        {"ctr_seed_002", "CTR-2025-002", "usr_enseignante2", "actif", "Physique-Chimie", 3000},
        {"ctr_seed_003", "CTR-2025-003", "usr_enseignante2", "suspendu", "Anglais", 2000},
    };
    // Contracts start a month before the oldest seeded month. Run in April 2026, `avant` is
    // 2026-02-01 and the start 2026-01-01, so they cover every month used below.
    for (const Contrat& c : contrats)
        school.putRecord(kContrats,
                         {{"id", c.id},
                          {"reference", c.reference},
                          {"enseignantId", c.enseignant},
                          {"statut", c.statut},
                          {"etablissementId", utf8(etab)},
                          {"anneeAcademique", utf8(annee)},
                          {"tauxHoraireFcfa", c.taux},
                          {"dateDebut", utf8(avant.addMonths(-1).toString(Qt::ISODate))},
                          {"dateFin", nullptr},
                          {"heuresHebdoPrevu", 6},
                          {"heuresMaxContrat", 200},
                          {"observations", nullptr},
                          {"discipline", c.discipline},
                          {"tauxIsbPourcent", 2.0}},
                         now);
    // Shared by all calls of the lambda below, which number the sessions sea_seed_1 to
    // sea_seed_12: four in each of three months.
    int n = 0;
    // Every session starts unpaid; payer later changes those of the lines it settles.
    const auto seance = [&](const char* contrat, const QDate& jour, double heures, const char* type) {
        school.putRecord(kSeances,
                         {{"id", utf8(QStringLiteral("sea_seed_%1").arg(++n))},
                          {"contratId", contrat},
                          {"heures", heures},
                          {"type", type},
                          {"statut", "saisie"},
                          {"date", utf8(jour.toString(Qt::ISODate))},
                          {"description", nullptr},
                          {"paiementId", nullptr},
                          {"etablissementId", utf8(etab)}},
                         now);
    };
    // Each month gets 6 hours for the first contract and 4.5 for the second, on the 3rd, 10th, 4th
    // and 11th. Those of the current month stay unpaid.
    for (const QDate& mois : {avant, precedent, debut}) {
        seance("ctr_seed_001", mois.addDays(2), 4, "cours_regulier");
        seance("ctr_seed_001", mois.addDays(9), 2, "remplacement");
        seance("ctr_seed_002", mois.addDays(3), 3, "cours_regulier");
        seance("ctr_seed_002", mois.addDays(10), 1.5, "surveillance");
    }
    // Rates of 0 make ligneEtat apply the contract's, and with no discipline in the entry it shows
    // the contract's too.
    const auto saisir = [&](const char* contrat, const QDate& mois, Json heures, qint64 avances) {
        const QString code = mois.toString(QStringLiteral("yyyy-MM"));
        school.putRecord(kSaisies,
                         {{"id", utf8(cleMois(QString::fromLatin1(contrat), code))},
                          {"contratId", contrat},
                          {"moisPaie", utf8(code)},
                          {"heures", std::move(heures)},
                          {"taux", {0, 0, 0}},
                          {"tauxIsbPourcent", 2.0},
                          {"avancesFcfa", avances},
                          {"autresRetenuesFcfa", 0},
                          {"autresRetenuesLibelle", nullptr}},
                         now);
    };
    // The last day of last month at 17:00 UTC. The month before is closed one month earlier, and
    // addMonths keeps to a real date: 31 March becomes 28 February in 2026.
    const QDateTime clotureLe(precedent.addMonths(1).addDays(-1), QTime(17, 0), Qt::UTC);
    for (const QDate& mois : {avant, precedent}) {
        const QString code = mois.toString(QStringLiteral("yyyy-MM"));
        // The entered hours need not match the sessions: here the total is 8, while the sessions
        // of the month add up to 6.
        saisir("ctr_seed_001", mois, {6, 2, 0}, 0);
        // At 3000 an hour, 4.5 and 1.5 hours give a gross of 18000 and an ISB of 360. The net is
        // 17640, or 12640 last month with the advance of 5000.
        saisir("ctr_seed_002", mois, {4.5, 0, 1.5}, mois == precedent ? 5000 : 0);
        fermer(school, etab, code,
               {{"le", horodatage(mois == precedent ? clotureLe : clotureLe.addMonths(-1))},
                {"par", "Abdoulaye Moussa"},
                {"motif", nullptr}},
               now);
        // Read after the closing, so the lines are the frozen ones: the two contracts with an
        // entry.
        const Json etat = etatJson(school, etab, code);
        for (const Json& ligne : etat["lignes"]) {
            // Last month, the second teacher is still to pay.
            if (mois == precedent && ligne["contratId"] == "ctr_seed_002")
                continue;
            // Paid in cash on the 3rd of the following month at 10:00 UTC, after the closing date;
            // the current month's statement stays open with no entry.
            payer(school, etab, code, ligne, QStringLiteral("especes"), std::nullopt,
                  QDateTime(mois.addMonths(1).addDays(2), QTime(10, 0), Qt::UTC));
        }
    }
}

// As for the accounts, the router asks only for a signed-in caller; each handler begins with
// refus, which decides by role.
void addVacatairesRoutes(DemoRouter& router) {
    using namespace vacataires_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/contrats"), A::SignedIn, listerContrats);
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/contrats"), A::SignedIn, creerContrat);
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/enseignants"), A::SignedIn, listerEnseignants);
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/seances"), A::SignedIn, listerSeances);
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/seances/lot"), A::SignedIn, saisirSeances);
    router.add(QStringLiteral("DELETE"), QStringLiteral("/vacataires/seances/{id}"), A::SignedIn, supprimerSeance);
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/etat-mensuel"), A::SignedIn, etatMensuel);
    router.add(QStringLiteral("PUT"), QStringLiteral("/vacataires/etat-mensuel"), A::SignedIn, saisirEtat);
    router.add(QStringLiteral("PUT"), QStringLiteral("/vacataires/colonnes-etat"), A::SignedIn, definirColonnes);
    // A month goes from entry to closing to payment. Correcting a paid line takes both a reopening
    // and the cancellation of its receipt, in either order, before saisirEtat accepts it again.
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/etat-mensuel/cloture"), A::SignedIn, cloturerEtat);
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/etat-mensuel/reouverture"), A::SignedIn,
               rouvrirEtat);
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/etat-mensuel/payer"), A::SignedIn, payerEtat);
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/contrats/{id}/quittances"), A::SignedIn,
               quittancesContrat);
    router.add(QStringLiteral("GET"), QStringLiteral("/vacataires/paiements/{id}/quittance"), A::SignedIn,
               quittanceDetail);
    router.add(QStringLiteral("POST"), QStringLiteral("/vacataires/paiements/{id}/annuler"), A::SignedIn,
               annulerPaiement);
}

} // namespace korvane::demo
