#include "features/certificats/presentation/pages/certificats_page.h"

namespace korvane {

CertificatsPage::CertificatsPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Certificats"), parent) {}

} // namespace korvane
