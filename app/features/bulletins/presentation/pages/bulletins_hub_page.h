#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class BulletinsHubPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit BulletinsHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
