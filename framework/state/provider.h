/*
 * Turns typed provider declarations into elements of a scope. A provider carries a key and a
 * shared core, the recipe with its options; ProviderScope::elementFor finds the element of that
 * key or creates it from the core, or from an override's, and ensureBuilt runs the recipe through
 * the element's buildValue. Plain and synchronous notifier values are there when the build
 * returns, while the asynchronous kinds start as loading and get their result through setValue,
 * guarded by the lifeline of the build's Ref. Ref's templates reach the scope only after checking
 * that their build is still mounted.
 */
#pragma once

// Providers: typed, declared once (usually as `inline const` globals), valued per ProviderScope.
//
//   Provider<T>           T built by `T(Ref&)`
//   FutureProvider<T>     AsyncValue<T> from `QCoro::Task<T>(Ref&)`
//   StreamProvider<T>     AsyncValue<T> from `Stream<T>(Ref&)`: loading until the first event
//   NotifierProvider<N>   N derives from Notifier<S> (value S) or AsyncNotifier<T> (value
//                         AsyncValue<T>); `read(p.notifier())` gives the notifier itself
//
// Each takes Options (lifetime, keepPreviousData) or a Lifetime. Families are in family.h.

#include "framework/state/async_value.h"
#include "framework/state/element.h"
#include "framework/state/notifier.h"
#include "framework/state/provider_scope.h"
#include "framework/state/ref.h"
#include "framework/state/stream.h"
#include "framework/state/subscription.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace korvane::state {

// Wraps a provider so that overload resolution picks the read() that gives the notifier itself
// instead of its state.
template <typename P> struct NotifierHandle { P provider; };

namespace detail {

// Shared as const between a declaration, its copies and the elements built from it, so an element
// can still run its recipe after the declaration is gone.
template <typename Kind> struct ProviderCore {
    typename Kind::Recipe recipe;
    Options options;
};

template <typename T>
AsyncValue<T> startingValue(const Options& options, const std::optional<AsyncValue<T>>& previous) {
    auto value = AsyncValue<T>::loading();
    // Data is carried over whatever the previous status: data 5 gives loading with 5, and so does
    // a loading that already held 5. An error holds no data, so a rebuild after one starts bare.
    if (options.keepPreviousData && previous)
        value = value.withPrevious(*previous);
    return value;
}

// Awaits a build's task, keeping alive what it refers to (its recipe, its Ref, its notifier)
// until it ends; `done` decides whether the result is still wanted.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::vector<std::shared_ptr<const void>> keep,
                     std::function<void(AsyncValue<T>)> done) {
    // guard turns an exception into an error value, so `done` is called for a failed task too.
    // Callers drop the task returned here; QCoro lets the coroutine run on, and its frame is what
    // holds `keep`.
    auto guarded = AsyncValue<T>::guard(std::move(task));
    auto result = co_await std::move(guarded);
    done(std::move(result));
    // Only after `done`, so the token from taskStarted() is given up once the result has been
    // delivered, not before.
    keep.clear();
}

template <typename T> class PlainElement;
template <typename T> class FutureElement;
template <typename T> class StreamElement;

// Builders of family members take the argument as `const A&`; it lives as long as the member.
template <typename Builder, typename A>
auto bindArg(Builder builder, std::shared_ptr<const ArgHolder<A>> arg) {
    // The builder gets a reference into the holder. A coroutine builder stores just that reference
    // in its frame, so the holder must outlive the task: the recipe owns it, the core owns the
    // recipe, and settle keeps the core until the end.
    return
        [builder = std::move(builder), arg = std::move(arg)](Ref& ref) { return builder(ref, arg->value); };
}

// A kind describes a sort of provider at compile time: what a read gives, what builds it and which
// element holds it. bind() folds a family member's argument into an ordinary recipe, so elements
// need no notion of families.
template <typename T> struct PlainKind {
    using Value = T;
    using Recipe = std::function<T(Ref&)>;
    template <typename A> using FamilyBuilder = std::function<T(Ref&, const A&)>;
    template <typename A> static Recipe bind(FamilyBuilder<A> b, std::shared_ptr<const ArgHolder<A>> arg) {
        return bindArg(std::move(b), std::move(arg));
    }
    using Element = PlainElement<T>;
};

template <typename T> struct FutureKind {
    using Value = AsyncValue<T>;
    using Recipe = std::function<QCoro::Task<T>(Ref&)>;
    template <typename A> using FamilyBuilder = std::function<QCoro::Task<T>(Ref&, const A&)>;
    template <typename A> static Recipe bind(FamilyBuilder<A> b, std::shared_ptr<const ArgHolder<A>> arg) {
        return bindArg(std::move(b), std::move(arg));
    }
    using Element = FutureElement<T>;
};

