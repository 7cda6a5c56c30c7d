#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane::demo {

class DemoSchool;
struct DemoCall;

// The academic year of a moment, as the client works it out ("2026-2027" from 1 September 2026).
QString anneeAcademiqueDe(const QDateTime& now);
// The year before a year label: "2025-2026" for "2026-2027".
QString anneeAvant(const QString& annee);

// The demo class without a schedule of the current year.
inline const QString classeSansGrille = QStringLiteral("cls_lp_tlc");

// Fee schedules of every demo class for the current year (but classeSansGrille) and the year before, payments
// for about two thirds of the students, and a few scholarships and discounts.
void seedFrais(DemoSchool& school, const QDateTime& now);

// The service's next receipt number of a year: "REC-2026-00042".
QString prochainNumeroRecu(DemoSchool& school, const QString& anneeAcademique);

// The fee schedule in force for a class and a year, or null.
const Json* grilleActive(DemoSchool& school, const QString& classeId, const QString& annee);

// What a payment's creation says, without what the service gives it (its receipt number) and what
// the journal changes later (its status, validation and cancellation): a creation sent again,
// directly or by a run, is the same payment when this matches.
Json contenuCreation(Json paiement);

// Schedules, payments and aids, read or written directly or pushed, are for the fees roles (super
// administrator, head of establishment, accountant, cashier); the refusal of anyone else.
std::optional<DemoReply> refusFrais(const DemoCall& call);
// The instalments are generated for the fees roles and the class writers' censor, who assigns
// students; the refusal of anyone else.
std::optional<DemoReply> refusGenererEcheances(const DemoCall& call);

} // namespace korvane::demo
