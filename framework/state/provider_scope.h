#pragma once

#include "framework/async/task_count.h"
#include "framework/state/element.h"
#include "framework/state/subscription.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvane::state {

template <typename P> struct NotifierHandle;

namespace detail {

// A listening given an owner: a child of it, ended with it, or earlier when a page that leaves
// ends its listenings (state::endWatching).
class OwnedSubscription final : public QObject {
public:
    OwnedSubscription(Subscription subscription, QObject* owner);
    ~OwnedSubscription() override;
    void cancel() { subscription_.cancel(); }

private:
    Subscription subscription_;
};

} // namespace detail

// A replacement for a provider (or a whole family) given when a scope is created; tests swap in
// fakes this way. Made by a provider's or family's overrideWith / overrideWithValue.
class Override {
private:
    friend class ProviderScope;
    template <typename> friend class BasicProvider;
    template <typename, typename> friend class Family;

    using FamilyCore =
        std::function<std::shared_ptr<const void>(const std::shared_ptr<const detail::ArgBase>&)>;

    detail::Key key_;
    std::shared_ptr<const void> core_; // for one provider or family member
    FamilyCore familyCore_;            // for every member of a family
};

// The container of provider values. Everything runs on the thread that owns it (the UI thread).
// Values are built on first read; the scope's end disposes them in reverse creation order.
// Include "framework/state/provider.h" to use the template members.
class ProviderScope {
public:
    explicit ProviderScope(std::vector<Override> overrides = {});
    ~ProviderScope();
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    template <typename P> typename P::Value read(const P& provider);
    template <typename P> typename P::NotifierType& read(const NotifierHandle<P>& handle);

    // onChange(const Value&) once per change until the subscription ends. A listened provider is
    // built at once and is not released while listened to.
    template <typename P, typename F>
    [[nodiscard]] Subscription listen(const P& provider, F onChange, bool fireImmediately = false);
    // Same, ended when `owner` is destroyed.
    template <typename P, typename F>
    void listen(const P& provider, QObject* owner, F onChange, bool fireImmediately = false);

    // A provider, or every member of a family: the next read rebuilds it (after disposing the old
    // value); one that is watched or listened to is rebuilt on the next event-loop turn.
    template <typename P> void invalidate(const P& providerOrFamily);
    // Invalidates and reads again at once.
    template <typename P> typename P::Value refresh(const P& provider);

    // What one account saw is not shown to the next: whenever `owner`'s value changes (the
    // signed-in account), every value that owns state (futures, streams, notifiers) and that
    // `owner` does not itself watch, directly or not, is dropped and built again on its next
    // read; one somebody observes is rebuilt on the next event-loop turn, once the pages of the
    // change have come and gone. Services and the values worked out from others follow what they
    // watch. Called once, right after the scope is made.
    template <typename P> void resetStateOnChangeOf(const P& owner);

    // Whether the provider currently has a value in this scope.
    template <typename P> bool contains(const P& provider) const { return find(provider.key()) != nullptr; }

    // The tasks that builds of this scope started and that have not ended. The scope does not
    // wait for them when it ends: each keeps what its build refers to, and its result is dropped.
    // What ends a program lets them end first (async::settleWithin).
    std::size_t pendingTasks() const { return tasks_.running(); }

private:
    friend class detail::ElementBase;
    friend class Ref;

    template <typename P> typename P::Element& elementFor(const P& provider);

    detail::ElementBase* find(const detail::Key& key) const;
    std::shared_ptr<const void> overrideFor(const detail::Key& key) const;
    detail::ElementBase& adopt(std::unique_ptr<detail::ElementBase> element);
    void checkOpen() const;
    void invalidateFamily(const void* origin);
    void resetOwnedState(const detail::ElementBase& owner);

    void markDirty(detail::ElementBase& element);
    void flush();
    void flushLater(detail::ElementBase& element);
    void releaseLater(detail::ElementBase& element);
    void releaseUnobserved();
    void remove(detail::ElementBase& element);
    std::uint64_t nextOrder() { return ++order_; }

    std::unordered_map<detail::Key, std::unique_ptr<detail::ElementBase>, detail::KeyHash> elements_;
    std::unordered_map<detail::Key, std::shared_ptr<const void>, detail::KeyHash> overrides_;
    std::unordered_map<const void*, Override::FamilyCore> familyOverrides_;
    std::vector<detail::ElementBase*> pending_;    // to rebuild, dependencies first
    std::vector<detail::ElementBase*> candidates_; // to release if still unobserved
    std::vector<detail::ElementBase*> stale_;      // state of an account that is gone
    std::unique_ptr<QObject> context_;             // owns the posted turns; they die with the scope
    async::TaskCount tasks_;
    Subscription stateOwner_;
    std::uint64_t order_ = 0;
    int buildDepth_ = 0;
    bool flushing_ = false;
    bool flushPosted_ = false;
    bool releasePosted_ = false;
    bool stalePosted_ = false;
    bool ending_ = false;
};

} // namespace korvane::state