template <typename T> struct StreamKind {
    using Value = AsyncValue<T>;
    using Recipe = std::function<Stream<T>(Ref&)>;
    template <typename A> using FamilyBuilder = std::function<Stream<T>(Ref&, const A&)>;
    template <typename A> static Recipe bind(FamilyBuilder<A> b, std::shared_ptr<const ArgHolder<A>> arg) {
        return bindArg(std::move(b), std::move(arg));
    }
    using Element = StreamElement<T>;
};

// Having a Data type is not enough, since a synchronous notifier may declare one of its own; the
// derivation is checked as well.
template <typename N> inline constexpr bool isAsyncNotifier = requires {
    typename N::Data;
    requires std::derived_from<N, AsyncNotifier<typename N::Data>>;
};

// Unlike the other recipes, this one takes no Ref: the element attaches it to the notifier after
// construction, so a notifier's constructor cannot use ref() yet, while its build() can.
template <typename N> struct NotifierKind {
    using NotifierType = N;
    using Value = typename N::State;
    using Recipe = std::function<std::shared_ptr<N>()>;
    template <typename A> using FamilyBuilder = std::function<std::shared_ptr<N>(const A&)>;
    template <typename A> static Recipe bind(FamilyBuilder<A> b, std::shared_ptr<const ArgHolder<A>> arg) {
        return [b = std::move(b), arg = std::move(arg)] { return b(arg->value); };
    }
    // Other kinds lack this function, which is what limits BasicProvider's constructors without a
    // recipe to notifiers.
    static Recipe defaultRecipe() {
        return [] { return std::make_shared<N>(); };
    }
    template <typename A> static FamilyBuilder<A> defaultFamilyBuilder() {
        return [](const A& arg) { return std::make_shared<N>(arg); };
    }
    using Element = NotifierElement<N>;
};

// Falls back to void so that BasicProvider can name NotifierType for every kind, including those
// without a notifier.
template <typename Kind> struct NotifierTypeOf { using type = void; };
template <typename Kind>
requires requires {
    typename Kind::NotifierType;
}
struct NotifierTypeOf<Kind> {
    using type = typename Kind::NotifierType;
};

template <typename T> class PlainElement final : public ValueElement<T> {
public:
    using Core = ProviderCore<PlainKind<T>>;
    PlainElement(ProviderScope& scope, Key key, std::shared_ptr<const Core> core)
        : ValueElement<T>(scope, std::move(key), core->options)
        , core_(std::move(core)) {}

private:
    // An exception from the recipe goes up to performBuild and is rethrown by reads, whereas the
    // asynchronous elements store theirs as an error value.
    void buildValue(const std::shared_ptr<Ref>& ref) override { this->initialise(core_->recipe(*ref)); }
    std::shared_ptr<const Core> core_;
};

