#include "features/parametres/presentation/pages/parametres_page.h"

namespace korvane {

ParametresPage::ParametresPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Paramètres"), parent) {}

} // namespace korvane
