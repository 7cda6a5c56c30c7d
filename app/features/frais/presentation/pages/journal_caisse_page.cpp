/*
 * Builds the cash journal page as a placeholder carrying only its title.
 */
#include "features/frais/presentation/pages/journal_caisse_page.h"

namespace korvane {

JournalCaissePage::JournalCaissePage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Journal de caisse"), parent) {}

} // namespace korvane
