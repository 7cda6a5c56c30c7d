#pragma once

// A computed report card, its subject lines, a ranking entry and the mentions. Nothing of these
// is stored: they are rebuilt from the local grades each time.

#include "core/utils/enumeration.h"
#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// The six mentions, best first; the order is also the colour index of the pages and documents.
class Mention : public Enumeration<Mention> {
public:
    enum Value { excellence, tresBien, bien, assezBien, passable, insuffisant };

    struct Entry : EnumEntry {
        // Lower bound out of 20.
        double seuil;
    };

    constexpr Mention(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    double seuil() const { return entry().seuil; }

    // The mention of an average as it is printed (two decimals): 9.996 prints "10,00" and is
    // passable, so the card never shows a figure beside a mention it does not reach.
    static Mention pourMoyenne(double moyenne);

    static constexpr const char* kNomType = "Mention";
    static constexpr std::array<Entry, 6> kEntries{{
        {{"excellence", "excellence", "Excellence"}, 18.0},
        {{"tresBien", "tresBien", "Très Bien"}, 16.0},
        {{"bien", "bien", "Bien"}, 14.0},
        {{"assezBien", "assezBien", "Assez Bien"}, 12.0},
        {{"passable", "passable", "Passable"}, 10.0},
        {{"insuffisant", "insuffisant", "Insuffisant"}, 0.0},
    }};

private:
    Value value_;
};

// Points and coefficients of one student's counted grades. The report card and the class ranking
// both take a student's average from here, so the two can never disagree.
class CumulMoyenne {
public:
    // An absent grade counts for nothing.
    void ajouter(const Note& note, qint64 coefficient) { ajouter(note.valeur, note.absent, coefficient); }
    void ajouter(double valeur, bool absent, qint64 coefficient);

    double points() const { return points_; }
    qint64 coefficients() const { return coefficients_; }
    bool aDesNotes() const { return coefficients_ > 0; }
    // Unrounded; 0 without a counted grade.
    double moyenne() const;
    // The average as printed, in hundredths: what mentions and ranks compare.
    qint64 moyenneCentiemes() const;

private:
    double points_ = 0.0;
    qint64 coefficients_ = 0;
};

struct LigneBulletin {
    Matiere matiere{};
    qint64 coefficient = 1;
    std::optional<Note> note{};
    // Over the assignment's grades of the period that are not absent, whoever the student.
    std::optional<double> moyenneClasse{};
    std::optional<double> maxClasse{};
    std::optional<double> minClasse{};

    // "—", "Absent", then from "Excellent travail" down to "Résultats insuffisants" by the grade
    // as printed.
    QString appreciationAuto() const;
};

struct Bulletin {
    QString nomComplet{};
    QString matricule{};
    QString classeId{};
    QString classeLibelle{};
    PeriodeEvaluation periode{};
    std::vector<LigneBulletin> lignes{};
    qint64 effectif = 0;

    double totalPoints() const { return cumul().points(); }
    qint64 totalCoefficients() const { return cumul().coefficients(); }
    // Unrounded; every display rounds it to two decimals.
    double moyenneGenerale() const { return cumul().moyenne(); }
    Mention mention() const;

private:
    CumulMoyenne cumul() const;
};

struct RangEleve {
    QString eleveId{};
    qint64 rang = 1;
    qint64 total = 0;

    // "3/28"
    QString rangAffichage() const;

    friend bool operator==(const RangEleve&, const RangEleve&) = default;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(Mention)
