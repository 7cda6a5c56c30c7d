#pragma once

#include "framework/state/provider.h"

#include <QObject>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace korvane::state {

// Lets a page re-render when what it watches changes. The page's render function calls
// watch(provider) for what it shows; a change of any of those runs render again on the next
// event-loop turn (several changes, one render). A provider not watched by the latest render is
// no longer listened to. Everything ends with this object (keep it as a member of the page).
class WidgetWatcher {
public:
    WidgetWatcher(ProviderScope& scope, std::function<void()> render);
    ~WidgetWatcher();
    WidgetWatcher(const WidgetWatcher&) = delete;
    WidgetWatcher& operator=(const WidgetWatcher&) = delete;

    template <typename P> typename P::Value watch(const P& provider);

    // Renders at once (the first render, or after a local change of the page).
    void renderNow();
    void renderLater();
    // Ends every listening and render for good: the page is leaving, though its widget is
    // deleted later.
    void stop();
    bool stopped() const { return stopped_; }

    ProviderScope& scope() const { return *scope_; }
    int renderCount() const { return renders_; }

private:
    ProviderScope* scope_;
    std::function<void()> render_;
    std::unordered_map<detail::Key, Subscription, detail::KeyHash> subscriptions_;
    std::unordered_set<detail::Key, detail::KeyHash> seen_;
    QObject context_; // owns the posted render
    int renders_ = 0;
    bool rendering_ = false;
    bool renderPosted_ = false;
    bool stopped_ = false;
};

template <typename P> typename P::Value WidgetWatcher::watch(const P& provider) {
    const detail::Key& key = provider.key();
    if (rendering_)
        seen_.insert(key);
    if (!stopped_ && !subscriptions_.contains(key))
        subscriptions_.emplace(key, scope_->listen(provider, [this](const auto&) { renderLater(); }));
    return scope_->read(provider);
}

} // namespace korvane::state
