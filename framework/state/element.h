#pragma once

// The machinery behind providers: one element per provider (or family member) inside a scope,
// holding its value, what it watches, who watches it and who listens to it.

#include <QHashFunctions>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

template <class T> class QSharedPointer;
template <class T> class QPointer;

namespace korvane::state {

class ProviderScope;
class Ref;

enum class Lifetime {
    KeepAlive,   // lives as long as the scope
    AutoDispose, // released one event-loop turn after nothing watches or listens to it
};

struct Options {
    Lifetime lifetime = Lifetime::KeepAlive;
    // Asynchronous values only: a rebuild starts as loading that still holds the last data.
    bool keepPreviousData = false;
};

namespace detail {

// The argument of a family member, compared with == and hashed with std::hash (or qHash).
struct ArgBase {
    virtual ~ArgBase() = default;
    virtual bool equals(const ArgBase& other) const = 0; // other is of the same family
    virtual std::size_t hash() const = 0;
};

template <typename A> std::size_t hashArg(const A& a) {
    if constexpr (requires { std::hash<A>{}(a); })
        return std::hash<A>{}(a);
    else
        return static_cast<std::size_t>(qHash(a));
}

template <typename A> struct ArgHolder final : ArgBase {
    explicit ArgHolder(A v)
        : value(std::move(v)) {}
    bool equals(const ArgBase& other) const override {
        return static_cast<const ArgHolder&>(other).value == value;
    }
    std::size_t hash() const override { return hashArg(value); }
    A value;
};

// Who a provider is: its declaration (a provider, or a family) and, for a family member, the argument.
struct Key {
    const void* origin = nullptr;
    std::shared_ptr<const ArgBase> arg;

