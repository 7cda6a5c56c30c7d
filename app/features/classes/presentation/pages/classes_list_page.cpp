#include "features/classes/presentation/pages/classes_list_page.h"

namespace korvane {

ClassesListPage::ClassesListPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Classes"), parent) {}

} // namespace korvane
