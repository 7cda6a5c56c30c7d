#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class UtilisateursPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit UtilisateursPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
