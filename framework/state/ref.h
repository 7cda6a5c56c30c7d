#pragma once

#include "framework/async/cancellation.h"
#include "framework/state/subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvane::state {

class ProviderScope;
template <typename P> struct NotifierHandle;
namespace detail {
class ElementBase;
}

// True while the build (or notifier) it was taken from is current. Coroutines check it after
// each await before touching what that build owns.
class Lifeline {
public:
    Lifeline() = default;
    explicit operator bool() const { return !token_.expired(); }

private:
    friend class Ref;
    explicit Lifeline(const std::shared_ptr<int>& token)
        : token_(token) {}
    std::weak_ptr<int> token_;
};

// What a provider's builder (or a notifier) uses to reach other providers. It belongs to one
// build: once that build is disposed (rebuild, invalidation, release, end of scope) every call
// but mounted() and lifeline() throws std::logic_error.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // The value, and a rebuild of this provider whenever it changes.
    template <typename P> typename P::Value watch(const P& provider);
    // The value, without depending on it.
    template <typename P> typename P::Value read(const P& provider);
    template <typename P> typename P::NotifierType& read(const NotifierHandle<P>& handle);
    // onChange(const Value&) on each change, until this build is disposed.
    template <typename P, typename F> void listen(const P& provider, F onChange);
    template <typename P> void invalidate(const P& providerOrFamily);

    // Runs when this build is disposed, before any rebuild; in registration order.
    void onDispose(std::function<void()> callback);
    void invalidateSelf();

    bool mounted() const { return token_ != nullptr; }
    Lifeline lifeline() const { return Lifeline(token_); }
    // Cancelled when this build is disposed: the calls its task still makes are aborted, and
    // those it would make later are not sent (async/cancellation.h).
    const std::shared_ptr<async::Cancellation>& cancellation() const { return cancellation_; }
    ProviderScope& scope() const;

    // Keeps a subscription until this build is disposed.
    void keepUntilDisposed(Subscription subscription);

private:
    friend class detail::ElementBase;

    Ref(detail::ElementBase& element, ProviderScope& scope);
    void checkMounted() const;
    void unmount();

    detail::ElementBase* element_;
    ProviderScope* scope_;
    std::shared_ptr<int> token_;
    std::shared_ptr<async::Cancellation> cancellation_ = std::make_shared<async::Cancellation>();
    std::vector<std::function<void()>> disposers_;
    std::vector<Subscription> subscriptions_;
};

} // namespace korvane::state
