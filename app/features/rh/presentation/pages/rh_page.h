#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class RhPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit RhPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