template <typename T> class FutureElement final : public ValueElement<AsyncValue<T>> {
public:
    using Core = ProviderCore<FutureKind<T>>;
    FutureElement(ProviderScope& scope, Key key, std::shared_ptr<const Core> core)
        : ValueElement<AsyncValue<T>>(scope, std::move(key), core->options)
        , core_(std::move(core)) {}
    bool ownsState() const override { return true; }

private:
    void buildValue(const std::shared_ptr<Ref>& ref) override {
        // Must come before settle: QCoro tasks start at once, so one that ends without suspending
        // delivers its result inside this call. setValue then sees building() and just replaces
        // the loading value, with no notification of its own.
        this->initialise(startingValue<T>(this->options(), this->previous()));
        QCoro::Task<T> task;
        try {
            task = core_->recipe(*ref);
        } catch (...) {
            // Reached when the recipe throws before giving a task. Readers get an AsyncValue in
            // error, the same as for a task that fails later, rather than an exception.
            this->initialise(AsyncValue<T>::error(std::current_exception()));
            return;
        }
        // A completion after this build was disposed (a rebuild, a release) is dropped. A value
        // given before a late part of its work ended is provisional, and read again once that
        // part has its answer; one that no late part brings up to date is built afresh, asking
        // anew, once the way is open again (Cancellation::askAgain).
        (void)settle<T>(std::move(task), {core_, ref, this->taskStarted()},
                        [alive = ref->lifeline(), self = this, work = ref->cancellation()](AsyncValue<T> v) {
                            // `self` is a bare pointer, so the lifeline has to be checked before
                            // anything is done through it.
                            if (!alive)
                                return;
                            // An error is stored as it is, with no late callbacks registered for
                            // it.
                            if (work->provisional() && v.isData()) {
                                v = v.provisional(work->lateAwaited());
                                self->lateAnswer_ = work->onLateAnswer([alive, self] {
                                    if (alive)
                                        self->invalidateToReread();
                                });
                                self->lateUnanswered_ = work->onLateUnanswered([alive, self] {
                                    if (alive)
                                        self->lateGaveUp();
                                });
                                self->askAgain_ = work->onAskAgain([alive, self] {
                                    if (alive)
                                        self->invalidate();
                                });
                            }
                            self->setValue(std::move(v));
                        });
    }
    // Its late part ended without the service's answer: the value stays provisional, nothing
    // awaited any more. Its listeners are told; nothing that watches it is built again for it.
    void lateGaveUp() {
        if (this->building() || this->error_ || !this->value_ || !this->value_->isAwaitingLate())
            return;
        // Written directly because setValue would compare the flags, find a difference and call
        // changed(), marking every watcher for rebuild. provisional(false) leaves the value
        // provisional and clears only the awaiting flag.
        this->value_ = this->value_->provisional(false);
        this->notifyListeners();
    }
    std::shared_ptr<const Core> core_;
    // These registrations are not cleared when a build ends, which is why each callback checks the
    // lifeline of the build that made it.
    std::shared_ptr<void> lateAnswer_;
    std::shared_ptr<void> lateUnanswered_;
    std::shared_ptr<void> askAgain_;
};

template <typename T> class StreamElement final : public ValueElement<AsyncValue<T>> {
public:
    using Core = ProviderCore<StreamKind<T>>;
    StreamElement(ProviderScope& scope, Key key, std::shared_ptr<const Core> core)
        : ValueElement<AsyncValue<T>>(scope, std::move(key), core->options)
        , core_(std::move(core)) {}
    bool ownsState() const override { return true; }

private:
    void buildValue(const std::shared_ptr<Ref>& ref) override {
        this->initialise(startingValue<T>(this->options(), this->previous()));
        Stream<T> stream;
        try {
            stream = core_->recipe(*ref);
        } catch (...) {
            this->initialise(AsyncValue<T>::error(std::current_exception()));
            return;
        }
        // Every event is delivered, even one equal to the previous.
        auto alive = ref->lifeline();
        // The Ref holds the subscription, so it ends with this build and a rebuild listens to a
        // new stream.
        ref->keepUntilDisposed(stream.listen(
            [alive, self = this](const T& v) {
                // `true` skips setValue's comparison: without it, 3 followed by another 3 would be
                // announced once. An event that comes during listen() itself still only replaces
                // the value, as the element is building.
                if (alive)
                    self->setValue(AsyncValue<T>::data(v), true);
            },
            [alive, self = this](std::exception_ptr e) {
                if (alive)
                    self->setValue(AsyncValue<T>::error(std::move(e)), true);
            }));
    }
    std::shared_ptr<const Core> core_;
};

template <typename N> class NotifierElement final : public ValueElement<typename N::State> {
public:
    using S = typename N::State;
    using Core = ProviderCore<NotifierKind<N>>;
    NotifierElement(ProviderScope& scope, Key key, std::shared_ptr<const Core> core)
        : ValueElement<S>(scope, std::move(key), core->options)
        , core_(std::move(core)) {}

    bool ownsState() const override { return true; }

    // Gives the notifier even when its synchronous build() threw: reading the state then rethrows
    // the error, but a setState from the notifier stores a value and clears it. The build's error
    // is thrown here only when there is no notifier at all.
    N& notifier() {
        this->ensureBuilt();
        if (!notifier_) {
            this->rethrowIfFailed();
            throw std::logic_error("Notifier absent");
        }
        return *notifier_;
    }

private:
    void buildValue(const std::shared_ptr<Ref>& ref) override {
        notifier_ = core_->recipe();
        if (!notifier_)
            throw std::logic_error("La fabrique du notifier n'a rien donné");
        // Attached before build() runs, since build() needs ref() to watch other providers.
        static_cast<NotifierCore<S>&>(*notifier_).attach(this, ref);
        if constexpr (isAsyncNotifier<N>) {
            using T = typename N::Data;
            // Set before build() is called, so a notifier that reads its state at the start of
            // build() finds loading instead of an exception.
            this->initialise(startingValue<T>(this->options(), this->previous()));
            QCoro::Task<T> task;
            try {
                task = static_cast<AsyncNotifier<T>&>(*notifier_).build();
            } catch (...) {
                this->initialise(AsyncValue<T>::error(std::current_exception()));
                return;
            }
            (void)settle<T>(std::move(task), {core_, ref, notifier_, this->taskStarted()},
                            [alive = ref->lifeline(), self = this](AsyncValue<T> v) {
                                if (alive)
                                    self->setValue(std::move(v));
                            });
        } else {
            // Called through the base, where build() is public, so N may override it with narrower
            // access. The state it returns replaces any that setState stored while it ran.
            S initial = static_cast<Notifier<S>&>(*notifier_).build();
            this->initialise(std::move(initial));
        }
    }
    void endBuild() override {
        if (notifier_) {
            // Resetting the pointer may not destroy the notifier, as a pending settle also holds
            // it. Detaching first makes its later setState calls do nothing and mounted() give
            // false.
            static_cast<NotifierCore<S>&>(*notifier_).detach();
            notifier_.reset();
        }
    }

    std::shared_ptr<const Core> core_;
    std::shared_ptr<N> notifier_;
};

} // namespace detail

