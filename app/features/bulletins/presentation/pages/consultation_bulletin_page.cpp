#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"

namespace korvane {

ConsultationBulletinPage::ConsultationBulletinPage(state::ProviderScope&, std::optional<QString> eleveId,
                                                   QWidget* parent)
    : PlaceholderPage(QStringLiteral("Consulter un bulletin"), parent)
    , eleveId_(std::move(eleveId)) {}

} // namespace korvane
