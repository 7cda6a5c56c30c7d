#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class MesAnnoncesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MesAnnoncesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
