#pragma once

#include "core/routing/placeholder_page.h"

#include <optional>

namespace korvane {

namespace state {
class ProviderScope;
}

class EncaissementPage : public PlaceholderPage {
    Q_OBJECT
public:
    // Without a student: none is chosen yet.
    EncaissementPage(state::ProviderScope& scope, std::optional<QString> eleveId, QWidget* parent = nullptr);

    std::optional<QString> eleveId() const { return eleveId_; }

private:
    std::optional<QString> eleveId_;
};

} // namespace korvane
