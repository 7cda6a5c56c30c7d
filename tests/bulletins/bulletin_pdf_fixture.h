/*
 * Builds report cards in memory from literal values, so tests can lay them out without a store.
 * The cards start from an empty one for a fixed student and term, and those with grades get their
 * lines from one line builder. Nothing is shared between calls: each returns its own value, which
 * a test may change freely.
 */
#pragma once

// Report cards built by hand, for the document and the consultation page.

#include "features/bulletins/domain/entities/bulletin.h"

#include <QString>

#include <optional>

namespace korvane::test {

inline PeriodeEvaluation premierTrimestre() {
    PeriodeEvaluation p;
    p.id = QStringLiteral("p1");
    p.type = TypePeriode::trimestre;
    p.ordre = 1;
    p.libelle = QStringLiteral("1er Trimestre");
    p.anneeAcademique = QStringLiteral("2025-2026");
    return p;
}

// A line has three states: a value gives a note, `absent` without a value gives a note with valeur
// 0 and the flag set, and neither gives no note at all, which means not graded.
inline LigneBulletin ligneBulletin(const QString& libelle, qint64 coefficient, std::optional<double> valeur,
                                   bool absent = false) {
    LigneBulletin l;
    l.matiere = Matiere{QStringLiteral("m-") + libelle, libelle, libelle};
    l.coefficient = coefficient;
    if (valeur || absent) {
        Note n;
        n.id = QStringLiteral("n-") + libelle;
        n.eleveId = QStringLiteral("e1");
        n.periodeId = QStringLiteral("p1");
        n.valeur = valeur.value_or(0);
        n.absent = absent;
        l.note = n;
    }
    return l;
}

inline Bulletin bulletinVide(qint64 effectif = 0) {
    Bulletin b;
    b.nomComplet = QStringLiteral("Awa DIALLO");
    b.matricule = QStringLiteral("24-001");
    b.classeId = QStringLiteral("c1");
    b.classeLibelle = QStringLiteral("Tle C");
    b.periode = premierTrimestre();
    b.effectif = effectif;
    return b;
}

// Points 93 over 8 coefficients: 11,63 and passable.
inline Bulletin bulletinFixture() {
    Bulletin b = bulletinVide(28);
    LigneBulletin maths = ligneBulletin(QStringLiteral("Maths"), 4, 12.5);
    maths.moyenneClasse = 11.256;
    maths.minClasse = 6;
    maths.maxClasse = 17.76;
    LigneBulletin francais = ligneBulletin(QStringLiteral("Français"), 3, 9.5);
    francais.moyenneClasse = 10.5;
    francais.minClasse = 6.25;
    francais.maxClasse = 15;
    // Only graded lines count: 9.5 × 3 + 12.5 × 4 + 14.5 × 1 = 93 over 3 + 4 + 1 = 8, so 11.625.
    // The absent and ungraded lines keep their coefficients of 2 out of it.
    b.lignes = {ligneBulletin(QStringLiteral("Anglais"), 2, std::nullopt, true), francais, maths,
                ligneBulletin(QStringLiteral("SVT"), 2, std::nullopt),
                ligneBulletin(QStringLiteral("Éducation physique"), 1, 14.5)};
    return b;
}

// One line whose grade makes the general average.
inline Bulletin bulletinMoyenne(double moyenne) {
    Bulletin b = bulletinVide(3);
    b.lignes = {ligneBulletin(QStringLiteral("Maths"), 1, moyenne)};
    return b;
}

} // namespace korvane::test
