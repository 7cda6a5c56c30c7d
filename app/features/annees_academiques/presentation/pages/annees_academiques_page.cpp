#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"

namespace korvane {

AnneesAcademiquesPage::AnneesAcademiquesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Années académiques"), parent) {}

} // namespace korvane
