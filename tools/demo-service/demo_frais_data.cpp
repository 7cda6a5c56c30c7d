// The made-up fees of the demonstration school: one active schedule per class and year
// (registration and three dated tuition instalments, compulsory; canteen and transport,
// optional), payments for about two thirds of the students, and a few aids.

#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_school.h"

#include <set>

namespace korvane::demo {

namespace frais_data {

// Fills the school with schedules, then aids, then payments, in that order because a payment's
// amount comes from the schedule once the student's aids are taken off by compteDemo. The classes
// and students must be in the school beforehand. Variety comes from counters and remainders
// instead of chance, so the same students and the same clock give the same records. The year
// label, the receipt numbers and the search for the active schedule are offered to other code as
// well, and rest on the same label and number formats as the seeded records.
const QString grilles = QStringLiteral("grilles");
const QString paiements = QStringLiteral("paiements");
const QString aides = QStringLiteral("boursesRemises");

// The moment is turned to UTC before it is formatted, which is what makes the added Z true: 10:00
// at one hour ahead of UTC ends in T09:00:00.000Z.
QString iso(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json text(const QString& value) {
    return utf8(value);
}

// Tuition of a year by level: higher classes cost more.
qint64 scolariteDe(const QString& niveau) {
    // Only the beginning of the level is compared, so every level starting with the same word
    // costs the same. Anything else, an absent level included, falls to the lowest amount.
    if (niveau.startsWith(QLatin1String("lycee")))
        return 90000;
    if (niveau.startsWith(QLatin1String("college")))
        return 60000;
    return 36000;
}

Json ligne(const QString& id, const QString& grilleId, const char* type, const QString& libelle,
           qint64 montant, std::optional<QDateTime> echeance, bool obligatoire, int ordre) {
    return {{"id", text(id)},
            {"grilleId", text(grilleId)},
            {"type", type},
            {"libelle", text(libelle)},
            {"montant", montant},
            {"dateEcheance", echeance ? Json(text(iso(*echeance))) : Json(nullptr)},
            {"obligatoire", obligatoire},
            {"ordre", ordre}};
}

// The schedule of a class for the year beginning in `debut`.
void ajouterGrille(DemoSchool& school, const QDateTime& now, const Json& classe, int debut) {
    // grilleActive compares this label as text, so it must have exactly the form anneeAcademiqueDe
    // gives.
    const QString annee = QStringLiteral("%1-%2").arg(debut).arg(debut + 1);
    const QString classeId = textOf(classe, "id").value_or(QString());
    const QString id = QStringLiteral("grl_%1_%2").arg(classeId).arg(debut);
    // The division is a whole one: 90000, 60000 and 36000 give instalments of 30000, 20000 and
    // 12000. A yearly amount that three does not divide would lose its remainder.
    const qint64 tranche = scolariteDe(textOf(classe, "niveau").value_or(QString())) / 3;
    const auto date = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); };
    Json lignes = Json::array();
    auto push = [&](const char* suffixe, const char* type, const QString& libelle, qint64 montant,
                    std::optional<QDateTime> echeance, bool obligatoire) {
        // The schedule's id in front keeps line ids apart between classes and years. Payments
        // refer to a line by this id in their allocations.
        const QString ligneId = id + QLatin1String("_") + QLatin1String(suffixe);
        // size() is read before the line is added, so ordre starts at 0 for the registration and
        // follows the order of the calls below.
        lignes.push_back(
            ligne(ligneId, id, type, libelle, montant, echeance, obligatoire, int(lignes.size())));
    };
    push("ins", "inscription", QStringLiteral("Inscription"), 10000, std::nullopt, true);
    // The first instalment falls in the year's first calendar year and the other two in the next:
    // for 2026 they are due on 2026-10-15, 2027-01-15 and 2027-04-15.
    push("t1", "scolarite", QStringLiteral("Scolarité — 1ʳᵉ tranche"), tranche, date(debut, 10, 15), true);
    push("t2", "scolarite", QStringLiteral("Scolarité — 2ᵉ tranche"), tranche, date(debut + 1, 1, 15), true);
    push("t3", "scolarite", QStringLiteral("Scolarité — 3ᵉ tranche"), tranche, date(debut + 1, 4, 15), true);
    push("can", "cantine", QStringLiteral("Cantine"), 25000, std::nullopt, false);
    push("tra", "transport", QStringLiteral("Transport"), 30000, std::nullopt, false);
    school.putRecord(
        grilles,
        {{"id", text(id)},
         {"classeId", text(classeId)},
         {"anneeAcademique", text(annee)},
         {"etablissementId",
          textOf(classe, "etablissementId") ? Json(text(*textOf(classe, "etablissementId"))) : Json(nullptr)},
         {"actif", true},
         {"observations", nullptr},
         {"lignes", std::move(lignes)}},
        now);
}

Json paiement(const QString& id, const QString& numero, const Json& eleve, const QString& annee,
              qint64 montant, const char* mode, const char* statut, const QDateTime& date,
              const Json& allocations) {
    // Wrapped in QByteArray so that the text is compared; two plain char pointers would compare
    // their addresses.
    const bool banque = QByteArray(mode) == "cheque" || QByteArray(mode) == "virement";
    const bool mobile = QByteArray(mode) == "airtel_money" || QByteArray(mode) == "amanata";
    // The status decides the follow-up fields: valide fills the validation a day after payment,
    // annule the cancellation two days after, and the other statuses leave both null. Cash has no
    // transaction reference, and only the two mobile modes have a sender's number. The student is
    // const, so id and etablissementId must exist: indexing does not create them.
    Json p{
        {"id", text(id)},
        {"numeroRecu", text(numero)},
        {"eleveId", eleve["id"]},
        {"anneeAcademique", text(annee)},
        {"etablissementId", eleve["etablissementId"]},
        {"montantTotal", montant},
        {"mode", mode},
        {"statut", statut},
        {"datePaiement", text(iso(date))},
        {"encaissePar", "usr_caissier"},
        {"creePar", "usr_caissier"},
        {"allocations", allocations},
        {"referenceTransaction",
         banque || mobile ? Json(utf8(QStringLiteral("REF-%1").arg(id))) : Json(nullptr)},
        {"numeroTelephoneEmetteur", mobile ? Json("96112233") : Json(nullptr)},
        {"observations", nullptr},
        {"dateValidation", QByteArray(statut) == "valide" ? Json(text(iso(date.addDays(1)))) : Json(nullptr)},
        {"validePar", QByteArray(statut) == "valide" ? Json("usr_comptable") : Json(nullptr)},
        {"dateAnnulation", QByteArray(statut) == "annule" ? Json(text(iso(date.addDays(2)))) : Json(nullptr)},
        {"motifAnnulation",
         QByteArray(statut) == "annule" ? Json("Erreur de saisie du montant") : Json(nullptr)}};
    return p;
}

Json aide(const QString& id, const char* categorie, const char* type, const Json& eleve, const QString& annee,
          std::optional<qint64> montant, std::optional<double> pourcentage, Json limites, bool actif,
          const char* libelle) {
    // An aid is either an amount or a percentage, the other being null, as the calls in seedFrais
    // give one of the two. An empty limitesAuxTypes names no fee type, and a funding body is given
    // only to the bourse category.
    return {{"id", text(id)},
            {"categorie", categorie},
            {"type", type},
            {"eleveId", eleve["id"]},
            {"etablissementId", eleve["etablissementId"]},
            {"anneeAcademique", text(annee)},
            {"libelle", libelle},
            {"montant", montant ? Json(*montant) : Json(nullptr)},
            {"pourcentage", pourcentage ? Json(*pourcentage) : Json(nullptr)},
            {"limitesAuxTypes", std::move(limites)},
            {"organismeFinanceur", QByteArray(categorie) == "bourse" ? Json("État du Niger") : Json(nullptr)},
            {"observations", nullptr},
            {"actif", actif}};
}

} // namespace frais_data

