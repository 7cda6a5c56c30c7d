/*
 * Builds the payment statistics page as a placeholder carrying only its French title.
 */
#include "features/frais/presentation/pages/statistiques_paiements_page.h"

namespace korvane {

StatistiquesPaiementsPage::StatistiquesPaiementsPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Statistiques de paiement"), parent) {}

} // namespace korvane
