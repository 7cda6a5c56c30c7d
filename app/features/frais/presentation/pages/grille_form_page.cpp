/*
 * Builds the schedule form's placeholder, titled for editing or creating.
 */
#include "features/frais/presentation/pages/grille_form_page.h"

namespace korvane {

// The base is built before grilleId_, so the title is chosen before grilleId is moved from.
GrilleFormPage::GrilleFormPage(state::ProviderScope&, std::optional<QString> grilleId, QWidget* parent)
    : PlaceholderPage(grilleId ? QStringLiteral("Modifier la grille tarifaire")
                               : QStringLiteral("Nouvelle grille tarifaire"),
                      parent)
    , grilleId_(std::move(grilleId)) {}

} // namespace korvane
