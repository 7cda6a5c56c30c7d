#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane::demo {

class DemoSchool;
struct DemoCall;

// The classes of the clock's academic year (and two archived ones of the year before) and the
// students of the demonstration school, with their parents.
void seedEleves(DemoSchool& school, const QDateTime& now);

// "26-" in 2026-2027: the matricules of the year's enrolments begin with it.
QString prefixeMatricule(const QDateTime& now);

// The next free service matricule of the year, such as "26-0487".
QString prochainMatricule(DemoSchool& school, const QDateTime& now);

// Stores a student's record. When it moves the student (enrolled into a class, moved to another,
// taken out of one), the head counts of the classes it leaves and joins follow: every route that
// writes a student goes through here, so a class counts its students whichever route moved them.
void enregistrerEleve(DemoSchool& school, Json eleve, const QDateTime& now);

// Students and parents, written directly or pushed, are for the super administrator, the head
// of establishment and the censor; the refusal of anyone else.
std::optional<DemoReply> refusEcritureEleves(const DemoCall& call);

// Classes likewise.
std::optional<DemoReply> refusEcritureClasses(const DemoCall& call);

} // namespace korvane::demo
