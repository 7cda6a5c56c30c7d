/*
 * Answers whether a route to the service's address is there, once on demand and as a stream of
 * changes. Both paths first ask the source whether the address is reached without an interface,
 * and only otherwise judge the reported kinds with anyUp, so the two agree for the same address
 * and the same list.
 */
#include "core/network/connectivity_service.h"

#include <algorithm>

namespace korvane {

QString connectivityKindName(ConnectivityKind kind) {
    switch (kind) {
    case ConnectivityKind::none:
        return QStringLiteral("none");
    case ConnectivityKind::wifi:
        return QStringLiteral("wifi");
    case ConnectivityKind::ethernet:
        return QStringLiteral("ethernet");
    case ConnectivityKind::mobile:
        return QStringLiteral("mobile");
    case ConnectivityKind::vpn:
        return QStringLiteral("vpn");
    case ConnectivityKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectivityKind::other:
        return QStringLiteral("other");
    }
    // Only a value outside the enumerators gets here. The switch has no default, so a compiler can
    // warn when a new kind lacks a name.
    return QStringLiteral("other");
}

ConnectivityService::ConnectivityService(std::shared_ptr<ConnectivitySource> source, const QString& serviceUrl)
    : source_(std::move(source))
    , serviceUrl_(serviceUrl) {}

// An empty list gives false just as [none] does, while [none, wifi] gives true.
bool ConnectivityService::anyUp(const ConnectivityKinds& kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [](ConnectivityKind k) { return k != ConnectivityKind::none; });
}

QCoro::Task<bool> ConnectivityService::isConnected() const {
    // The source is held by the frame, so the service may go while the question is pending.
    const std::shared_ptr<ConnectivitySource> source = source_;
    if (source->reachedWithoutInterface(serviceUrl_))
        co_return true;
    auto current = source->current();
    const ConnectivityKinds kinds = co_await std::move(current);
    co_return anyUp(kinds);
}

state::Stream<bool> ConnectivityService::onConnectivityChanged() const {
    // The interfaces coming and going say nothing of the way to this computer.
    if (source_->reachedWithoutInterface(serviceUrl_))
        return {};
    // The lambda holds the source, not the service, so the stream stays usable after the service
    // is gone.
    return state::Stream<bool>(
        [source = source_](state::Stream<bool>::OnData onData, state::Stream<bool>::OnError onError) {
            return source->changes().listen(
                [onData = std::move(onData)](const ConnectivityKinds& kinds) { onData(anyUp(kinds)); },
                std::move(onError));
        });
}

} // namespace korvane
