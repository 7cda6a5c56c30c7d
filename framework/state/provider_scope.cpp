#include "framework/state/provider_scope.h"

#include <QTimer>

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace korvane::state {

using detail::ElementBase;

detail::OwnedSubscription::OwnedSubscription(Subscription subscription, QObject* owner)
    : QObject(owner)
    , subscription_(std::move(subscription)) {}

detail::OwnedSubscription::~OwnedSubscription() = default;

ProviderScope::ProviderScope(std::vector<Override> overrides)
    : context_(std::make_unique<QObject>()) {
    for (auto& o : overrides) {
        if (o.familyCore_)
            familyOverrides_[o.key_.origin] = std::move(o.familyCore_);
        else
            overrides_[o.key_] = std::move(o.core_);
    }
}

ProviderScope::~ProviderScope() {
    ending_ = true;
    std::vector<ElementBase*> all;
    all.reserve(elements_.size());
    for (const auto& entry : elements_)
        all.push_back(entry.second.get());
    // Latest built first: what a value watched was built before it, so it is disposed after it.
    std::sort(all.begin(), all.end(),
              [](const ElementBase* a, const ElementBase* b) { return a->order_ > b->order_; });
    for (ElementBase* element : all)
        element->dispose();
    pending_.clear();
    candidates_.clear();
    stale_.clear();
    elements_.clear();
}

ElementBase* ProviderScope::find(const detail::Key& key) const {
    const auto it = elements_.find(key);
    return it == elements_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const void> ProviderScope::overrideFor(const detail::Key& key) const {
    if (const auto it = overrides_.find(key); it != overrides_.end())
        return it->second;
    if (key.arg) {
        if (const auto it = familyOverrides_.find(key.origin); it != familyOverrides_.end())
            return it->second(key.arg);
    }
    return nullptr;
}

ElementBase& ProviderScope::adopt(std::unique_ptr<ElementBase> element) {
    ElementBase& adopted = *element;
    elements_.emplace(adopted.key(), std::move(element));
    // Read once and never watched: released on the next turn unless someone watches it by then.
    releaseLater(adopted);
    return adopted;
}

void ProviderScope::checkOpen() const {
    if (ending_)
        throw std::logic_error("Portée de fournisseurs en cours de fermeture");
}

void ProviderScope::invalidateFamily(const void* origin) {
    std::vector<ElementBase*> members;
    for (const auto& entry : elements_)
        if (entry.first.origin == origin)
            members.push_back(entry.second.get());
    for (ElementBase* member : members)
        member->invalidate();
}

void ProviderScope::resetOwnedState(const ElementBase& owner) {
    // What the owner itself is made of (the session) stays.
    std::vector<const ElementBase*> upstream{&owner};
    for (std::size_t i = 0; i < upstream.size(); ++i)
        for (const ElementBase* dependency : upstream[i]->dependencies_)
            if (std::find(upstream.begin(), upstream.end(), dependency) == upstream.end())
                upstream.push_back(dependency);
    std::vector<ElementBase*> owned;
    for (const auto& entry : elements_) {
        ElementBase* element = entry.second.get();
        if (element->built_ && element->ownsState() &&
            std::find(upstream.begin(), upstream.end(), element) == upstream.end())
            owned.push_back(element);
    }
    // Stale at once, so a read builds afresh; the rest is left to the next turn, when the pages
    // the change replaces are gone: what nobody observes any more then ends its build (and its
    // requests) instead of fetching again for a session that is over.
    for (ElementBase* element : owned) {
        element->dirty_ = true;
        if (std::find(stale_.begin(), stale_.end(), element) == stale_.end())
            stale_.push_back(element);
    }
    if (stalePosted_ || stale_.empty())
        return;
    stalePosted_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        stalePosted_ = false;
        for (ElementBase* element : std::exchange(stale_, {}))
            if (element->built_ && element->dirty_)
                markDirty(*element);
        flush();
    });
}

void ProviderScope::markDirty(ElementBase& element) {
    element.dirty_ = true;
    if (std::find(pending_.begin(), pending_.end(), &element) == pending_.end())
        pending_.push_back(&element);
}

void ProviderScope::flush() {
    if (flushing_ || buildDepth_ > 0 || ending_)
        return;
    flushing_ = true;
    while (!pending_.empty()) {
        // Shallowest first, so an element rebuilds once, after everything it watches.
        const auto it = std::min_element(
            pending_.begin(), pending_.end(), [](const ElementBase* a, const ElementBase* b) {
                return std::pair(a->depth_, a->order_) < std::pair(b->depth_, b->order_);
            });
        ElementBase* element = *it;
        pending_.erase(it);
        if (!element->dirty_ || element->disposed_)
            continue;
        // Nobody listens to it, nor to what watches it, whatever its lifetime: its build ends
        // here with the calls it still makes, and it is built afresh when read again. Rebuilt
        // now, it would fetch for nobody, and for a session that may be over. What watches it
        // held a value made from this one, so it goes too.
        if (!element->isNeeded()) {
            for (ElementBase* watcher : element->watchers_)
                markDirty(*watcher);
            element->unbuild();
            continue;
        }
        element->performBuild();
    }
    flushing_ = false;
}

void ProviderScope::flushLater(ElementBase& element) {
    markDirty(element);
    if (flushPosted_)
        return;
    flushPosted_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        flushPosted_ = false;
        flush();
    });
}

void ProviderScope::releaseLater(ElementBase& element) {
    if (ending_ || element.disposed_ || element.lifetime() != Lifetime::AutoDispose || element.isObserved())
        return;
    if (std::find(candidates_.begin(), candidates_.end(), &element) == candidates_.end())
        candidates_.push_back(&element);
    if (releasePosted_)
        return;
    releasePosted_ = true;
    QTimer::singleShot(0, context_.get(), [this] { releaseUnobserved(); });
}

void ProviderScope::releaseUnobserved() {
    releasePosted_ = false;
    // Releasing one may leave what it watched unobserved: those go in the same turn.
    while (!candidates_.empty()) {
        ElementBase* element = candidates_.back();
        candidates_.pop_back();
        if (element->isObserved() || element->building_)
            continue;
        remove(*element);
    }
}

void ProviderScope::remove(ElementBase& element) {
    std::erase(pending_, &element);
    std::erase(candidates_, &element);
    std::erase(stale_, &element);
    const detail::Key key = element.key();
    element.dispose();
    std::erase(pending_, &element);
    std::erase(candidates_, &element);
    elements_.erase(key);
}

} // namespace korvane::state