// A provider declaration. Copies share one identity: the same value in a given scope.
template <typename K> class BasicProvider {
public:
    using Kind = K;
    using Value = typename Kind::Value;
    using Recipe = typename Kind::Recipe;
    using Element = typename Kind::Element;
    using Core = detail::ProviderCore<Kind>;
    using NotifierType = typename detail::NotifierTypeOf<Kind>::type;

    BasicProvider(Recipe recipe, Options options = {})
        : BasicProvider(std::make_shared<const Core>(Core{std::move(recipe), options})) {}
    BasicProvider(Recipe recipe, Lifetime lifetime)
        : BasicProvider(std::move(recipe), Options{lifetime}) {}

    // Notifier providers whose notifier is built by its default constructor.
    BasicProvider() requires requires { Kind::defaultRecipe(); } : BasicProvider(Kind::defaultRecipe()) {
    }
    explicit BasicProvider(Options options) requires requires {
        Kind::defaultRecipe();
    } : BasicProvider(Kind::defaultRecipe(), options) {
    }
    explicit BasicProvider(Lifetime lifetime) requires requires {
        Kind::defaultRecipe();
    } : BasicProvider(Kind::defaultRecipe(), Options{lifetime}) {
    }

    const detail::Key& key() const { return key_; }
    const Options& options() const { return core_->options; }
    const std::shared_ptr<const Core>& core() const { return core_; }

    // In a scope created with it, this provider is built by `recipe` instead (same lifetime).
    Override overrideWith(Recipe recipe) const {
        // The override keeps the declaration's key, so callers go on using the original provider
        // and the scope finds the replacement under it.
        Override o;
        o.key_ = key_;
        o.core_ = std::make_shared<const Core>(Core{std::move(recipe), core_->options});
        return o;
    }
    // Restricted to plain providers because only there does the recipe return a Value; the others
    // return a task, a stream or a notifier. Each build gets a copy of the captured value.
    Override overrideWithValue(Value value) const requires std::same_as<Kind, detail::PlainKind<Value>> {
        return overrideWith([value = std::move(value)](Ref&) { return value; });
    }

    NotifierHandle<BasicProvider> notifier() const requires requires { typename Kind::NotifierType; }
    { return {*this}; }

private:
    template <typename, typename> friend class Family;

    // The core's address is the identity: copies share the core and so the key, while two
    // declarations made from equal recipes remain distinct.
    explicit BasicProvider(std::shared_ptr<const Core> core)
        : key_{core.get(), nullptr}
        , core_(std::move(core)) {}
    // For family members: every call of the family makes a new core, but the key compares the
    // family's origin and the argument, so equal arguments still lead to one element.
    BasicProvider(detail::Key key, std::shared_ptr<const Core> core)
        : key_(std::move(key))
        , core_(std::move(core)) {}

    // Must stay declared before core_: members are initialised in this order, and the key takes
    // core.get() before the pointer is moved away. Swapped, the origin would be null.
    detail::Key key_;
    std::shared_ptr<const Core> core_;
};

template <typename T> using Provider = BasicProvider<detail::PlainKind<T>>;
template <typename T> using FutureProvider = BasicProvider<detail::FutureKind<T>>;
template <typename T> using StreamProvider = BasicProvider<detail::StreamKind<T>>;
template <typename N> using NotifierProvider = BasicProvider<detail::NotifierKind<N>>;

