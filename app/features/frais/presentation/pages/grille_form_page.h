#pragma once

#include "core/routing/placeholder_page.h"

#include <optional>

namespace korvane {

namespace state {
class ProviderScope;
}

class GrilleFormPage : public PlaceholderPage {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    GrilleFormPage(state::ProviderScope& scope, std::optional<QString> grilleId, QWidget* parent = nullptr);

    std::optional<QString> grilleId() const { return grilleId_; }

private:
    std::optional<QString> grilleId_;
};

} // namespace korvane
