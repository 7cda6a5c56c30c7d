// The student account, worked out from the demo schedules, aids and payments, and the
// reductions that the account page adds and withdraws.

#include "demo-service/demo_access.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "framework/numbers/proportional_shares.h"

#include <algorithm>
#include <cmath>

namespace korvane::demo {

namespace compte_eleve_routes {

// Works out a student's fee account anew on each request and stores or withdraws the reductions
// that enter into it. The account route picks the student's schedule, aids and payments of one
// year, hands them to compteDemo and turns the resulting CompteDemo into JSON. compteDemo builds
// the instalments first, then spreads the aids over them, then applies the payments, and only then
// derives nets, remainders and statuses, so that order must hold. The reduction routes touch
// nothing but the stored aids: an account shows their effect the next time it is computed.
const QString paiements = QStringLiteral("paiements");
const QString aides = QStringLiteral("boursesRemises");

// Cashiers may read accounts although accordeDesReductions leaves them out: they can consult what
// is due but not change it.
bool litLesComptes(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "comptable", "caissier"});
}

bool accordeDesReductions(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "comptable"});
}

qint64 entier(const Json& object, const char* key) {
    const Json v = object.value(key, Json());
    return v.is_number() ? qint64(v.get<double>()) : 0;
}

// The Z is added as plain text, so the conversion to UTC has to come first; otherwise a local time
// would be labelled as UTC.
QString iso(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// What an aid takes off: a fixed amount up to its base, else its percentage of the base, the base
// being the compulsory lines of its fee types (all of them without types).
qint64 montantCalcule(const Json& aide, const std::vector<TrancheDemo>& tranches,
                      std::vector<qint64>* parTranche) {
    // Entries that are not text are skipped. A list left empty by this means no restriction, so
    // the aid then covers every line.
    QStringList limites;
    for (const Json& code : aide.value("limitesAuxTypes", Json::array()))
        if (code.is_string())
            limites << QString::fromStdString(code.get<std::string>());
    // The base is the gross of the covered lines, before any other aid, so aids do not compound
    // and their order does not change what each is worth. When no line has a listed type the base
    // stays 0 and the aid takes off nothing.
    qint64 base = 0;
    std::vector<std::size_t> visees;
    for (std::size_t i = 0; i < tranches.size(); ++i)
        if (limites.isEmpty() || limites.contains(tranches[i].type)) {
            base += tranches[i].brut;
            visees.push_back(i);
        }
    const qint64 montant = montantAide(aide, base);
    // parTranche is added to, not overwritten, because compteDemo passes the same vector for each
    // aid. It must already have one entry per instalment. With a zero base there is nothing to
    // share out.
    if (parTranche && base > 0) {
        // Spread over the lines in proportion as the client spreads it, so that its instalments
        // and this account agree to the franc.
        std::vector<std::int64_t> poids(tranches.size(), 0);
        // Lines that are not covered keep a weight of 0, which keeps the weights and the parts at
        // the same indexes as the instalments.
        for (const std::size_t i : visees)
            poids[i] = tranches[i].brut;
        // Rounding each part on its own could lose or add a franc. By largest remainder, 100 over
        // three equal lines gives two parts of 33 and one of 34, which add up to 100 again.
        const std::vector<std::int64_t> parts = shares::byLargestRemainder(montant, poids);
        for (std::size_t i = 0; i < parts.size(); ++i)
            (*parTranche)[i] += parts[i];
    }
    return montant;
}

// Shows the stored terms next to the computed amount. "montant" is the amount as granted, null for
// a percentage, while "montantCalcule" is what it comes to on this student's schedule.
Json reductionJson(const Json& aide, qint64 calcule) {
    return {{"id", aide.value("id", Json())},
            {"categorie", aide.value("categorie", Json())},
            {"type", aide.value("type", Json())},
            {"libelle", aide.value("libelle", Json())},
            {"pourcentage", aide.value("pourcentage", Json())},
            {"montant", aide.value("montant", Json())},
            {"montantCalcule", calcule},
            {"limitesAuxTypes", aide.value("limitesAuxTypes", Json::array())},
            {"organismeFinanceur", aide.value("organismeFinanceur", Json())}};
}

DemoReply compteEleve(DemoCall& call) {
    if (!litLesComptes(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé à la comptabilité de l'établissement."));
    // The role is tested before the lookup, so a caller without access gets the same refusal
    // whether or not the student exists. The establishment can only be tested once the record is
    // found.
    const DemoRecord* eleve =
        call.school.findRecord(QStringLiteral("eleves"), call.param(QStringLiteral("id")));
    if (!eleve)
        return DemoReply::notFound(QStringLiteral("Élève introuvable."));
    if (!voit(*call.caller, eleve->data))
        return DemoReply::forbidden(QStringLiteral("Cet élève appartient à un autre établissement."));
    const QString eleveId = eleve->id();
    // Without the query parameter the year is that of the service's clock, not the system date.
    const QString annee =
        call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(anneeAcademiqueDe(call.now));
    const auto classeId = textOf(eleve->data, "classeId");
    const DemoRecord* classe =
        classeId ? call.school.findRecord(QStringLiteral("classes"), *classeId) : nullptr;
    // The schedule is looked up by class and year. It stays null for a student without a class,
    // and compteDemo accepts that.
    const Json* grille = classeId ? grilleActive(call.school, *classeId, annee) : nullptr;

    Json corps = Json::object();
    corps["eleve"] = {{"id", utf8(eleveId)},
                      {"etablissementId", eleve->data.value("etablissementId", Json())},
                      {"prenoms", eleve->data.value("prenoms", Json())},
                      {"nom", eleve->data.value("nom", Json())},
                      {"matricule", eleve->data.value("matricule", Json())},
                      {"classeNom", classe ? classe->data.value("nom", Json()) : Json(nullptr)}};
    corps["anneeAcademique"] = utf8(annee);

    // Gathers pointers into the school's own records, without copying them. They serve only within
    // this request, which writes nothing to the school while they are in use.
    const auto deLEleve = [&](const QString& collection) {
        std::vector<const Json*> out;
        for (const DemoRecord& record : call.school.records(collection))
            if (textOf(record.data, "eleveId") == eleveId && textOf(record.data, "anneeAcademique") == annee)
                out.push_back(&record.data);
        return out;
    };
    const std::vector<const Json*> recusDeLAnnee = deLEleve(paiements);
    const CompteDemo compte = compteDemo(grille, deLEleve(aides), recusDeLAnnee, annee, call.now);

    // Sorts a copy for display, most recent first. The dates are compared as text, which follows
    // time as long as they share one ISO form. Receipts without a date come last, and equal dates
    // keep their stored order.
    std::vector<const Json*> recus = recusDeLAnnee;
    std::stable_sort(recus.begin(), recus.end(), [](const Json* a, const Json* b) {
        return textOf(*a, "datePaiement").value_or(QString()) >
               textOf(*b, "datePaiement").value_or(QString());
    });
    Json listePaiements = Json::array();
    // Receipts of any status are listed, even those that paiementCompte leaves out of the totals,
    // so the list may add up to more than "paye".
    for (const Json* p : recus)
        listePaiements.push_back({{"id", p->value("id", Json())},
                                  {"numeroRecu", p->value("numeroRecu", Json())},
                                  {"datePaiement", p->value("datePaiement", Json())},
                                  {"montant", entier(*p, "montantTotal")},
                                  {"mode", p->value("mode", Json())},
                                  {"statut", p->value("statut", Json())}});

    Json echeances = Json::array();
    std::optional<Json> prochaine;
    for (std::size_t i = 0; i < compte.tranches.size(); ++i) {
        const TrancheDemo& t = compte.tranches[i];
        echeances.push_back({{"numeroTranche", int(i) + 1},
                             {"libelle", utf8(t.libelle)},
                             {"dateEcheance", utf8(iso(t.date))},
                             {"brut", t.brut},
                             {"reduction", t.reduction},
                             {"net", t.net},
                             {"paye", t.paye},
                             {"reste", t.reste},
                             {"statut", t.statut}});
        // Takes the first unpaid line in schedule order, which is not necessarily the one with the
        // earliest date.
        if (t.reste > 0 && !prochaine)
            prochaine =
                Json{{"numeroTranche", int(i) + 1}, {"reste", t.reste}, {"dateEcheance", utf8(iso(t.date))}};
    }
    corps["totaux"] = {{"brut", compte.brut},   {"reductions", compte.reductionsRetenues},
                       {"net", compte.net},     {"paye", compte.paye},
                       {"reste", compte.reste}, {"tropPercu", compte.tropPercu}};
    corps["statut"] = compte.statut;
    // The message tells apart the two reasons for a missing schedule: the class has none for that
    // year, or the student has no class.
    if (!grille)
        corps["message"] =
            classeId ? utf8(QStringLiteral("La classe de l'élève n'a pas de grille tarifaire %1.").arg(annee))
                     : utf8(QStringLiteral("L'élève n'est inscrit dans aucune classe."));
    corps["echeances"] = std::move(echeances);
    corps["reductions"] = compte.reductions;
    corps["paiements"] = std::move(listePaiements);
    corps["prochaineEcheance"] = prochaine ? *prochaine : Json(nullptr);
    return DemoReply::ok(std::move(corps));
}

DemoReply ajouterReduction(DemoCall& call) {
    if (auto refus = refusAjoutReduction(call))
        return *refus;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    // Errors are gathered by field and returned together, so a form can show all of them after one
    // attempt.
    Json details = Json::object();
    for (const char* cle : {"type", "eleveId", "anneeAcademique"}) {
        const auto v = textOf(*body, cle);
        if (!v || v->trimmed().isEmpty())
            details[cle] = "Ce champ est requis.";
    }
    const auto categorie = textOf(*body, "categorie");
    // A missing category is an empty optional, which differs from both values and is therefore
    // refused here too.
    if (categorie != QStringLiteral("bourse") && categorie != QStringLiteral("remise"))
        details["categorie"] = "Catégorie attendue : bourse ou remise.";
    const Json pourcentage = body->value("pourcentage", Json());
    // Null means not given. Otherwise the percentage must be above 0 and at most 100: 100 passes,
    // 0 does not.
    if (!pourcentage.is_null() &&
        (!pourcentage.is_number() || pourcentage.get<double>() <= 0 || pourcentage.get<double>() > 100))
        details["pourcentage"] = "Le pourcentage doit être compris entre 0 et 100.";
    const Json montant = body->value("montant", Json());
    // Only JSON integers pass: 5000 is accepted, 5000.0 is not, nor is 0.
    if (!montant.is_null() && (!montant.is_number_integer() || montant.get<qint64>() < 1))
        details["montant"] = "Le montant doit être un entier positif.";
    // At least one of the two is needed. Both may be given, in which case montantAide uses the
    // amount and ignores the percentage.
    if (pourcentage.is_null() && montant.is_null())
        details["montant"] = "Un pourcentage ou un montant est requis.";
    if (!details.empty())
        return invalide(std::move(details));
    // The optional can be dereferenced because the required-field check above has already turned
    // away a body without eleveId.
    const DemoRecord* eleve = call.school.findRecord(QStringLiteral("eleves"), *textOf(*body, "eleveId"));
    if (!eleve)
        return DemoReply::notFound(QStringLiteral("Élève introuvable."));
    if (!voit(*call.caller, eleve->data))
        return DemoReply::forbidden(QStringLiteral("Cet élève appartient à un autre établissement."));
    // A client may choose the id itself. Sending the same one again then gets a 409 instead of
    // granting the reduction twice. Without one, the id comes from the number of stored aids: with
    // 4 stored it is br_srv_5. Withdrawn aids stay in the collection and still count.
    QString id = textOf(*body, "id").value_or(QString());
    if (id.isEmpty())
        id = QStringLiteral("br_srv_%1").arg(call.school.records(aides).size() + 1);
    if (call.school.findRecord(aides, id))
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Cette réduction a déjà été enregistrée."));
    // The body is kept as sent, then the fields that the service decides are written over it.
    // Whatever the client put for the establishment, the active flag or the grantor is replaced,
    // so this must come after the copy.
    Json aide = *body;
    aide["id"] = utf8(id);
    aide["etablissementId"] = eleve->data.value("etablissementId", Json());
    aide["actif"] = true;
    aide["accordePar"] = utf8(call.caller->id);
    call.school.putRecord(aides, aide, call.now);
    return {201, std::move(aide)};
}

DemoReply retirerReduction(DemoCall& call) {
    if (auto refus = refusRetraitReduction(call))
        return *refus;
    DemoRecord* aide = call.school.findRecord(aides, call.param(QStringLiteral("id")));
    if (!aide)
        return DemoReply::notFound(QStringLiteral("Réduction introuvable."));
    // The check bears on the establishment written into the aid when it was granted, so the
    // student's record is not needed here.
    if (!voit(*call.caller, aide->data))
        return DemoReply::forbidden(QStringLiteral("Cette réduction appartient à un autre établissement."));
    // Kept in the history, no longer counted.
    Json retiree = aide->data;
    // The false flag is what makes compteDemo skip the aid; the record itself and its id remain.
    retiree["actif"] = false;
    retiree["dateRetrait"] = utf8(iso(call.now));
    retiree["retirePar"] = utf8(call.caller->id);
    call.school.putRecord(aides, retiree, call.now);
    return DemoReply::ok(std::move(retiree));
}

} // namespace compte_eleve_routes

// An empty result means the caller may go on. Only the role is judged here: the establishment
// depends on the record concerned and is left to the caller.
std::optional<DemoReply> refusAjoutReduction(const DemoCall& call) {
    if (!compte_eleve_routes::accordeDesReductions(*call.caller))
        return DemoReply::forbidden(
            QStringLiteral("Seuls la direction et la comptabilité accordent des réductions."));
    return std::nullopt;
}

std::optional<DemoReply> refusRetraitReduction(const DemoCall& call) {
    if (!compte_eleve_routes::accordeDesReductions(*call.caller))
        return DemoReply::forbidden(
            QStringLiteral("Seuls la direction et la comptabilité retirent des réductions."));
    return std::nullopt;
}

qint64 montantAide(const Json& aide, qint64 base) {
    using compte_eleve_routes::entier;
    // The amount is looked at first, so it wins over a percentage. It cannot exceed the base: 50
    // 000 granted on lines worth 30 000 takes off 30 000.
    if (aide.value("montant", Json()).is_number())
        return std::min(base, entier(aide, "montant"));
    // Multiplying before dividing keeps the half exact: 15 % of 12 350 is 185 250 / 100 = 1 852.5,
    // rounded to 1 853.
    if (aide.value("pourcentage", Json()).is_number())
        return std::llround(double(base) * aide["pourcentage"].get<double>() / 100.0);
    return 0;
}

bool paiementCompte(const Json& paiement) {
    // A payment without a status is read as empty text and does not count.
    const auto statut = textOf(paiement, "statut").value_or(QString());
    return statut == QLatin1String("enregistre") || statut == QLatin1String("valide");
}

CompteDemo compteDemo(const Json* grille, const std::vector<const Json*>& aidesDeLEleve,
                      const std::vector<const Json*>& paiementsDeLEleve, const QString& annee,
                      const QDateTime& now) {
    using namespace compte_eleve_routes;
    CompteDemo compte;
    // The instalments: the compulsory lines of the class's schedule, in order.
    std::vector<TrancheDemo>& tranches = compte.tranches;
    // 1 September of the year's first half, "2026-2027" giving 2026. It stands in for a due date
    // that is absent or unreadable, so each instalment has a valid date to compare with the clock.
    const QDateTime rentree(QDate(annee.left(4).toInt(), 9, 1), QTime(0, 0), Qt::UTC);
    if (grille)
        for (const Json& ligne : grille->value("lignes", Json::array())) {
            // A line that does not say whether it is compulsory is taken as compulsory.
            if (!ligne.is_object() || !ligne.value("obligatoire", true))
                continue;
            TrancheDemo t;
            t.ligneId = textOf(ligne, "id").value_or(QString());
            t.type = textOf(ligne, "type").value_or(QString());
            t.libelle = textOf(ligne, "libelle").value_or(QString());
            const auto date = textOf(ligne, "dateEcheance");
            t.date = date ? QDateTime::fromString(*date, Qt::ISODateWithMs) : rentree;
            if (!t.date.isValid())
                t.date = rentree;
            t.brut = entier(ligne, "montant");
            tranches.push_back(t);
        }

    // Active aids of the year; withdrawn ones stay in the history and no longer count.
    std::vector<qint64> reductionsParTranche(tranches.size(), 0);
    // Each aid is reckoned on the gross, so together they may exceed it: 60 % and 50 % of 100 000
    // make 110 000. The running total is left as it is here; the caps come later, per line and on
    // the whole.
    qint64 totalReductions = 0;
    for (const Json* aide : aidesDeLEleve) {
        if (!aide->value("actif", true))
            continue;
        const qint64 calcule = montantCalcule(*aide, tranches, &reductionsParTranche);
        totalReductions += calcule;
        compte.reductions.push_back(reductionJson(*aide, calcule));
    }

    for (const Json* p : paiementsDeLEleve) {
        if (!paiementCompte(*p))
            continue;
        // The account counts the whole receipt, while the instalments receive only what its
        // allocations assign to them by line id. An amount allocated to no line of this schedule
        // therefore shows in the account's total alone.
        compte.paye += entier(*p, "montantTotal");
        for (const Json& a : p->value("allocations", Json::array()))
            for (TrancheDemo& t : tranches)
                if (a.is_object() && textOf(a, "ligneTarifaireId") == t.ligneId)
                    t.paye += entier(a, "montant");
    }

    // What was paid beyond a line's net goes to the next lines still due, in order.
    qint64 surplus = 0;
    for (std::size_t i = 0; i < tranches.size(); ++i) {
        TrancheDemo& t = tranches[i];
        // The same figure as the net set in the next loop, needed already here to know where the
        // surplus starts.
        const qint64 du = t.brut - std::min(reductionsParTranche[i], t.brut);
        // With two lines of 50 000 net and 70 000 paid on the first, the first keeps 50 000 and
        // the second receives 20 000. The surplus only moves forward. What remains after the last
        // line belongs to no instalment and appears only in the account's overpayment.
        t.paye += surplus;
        surplus = std::max<qint64>(0, t.paye - du);
        t.paye -= surplus;
    }

    bool enRetard = false;
    for (std::size_t i = 0; i < tranches.size(); ++i) {
        TrancheDemo& t = tranches[i];
        t.reduction = std::min(reductionsParTranche[i], t.brut);
        compte.brut += t.brut;
        t.net = t.brut - t.reduction;
        t.reste = std::max<qint64>(0, t.net - t.paye);
        // The order decides. A line with nothing left is settled even past its date, and a line
        // partly paid past its date is late, not partial. Only the day counts, so a line due today
        // is not late yet.
        t.statut = t.reste == 0                 ? "soldee"
                   : t.date.date() < now.date() ? "en_retard"
                   : t.paye > 0                 ? "partielle"
                                                : "a_venir";
        // statut is a plain C string, so comparing it directly would compare addresses; QByteArray
        // compares the text.
        enRetard = enRetard || QByteArray(t.statut) == "en_retard";
    }
    // With the 110 000 of aids on 100 000 gross, only 100 000 is retained and the net is 0, not
    // negative.
    compte.reductionsRetenues = std::min(totalReductions, compte.brut);
    compte.net = std::max<qint64>(0, compte.brut - compte.reductionsRetenues);
    compte.reste = std::max<qint64>(0, compte.net - compte.paye);
    // The remainder and the overpayment are never both above zero, since one is net less paid and
    // the other paid less net.
    compte.tropPercu = std::max<qint64>(0, compte.paye - compte.net);
    // A net of 0 also leaves nothing to pay, so the exemption must be tested before "solde".
    // Without a schedule the default status stays, the net is 0 and any payment counted shows as
    // overpaid.
    if (grille)
        compte.statut = compte.net == 0     ? "exonere"
                        : compte.reste == 0 ? "solde"
                        : enRetard          ? "en_retard"
                                            : "a_jour";
    return compte;
}

void addCompteEleveRoutes(DemoRouter& router) {
    using namespace compte_eleve_routes;
    using A = DemoRouter::Access;
    // The routes ask only for a signed-in caller; the handlers test role and establishment
    // themselves, and a new handler here must do the same. The name in braces has to match the one
    // the handler passes to call.param.
    router.add(QStringLiteral("GET"), QStringLiteral("/frais/comptes/{id}"), A::SignedIn, compteEleve);
    router.add(QStringLiteral("POST"), QStringLiteral("/frais/bourses-remises"), A::SignedIn,
               ajouterReduction);
    router.add(QStringLiteral("DELETE"), QStringLiteral("/frais/bourses-remises/{id}"), A::SignedIn,
               retirerReduction);
}

} // namespace korvane::demo
