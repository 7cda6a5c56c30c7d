#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/ligne_tarifaire.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// The fee schedule of one class for one academic year.
struct GrilleTarifaire {
    // Empty for a schedule not yet created.
    QString id;
    QString classeId;
    QString anneeAcademique;
    QString etablissementId;
    std::vector<LigneTarifaire> lignes;
    bool actif = true;
    std::optional<QString> observations;

    // The sum of the compulsory lines: the gross amount a student owes.
    Montant montantTotalObligatoire() const;

    // The same schedule: only the ids are compared, whatever the lines.
    friend bool operator==(const GrilleTarifaire& a, const GrilleTarifaire& b) { return a.id == b.id; }
    friend size_t qHash(const GrilleTarifaire& g, size_t seed = 0) { return qHash(g.id, seed); }
};

} // namespace korvane

template <> struct std::hash<korvane::GrilleTarifaire> {
    std::size_t operator()(const korvane::GrilleTarifaire& g) const noexcept { return qHash(g.id); }
};
