/*
 * Builds the school fees entry page as a placeholder with its title.
 */
#include "features/frais/presentation/pages/frais_hub_page.h"

namespace korvane {

FraisHubPage::FraisHubPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Frais de scolarité"), parent) {}

} // namespace korvane
