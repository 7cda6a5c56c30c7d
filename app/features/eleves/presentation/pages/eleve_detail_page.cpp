#include "features/eleves/presentation/pages/eleve_detail_page.h"

namespace korvane {

EleveDetailPage::EleveDetailPage(state::ProviderScope&, QString eleveId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Fiche élève"), parent)
    , eleveId_(std::move(eleveId)) {}

} // namespace korvane
