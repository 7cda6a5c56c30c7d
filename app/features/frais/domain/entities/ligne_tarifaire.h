#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/type_frais.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane {

// One fee line of a schedule; payments are allocated to it by id.
struct LigneTarifaire {
    QString id;
    TypeFrais type = TypeFrais::autre;
    QString libelle;
    Montant montant;
    std::optional<QDateTime> dateEcheance;
    bool obligatoire = true;
    qint64 ordre = 0;

    friend bool operator==(const LigneTarifaire&, const LigneTarifaire&) = default;
};

} // namespace korvane
