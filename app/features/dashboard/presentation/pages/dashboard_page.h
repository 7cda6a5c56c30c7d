#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class DashboardPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit DashboardPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
