#pragma once

#include "core/school_register/niveau_scolaire.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// A class of one academic year. Two classes are equal when their ids are.
struct Classe {
    QString id{};
    QString nom{};
    NiveauScolaire niveau = NiveauScolaire::sixieme;
    std::optional<FiliereClasse> filiere{};
    QString anneeAcademique{};
    QString etablissementId{};
    qint64 effectifMax = 60;
    qint64 effectifActuel = 0;
    bool actif = true;

    // "Tle C · Scientifique (C/D) · 2025-2026", or "6e A · 2025-2026" without a stream.
    QString libelleAffichage() const;

    friend bool operator==(const Classe& a, const Classe& b) { return a.id == b.id; }
};

// The positions of `classes` in the order every class list offers them: by level (préscolaire first,
// master 2 last), then by name regardless of case, then by year label; equal classes keep their order.
std::vector<std::size_t> levelOrder(const std::vector<Classe>& classes);

} // namespace korvane

template <> struct std::hash<korvane::Classe> {
    std::size_t operator()(const korvane::Classe& c) const noexcept { return qHash(c.id); }
};
