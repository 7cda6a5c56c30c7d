#include "features/bulletins/presentation/pages/saisie_notes_page.h"

namespace korvane {

SaisieNotesPage::SaisieNotesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Saisie des notes"), parent) {}

} // namespace korvane
