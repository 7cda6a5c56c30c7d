// The service's reach at the client's edge under a virtual clock: its first link, its probes and
// its holds, against a world of requests, answers, time-outs, a service that falls silent and
// comes back, a link that goes and comes, the user's retries and the sync button's presses.
//
// The world draws each step from a seeded generator; what the reach does is checked against what
// the service did:
// - no request is turned away unless one that left after the service's latest answer timed out;
// - a spell ends within one probe interval of the service's return (or of the spell's start), and
//   whoever waits for the service's return hears it at each spell's end;
// - a request made at a user's retry while the service answers goes through, within the hold;
// - every request on its way ends by the world's doing (an answer, a time-out, a refused
//   connection), none cut by the client, none left waiting;
// - a service on this computer (a loopback address, drawn for some seeds) is reached whatever the
//   interfaces: the button's press never takes it for offline, the interfaces coming and going
//   start nothing;
// - a page shown from the store while the service did not answer is read again, asking the
//   service, at its return (or its late part brings the answer): once the service answers, no page
//   stays provisional with nothing on its way, and one opened then asks the service.
// The suite runs a fixed set of seeds; longer runs on demand:
//   KORVANE_REACH_MODEL_SEEDS=2000 KORVANE_REACH_MODEL_STEPS=400 build/tests/http/http_tests --gtest_filter='ReachModel*'
// runs seeds 1 to 2000 (KORVANE_REACH_MODEL_FIRST_SEED moves the first); one seed alone:
//   KORVANE_REACH_MODEL_SEED=<seed> build/tests/http/http_tests --gtest_filter='ReachModel*'

#include "core/network/connectivity_service.h"
#include "core/network/interceptors/service_reach_interceptor.h"
#include "core/network/service_reach.h"
#include "core/utils/bounded_wait.h"
#include "framework/async/cancellation.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/wait_at_most.h"
#include "support/fake_connectivity.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

namespace {

// Time that moves only when told: timers and sleeps run in their order as it moves.
class VirtualTime final : public ReachTime {
public:
    Clock::time_point now() const override { return now_; }
    std::shared_ptr<void> after(ms delay, std::function<void()> callback) override {
        auto alive = std::make_shared<int>(0);
        timers_.push_back({now_ + std::max(delay, ms::zero()), next_++, alive, std::move(callback)});
        return alive;
    }
    // The next timer due no later than `until`, run; false when none.
    bool runNext(Clock::time_point until) {
        std::erase_if(timers_, [](const Timer& t) { return t.alive.expired(); });
        auto first = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (first == timers_.end() || first->at > until)
            return false;
        Timer due = std::move(*first);
        timers_.erase(first);
        now_ = std::max(now_, due.at);
        if (!due.alive.expired())
            due.callback();
        return true;
    }
    void moveTo(Clock::time_point t) { now_ = std::max(now_, t); }
    bool idle() {
        std::erase_if(timers_, [](const Timer& t) { return t.alive.expired(); });
        return timers_.empty();
    }

private:
    struct Timer {
        Clock::time_point at;
        std::uint64_t order;
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    Clock::time_point now_{};
    std::uint64_t next_ = 0;
    std::vector<Timer> timers_;
};

// What became of a request on its way, as the world decides it.
enum class End { Answered, TimedOut, Refused };

struct Pending {
    std::uint64_t order = 0; // the world's order of departures and answers
    std::optional<End> end;
    std::coroutine_handle<> waiter;
};

struct PendingAwaiter {
    std::shared_ptr<Pending> pending;
    bool await_ready() const noexcept { return pending->end.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
    End await_resume() const { return *pending->end; }
};

constexpr ms kInterval = 20s;
constexpr ms kRequestTimeout = 60s;
constexpr ms kMaxLatency = 1500ms;
constexpr int kSeedsByDefault = 24;
constexpr int kStepsByDefault = 150;

int environmentNumber(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return otherwise;
    const int n = std::atoi(text);
    return n > 0 ? n : otherwise;
}

constexpr int kPages = 3;

// A page whose records are in the store: shown from the store at once while the service does not
// answer (its answer provisional), kept as shown until read again, as a provider keeps its value.
struct Page {
    bool shown = false;
    bool provisional = false;
    // A read under way, and the work of the latest read still on its way (its late part).
    bool reading = false;
    bool working = false;
    int asked = 0;
    std::shared_ptr<async::Cancellation> work;
    std::shared_ptr<void> lateAnswer;
    std::shared_ptr<void> askAgain;
};

class World {
public:
    explicit World(std::uint32_t seed)
        : random_(seed)
        , local_(seed % 3 == 0) {
        time_ = std::make_shared<VirtualTime>();
        reach_ = std::make_shared<ServiceReach>(time_);
        link_ = std::make_shared<ServiceReachInterceptor>(reach_);
        reach_->setProbe([this](ms timeout) { return probe(timeout); }, kInterval);
        back_ = reach_->onSpellEnded([this] { ++heardBack_; });
        platform_ = std::make_shared<test::FakeConnectivitySource>();
        platform_->routesAsThePlatform = true;
        connectivity_ = std::make_shared<ConnectivityService>(
            platform_, local_ ? QStringLiteral("http://127.0.0.1:8080/") : QStringLiteral("https://ecole.example.org/"));
        // The network's return: the synchronisation asks the service afresh and runs.
        network_ = connectivity_->onConnectivityChanged().listen([this](bool upNow) {
            EXPECT_FALSE(local_) << "the interfaces moved the way to a service on this computer" << trace();
            if (upNow) {
                reach_->userRetried();
                request(true);
            }
        });
        note(local_ ? "the service on this computer" : "the service across the network");
    }

