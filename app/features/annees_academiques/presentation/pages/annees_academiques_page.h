#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class AnneesAcademiquesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AnneesAcademiquesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
