#pragma once

#include "framework/state/widget_watcher.h"

#include <QWidget>

namespace korvane::state {

// A page that shows providers: render() reads them with watch() and runs again when any of them
// changes. The first render comes when the widget is first shown, or at renderNow().
class ConsumerWidget : public QWidget {
    Q_OBJECT

public:
    explicit ConsumerWidget(ProviderScope& scope, QWidget* parent = nullptr);
    ~ConsumerWidget() override;

    void renderNow() { watcher_.renderNow(); }
    // Watches nothing more and renders no more (see endWatching).
    void stopWatching() { watcher_.stop(); }
    ProviderScope& scope() const { return watcher_.scope(); }
    int renderCount() const { return watcher_.renderCount(); }

protected:
    virtual void render() = 0;

    template <typename P> typename P::Value watch(const P& provider) { return watcher_.watch(provider); }
    template <typename P> decltype(auto) read(const P& provider) { return watcher_.scope().read(provider); }

    void showEvent(QShowEvent* event) override;

private:
    WidgetWatcher watcher_;
};

// Ends at once what `root` and the widgets inside it watch and listen to through their scope
// (ConsumerWidget pages, listenings given an owner), so that a page leaving the screen makes no
// provider build or fetch again while its widget waits for its deferred deletion.
void endWatching(QObject* root);

} // namespace korvane::state
