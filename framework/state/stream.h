#pragma once

#include "framework/state/subscription.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::state {

// A source of events that pushes them to whoever listens, until the subscription ends.
// The source decides whether a listener sees earlier events; most give only later ones.
template <typename T> class Stream {
public:
    using OnData = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using Source = std::function<Subscription(OnData, OnError)>;

    Stream() = default; // never emits
    explicit Stream(Source source)
        : source_(std::move(source)) {}

    [[nodiscard]] Subscription listen(OnData onData, OnError onError = {}) const {
        if (!source_)
            return {};
        return source_(
            std::move(onData), onError ? std::move(onError) : [](std::exception_ptr) {});
    }

    // One event, delivered on the next event-loop turn to each listener.
    static Stream just(T value) {
        return Stream([value = std::move(value)](OnData onData, OnError) {
            auto live = std::make_shared<bool>(true);
            QTimer::singleShot(0, [live, onData = std::move(onData), value] {
                if (*live)
                    onData(value);
            });
            return Subscription([live] { *live = false; });
        });
    }

private:
    Source source_;
};

// A broadcast source: each event goes, at once, to the listeners present when it is added.
template <typename T> class StreamController {
public:
    StreamController()
        : shared_(std::make_shared<Shared>()) {}
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const {
        return Stream<T>([weak = std::weak_ptr<Shared>(shared_)](typename Stream<T>::OnData onData,
                                                                 typename Stream<T>::OnError onError) {
            auto shared = weak.lock();
            if (!shared)
                return Subscription();
            auto entry = std::make_shared<Entry>(Entry{std::move(onData), std::move(onError)});
            shared->entries.push_back(entry);
            return Subscription([weak, entry] {
                if (auto s = weak.lock())
                    std::erase(s->entries, entry);
            });
        });
    }

    void add(const T& value) const {
        const auto entries = shared_->entries; // a listener may cancel while we deliver
        for (const auto& e : entries)
            if (isListening(e))
                e->onData(value);
    }
    void addError(std::exception_ptr error) const {
        const auto entries = shared_->entries;
        for (const auto& e : entries)
            if (isListening(e))
                e->onError(error);
    }
    int listenerCount() const { return static_cast<int>(shared_->entries.size()); }

private:
    struct Entry {
        typename Stream<T>::OnData onData;
        typename Stream<T>::OnError onError;
    };
    struct Shared {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    bool isListening(const std::shared_ptr<Entry>& e) const {
        return std::find(shared_->entries.begin(), shared_->entries.end(), e) != shared_->entries.end();
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace korvane::state
