#include "features/lmd/presentation/pages/lmd_page.h"

namespace korvane {

LmdPage::LmdPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Programmes LMD"), parent) {}

} // namespace korvane
