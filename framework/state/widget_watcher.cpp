/*
 * Runs a page's render function and keeps the subscriptions in step with it. Each render refills
 * the set of watched keys, then drops subscriptions to keys it did not meet; provider changes come
 * back through a posted render.
 */
#include "framework/state/widget_watcher.h"

#include "framework/log/logger.h"

#include <QTimer>

namespace korvane::state {

WidgetWatcher::WidgetWatcher(ProviderScope& scope, std::function<void()> render)
    : scope_(&scope)
    , render_(std::move(render)) {}

WidgetWatcher::~WidgetWatcher() = default;

void WidgetWatcher::renderNow() {
    if (stopped_)
        return;
    // A render asked for from inside render_ is posted, because nesting it would clear seen_
    // halfway through the outer one.
    if (rendering_) {
        renderLater();
        return;
    }
    rendering_ = true;
    seen_.clear();
    ++renders_;
    try {
        render_();
    } catch (...) {
        log::logger().e(QStringLiteral("Échec de l'affichage d'une page"),
                        describeError(std::current_exception()));
    }
    rendering_ = false;
    std::erase_if(subscriptions_, [this](const auto& entry) { return !seen_.contains(entry.first); });
}

void WidgetWatcher::renderLater() {
    // The flag merges requests: three changes before the next turn post one timer.
    if (renderPosted_ || stopped_)
        return;
    renderPosted_ = true;
    QTimer::singleShot(0, &context_, [this] {
        renderPosted_ = false;
        renderNow();
    });
}

void WidgetWatcher::stop() {
    stopped_ = true;
    subscriptions_.clear();
    seen_.clear();
}

} // namespace korvane::state
