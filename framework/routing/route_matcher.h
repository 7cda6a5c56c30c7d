#pragma once

#include "framework/routing/route.h"

#include <QStringList>

namespace korvane::routing {

// Matches addresses against a fixed route table. Routes are tried in declaration order, depth
// first, so a literal child declared before ":id" wins over it.
class RouteMatcher {
public:
    // Throws std::invalid_argument for a malformed table (a top-level path without "/", an empty
    // child path, an empty parameter name).
    explicit RouteMatcher(std::vector<Route> routes);

    // Never fails: an address that matches no route gives a list whose only page is the error.
    RouteMatchList match(const QString& location) const;

    const std::vector<Route>& routes() const { return routes_; }

private:
    struct Level {
        const Route* route;
        QString pattern;
        int endSegment;
    };
    bool matchChildren(const std::vector<Route>& routes, const QString& parentPattern,
                       const QStringList& segments, int start, QMap<QString, QString>& params,
                       std::vector<Level>& levels) const;

    std::vector<Route> routes_;
};

} // namespace korvane::routing
