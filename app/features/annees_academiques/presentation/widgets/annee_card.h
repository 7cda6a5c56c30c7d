#pragma once

#include "features/annees_academiques/data/annees_academiques_data.h"
#include "framework/ui/card.h"

class QLabel;
class QMenu;
class QToolButton;

namespace korvane {

// One academic year: its label and "Du <début> au <fin>", with a menu offering "Modifier"
// and "Supprimer".
class AnneeCard : public ui::Card {
    Q_OBJECT
public:
    explicit AnneeCard(const AnneeAcademique& annee, QWidget* parent = nullptr);

    const AnneeAcademique& annee() const { return annee_; }
    QString libelle() const;
    QString periode() const;
    QToolButton* boutonMenu() const { return menuBouton_; }
    QMenu* menu() const { return menu_; }

    // "Du 01/09/2025 au 31/07/2026"
    static QString textePeriode(const AnneeAcademique& annee);

signals:
    void modifierDemande(const AnneeAcademique& annee);
    void supprimerDemande(const AnneeAcademique& annee);

private:
    AnneeAcademique annee_;
    QLabel* libelle_;
    QLabel* periode_;
    QToolButton* menuBouton_;
    QMenu* menu_;
};

} // namespace korvane
