/*
 * Ties what one provider build registers to that build's life. A shared token marks the build as
 * current. unmount() drops it, signals cancellation, runs the disposers in registration order,
 * then ends the subscriptions; guarded calls throw from then on.
 */
#include "framework/state/ref.h"

#include "framework/log/logger.h"
#include "framework/state/async_value.h"
#include "framework/state/element.h"

#include <stdexcept>

namespace korvane::state {

Ref::Ref(detail::ElementBase& element, ProviderScope& scope)
    : element_(&element)
    , scope_(&scope)
    , token_(std::make_shared<int>(0)) {}

void Ref::checkMounted() const {
    if (!token_)
        throw std::logic_error("Ref utilisé après la fin de sa construction");
}

ProviderScope& Ref::scope() const {
    checkMounted();
    return *scope_;
}

void Ref::onDispose(std::function<void()> callback) {
    checkMounted();
    disposers_.push_back(std::move(callback));
}

void Ref::invalidateSelf() {
    checkMounted();
    element_->invalidate();
}

void Ref::keepUntilDisposed(Subscription subscription) {
    // Doesn't throw once unmounted: the subscription is destroyed with the parameter, which ends
    // it.
    if (mounted())
        subscriptions_.push_back(std::move(subscription));
}

void Ref::unmount() {
    // Must come first: lifelines expire, and a disposer calling onDispose or invalidateSelf gets a
    // logic_error, logged below.
    token_.reset();
    cancellation_->cancel();
    const auto disposers = std::move(disposers_);
    disposers_.clear();
    for (const auto& dispose : disposers) {
        // Caught per disposer, so one failure doesn't skip the rest.
        try {
            dispose();
        } catch (...) {
            log::logger().e(QStringLiteral("Échec d'une libération de fournisseur"),
                            describeError(std::current_exception()));
        }
    }
    auto subscriptions = std::move(subscriptions_);
    subscriptions_.clear();
    subscriptions.clear();
    element_ = nullptr;
    scope_ = nullptr;
}

} // namespace korvane::state
