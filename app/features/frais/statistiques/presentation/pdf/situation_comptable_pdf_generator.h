#pragma once

#include "features/frais/statistiques/domain/entities/situation_comptable.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QString>

#include <array>
#include <optional>

namespace korvane {

// The accounting situation of a year on A4 portrait pages: the establishment block and the
// title on the first page, the column heads on every page, one block per class with its
// subtotal, then the general total. Without state; "today" comes from the process clock.
class SituationComptablePdfGenerator {
public:
    pdf::LaidOutDocument generer(const SituationComptable& situation) const;
    pdf::Document document(const SituationComptable& situation) const;

    // An amount with a plain space between groups of three digits, no currency: "-2 500".
    static QString _m(Montant n);
    // paid / due as a percentage with two decimals, a half rounded away from zero, worked out
    // exactly on integers: "12,13%". Empty when nothing is due.
    static QString _taux(Montant paye, Montant du);

    struct LigneOptions {
        std::optional<pdf::TextStyle> style{};
        bool nomADroite = false;
        // Space above and below the row.
        double haut = 2;
        std::optional<QColor> fond{};
        std::optional<pdf::Border> bord{};
    };
    // A table row of eight cells: number, name, then six right-aligned figures.
    static pdf::ElementPtr ligne(const std::array<QString, 8>& cellules, const LigneOptions& options);
    static pdf::ElementPtr ligne(const std::array<QString, 8>& cellules) {
        return ligne(cellules, LigneOptions{});
    }

private:
    static pdf::ElementPtr _blocEtablissement(const EnTeteEtablissement& etablissement);
    static pdf::ElementPtr _tetesDeColonnes();
    static pdf::Elements _corps(const SituationComptable& situation, const QString& anneeEspacee);
};

} // namespace korvane
