#include "features/bulletins/presentation/pages/bulletins_hub_page.h"

namespace korvane {

BulletinsHubPage::BulletinsHubPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Bulletins & Évaluation"), parent) {}

} // namespace korvane
