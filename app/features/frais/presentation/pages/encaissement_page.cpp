/*
 * Builds the payment-taking page as a titled placeholder, keeping the optional student id.
 */
#include "features/frais/presentation/pages/encaissement_page.h"

namespace korvane {

EncaissementPage::EncaissementPage(state::ProviderScope&, std::optional<QString> eleveId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Encaissement"), parent)
    , eleveId_(std::move(eleveId)) {}

} // namespace korvane
