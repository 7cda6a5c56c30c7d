/*
 * Declares the payment statistics page, a placeholder that takes the provider scope without
 * storing it.
 */
#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class StatistiquesPaiementsPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StatistiquesPaiementsPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
