#include "features/bulletins/presentation/pages/periodes_page.h"

namespace korvane {

PeriodesPage::PeriodesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Trimestres"), parent) {}

} // namespace korvane
