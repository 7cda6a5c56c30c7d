/*
 * Keeps a stack of pages in step with the current address. Each navigation runs resolve(), which
 * matches the address and follows redirects, then pagesOf(), which turns the matches into keyed
 * pages; setStack() publishes them and finishNavigation() runs a refresh that was put off
 * meanwhile. navigating_ and refreshPending_ together keep a refresh from starting inside a
 * running redirect.
 */
#include "framework/routing/router.h"

#include "framework/log/logger.h"

#include <QScopeGuard>

namespace korvane::routing {

Router::Router(RouterConfig config, QObject* parent)
    : QObject(parent)
    , matcher_(std::move(config.routes))
    , redirect_(std::move(config.redirect))
    , redirectLimit_(config.redirectLimit)
    , errorBuilder_(std::move(config.errorBuilder)) {
    // Set directly, without changed(): nothing can be connected yet. A refresh asked for by this
    // first redirect waits, so it never reads the empty stack.
    stack_ = pagesOf(resolve(config.initialLocation));
    finishNavigation();
}

RouteMatchList Router::resolve(const QString& location) {
    ++navigating_;
    // Restores the count on every way out, a throwing redirect included.
    const auto done = qScopeGuard([this] { --navigating_; });

    RouteMatchList list = matcher_.match(location);
    if (!redirect_)
        return list;
    for (int redirects = 0;; ++redirects) {
        const std::optional<QString> target = redirect_(list);
        if (!target || target->isEmpty() || *target == list.location)
            return list;
        // With a limit of 1, the first redirect is followed and a second one ends here.
        if (redirects == redirectLimit_) {
            log::logger().w(QStringLiteral("Trop de redirections pour %1").arg(location));
            RouteMatchList error;
            error.location = location;
            error.path = matcher_.match(location).path;
            error.error = RouteErrorKind::TooManyRedirects;
            RouteMatch page;
            page.matchedLocation = error.path;
            page.location = location;
            page.error = RouteErrorKind::TooManyRedirects;
            error.pages.push_back(std::move(page));
            return error;
        }
        list = matcher_.match(*target);
    }
}

std::vector<StackPage> Router::pagesOf(const RouteMatchList& list) {
    std::vector<StackPage> pages;
    for (std::size_t i = 0; i < list.pages.size(); ++i) {
        StackPage page;
        page.match = list.pages[i];
        if (page.match.isError())
            page.match.builder = errorBuilder_;
        const bool innermost = i + 1 == list.pages.size();
        // The innermost page shows the whole address, query included; its parents their own path.
        page.location = innermost ? list.location : page.match.matchedLocation;
        // Equal addresses give equal keys: going from "/users/1" to "/users/2" keeps a parent page
        // keyed "go:/users".
        page.key = QStringLiteral("go:") + page.location;
        pages.push_back(std::move(page));
    }
    return pages;
}

void Router::setStack(std::vector<StackPage> stack) {
    stack_ = std::move(stack);
    emit changed();
}

void Router::go(const QString& location) {
    const RouteMatchList list = resolve(location);
    setStack(pagesOf(list));
    finishNavigation();
}

void Router::push(const QString& location) {
    const RouteMatchList list = resolve(location);
    StackPage page = pagesOf(list).back();
    // A fresh number each time, so pushing the same address twice gives two distinct pages.
    page.key = QStringLiteral("push:%1").arg(nextPushId_++);
    auto stack = stack_;
    stack.push_back(std::move(page));
    setStack(std::move(stack));
    finishNavigation();
}

bool Router::pop() {
    if (!canPop())
        return false;
    auto stack = stack_;
    stack.pop_back();
    setStack(std::move(stack));
    return true;
}

void Router::refresh() {
    if (navigating_ > 0) {
        // A change reported while a redirect runs is looked at once that navigation ends.
        refreshPending_ = true;
        return;
    }
    const QString current = location();
    const RouteMatchList list = resolve(current);
    // The address can stay the same while its error state changes. If neither differs, the stack
    // stays, pushed pages included.
    if (list.location != current || list.error != this->current().error)
        setStack(pagesOf(list));
    finishNavigation();
}

void Router::finishNavigation() {
    if (refreshPending_ && navigating_ == 0) {
        // Cleared first, because refresh() ends by calling this method again.
        refreshPending_ = false;
        refresh();
    }
}

} // namespace korvane::routing