    // One drawn step; what it did, for the log.
    std::string step() {
        std::uniform_int_distribution<int> pick(0, 99);
        const int p = pick(random_);
        if (p < 30) {
            const ms d(std::uniform_int_distribution<int>(0, 30'000)(random_));
            advance(d);
            return "wait " + std::to_string(d.count()) + " ms";
        }
        if (p < 55) {
            const int n = std::uniform_int_distribution<int>(1, 3)(random_);
            for (int i = 0; i < n; ++i)
                request(false);
            return "requests x" + std::to_string(n);
        }
        if (p < 67) {
            setService(!serviceUp_);
            return serviceUp_ ? "service back" : "service silent";
        }
        if (p < 77) {
            setLink(!linkUp_);
            return linkUp_ ? "link back" : "link gone";
        }
        if (p < 82) {
            userRetry();
            return "user retry";
        }
        if (p < 92) {
            const int page = std::uniform_int_distribution<int>(0, kPages - 1)(random_);
            open(page);
            return "page " + std::to_string(page) + " opened";
        }
        press();
        return "button pressed";
    }

    void advance(ms by) {
        const auto until = time_->now() + by;
        settle();
        while (time_->runNext(until)) {
            settle();
            check();
        }
        time_->moveTo(until);
        settle();
        check();
    }

    // To the end: the service up, every request and wait over.
    void finish() {
        setService(true);
        setLink(true);
        for (int i = 0; i < 100 && !(time_->idle() && open_ == 0); ++i)
            advance(10s);
        EXPECT_EQ(open_, 0) << "requests still on their way or waiting" << trace();
        EXPECT_FALSE(reach_->unanswered()) << trace();
    }

    std::string trace() const {
        std::ostringstream out;
        for (const std::string& line : log_)
            out << "\n  " << line;
        return out.str();
    }
    void note(std::string line) {
        log_.push_back(std::to_string(seconds()) + " s: " + std::move(line));
        if (log_.size() > 60)
            log_.erase(log_.begin());
    }

private:
    double seconds() const {
        return std::chrono::duration<double>(time_->now().time_since_epoch()).count();
    }
    // The way to the service: a service on this computer needs no interface.
    bool routed() const { return linkUp_ || local_; }
    bool up() const { return serviceUp_ && routed(); }

    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void setService(bool upNow) {
        if (serviceUp_ == upNow)
            return;
        const bool wasUp = up();
        serviceUp_ = upNow;
        if (!wasUp && up())
            upSince_ = time_->now();
    }

    void setLink(bool upNow) {
        if (linkUp_ == upNow)
            return;
        const bool wasUp = up();
        linkUp_ = upNow;
        if (!wasUp && up())
            upSince_ = time_->now();
        platform_->setOnline(upNow);
    }

    void userRetry() {
        reach_->userRetried();
        request(true);
    }

    // The sync button: with no way to the service reported, the service is asked first, on a probe
    // of its own.
    void press() {
        reach_->userRetried();
        ++open_;
        startTask([](World* w) -> QCoro::Task<> {
            auto route = w->connectivity_->isConnected();
            const bool routedNow = co_await std::move(route);
            EXPECT_EQ(routedNow, w->linkUp_ || w->local_) << "the way to the service misjudged" << w->trace();
            if (routedNow) {
                w->request(true);
            } else {
                auto question = w->reach_->ask();
                const bool answeredNow = co_await std::move(question);
                if (answeredNow)
                    w->request(false);
            }
            --w->open_;
        }(this));
    }

    // A page opened: shown as it was unless it was never read or was told to ask again.
    void open(int index) {
        Page& page = pages_[index];
        if (page.shown || page.reading)
            return;
        read(index);
    }

    // A read of the page as the store-first reads do: the store's rows, brought up to date by the
    // service's within the wait, or shown provisional while the service does not answer.
    void read(int index) {
        Page& page = pages_[index];
        page.reading = true;
        page.shown = false;
        page.work = std::make_shared<async::Cancellation>();
        page.lateAnswer.reset();
        page.askAgain.reset();
        ++open_;
        const async::CancellationScope mine(page.work);
        startTask([](World* w, int index, std::shared_ptr<async::Cancellation> work) -> QCoro::Task<> {
            auto borne = finishedWithin(w->pageWork(index), async::noTimeLimit, w->reach_);
            co_await std::move(borne);
            Page& page = w->pages_[index];
            --w->open_;
            if (page.work != work)
                co_return;
            page.reading = false;
            page.shown = true;
            page.provisional = work->provisional();
            if (!page.provisional)
                co_return;
            // What its late part brought is read from the store; asked again at the return. The
            // listeners live in the work itself: they name it without owning it.
            const async::Cancellation* self = work.get();
            page.lateAnswer = work->onLateAnswer([w, index, self] {
                if (w->pages_[index].work.get() == self)
                    w->pages_[index].provisional = false;
            });
            page.askAgain = work->onAskAgain([w, index, self] {
                if (w->pages_[index].work.get() == self)
                    w->read(index);
            });
        }(this, index, page.work));
    }

    // The page's request; a failure leaves the page to the store, as the refreshes do.
    QCoro::Task<> pageWork(int index) {
        Page& page = pages_[index];
        page.working = true;
        ++page.asked;
        const auto work = page.work;
        http::RequestOptions options;
        options.path = QStringLiteral("/eleves");
        auto first = link_->onRequest(options);
        http::RequestStep step = co_await std::move(first);
        if (step.decision != http::Decision::Reject) {
            ++open_;
            auto pending = leave(kRequestTimeout);
            PendingAwaiter awaiter{pending};
            const End end = co_await awaiter;
            if (end == End::Answered) {
                http::Response response;
                response.statusCode = 200;
                auto told = link_->onResponse(std::move(response));
                co_await std::move(told);
            } else {
                auto told = link_->onError(errorOf(end, std::move(*step.options)));
                co_await std::move(told);
            }
            --open_;
        }
        if (pages_[index].work == work)
            pages_[index].working = false;
    }

    // Driven by the world's events; kept until it ends.
    static void startTask(QCoro::Task<> task) { async::fireAndForget(std::move(task), QStringLiteral("modèle")); }

    // The world's fate for what leaves now: answered after a latency while the service and the link
    // stay up, a refused connection at once without the link, else its time-out.
    std::shared_ptr<Pending> leave(ms timeout) {
        auto pending = std::make_shared<Pending>();
        pending->order = ++order_;
        if (up()) {
            const ms latency(std::uniform_int_distribution<int>(5, int(kMaxLatency.count()))(random_));
            if (latency < timeout) {
                deliverAt(pending, latency, End::Answered);
                return pending;
            }
        } else if (!routed() && std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
            deliverAt(pending, ms(std::uniform_int_distribution<int>(0, 100)(random_)), End::Refused);
            return pending;
        }
        deliverAt(pending, timeout, End::TimedOut);
        return pending;
    }

    void deliverAt(const std::shared_ptr<Pending>& pending, ms delay, End end) {
        keep_.push_back(time_->after(delay, [this, pending, end] {
            End actual = end;
            // Lost on the way back when the service or the link went meanwhile.
            if (actual == End::Answered && !up()) {
                deliverAt(pending, kRequestTimeout, End::TimedOut);
                return;
            }
            if (actual == End::Answered)
                latestAnswer_ = ++order_;
            else if (actual == End::TimedOut)
                timeouts_.push_back(pending->order);
            pending->end = actual;
            if (pending->waiter)
                pending->waiter.resume();
        }));
    }

    static http::HttpError errorOf(End end, http::RequestOptions options) {
        return http::HttpError(end == End::TimedOut ? http::ErrorKind::ReceiveTimeout : http::ErrorKind::ConnectionError,
                               std::move(options), std::nullopt, std::nullopt, QStringLiteral("model"));
    }

    QCoro::Task<> probe(ms timeout) {
        ++open_;
        auto pending = leave(timeout);
        PendingAwaiter awaiter{pending};
        const End end = co_await awaiter;
        --open_;
        if (end != End::Answered)
            throw errorOf(end, http::RequestOptions{});
    }

    // A page's request through the client's first link; `retry`: made at a user's retry.
    void request(bool retry) {
        ++open_;
        const auto asked = time_->now();
        const bool upThen = up();
        startTask([](World* w, bool retry, ReachTime::Clock::time_point asked, bool upThen) -> QCoro::Task<> {
            http::RequestOptions options;
            options.path = QStringLiteral("/eleves");
            auto first = w->link_->onRequest(options);
            http::RequestStep step = co_await std::move(first);
            if (step.decision == http::Decision::Reject) {
                w->turnedAway(retry, asked, upThen);
                --w->open_;
                co_return;
            }
            auto pending = w->leave(kRequestTimeout);
            PendingAwaiter awaiter{pending};
            const End end = co_await awaiter;
            if (end == End::Answered) {
                http::Response response;
                response.statusCode = 200;
                auto told = w->link_->onResponse(std::move(response));
                co_await std::move(told);
            } else {
                auto told = w->link_->onError(errorOf(end, std::move(*step.options)));
                co_await std::move(told);
            }
            --w->open_;
        }(this, retry, asked, upThen));
    }

    void turnedAway(bool retry, ReachTime::Clock::time_point asked, bool upThen) {
        // Only a request that left after the service's latest answer may have started the spell.
        const bool justified = std::any_of(timeouts_.begin(), timeouts_.end(),
                                           [this](std::uint64_t left) { return left > latestAnswer_; });
        EXPECT_TRUE(justified) << "a request turned away though the service answered after every "
                                  "request that timed out had left"
                               << trace();
        // A retry while the service answers goes through within its hold.
        const bool upThroughout = upThen && up() && upSince_ <= asked;
        EXPECT_FALSE(retry && upThroughout) << "a retry turned away while the service answered" << trace();
        EXPECT_LE(time_->now() - asked, ServiceReach::defaultHold) << "a request held past the hold" << trace();
    }

    void check() {
        const bool unansweredNow = reach_->unanswered();
        if (unansweredNow && !wasUnanswered_)
            spellSince_ = time_->now();
        if (!unansweredNow && wasUnanswered_)
            ++spellsEnded_;
        wasUnanswered_ = unansweredNow;
        EXPECT_EQ(heardBack_, spellsEnded_) << "a spell's end not heard" << trace();
        if (!unansweredNow)
            for (int i = 0; i < kPages; ++i) {
                const Page& page = pages_[i];
                EXPECT_FALSE(page.shown && page.provisional && !page.working)
                    << "page " << i << " left shown from the store though the service answers" << trace();
            }
        if (unansweredNow && up()) {
            const auto from = std::max(upSince_, spellSince_);
            EXPECT_LE(time_->now() - from, kInterval + kMaxLatency)
                << "a spell outlived the service's return by more than a probe interval" << trace();
        }
    }

    std::mt19937 random_;
    const bool local_;
    std::shared_ptr<test::FakeConnectivitySource> platform_;
    std::shared_ptr<ConnectivityService> connectivity_;
    state::Subscription network_;
    Page pages_[kPages];
    std::shared_ptr<VirtualTime> time_;
    std::shared_ptr<ServiceReach> reach_;
    std::shared_ptr<ServiceReachInterceptor> link_;
    std::shared_ptr<void> back_;
    std::vector<std::shared_ptr<void>> keep_;
    bool serviceUp_ = true;
    bool linkUp_ = true;
    ReachTime::Clock::time_point upSince_{};
    ReachTime::Clock::time_point spellSince_{};
    bool wasUnanswered_ = false;
    int heardBack_ = 0;
    int spellsEnded_ = 0;
    int open_ = 0;
    std::uint64_t order_ = 0;
    std::uint64_t latestAnswer_ = 0;
    std::vector<std::uint64_t> timeouts_;
    std::vector<std::string> log_;
};

std::vector<std::uint32_t> seeds() {
    if (const int one = environmentNumber("KORVANE_REACH_MODEL_SEED", 0))
        return {static_cast<std::uint32_t>(one)};
    const int first = environmentNumber("KORVANE_REACH_MODEL_FIRST_SEED", 1);
    const int count = environmentNumber("KORVANE_REACH_MODEL_SEEDS", kSeedsByDefault);
    std::vector<std::uint32_t> all;
    for (int i = 0; i < count; ++i)
        all.push_back(static_cast<std::uint32_t>(first + i));
    return all;
}

} // namespace

TEST(ReachModel, RandomSequencesKeepTheReachTrueToTheService) {
    const int steps = environmentNumber("KORVANE_REACH_MODEL_STEPS", kStepsByDefault);
    for (const std::uint32_t seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        World world(seed);
        for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i)
            world.note(world.step());
        world.finish();
        if (::testing::Test::HasFailure())
            break;
    }
}