QString anneeAcademiqueDe(const QDateTime& now) {
    // The local date counts, so the year turns at local midnight and not at midnight UTC.
    const QDate jour = now.toLocalTime().date();
    // Months before September belong to the year begun the autumn before: 31 August 2026 gives
    // 2025-2026.
    const int debut = jour.month() < 9 ? jour.year() - 1 : jour.year();
    return QStringLiteral("%1-%2").arg(debut).arg(debut + 1);
}

QString anneeAvant(const QString& annee) {
    const int debut = annee.left(4).toInt();
    return QStringLiteral("%1-%2").arg(debut - 1).arg(debut);
}

QString prochainNumeroRecu(DemoSchool& school, const QString& anneeAcademique) {
    using namespace frais_data;
    const QString prefixe = QStringLiteral("REC-") + anneeAcademique.left(4) + QLatin1Char('-');
    // Takes the highest number in use and not the count, so a gap is not filled again: after 00001
    // and 00004 comes 00005. An ending that is not a number reads as 0 and has no effect. Nothing
    // is reserved, so the payment must be stored before the next call or both get the same number.
    int dernier = 0;
    for (const DemoRecord& record : school.records(paiements)) {
        const QString numero = textOf(record.data, "numeroRecu").value_or(QString());
        if (numero.startsWith(prefixe))
            dernier = std::max(dernier, numero.mid(prefixe.size()).toInt());
    }
    // Five is a minimum width: after 99999 comes 100000, without a cut.
    return prefixe + QStringLiteral("%1").arg(dernier + 1, 5, 10, QLatin1Char('0'));
}

