#pragma once

#include <QWidget>

namespace korvane {

namespace state {
class ProviderScope;
}

// The first screen, shown at "/" while the stored session is checked. It has no action of its
// own and no time limit: the router replaces it once the check ends.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLogoPath = QStringLiteral(":/assets/images/logo_symbole.png");

    explicit SplashPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
