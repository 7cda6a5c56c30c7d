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

} // namespace korvane::state
