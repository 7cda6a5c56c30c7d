/*
 * Builds the fee schedule list page as a placeholder with its title.
 */
#include "features/frais/presentation/pages/grilles_liste_page.h"

namespace korvane {

GrillesListePage::GrillesListePage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Grilles tarifaires"), parent) {}

} // namespace korvane
