#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class CommunicationHubPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CommunicationHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
