/*
 * Builds the fee schedules page as a placeholder carrying only its title.
 */
#include "features/frais/presentation/pages/grilles_tarifaires_page.h"

namespace korvane {

GrillesTarifairesPage::GrillesTarifairesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Grilles tarifaires"), parent) {}

} // namespace korvane
