#pragma once

#include "app.h"
#include "framework/state/provider_scope.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class QWidget;

namespace korvane {

// The application logic while it runs: its provider scope and its root widget.
class KorvaneRun {
public:
    KorvaneRun(std::vector<state::Override> overrides, QWidget* host);
    ~KorvaneRun();
    KorvaneRun(const KorvaneRun&) = delete;
    KorvaneRun& operator=(const KorvaneRun&) = delete;

    // How long an ending program lets the tasks still running end.
    static constexpr std::chrono::milliseconds shutdownWait{5000};

    state::ProviderScope& scope() const { return *scope_; }
    KorvaneApp* root() const { return root_; }

    // Ends the run in order: the root and its pages first; then the tasks that builds and
    // background work started get up to `wait` to end while every service is still there; then
    // the scope. The destructor does the same with shutdownWait, unless it was done.
    void finish(std::chrono::milliseconds wait = {});

private:
    std::unique_ptr<state::ProviderScope> scope_;
    QPointer<KorvaneApp> root_;
};

// Starts the application logic inside the running QApplication: French dates, the provider
// scope with `overrides` (the services a host publishes, such as secure storage or
// connectivity, and fakes in tests), then the root application, shown inside `host` or, without
// one, as a window of its own not yet shown. The root goes before the scope when the run ends.
std::unique_ptr<KorvaneRun> startKorvane(std::vector<state::Override> overrides = {},
                                         QWidget* host = nullptr);

// The whole program: the application with its hook for errors escaping event handlers, the
// application logic in a 1280 × 720 window, and the event loop until the window closes.
int korvaneMain(int argc, char** argv, std::vector<state::Override> overrides = {});

} // namespace korvane
