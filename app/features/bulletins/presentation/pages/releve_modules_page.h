#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class ReleveModulesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ReleveModulesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
