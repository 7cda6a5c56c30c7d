#pragma once

#include "framework/routing/route.h"

#include <QWidget>

namespace korvane::routing {

// The page shown for an address that matches no route, or whose redirect never settled: a bar
// titled "Erreur" and, centred, the reason followed by the address that was asked for.
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPage(const RouteMatch& match, QWidget* parent = nullptr);

    static QString messageFor(const RouteMatch& match);
};

} // namespace korvane::routing
