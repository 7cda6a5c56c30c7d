#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace korvane::routing {

struct RouteMatch;

// Builds the page of a matched route. The caller takes ownership of the widget.
using PageBuilder = std::function<QWidget*(const RouteMatch&)>;

// One entry of a route table. A top-level path starts with "/"; a child's path is relative to its
// parent ("creer", ":id", "dossier/:id"). A segment ":name" binds the path parameter "name".
// A route without a builder only groups its children and puts no page on the stack.
struct Route {
    Route(QString path, PageBuilder builder, std::vector<Route> children = {})
        : path(std::move(path))
        , builder(std::move(builder))
        , children(std::move(children)) {}

    QString path;
    PageBuilder builder;
    std::vector<Route> children;
};

enum class RouteErrorKind {
    None,
    NotFound,         // the address matches no route
    TooManyRedirects, // the redirect did not settle within the limit
};

// What a page is built from: one level of a matched address.
struct RouteMatch {
    // The full pattern of the route ("/classes/:id/affectation"); empty for the error page.
    QString routePath;
    // The part of the address this level matched, still percent-encoded ("/classes/c9").
    QString matchedLocation;
    // The whole address that was navigated to, query included.
    QString location;
    // Decoded values: a page gets "a/b" for the segment "a%2Fb".
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    RouteErrorKind error = RouteErrorKind::None;
    PageBuilder builder;

    bool isError() const { return error != RouteErrorKind::None; }
    QString pathParameter(const QString& name) const { return pathParameters.value(name); }
    // Nothing when the address has no such query parameter.
    std::optional<QString> queryParameter(const QString& name) const {
        const auto it = queryParameters.constFind(name);
        if (it == queryParameters.constEnd())
            return std::nullopt;
        return *it;
    }
};

// An address matched against the whole table: one entry per page, outermost first.
struct RouteMatchList {
    QString location; // as asked for, query included
    QString path;     // the path without query or fragment, percent-encoded
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    std::vector<RouteMatch> pages;
    RouteErrorKind error = RouteErrorKind::None;

    bool isError() const { return error != RouteErrorKind::None; }
};

} // namespace korvane::routing
