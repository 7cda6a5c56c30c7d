#include "features/dashboard/presentation/pages/dashboard_page.h"

namespace korvane {

DashboardPage::DashboardPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Tableau de bord"), parent) {}

} // namespace korvane
