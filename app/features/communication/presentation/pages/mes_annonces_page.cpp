#include "features/communication/presentation/pages/mes_annonces_page.h"

namespace korvane {

MesAnnoncesPage::MesAnnoncesPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Mes annonces"), parent) {}

} // namespace korvane
