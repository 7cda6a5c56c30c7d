#include "features/classes/presentation/pages/affectation_eleves_page.h"

namespace korvane {

AffectationElevesPage::AffectationElevesPage(state::ProviderScope&, QString classeId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Affectation"), parent)
    , classeId_(std::move(classeId)) {}

} // namespace korvane
