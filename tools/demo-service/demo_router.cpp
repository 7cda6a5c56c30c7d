/*
 * Keeps a list of routes and picks the one that fits a request's method and path segments. add()
 * cuts each pattern at its slashes, match() compares the pieces and collects the parameters, and a
 * handler later reads those through DemoCall::param(). The returned route points into routes_, so
 * another add() may leave it dangling.
 */
#include "demo-service/demo_router.h"

namespace korvane::demo {

namespace {

// Needs at least one character between the braces, so "{}" counts as a literal.
bool isParameter(const QString& segment) {
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

} // namespace

QString DemoCall::param(const QString& name) const {
    const auto it = params.find(name);
    return it == params.end() ? QString() : it->second;
}

void DemoRouter::add(const QString& method, const QString& pattern, Access access, DemoHandler handler) {
    routes_.push_back(
        {method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access, std::move(handler)});
}

// A literal segment beats a parameter: "/annonces/non-lues" wins over "/annonces/{id}".
DemoRouter::Match DemoRouter::match(const QString& method, const QStringList& segments) const {
    Match best;
    // Starts below zero so that a route made only of parameters, with 0 literals, can still win.
    int bestLiterals = -1;
    for (const Route& route : routes_) {
        if (route.method != method || route.pattern.size() != segments.size())
            continue;
        Match match{&route, {}};
        int literals = 0;
        for (qsizetype i = 0; i < segments.size() && match.route; ++i) {
            const QString& expected = route.pattern[i];
            if (isParameter(expected)) {
                match.params[expected.mid(1, expected.size() - 2)] = segments[i];
            } else if (expected == segments[i]) {
                ++literals;
            } else {
                match.route = nullptr;
            }
        }
        // On equal counts the route added first stays.
        if (match.route && literals > bestLiterals) {
            best = std::move(match);
            bestLiterals = literals;
        }
    }
    return best;
}

} // namespace korvane::demo
