#pragma once

#include "framework/state/provider.h"

#include <memory>

namespace korvane::state {

// Providers of kind P keyed by an argument A (compared with ==, hashed with std::hash or qHash):
// `family(arg)` is the member for `arg`; equal arguments give the same member.
//
//   Family<Provider<T>, A>        builder T(Ref&, const A&)
//   Family<FutureProvider<T>, A>  builder QCoro::Task<T>(Ref&, const A&)
//   Family<StreamProvider<T>, A>  builder Stream<T>(Ref&, const A&)
//   Family<NotifierProvider<N>, A> factory std::shared_ptr<N>(const A&), by default N(arg)
//
// `scope.invalidate(family)` invalidates every member.
template <typename P, typename A> class Family {
public:
    using Kind = typename P::Kind;
    using Builder = typename Kind::template FamilyBuilder<A>;

    explicit Family(Builder builder, Options options = {})
        : shared_(std::make_shared<const Shared>(Shared{std::move(builder), options})) {}
    Family(Builder builder, Lifetime lifetime)
        : Family(std::move(builder), Options{lifetime}) {}

    // Notifier families whose notifier is built as N(arg).
    Family() requires requires {
        Kind::template defaultFamilyBuilder<A>();
    } : Family(Kind::template defaultFamilyBuilder<A>()) {
    }
    explicit Family(Options options) requires requires {
        Kind::template defaultFamilyBuilder<A>();
    } : Family(Kind::template defaultFamilyBuilder<A>(), options) {
    }
    explicit Family(Lifetime lifetime) requires requires {
        Kind::template defaultFamilyBuilder<A>();
    } : Family(Kind::template defaultFamilyBuilder<A>(), Options{lifetime}) {
    }

    P operator()(A arg) const {
        auto holder = std::make_shared<const detail::ArgHolder<A>>(std::move(arg));
        auto core = std::make_shared<const typename P::Core>(
            typename P::Core{Kind::template bind<A>(shared_->builder, holder), shared_->options});
        return P(detail::Key{shared_.get(), std::move(holder)}, std::move(core));
    }

    // Every member is built by `builder` instead (a single member: member.overrideWith).
    Override overrideWith(Builder builder) const {
        Override o;
        o.key_ = detail::Key{shared_.get(), nullptr};
        o.familyCore_ =
            [builder = std::move(builder), options = shared_->options](
                const std::shared_ptr<const detail::ArgBase>& arg) -> std::shared_ptr<const void> {
            auto holder = std::static_pointer_cast<const detail::ArgHolder<A>>(arg);
            return std::make_shared<const typename P::Core>(
                typename P::Core{Kind::template bind<A>(builder, std::move(holder)), options});
        };
        return o;
    }

    const void* origin() const { return shared_.get(); }

private:
    struct Shared {
        Builder builder;
        Options options;
    };
    std::shared_ptr<const Shared> shared_;
};

} // namespace korvane::state
