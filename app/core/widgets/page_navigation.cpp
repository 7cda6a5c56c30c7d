/*
 * Pops the page's router and, when pop returns false, sends it to the fallback route instead.
 */
#include "core/widgets/page_navigation.h"

#include "framework/routing/router.h"
#include "framework/routing/router_view.h"

namespace korvane {

void goBackOr(QWidget* page, const QString& fallback) {
    routing::Router* router = routing::RouterView::routerOf(page);
    if (!router)
        return;
    if (!router->pop())
        router->go(fallback);
}

} // namespace korvane
