#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class SaisieNotesPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SaisieNotesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
