#pragma once

#include "core/routing/placeholder_page.h"

#include <optional>

namespace korvane {

namespace state {
class ProviderScope;
}

class ClasseFormPage : public PlaceholderPage {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    ClasseFormPage(state::ProviderScope& scope, std::optional<QString> classeId, QWidget* parent = nullptr);

    std::optional<QString> classeId() const { return classeId_; }

private:
    std::optional<QString> classeId_;
};

} // namespace korvane
