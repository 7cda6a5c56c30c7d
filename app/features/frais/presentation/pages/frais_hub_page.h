/*
 * Declares the school fees entry page, a placeholder that stores nothing of its own.
 */
#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class FraisHubPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit FraisHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
