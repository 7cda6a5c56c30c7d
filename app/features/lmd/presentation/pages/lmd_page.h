#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class LmdPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit LmdPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
