#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class AffectationElevesPage : public PlaceholderPage {
    Q_OBJECT
public:
    AffectationElevesPage(state::ProviderScope& scope, QString classeId, QWidget* parent = nullptr);

    QString classeId() const { return classeId_; }

private:
    QString classeId_;
};

} // namespace korvane
