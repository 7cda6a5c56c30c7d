/*
 * Builds the student account page as a titled placeholder that remembers the student's id.
 */
#include "features/frais/presentation/pages/compte_eleve_page.h"

namespace korvane {

CompteElevePage::CompteElevePage(state::ProviderScope&, QString eleveId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Compte élève"), parent)
    , eleveId_(std::move(eleveId)) {}

} // namespace korvane
