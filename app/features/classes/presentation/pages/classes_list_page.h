#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class ClassesListPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ClassesListPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
