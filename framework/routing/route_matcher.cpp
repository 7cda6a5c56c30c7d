/*
 * Turns an address into the list of pages to show, by walking a tree of routes. The constructor
 * checks the whole table once, so matching can assume well-formed paths. For each address, match()
 * splits the encoded path into segments, and matchChildren() goes down the tree, recording a Level
 * for each route on the current branch and backing out of dead ends. The levels that can build a
 * page then become pages, outermost first; a failed search gives one error page instead.
 */
#include "framework/routing/route_matcher.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace korvane::routing {

namespace {

QStringList patternSegments(const QString& path) {
    QString p = path;
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    // "/" has no segments, so a top-level "/" uses up nothing and its children match from the
    // first segment.
    if (p.isEmpty())
        return {};
    return p.split(QLatin1Char('/'));
}

QString joinPattern(const QString& parent, const QString& child) {
    if (parent.isEmpty())
        return child;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + child;
    return parent + QLatin1Char('/') + child;
}

void validate(const std::vector<Route>& routes, bool topLevel) {
    for (const Route& route : routes) {
        if (topLevel && !route.path.startsWith(QLatin1Char('/')))
            throw std::invalid_argument("top-level route path must start with '/': " +
                                        route.path.toStdString());
        if (!topLevel && (route.path.isEmpty() || route.path.startsWith(QLatin1Char('/'))))
            throw std::invalid_argument("child route path must be relative and not empty: " +
                                        route.path.toStdString());
        for (const QString& segment : patternSegments(route.path)) {
            // A doubled or trailing slash, as in "/a//b" or "/a/", leaves an empty segment and is
            // refused here.
            if (segment.isEmpty() || segment == QLatin1String(":"))
                throw std::invalid_argument("empty segment in route path: " + route.path.toStdString());
        }
        validate(route.children, false);
    }
}

QString decode(const QString& segment) {
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

} // namespace

RouteMatcher::RouteMatcher(std::vector<Route> routes)
    : routes_(std::move(routes)) {
    validate(routes_, true);
}

bool RouteMatcher::matchChildren(const std::vector<Route>& routes, const QString& parentPattern,
                                 const QStringList& segments, int start, QMap<QString, QString>& params,
                                 std::vector<Level>& levels) const {
    for (const Route& route : routes) {
        // For "/users/42", a route "/users" takes segment 0 and ends at 1; its child ":id" takes
        // segment 1, binds id to "42" and ends at 2, the full length.
        const QStringList pattern = patternSegments(route.path);
        if (start + pattern.size() > segments.size())
            continue;
        // Bindings go into a copy, so a route that fails halfway leaves nothing behind for its
        // siblings.
        QMap<QString, QString> bound = params;
        bool ok = true;
        for (int i = 0; i < pattern.size() && ok; ++i) {
            const QString value = decode(segments[start + i]);
            if (pattern[i].startsWith(QLatin1Char(':'))) {
                ok = !value.isEmpty();
                bound.insert(pattern[i].mid(1), value);
            } else {
                ok = value == pattern[i];
            }
        }
        if (!ok)
            continue;
        const int end = start + int(pattern.size());
        const QString fullPattern = joinPattern(parentPattern, route.path);
        levels.push_back({&route, fullPattern, end});
        if (end == segments.size()) {
            // A route without a builder cannot end an address: the search moves on to its next
            // sibling.
            if (route.builder) {
                params = bound;
                return true;
            }
        } else if (matchChildren(route.children, fullPattern, segments, end, bound, levels)) {
            params = bound;
            return true;
        }
        levels.pop_back();
    }
    return false;
}

RouteMatchList RouteMatcher::match(const QString& location) const {
    RouteMatchList list;
    list.location = location;

    const QUrl url(location, QUrl::TolerantMode);
    // Kept encoded until after the split, so "a%2Fb" stays one segment and is decoded to "a/b"
    // later.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    list.path = path;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        // The first value of a repeated key wins: "?a=1&a=2" gives a = 1.
        if (!list.queryParameters.contains(item.first))
            list.queryParameters.insert(item.first, item.second);
    }

    std::vector<Level> levels;
    QMap<QString, QString> params;
    const bool addressable =
        url.isValid() && url.scheme().isEmpty() && url.host().isEmpty() && path.startsWith(QLatin1Char('/'));
    // Splitting an empty text would give one empty segment, so "/" is handled apart.
    const QStringList segments = path.size() > 1 ? path.mid(1).split(QLatin1Char('/')) : QStringList{};
    if (!addressable || !matchChildren(routes_, QString(), segments, 0, params, levels)) {
        list.error = RouteErrorKind::NotFound;
        RouteMatch error;
        error.matchedLocation = path;
        error.location = location;
        error.queryParameters = list.queryParameters;
        error.error = RouteErrorKind::NotFound;
        list.pages.push_back(std::move(error));
        return list;
    }

    list.pathParameters = params;
    for (const Level& level : levels) {
        // The last level has a builder whenever matching succeeds, so skipping the others never
        // leaves the list without pages.
        if (!level.route->builder)
            continue;
        RouteMatch page;
        page.routePath = level.pattern;
        page.matchedLocation = QLatin1Char('/') + segments.mid(0, level.endSegment).join(QLatin1Char('/'));
        page.location = location;
        // Parent pages get the parameters of the whole address, those bound by their children
        // included.
        page.pathParameters = params;
        page.queryParameters = list.queryParameters;
        page.builder = level.route->builder;
        list.pages.push_back(std::move(page));
    }
    return list;
}

} // namespace korvane::routing
