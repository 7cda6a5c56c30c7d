#include "core/network/service_reach.h"

#include "core/errors/exceptions.h"
#include "framework/async/cancellation.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/wait_at_most.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace korvane {

bool leftUnanswered(const http::HttpError& error) {
    if (error.kind() == http::ErrorKind::Cancelled)
        return false;
    const std::optional<int> status = error.statusCode();
    return !status || *status >= 500;
}

bool answered(const http::HttpError& error) {
    const std::optional<int> status = error.statusCode();
    return status && *status < 500;
}

QString ServiceReach::unansweredText() {
    return QStringLiteral("Le service ne répond pas.");
}

ServiceReach::ServiceReach() = default;
ServiceReach::~ServiceReach() = default;

void ServiceReach::runAll(std::vector<Entry>& callbacks) {
    std::erase_if(callbacks, [](const Entry& e) { return e.alive.expired(); });
    // A callback may register another: run those of this moment only.
    const std::vector<Entry> now = callbacks;
    for (const Entry& e : now) {
        if (!e.alive.expired())
            e.callback();
    }
}

void ServiceReach::noteAnswered() {
    unanswered_ = false;
    if (timer_)
        timer_->stop();
}

void ServiceReach::noteUnanswered(bool outOfReach) {
    outOfReach_ = outOfReach;
    if (!unanswered_) {
        ++spell_;
        if (timer_)
            timer_->start();
    }
    unanswered_ = true;
    runAll(callbacks_);
}

void ServiceReach::note(const http::HttpError& error) {
    if (answered(error)) {
        noteAnswered();
    } else if (leftUnanswered(error)) {
        // Only a request that waited its time-out (or a gateway's) makes the next ones wait as
        // long: a refused connection or a 5xx comes back at once.
        const http::ErrorKind kind = error.kind();
        noteUnanswered(kind == http::ErrorKind::ConnectionTimeout || kind == http::ErrorKind::SendTimeout ||
                       kind == http::ErrorKind::ReceiveTimeout || error.statusCode() == 504);
    }
}

std::optional<http::HttpError> ServiceReach::turnAway(const http::RequestOptions& request) const {
    if (!unanswered_ || !outOfReach_)
        return std::nullopt;
    const http::HttpError error(http::ErrorKind::ConnectionError, request, std::nullopt, std::nullopt,
                                QStringLiteral("requête non envoyée : le service laisse les requêtes sans réponse"));
    return error.withCause(std::make_shared<const NetworkException>(unansweredText()));
}

std::shared_ptr<void> ServiceReach::onUnanswered(std::function<void()> callback) {
    std::erase_if(callbacks_, [](const Entry& e) { return e.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    callbacks_.push_back({alive, std::move(callback)});
    return alive;
}

void ServiceReach::setProbe(Probe probe, std::chrono::milliseconds interval) {
    probe_ = std::move(probe);
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        const std::weak_ptr<ServiceReach> weak = weak_from_this();
        QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
            if (auto self = weak.lock())
                self->probeNow();
        });
    }
    timer_->setInterval(interval);
    if (unanswered_)
        timer_->start();
}

void ServiceReach::probeNow() {
    if (!unanswered_ || probing_ || !probe_)
        return;
    auto self = weak_from_this().lock();
    if (!self)
        return;
    probing_ = true;
    // It serves every later request, not only the work that happened to start it.
    async::fireAndForget(async::startUncancelled([&self] { return runProbe(self); }),
                         QStringLiteral("Service interrogé en arrière-plan"));
}

QCoro::Task<> ServiceReach::runProbe(std::shared_ptr<ServiceReach> self) {
    try {
        auto demande = self->probe_();
        co_await std::move(demande);
        self->noteAnswered();
    } catch (const http::HttpError& e) {
        self->note(e);
    } catch (...) {
    }
    self->probing_ = false;
    self->holdUntil_ = {};
    runAll(self->probeEnded_);
}

void ServiceReach::userRetried(std::chrono::milliseconds hold) {
    if (!unanswered_)
        return;
    probeNow();
    if (probing_)
        holdUntil_ = std::chrono::steady_clock::now() + hold;
}

bool ServiceReach::holding() const {
    return unanswered_ && outOfReach_ && probing_ && std::chrono::steady_clock::now() < holdUntil_;
}

QCoro::Task<> ServiceReach::awaitHold() {
    const auto self = shared_from_this();
    if (!self->holding())
        co_return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        self->holdUntil_ - std::chrono::steady_clock::now());
    const std::weak_ptr<ServiceReach> weak = self;
    async::EarlyEnd endEarly = [weak](std::function<void()> end) -> std::shared_ptr<void> {
        auto reach = weak.lock();
        if (!reach)
            return nullptr;
        std::erase_if(reach->probeEnded_, [](const Entry& e) { return e.alive.expired(); });
        auto alive = std::make_shared<int>(0);
        reach->probeEnded_.push_back({alive, std::move(end)});
        return alive;
    };
    auto attente = async::waitAtMost(QCoro::sleepFor(left), async::noTimeLimit, std::move(endEarly));
    co_await std::move(attente);
}

} // namespace korvane