// ----- ProviderScope and Ref templates

template <typename P> typename P::Element& ProviderScope::elementFor(const P& provider) {
    checkOpen();
    // The cast relies on a key belonging to one declaration, and thus to one element type.
    if (auto* existing = find(provider.key()))
        return static_cast<typename P::Element&>(*existing);
    auto core = provider.core();
    if (auto replaced = overrideFor(provider.key()))
        core = std::static_pointer_cast<const typename P::Core>(replaced);
    auto element = std::make_unique<typename P::Element>(*this, provider.key(), std::move(core));
    return static_cast<typename P::Element&>(adopt(std::move(element)));
}

template <typename P> typename P::Value ProviderScope::read(const P& provider) {
    auto& element = elementFor(provider);
    element.ensureBuilt();
    return element.current();
}

template <typename P> typename P::NotifierType& ProviderScope::read(const NotifierHandle<P>& handle) {
    return elementFor(handle.provider).notifier();
}

template <typename P, typename F>
Subscription ProviderScope::listen(const P& provider, F onChange, bool fireImmediately) {
    using V = typename P::Value;
    auto& element = elementFor(provider);
    element.ensureBuilt();
    std::function<void(const V&)> callback(std::move(onChange));
    // The node gets its own copy of the callback and the immediate call below uses the local one,
    // so a functor with mutable state doesn't share it between the two.
    auto node = element.listen(callback);
    // A failed build has no value and fires nothing. A loading AsyncValue does count as a value,
    // so an asynchronous provider may fire at once with loading.
    if (fireImmediately && element.hasValue())
        callback(element.current());
    // Holds the node weakly because a subscription may outlive the element: the node is then gone,
    // or its element pointer null, and cancelling has no effect.
    return Subscription([weak = std::weak_ptr<detail::ListenerNodeBase>(node)] {
        if (auto n = weak.lock(); n && n->element)
            n->element->removeListener(n.get());
    });
}

template <typename P, typename F>
void ProviderScope::listen(const P& provider, QObject* owner, F onChange, bool fireImmediately) {
    new detail::OwnedSubscription(listen(provider, std::move(onChange), fireImmediately), owner);
}

template <typename P> void ProviderScope::invalidate(const P& providerOrFamily) {
    // Only families have origin(). For a single provider with no element yet there is nothing to
    // mark, as its first read builds it anyway.
    if constexpr (requires { providerOrFamily.origin(); }) {
        invalidateFamily(providerOrFamily.origin());
    } else if (auto* element = find(providerOrFamily.key())) {
        element->invalidate();
    }
}

template <typename P> void ProviderScope::resetStateOnChangeOf(const P& owner) {
    const detail::ElementBase* element = &elementFor(owner);
    // Listening builds the owner now and keeps it observed, so an invalidated owner is rebuilt
    // without waiting for a read.
    stateOwner_ = listen(owner, [this, element](const auto&) { resetOwnedState(*element); });
}

template <typename P> typename P::Value ProviderScope::refresh(const P& provider) {
    invalidate(provider);
    // Rebuilds at once instead of on the next event-loop turn. For an asynchronous provider this
    // usually returns loading, with the old data if keepPreviousData is set.
    return read(provider);
}

template <typename P> typename P::Value Ref::watch(const P& provider) {
    checkMounted();
    auto& dependency = scope_->elementFor(provider);
    // Built before it is linked, because addDependency derives this element's depth from the
    // dependency's.
    dependency.ensureBuilt();
    checkMounted(); // building it may have disposed this build
    // Linked before current() can throw: a build that fails on its dependency's error still
    // watches it, and so is built again when the dependency recovers.
    element_->addDependency(dependency);
    return dependency.current();
}

template <typename P> typename P::Value Ref::read(const P& provider) {
    checkMounted();
    // Records no dependency, so a later change of the provider doesn't rebuild this one.
    return scope_->read(provider);
}

template <typename P> typename P::NotifierType& Ref::read(const NotifierHandle<P>& handle) {
    checkMounted();
    return scope_->read(handle);
}

template <typename P, typename F> void Ref::listen(const P& provider, F onChange) {
    checkMounted();
    // The subscription ends with the current build. A change runs the callback without rebuilding
    // this provider, unlike watch().
    keepUntilDisposed(scope_->listen(provider, std::move(onChange)));
}

template <typename P> void Ref::invalidate(const P& providerOrFamily) {
    checkMounted();
    scope_->invalidate(providerOrFamily);
}

} // namespace korvane::state
