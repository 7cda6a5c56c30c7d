#include "features/bulletins/presentation/pages/matieres_page.h"

namespace korvane {

MatieresPage::MatieresPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Matières"), parent) {}

} // namespace korvane