    friend bool operator==(const Key& a, const Key& b) {
        if (a.origin != b.origin)
            return false;
        if (a.arg == b.arg)
            return true;
        return a.arg && b.arg && a.arg->equals(*b.arg);
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::size_t h = std::hash<const void*>{}(k.origin);
        if (k.arg)
            h ^= k.arg->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

// Values that stand for an object elsewhere. Comparing them says nothing about the object, and
// the old one must be gone before a new one is built, so they count as changed on every rebuild.
template <typename T> struct IsHandle : std::false_type {};
template <typename T> struct IsHandle<T*> : std::true_type {};
template <typename T> struct IsHandle<std::shared_ptr<T>> : std::true_type {};
template <typename T, typename D> struct IsHandle<std::unique_ptr<T, D>> : std::true_type {};
template <typename T> struct IsHandle<QSharedPointer<T>> : std::true_type {};
template <typename T> struct IsHandle<QPointer<T>> : std::true_type {};
template <typename T> struct IsHandle<std::optional<T>> : IsHandle<T> {};

template <typename T>
inline constexpr bool comparesByValue = std::equality_comparable<T> && !IsHandle<T>::value;

class ElementBase;

class ListenerNodeBase {
public:
    virtual ~ListenerNodeBase() = default;
    ElementBase* element = nullptr; // null once cancelled or once the element is gone
};

template <typename V> class ListenerNode final : public ListenerNodeBase {
public:
    explicit ListenerNode(std::function<void(const V&)> f)
        : callback(std::move(f)) {}
    std::function<void(const V&)> callback;
};

class ElementBase {
public:
    ElementBase(ProviderScope& scope, Key key, Options options);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const Key& key() const { return key_; }
    Lifetime lifetime() const { return options_.lifetime; }
    bool isObserved() const { return !watchers_.empty() || !listeners_.empty(); }
    // Someone listens to it, directly or at the end of a chain of watchers.
    bool isNeeded() const;

    // Builds on first read and after an invalidation.
    void ensureBuilt();
    // The next read rebuilds; an element somebody observes rebuilds on the next event-loop turn.
    void invalidate();
    // This element watches `dependency` until its current build ends.
    void addDependency(ElementBase& dependency);
    void addListener(std::shared_ptr<ListenerNodeBase> node);
    void removeListener(ListenerNodeBase* node);
    void rethrowIfFailed() const;
    // Whether the value is state of its own (what a future or stream gave, a notifier's state)
    // rather than a service or a value worked out from other providers.
    virtual bool ownsState() const { return false; }

protected:
    virtual void buildValue(const std::shared_ptr<Ref>& ref) = 0;
    // Before a rebuild: keep the old value for the comparison, or let a handle go at once.
    virtual void stashValue() = 0;
    // After a rebuild: whether the value differs from the stashed one.
    virtual bool settleStash(bool hadError) = 0;
    // What lives for one build only, ended after the disposal callbacks (a notifier).
    virtual void endBuild() {}
    virtual void releaseValue() = 0;
    virtual void notifyListeners() = 0;

    // The value changed outside a build: dependents are marked for rebuild, listeners told.
    void changed();
    // Invalidates, the next build reading again what late work of this one brought, asking
    // nothing anew (async::Cancellation::rereading).
    void invalidateToReread();
    // A task of this build runs until the token is dropped (ProviderScope::pendingTasks).
    std::shared_ptr<const void> taskStarted();
    bool building() const { return building_; }
    const Options& options() const { return options_; }
    std::uint64_t changeCount() const { return changeCount_; }

    std::exception_ptr error_;
    std::vector<std::shared_ptr<ListenerNodeBase>> listeners_;

private:
    friend class korvane::state::ProviderScope;

    void performBuild();
    void endGeneration();
    // Ends the current build and lets its value go; the next read builds afresh.
    void unbuild();
    void dispose();

    ProviderScope& scope_;
    Key key_;
    Options options_;
    std::shared_ptr<Ref> ref_;
    std::vector<ElementBase*> dependencies_;
    std::vector<ElementBase*> watchers_;
    std::uint64_t order_ = 0;
    std::uint64_t changeCount_ = 0;
    int depth_ = 0;
    bool built_ = false;
    bool dirty_ = false;
    bool building_ = false;
    bool disposed_ = false;
    bool reread_ = false;
};

// An element holding a value of type V.
template <typename V> class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    // The current value (a copy); the build's error is rethrown.
    V current() const {
        rethrowIfFailed();
        if (!value_)
            throw std::logic_error("Valeur de fournisseur lue pendant sa construction");
        return *value_;
    }
    bool hasValue() const { return !error_ && value_.has_value(); }

    // A new value from outside a build. Listeners and dependents hear of it when it differs
    // from the current one, or always when `force` is set.
    void setValue(V next, bool force = false) {
        if (building()) {
            value_ = std::move(next);
            error_ = nullptr;
            return;
        }
        bool differs = force || error_ || !value_;
        if constexpr (comparesByValue<V>)
            differs = differs || !(*value_ == next);
        else
            differs = true;
        value_ = std::move(next);
        error_ = nullptr;
        if (differs)
            changed();
    }

    std::shared_ptr<ListenerNodeBase> listen(std::function<void(const V&)> callback) {
        auto node = std::make_shared<ListenerNode<V>>(std::move(callback));
        addListener(node);
        return node;
    }

protected:
    void initialise(V v) { value_ = std::move(v); }
    const std::optional<V>& previous() const { return previous_; }

    void stashValue() override {
        if constexpr (!IsHandle<V>::value)
            previous_ = std::move(value_);
        value_.reset();
    }
    bool settleStash(bool hadError) override {
        bool differs = true;
        if constexpr (comparesByValue<V>)
            differs = hadError || error_ || !previous_ || !value_ || !(*previous_ == *value_);
        previous_.reset();
        return differs;
    }
    void releaseValue() override {
        value_.reset();
        previous_.reset();
    }
    void notifyListeners() override;

    std::optional<V> value_;
    std::optional<V> previous_;
};

void reportListenerFailure(const std::exception_ptr& error);

template <typename V> void ValueElement<V>::notifyListeners() {
    if (error_ || !value_ || listeners_.empty())
        return;
    const auto nodes = listeners_; // a listener may cancel or subscribe while told
    const V value = *value_;
    const auto change = changeCount();
    for (const auto& node : nodes) {
        if (node->element != this)
            continue;
        try {
            static_cast<ListenerNode<V>&>(*node).callback(value);
        } catch (...) {
            reportListenerFailure(std::current_exception());
        }
        // A listener changed the value again: everyone was told of the newer one already.
        if (changeCount() != change)
            return;
    }
}

} // namespace detail
} // namespace korvane::state
