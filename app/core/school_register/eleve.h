#pragma once

#include "core/school_register/statut_eleve.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// A parent or guardian of one student. Two parents are equal when their ids are.
struct ParentEleve {
    QString id{};
    QString nom{};
    QString prenoms{};
    LienParente lien = LienParente::autre;
    QString telephone{};
    std::optional<QString> email{};
    std::optional<QString> profession{};
    std::optional<QString> adresse{};
    std::optional<QString> numeroPiece{};
    bool estPrincipal = false;

    // "Awa DIALLO"
    QString nomComplet() const;
    // "M.", "Mme", or "" for autre.
    QString civilite() const;

    friend bool operator==(const ParentEleve& a, const ParentEleve& b) { return a.id == b.id; }
};

// A student with the parents attached to it. An empty matricule means the web service has not
// numbered the student yet. Two students are equal when their ids are.
struct Eleve {
    QString id{};
    QString matricule{};
    QString nom{};
    QString prenoms{};
    QDateTime dateNaissance{};
    Sexe sexe = Sexe::masculin;
    QString lieuNaissance{};
    QString nationalite{};
    QString etablissementId{};
    std::optional<QString> classeId{};
    StatutEleve statut = StatutEleve::inscrit;
    QDateTime dateInscription{};
    std::optional<QString> parentPrincipalId{};
    std::vector<ParentEleve> parents{};
    std::optional<QString> photoUrl{};
    std::optional<QString> observations{};

    QString nomComplet() const;
    // Whole years of age on the process clock's local date.
    int age() const;
    int ageAu(const QDate& aujourdHui) const;
    // The same student with other parents; nothing else is ever changed this way.
    Eleve copyWith(std::vector<ParentEleve> parents) const;

    friend bool operator==(const Eleve& a, const Eleve& b) { return a.id == b.id; }
};

} // namespace korvane

template <> struct std::hash<korvane::Eleve> {
    std::size_t operator()(const korvane::Eleve& e) const noexcept { return qHash(e.id); }
};
template <> struct std::hash<korvane::ParentEleve> {
    std::size_t operator()(const korvane::ParentEleve& p) const noexcept { return qHash(p.id); }
};
