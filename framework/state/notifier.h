#pragma once

#include "framework/state/async_value.h"
#include "framework/state/element.h"
#include "framework/state/ref.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace korvane::state {

namespace detail {

template <typename N> class NotifierElement;

// What both notifier kinds share: a state held by the provider's element, and a Ref.
template <typename S> class NotifierCore {
public:
    using State = S;

    virtual ~NotifierCore() = default;
    NotifierCore(const NotifierCore&) = delete;
    NotifierCore& operator=(const NotifierCore&) = delete;

    // The current state; throws before build() has returned and once the notifier is disposed.
    S state() const {
        if (!sink_)
            throw std::logic_error("État d'un notifier lu après sa libération");
        return sink_->current();
    }
    // False once the provider rebuilt or released this notifier: its setState is then ignored.
    bool mounted() const { return sink_ != nullptr; }
    // For coroutines: check it after each await before touching the notifier.
    Lifeline lifeline() const { return ref_ ? ref_->lifeline() : Lifeline(); }

protected:
    NotifierCore() = default;

    // Listeners and dependents hear of a state that differs (operator==) from the current one;
    // a state type without operator== is always a change.
    void setState(S next) {
        if (sink_)
            sink_->setValue(std::move(next));
    }
    Ref& ref() const {
        if (!ref_)
            throw std::logic_error("Notifier sans fournisseur");
        return *ref_;
    }

private:
    template <typename> friend class NotifierElement;

    void attach(ValueElement<S>* sink, std::shared_ptr<Ref> ref) {
        sink_ = sink;
        ref_ = std::move(ref);
    }
    void detach() { sink_ = nullptr; }

    ValueElement<S>* sink_ = nullptr;
    std::shared_ptr<Ref> ref_;
};

} // namespace detail

// Holds a state of type S that its own operations change through setState. build() gives the
// first state; it may watch other providers, and a change of one of them disposes this notifier
// and builds a new one. Hold no pointer to a notifier across such changes: read it when needed.
template <typename S> class Notifier : public detail::NotifierCore<S> {
public:
    virtual S build() = 0;
};

// A notifier whose state is an AsyncValue<T>: loading until build()'s task ends, then data or
// error. A completion of a notifier already disposed is dropped.
template <typename T> class AsyncNotifier : public detail::NotifierCore<AsyncValue<T>> {
public:
    using Data = T;
    virtual QCoro::Task<T> build() = 0;
};

} // namespace korvane::state
