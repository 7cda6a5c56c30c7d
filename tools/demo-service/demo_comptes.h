#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::demo {

struct DemoCall;

// One compulsory line of a student's schedule, as the student's account reckons it.
struct TrancheDemo {
    QString ligneId;
    QString type;
    QString libelle;
    QDateTime date;
    qint64 brut = 0;
    qint64 reduction = 0;
    qint64 net = 0;
    qint64 paye = 0;
    qint64 reste = 0;
    const char* statut = "a_venir"; // "soldee", "en_retard", "partielle" or "a_venir"
};

// A student's fees of one year: the schedule's compulsory lines, less the active aids, against the
// payments counted (registered or validated). The figures of the account page, the statistics and
// the accounting situation come from here.
struct CompteDemo {
    std::vector<TrancheDemo> tranches;
    Json reductions = Json::array(); // each active aid with what it takes off ("montantCalcule")
    qint64 brut = 0;
    qint64 reductionsRetenues = 0;
    qint64 net = 0;
    qint64 paye = 0;
    qint64 reste = 0;
    qint64 tropPercu = 0;
    // "exonere", "solde", "en_retard" or "a_jour"; "sans_echeancier" without a schedule.
    const char* statut = "sans_echeancier";
};

// `grille` may be null (no schedule that year); `aides` and `paiements` are the student's records
// of that year, in any status.
CompteDemo compteDemo(const Json* grille, const std::vector<const Json*>& aides,
                      const std::vector<const Json*>& paiements, const QString& annee, const QDateTime& now);

// What an aid takes off `base`, the lines it covers: a fixed amount up to the base, else its
// percentage of the base rounded to the franc, a half away from zero, as the cash desk reckons it.
qint64 montantAide(const Json& aide, qint64 base);

// Whether a payment counts as collected: registered or validated.
bool paiementCompte(const Json& paiement);

// Reductions, written directly or pushed, are granted and withdrawn by the super administrator,
// the head of establishment and the accountant; the refusal of anyone else.
std::optional<DemoReply> refusAjoutReduction(const DemoCall& call);
std::optional<DemoReply> refusRetraitReduction(const DemoCall& call);

} // namespace korvane::demo
