#include "features/etablissements/presentation/pages/etablissements_page.h"

namespace korvane {

EtablissementsPage::EtablissementsPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Établissements"), parent) {}

} // namespace korvane
