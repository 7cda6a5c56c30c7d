#pragma once

#include "features/bulletins/domain/entities/periode_enums.h"
#include "framework/json/precise_date_time.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// An evaluation period (a term or a semester) of an academic year. Two periods are equal when
// their ids are.
struct PeriodeEvaluation {
    QString id{};
    TypePeriode type = TypePeriode::trimestre;
    qint64 ordre = 1;
    QString libelle{};
    json::PreciseDateTime dateDebut{};
    json::PreciseDateTime dateFin{};
    QString anneeAcademique{};
    QString etablissementId{};
    StatutPeriode statut = StatutPeriode::ouverte;

    // "T2 2025-2026", "S1 2025-2026".
    QString codeAffichage() const;

    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> libelle{};
    };
    PeriodeEvaluation copyWith(const Changes& changes) const;

    friend bool operator==(const PeriodeEvaluation& a, const PeriodeEvaluation& b) { return a.id == b.id; }
};

} // namespace korvane

template <> struct std::hash<korvane::PeriodeEvaluation> {
    std::size_t operator()(const korvane::PeriodeEvaluation& p) const noexcept { return qHash(p.id); }
};
