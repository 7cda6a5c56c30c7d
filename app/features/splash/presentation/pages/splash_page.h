#pragma once

#include <QWidget>

#include <chrono>

namespace korvane {

namespace state {
class ProviderScope;
}

// The first screen, shown at "/" while the stored session is checked. It has no action of its
// own and no time limit: the router replaces it once the check ends. A check that lasts
// slowDelay() says the service is slow to answer (ui::Spinner::slowText).
class SplashPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLogoPath = QStringLiteral(":/assets/images/logo_symbole.png");

    static std::chrono::milliseconds slowDelay();
    // Another delay for the pages built meanwhile (tests).
    class ScopedSlowDelay {
    public:
        explicit ScopedSlowDelay(std::chrono::milliseconds delay);
        ~ScopedSlowDelay();
        ScopedSlowDelay(const ScopedSlowDelay&) = delete;
        ScopedSlowDelay& operator=(const ScopedSlowDelay&) = delete;

    private:
        std::chrono::milliseconds previous_;
    };

    explicit SplashPage(state::ProviderScope& scope, QWidget* parent = nullptr);
};

} // namespace korvane
