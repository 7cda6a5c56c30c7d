/*
 * Declares the cash journal page, a placeholder whose constructor takes the scope without storing
 * it.
 */
#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class JournalCaissePage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit JournalCaissePage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
