#pragma once

#include "core/routing/placeholder_page.h"

#include <optional>

namespace korvane {

namespace state {
class ProviderScope;
}

class EleveFormPage : public PlaceholderPage {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    EleveFormPage(state::ProviderScope& scope, std::optional<QString> eleveId, QWidget* parent = nullptr);

    std::optional<QString> eleveId() const { return eleveId_; }

private:
    std::optional<QString> eleveId_;
};

} // namespace korvane
