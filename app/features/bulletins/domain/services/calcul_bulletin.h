#pragma once

// The report card and the class ranking, computed from rows already read: no store, no page.

#include "features/bulletins/domain/entities/bulletin.h"
#include "features/bulletins/domain/entities/matiere_classe.h"

#include <QHash>

#include <optional>
#include <vector>

namespace korvane {

// Average, lowest and highest grade of one assignment for one period, absent grades left out;
// all none without such a grade.
struct StatistiquesClasse {
    std::optional<double> moyenne{};
    std::optional<double> min{};
    std::optional<double> max{};
};

// One assignment of the class as the report card needs it. An assignment whose subject is
// missing locally comes with no subject and gives no line.
struct AffectationBulletin {
    MatiereClasse affectation{};
    std::optional<Matiere> matiere{};
    StatistiquesClasse statistiques{};
};

struct EnteteBulletin {
    QString nomComplet{};
    QString matricule{};
    QString classeId{};
    QString classeLibelle{};
    PeriodeEvaluation periode{};
};

class CalculBulletin {
public:
    // Lines by subject label in character-code order (É after Z); a later grade for the same
    // assignment replaces an earlier one.
    static Bulletin construire(const EnteteBulletin& entete,
                               const std::vector<AffectationBulletin>& affectations,
                               const std::vector<Note>& notesEleve, qint64 effectif);
};

// One grade as a ranking reads it: the student, the assignment, the value and the absence.
struct NoteClasse {
    QString eleveId{};
    QString matiereClasseId{};
    double valeur = 0.0;
    bool absent = false;
};

class CalculClassement {
public:
    // Best first, by the averages as printed: equal printed averages share a rank and the next
    // rank skips (1, 1, 3); ties keep the order of each student's first counted grade. Only
    // grades of the given assignments count (give the ones the report card counts), and a later
    // grade of a student for the same assignment replaces an earlier one, as on the card.
    static std::vector<RangEleve> classer(const std::vector<MatiereClasse>& affectations,
                                          const std::vector<Note>& notesClasse);
    static std::vector<RangEleve> classer(const std::vector<MatiereClasse>& affectations,
                                          const std::vector<NoteClasse>& notesClasse);
};

} // namespace korvane
