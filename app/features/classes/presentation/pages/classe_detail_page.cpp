#include "features/classes/presentation/pages/classe_detail_page.h"

namespace korvane {

ClasseDetailPage::ClasseDetailPage(state::ProviderScope&, QString classeId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Détail de la classe"), parent)
    , classeId_(std::move(classeId)) {}

} // namespace korvane
