#include "features/eleves/presentation/pages/eleve_form_page.h"

namespace korvane {

EleveFormPage::EleveFormPage(state::ProviderScope&, std::optional<QString> eleveId, QWidget* parent)
    : PlaceholderPage(
          eleveId ? QStringLiteral("Modifier l'élève") : QStringLiteral("Inscrire un nouvel élève"), parent)
    , eleveId_(std::move(eleveId)) {}

} // namespace korvane
