#include "features/bulletins/presentation/pages/releve_modules_page.h"

namespace korvane {

ReleveModulesPage::ReleveModulesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Relevés par modules"), parent) {}

} // namespace korvane
