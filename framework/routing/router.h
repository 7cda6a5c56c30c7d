#pragma once

#include "framework/routing/route_matcher.h"

#include <QObject>

#include <optional>

namespace korvane::routing {

// Decides, for the address about to be shown, where to go instead. Nothing, an empty text or the
// same address means "stay".
using Redirect = std::function<std::optional<QString>(const RouteMatchList&)>;

// Meant for designated initialisers: {.routes = ..., .redirect = ...}.
struct RouterConfig {
    std::vector<Route> routes = {};
    QString initialLocation = QStringLiteral("/");
    Redirect redirect = {};
    // Redirects allowed for one navigation; one more shows the error page.
    int redirectLimit = 5;
    // Builds the page of an unmatched address or of a redirect that never settled; RouterView
    // shows its own error page when this is empty.
    PageBuilder errorBuilder = {};
};

// A page of the navigation stack. The key names the page for the view: a page whose key stays at
// the same depth keeps its widget.
struct StackPage {
    QString key;
    // The address the router reports while this page is on top.
    QString location;
    RouteMatch match;
};

// Navigation state over a fixed route table, without widgets: `go` replaces the stack with the
// pages of an address (a nested route stacks over its parents), `push` puts the innermost page of
// an address on top, `pop` removes the top page. The redirect runs on every `go` and `push` and
// on every `refresh`, which a change source (such as the session state) triggers.
class Router : public QObject {
    Q_OBJECT
public:
    // Navigates to the initial location at once, so the stack is never empty.
    explicit Router(RouterConfig config, QObject* parent = nullptr);

    void go(const QString& location);
    void push(const QString& location);
    // False, and nothing changes, when only one page is left.
    bool pop();
    bool canPop() const { return stack_.size() > 1; }

    // Re-runs the redirect for the current address and follows it if it leads elsewhere.
    void refresh();

    // Calls refresh() on every emission of `signal`, for as long as both objects live.
    template <typename Sender, typename Signal>
    QMetaObject::Connection refreshOn(const Sender* sender, Signal signal) {
        return connect(sender, signal, this, [this] { refresh(); });
    }

    QString location() const { return stack_.back().location; }
    const std::vector<StackPage>& stack() const { return stack_; }
    const RouteMatch& current() const { return stack_.back().match; }
    const RouteMatcher& matcher() const { return matcher_; }

    // The address `location` leads to once the redirect settled, matched. A redirect that does not
    // settle within the limit gives an error list for the address first asked for.
    RouteMatchList resolve(const QString& location);

signals:
    // The stack changed; the view rebuilds from stack().
    void changed();

private:
    std::vector<StackPage> pagesOf(const RouteMatchList& list);
    void setStack(std::vector<StackPage> stack);
    void finishNavigation();

    RouteMatcher matcher_;
    Redirect redirect_;
    int redirectLimit_;
    PageBuilder errorBuilder_;
    std::vector<StackPage> stack_;
    quint64 nextPushId_ = 1;
    int navigating_ = 0;
    bool refreshPending_ = false;
};

} // namespace korvane::routing
