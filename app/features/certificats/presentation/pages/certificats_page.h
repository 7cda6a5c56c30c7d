#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class CertificatsPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CertificatsPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
