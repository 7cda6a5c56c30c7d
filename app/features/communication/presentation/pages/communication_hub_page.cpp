#include "features/communication/presentation/pages/communication_hub_page.h"

namespace korvane {

CommunicationHubPage::CommunicationHubPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Communication"), parent) {}

} // namespace korvane
