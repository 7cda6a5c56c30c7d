#include "features/rh/presentation/pages/rh_page.h"

namespace korvane {

RhPage::RhPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("RH / Paie"), parent) {}

} // namespace korvane
