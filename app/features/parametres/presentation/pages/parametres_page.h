#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class ParametresPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ParametresPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
