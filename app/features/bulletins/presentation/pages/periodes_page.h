#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class PeriodesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit PeriodesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
