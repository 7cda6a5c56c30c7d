#include "features/classes/presentation/pages/classe_form_page.h"

namespace korvane {

ClasseFormPage::ClasseFormPage(state::ProviderScope&, std::optional<QString> classeId, QWidget* parent)
    : PlaceholderPage(classeId ? QStringLiteral("Modifier la classe") : QStringLiteral("Nouvelle classe"),
                      parent)
    , classeId_(std::move(classeId)) {}

} // namespace korvane
