#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class VacatairesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit VacatairesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
