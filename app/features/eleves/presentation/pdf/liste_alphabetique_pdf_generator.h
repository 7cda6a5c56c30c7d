#pragma once

#include "features/eleves/domain/entities/liste_alphabetique.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QString>

#include <vector>

namespace korvane {

// Lays the web service's alphabetical list out in two columns per A4 page, each page with its
// own heading block and footer. Without state; "today" comes from the process clock.
class ListeAlphabetiquePdfGenerator {
public:
    pdf::LaidOutDocument generer(const ListeAlphabetique& liste) const;
    pdf::Document document(const ListeAlphabetique& liste) const;

    // The longest matricule × 4.2 + 8, kept within 46 to 110 points.
    static double largeurMatricule(const ListeAlphabetique& liste);
    // What a column may hold below the page's heading block, footer and column heads.
    static double _hauteurColonne();

private:
    enum class _Type { rubrique, eleve, total };
    struct _Item {
        _Type type = _Type::eleve;
        QString texte{};
        EleveListe eleve{};
    };
    using Colonne = std::vector<_Item>;
    struct PageColonnes {
        Colonne gauche;
        Colonne droite;
    };

    static std::vector<PageColonnes> _paginer(const ListeAlphabetique& liste);
    static pdf::ElementPtr _enTete(const ListeAlphabetique& liste);
    static pdf::ElementPtr _colonne(const Colonne& items, double largeurMatricule);
    static pdf::ElementPtr _ligne(const _Item& item, double largeurMatricule);
};

} // namespace korvane
