/*
 * Declares a placeholder page for one student's account; the id is fixed at construction and read
 * back by copy.
 */
#pragma once

#include "core/routing/placeholder_page.h"

namespace korvane {

namespace state {
class ProviderScope;
}

class CompteElevePage : public PlaceholderPage {
    Q_OBJECT
public:
    CompteElevePage(state::ProviderScope& scope, QString eleveId, QWidget* parent = nullptr);

    QString eleveId() const { return eleveId_; }

private:
    QString eleveId_;
};

} // namespace korvane
