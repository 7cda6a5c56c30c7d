#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class EtablissementsPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit EtablissementsPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
