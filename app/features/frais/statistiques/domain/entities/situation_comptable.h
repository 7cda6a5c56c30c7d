#pragma once

#include "core/pdf/en_tete_etablissement.h"
#include "core/utils/montant.h"
#include "framework/json/json_reading.h"

#include <QString>

#include <vector>

namespace korvane {

// One student's fees of the year as the web service computed them, in whole francs CFA.
struct LigneSituation {
    QString nomComplet{};
    Montant scolarite;
    Montant dejaPaye;
    Montant solde;

    bool operator==(const LigneSituation&) const = default;
};

// One class, its students in the answer's order and its totals as the service gives them
// (never added up here).
struct ClasseSituation {
    QString classe{};
    std::vector<LigneSituation> eleves{};
    Montant scolarite;
    Montant dejaPaye;
    Montant solde;
    Montant moyenneScolarite;

    bool operator==(const ClasseSituation&) const = default;
};

// The establishment's detailed statement of school fees for one academic year.
class SituationComptable {
public:
    // Missing keys read as their defaults; a number may come as decimal text, anything else
    // that is no number reads 0. A value of the wrong kind where an object, an array or a
    // text is expected throws json::JsonShapeError.
    static SituationComptable fromJson(const json::Json& json);

    const EnTeteEtablissement& etablissement() const { return etablissement_; }
    const QString& anneeAcademique() const { return anneeAcademique_; }
    const std::vector<ClasseSituation>& groupes() const { return groupes_; }
    Montant scolarite() const { return scolarite_; }
    Montant dejaPaye() const { return dejaPaye_; }
    Montant solde() const { return solde_; }
    Montant moyenneScolarite() const { return moyenneScolarite_; }
    // Paid beyond what was due; not part of dejaPaye.
    Montant tropPercu() const { return tropPercu_; }
    // The student lines over all classes.
    int effectif() const;

    // A number of the answer: a JSON number's integer part, else its text form read as a
    // plain decimal integer, else 0.
    static Montant lireMontant(const json::Json& objet, const char* cle);

private:
    EnTeteEtablissement etablissement_{};
    QString anneeAcademique_{};
    std::vector<ClasseSituation> groupes_{};
    Montant scolarite_;
    Montant dejaPaye_;
    Montant solde_;
    Montant moyenneScolarite_;
    Montant tropPercu_;
};

} // namespace korvane
