#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"

namespace korvane {

UtilisateursPage::UtilisateursPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Gestion des utilisateurs"), parent) {}

} // namespace korvane
