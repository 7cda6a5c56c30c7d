/*
 * Declares the fee schedule list page, a placeholder that adds no state to its base.
 */
#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class GrillesListePage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit GrillesListePage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