void seedFrais(DemoSchool& school, const QDateTime& now) {
    using namespace frais_data;
    const int debutCourant = anneeAcademiqueDe(now).left(4).toInt();
    // Held by value, so the walk does not depend on the school's own list while schedules are
    // being written.
    const std::vector<DemoRecord> classes = school.records(QStringLiteral("classes"));
    std::set<QString> classesTarifees;
    for (const DemoRecord& classe : classes) {
        if (!classe.data.value("actif", true))
            continue;
        // Entered before the skip below, so the class awaiting this year's schedule still counts
        // and its students get payments for last year.
        classesTarifees.insert(classe.id());
        for (const int debut : {debutCourant - 1, debutCourant}) {
            // One class waits for this year's schedule, so that creating one can be shown.
            if (debut == debutCourant && classe.id() == classeSansGrille)
                continue;
            ajouterGrille(school, now, classe.data, debut);
        }
    }

    // A few aids of the current year: a State scholarship, a girls' scholarship no longer active,
    // a sibling discount and a staff discount limited to tuition.
    const std::vector<DemoRecord> eleves = school.records(QStringLiteral("eleves"));
    const QString annee = anneeAcademiqueDe(now);
    int k = 0;
    for (const DemoRecord& record : eleves) {
        const Json& eleve = record.data;
        if (!textOf(eleve, "classeId") || textOf(eleve, "etablissementId") != DemoSchool::etablissementId)
            continue;
        // Counts only students of the demo establishment who have a class, so the aids go to the
        // second, fifth, eighth and eleventh of these. This is not the n of the payments loop,
        // which counts every student.
        ++k;
        const QString id = record.id();
        if (k == 2)
            school.putRecord(aides,
                             aide(QStringLiteral("aid_") + id + QStringLiteral("_b"), "bourse", "etat", eleve,
                                  annee, std::nullopt, 50.0, Json::array(), true, "Bourse d'État"),
                             now);
        else if (k == 5)
            school.putRecord(aides,
                             aide(QStringLiteral("aid_") + id + QStringLiteral("_b"), "bourse", "fille",
                                  eleve, annee, 20000, std::nullopt, Json::array(), false,
                                  "Bourse fille (suspendue)"),
                             now);
        else if (k == 8)
            school.putRecord(aides,
                             aide(QStringLiteral("aid_") + id + QStringLiteral("_r"), "remise", "fratrie",
                                  eleve, annee, 10000, std::nullopt, Json::array(), true,
                                  "Réduction fratrie"),
                             now);
        else if (k == 11)
            school.putRecord(aides,
                             aide(QStringLiteral("aid_") + id + QStringLiteral("_r"), "remise", "personnel",
                                  eleve, annee, std::nullopt, 25.0, Json::array({"scolarite"}), true,
                                  "Enfant du personnel"),
                             now);
        if (k > 11)
            break;
    }

    // The last receipt number given in each year; an absent year starts at 0, so its first receipt
    // is 00001.
    std::map<QString, int> numeros;
    int n = 0;
    for (const DemoRecord& record : eleves) {
        const Json& eleve = record.data;
        const auto classeId = textOf(eleve, "classeId");
        // Raised before any student is skipped, so n is the place in the whole list and every
        // choice below hangs on it. Adding or removing a student shifts the payments of those who
        // follow.
        ++n;
        if (!classeId || !classesTarifees.count(*classeId) || n % 3 == 0)
            continue;
        for (const int debut : {debutCourant - 1, debutCourant}) {
            const QString anneePayee = QStringLiteral("%1-%2").arg(debut).arg(debut + 1);
            const Json* grille = grilleActive(school, *classeId, anneePayee);
            // Reached for the current year of the class awaiting its schedule, whose students then
            // have last year's payments alone.
            if (!grille)
                continue;
            // Each instalment is paid at what the student owes on it once the aids are taken off,
            // so that no account is paid beyond its due.
            std::vector<const Json*> aidesDeLEleve;
            // The seeded aids carry the current year, so last year's instalments are met without
            // one. Suspended aids are passed to compteDemo along with the active ones.
            for (const DemoRecord& a : school.records(aides))
                if (textOf(a.data, "eleveId") == record.id() &&
                    textOf(a.data, "anneeAcademique") == anneePayee)
                    aidesDeLEleve.push_back(&a.data);
            const std::vector<TrancheDemo> tranches =
                compteDemo(grille, aidesDeLEleve, {}, anneePayee, now).tranches;
            const bool passee = debut < debutCourant;
            // Last year's files are settled; this year's go from the registration alone to settled.
            const std::size_t payees = passee || n % 7 == 1 ? tranches.size() : 1 + std::size_t(n % 3);
            const QDateTime debutAnnee(QDate(debut, 9, 20), QTime(9, 0), Qt::UTC);
            for (std::size_t i = 0; i < payees && i < tranches.size(); ++i) {
                // An instalment fully covered by aids gets no payment, but still uses up one of
                // the payees places.
                if (tranches[i].net <= 0)
                    continue;
                // Instalments lie 75 days apart, shifted per student: for n = 4 and i = 1 it is 79
                // days and 40 minutes after 20 September at 09:00, so 8 December at 09:40 UTC.
                // Should that be later than now, the same payment is set one day and five hours
                // before now.
                QDateTime date = debutAnnee.addDays(qint64(i) * 75 + n % 20).addSecs(qint64(n % 50) * 600);
                // A payment the calendar puts after today was taken in the last days, to the second.
                if (date > now)
                    date = QDateTime::fromSecsSinceEpoch(
                        now.toSecsSinceEpoch() - 3600 * qint64(1 + n % 24) - 86400 * qint64(i), Qt::UTC);
                const char* modes[] = {"especes", "especes", "airtel_money", "amanata", "cheque", "virement"};
                // especes stands twice in the list, so two of six remainders give cash. For n = 4
                // and i = 1 the remainder is 5, which gives virement.
                const char* mode = modes[(n + int(i)) % 6];
                // Last year's payments are all validated; this year's are when n + i is even, so n
                // = 4 with i = 1 stays enregistre.
                const char* statut = passee || (n + int(i)) % 2 == 0 ? "valide" : "enregistre";
                // Touches only the first instalment of this year, as for student 5; the next test,
                // met by student 8, comes later and would win if both held.
                if (!passee && i == 0 && n % 31 == 5)
                    statut = "annule";
                if (!passee && i == 0 && n % 43 == 8)
                    statut = "rembourse";
                const QString id = QStringLiteral("pai_%1_%2_%3").arg(record.id()).arg(debut).arg(i);
                // The extra pair of braces makes an array holding one object. The payment goes
                // whole to one line, so its allocations add up to its total.
                Json allocations = Json::array(
                    {{{"ligneTarifaireId", text(tranches[i].ligneId)}, {"montant", tranches[i].net}}});
                // Numbers run per year in the format prochainNumeroRecu reads, so receipts made
                // later carry on after the seeded ones.
                school.putRecord(paiements,
                                 paiement(id,
                                          QStringLiteral("REC-%1-%2")
                                              .arg(debut)
                                              .arg(++numeros[anneePayee], 5, 10, QLatin1Char('0')),
                                          eleve, anneePayee, tranches[i].net, mode, statut, date,
                                          allocations),
                                 now);
            }
        }
    }
}

const Json* grilleActive(DemoSchool& school, const QString& classeId, const QString& annee) {
    using namespace frais_data;
    // The first match is returned, so a class should have one active schedule per year; a record
    // without actif counts as active. The result points at the record's data and is not a copy,
    // and null means none was found, which callers must test.
    for (const DemoRecord& record : school.records(grilles)) {
        if (textOf(record.data, "classeId") == classeId && textOf(record.data, "anneeAcademique") == annee &&
            record.data.value("actif", true))
            return &record.data;
    }
    return nullptr;
}

} // namespace korvane::demo
