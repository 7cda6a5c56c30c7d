#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane::demo {

class DemoSchool;
struct DemoCall;

// Where the grades live, under the synchronisation's names.
inline const QString collectionMatieres = QStringLiteral("matieres");
inline const QString collectionPeriodes = QStringLiteral("periodes");
inline const QString collectionAffectations = QStringLiteral("matieresClasses");
inline const QString collectionNotes = QStringLiteral("notes");

// Ten subjects of the school; for the clock's year and the one before, three terms (the first
// closed) and the subject assignments of the fourteen classes; the first-term grades of every
// student of Tle C and 3e A, a few absent.
void seedBulletins(DemoSchool& school, const QDateTime& now);

// The establishment of a subject assignment or a grade: that of the class it is taught in.
std::optional<QString> etablissementDeNote(DemoSchool& school, const QString& collection, const Json& record);

// Subjects and periods, written directly or pushed, are for the super administrator, the head of
// establishment and the censor; grades also for the teachers. The refusal of anyone else.
std::optional<DemoReply> refusEcritureMatieres(const DemoCall& call);
std::optional<DemoReply> refusEcriturePeriodes(const DemoCall& call);
std::optional<DemoReply> refusSaisieNotes(const DemoCall& call);

// A grade pushed by a synchronisation run ("note", "create" or "update") by an account that may
// grade (refusSaisieNotes): checked as the batch route checks one, stored under `entiteId`, or
// under the id of the grade already held for the same student, assignment and period. The
// refusal's text, or nothing once stored.
std::optional<QString> enregistrerNotePoussee(DemoCall& call, const QString& entiteId, const Json& payload);

} // namespace korvane::demo
