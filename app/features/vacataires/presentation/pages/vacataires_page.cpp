#include "features/vacataires/presentation/pages/vacataires_page.h"

namespace korvane {

VacatairesPage::VacatairesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Vacataires"), parent) {}

} // namespace korvane
