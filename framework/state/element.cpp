/*
 * Runs the life of one provider element: a read builds it when it is unbuilt or dirty, a rebuild
 * first ends the former generation, and a result that differs marks the watchers dirty and tells
 * the listeners. Dependencies are recorded anew by each build, as links held at both ends, so
 * ending a generation has to remove both.
 */
#include "framework/state/element.h"

#include "framework/log/logger.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_scope.h"
#include "framework/state/ref.h"

#include <algorithm>

namespace korvane::state::detail {

void reportListenerFailure(const std::exception_ptr& error) {
    log::logger().e(QStringLiteral("Échec d'un écouteur de fournisseur"), describeError(error));
}

ElementBase::ElementBase(ProviderScope& scope, Key key, Options options)
    : scope_(scope)
    , key_(std::move(key))
    , options_(options) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureBuilt() {
    if (!built_ || dirty_)
        performBuild();
}

void ElementBase::performBuild() {
    // On a first build, A watching B watching A comes back here, as built_ is still false; the
    // throw becomes B's stored error, which A's watch rethrows.
    if (building_)
        throw std::logic_error("Dépendance circulaire entre fournisseurs");
    const bool rebuild = built_;
    const bool hadError = error_ != nullptr;
    if (rebuild) {
        // The old value is disposed before the builder runs again.
        endGeneration();
        stashValue();
    }
    building_ = true;
    dirty_ = false;
    error_ = nullptr;
    depth_ = 0;
    ++scope_.buildDepth_;
    ref_ = std::shared_ptr<Ref>(new Ref(*this, scope_));
    if (std::exchange(reread_, false))
        ref_->cancellation()->setRereading();
    try {
        // What the build starts is this build's to cancel.
        const async::CancellationScope work(ref_->cancellation());
        buildValue(ref_);
    } catch (...) {
        // Kept rather than let through: current() rethrows it to each reader. built_ still becomes
        // true, so a failed build isn't tried again until something invalidates it.
        error_ = std::current_exception();
    }
    --scope_.buildDepth_;
    building_ = false;
    built_ = true;
    order_ = scope_.nextOrder();
    if (rebuild && settleStash(hadError))
        changed();
    scope_.flush();
}

void ElementBase::endGeneration() {
    // What the disposal starts belongs to no build, not even one being built around it.
    const async::CancellationScope none(nullptr);
    if (auto ref = std::move(ref_))
        ref->unmount();
    endBuild();
    for (ElementBase* dependency : dependencies_) {
        std::erase(dependency->watchers_, this);
        scope_.releaseLater(*dependency);
    }
    dependencies_.clear();
}

void ElementBase::unbuild() {
    if (!built_)
        return;
    endGeneration();
    releaseValue();
    error_ = nullptr;
    built_ = false;
    dirty_ = false;
}

void ElementBase::dispose() {
    if (disposed_)
        return;
    if (built_)
        endGeneration();
    releaseValue();
    // Subscriptions hold their node weakly and test this pointer, so cancelling one after the
    // disposal does nothing.
    for (const auto& node : listeners_)
        node->element = nullptr;
    listeners_.clear();
    disposed_ = true;
}

void ElementBase::invalidate() {
    if (!built_ || disposed_)
        return;
    // Whoever invalidates wants a build that asks anew: the reading of a late answer that came
    // while nobody observed is not what the next build does any more.
    reread_ = false;
    dirty_ = true;
    if (isObserved())
        scope_.flushLater(*this);
}

void ElementBase::invalidateToReread() {
    if (!built_ || disposed_)
        return;
    invalidate();
    // Set after invalidate(), which clears it.
    reread_ = true;
}

// Being watched is not enough: if B watches A and nobody listens to B, A is observed but not
// needed.
bool ElementBase::isNeeded() const {
    if (!listeners_.empty())
        return true;
    return std::any_of(watchers_.begin(), watchers_.end(),
                       [](const ElementBase* w) { return w->isNeeded(); });
}

void ElementBase::addDependency(ElementBase& dependency) {
    if (&dependency == this)
        throw std::logic_error("Un fournisseur ne peut pas se surveiller lui-même");
    if (std::find(dependencies_.begin(), dependencies_.end(), &dependency) != dependencies_.end())
        return;
    dependencies_.push_back(&dependency);
    dependency.watchers_.push_back(this);
    // Always one above the deepest dependency: watching elements of depth 0 and 2 gives 3. It
    // relies on the dependency being built already.
    depth_ = std::max(depth_, dependency.depth_ + 1);
}

void ElementBase::addListener(std::shared_ptr<ListenerNodeBase> node) {
    node->element = this;
    listeners_.push_back(std::move(node));
}

void ElementBase::removeListener(ListenerNodeBase* node) {
    node->element = nullptr;
    std::erase_if(listeners_, [node](const auto& n) { return n.get() == node; });
    scope_.releaseLater(*this);
}

void ElementBase::rethrowIfFailed() const {
    if (error_)
        std::rethrow_exception(error_);
}

std::shared_ptr<const void> ElementBase::taskStarted() {
    return scope_.tasks_.started();
}

void ElementBase::changed() {
    if (scope_.ending_)
        return;
    // Lets a notifyListeners() already under way see that a listener changed the value again, and
    // stop handing out the older one.
    ++changeCount_;
    for (ElementBase* watcher : watchers_)
        scope_.markDirty(*watcher);
    notifyListeners();
    scope_.flush();
}

} // namespace korvane::state::detail
