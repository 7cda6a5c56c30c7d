#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class ExamensPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ExamensPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
