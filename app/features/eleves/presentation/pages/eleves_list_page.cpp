#include "features/eleves/presentation/pages/eleves_list_page.h"

namespace korvane {

ElevesListPage::ElevesListPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Élèves"), parent) {}

} // namespace korvane
