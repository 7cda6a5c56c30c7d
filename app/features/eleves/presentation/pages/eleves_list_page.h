#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class ElevesListPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ElevesListPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
