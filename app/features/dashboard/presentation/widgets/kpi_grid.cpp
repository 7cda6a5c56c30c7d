/*
 * Places tiles of equal size in two or four columns, by the width. heightForWidth() and placer()
 * use the same two size helpers, so the height asked of the parent matches what the rows take up.
 */
#include "features/dashboard/presentation/widgets/kpi_grid.h"

#include "core/widgets/kpi_card.h"

#include <QSizePolicy>

namespace korvane {

namespace {

// For 1200 pixels and 4 columns: (1200 - 48) / 4 = 288 wide, and 185 high after truncation.
int largeurTuile(int largeur, int colonnes) {
    return (largeur - (colonnes - 1) * KpiGrid::kEspacement) / colonnes;
}

int hauteurTuile(int largeur, int colonnes) {
    return int(largeurTuile(largeur, colonnes) / KpiGrid::kRapport);
}

} // namespace

KpiGrid::KpiGrid(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag in the policy, a parent layout would not ask for heightForWidth().
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

void KpiGrid::ajouter(KpiCard* tuile) {
    tuile->setParent(this);
    tuiles_.push_back(tuile);
    // Changing the parent hides a widget, so it has to be shown again.
    tuile->show();
    placer();
    updateGeometry();
}

int KpiGrid::heightForWidth(int largeur) const {
    const int colonnes = colonnesPour(largeur);
    // Rounds up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows. With no tile the formula below
    // would give a negative height, hence the early return.
    const int lignes = (int(tuiles_.size()) + colonnes - 1) / colonnes;
    if (lignes == 0)
        return 0;
    return lignes * hauteurTuile(largeur, colonnes) + (lignes - 1) * kEspacement;
}

QSize KpiGrid::sizeHint() const {
    const int largeur = 2 * 240 + kEspacement;
    return {largeur, heightForWidth(largeur)};
}

QSize KpiGrid::minimumSizeHint() const {
    const int largeur = 2 * 120 + kEspacement;
    return {largeur, heightForWidth(largeur)};
}

void KpiGrid::resizeEvent(QResizeEvent*) {
    placer();
}

void KpiGrid::placer() {
    const int n = colonnes();
    const int l = largeurTuile(width(), n);
    const int h = hauteurTuile(width(), n);
    for (int i = 0; i < int(tuiles_.size()); ++i) {
        const int ligne = i / n;
        const int colonne = i % n;
        tuiles_[std::size_t(i)]->setGeometry(colonne * (l + kEspacement), ligne * (h + kEspacement), l, h);
    }
}

} // namespace korvane
