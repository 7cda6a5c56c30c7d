#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class MatieresPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MatieresPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
