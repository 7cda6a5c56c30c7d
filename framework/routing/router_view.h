#pragma once

#include "framework/routing/router.h"

#include <QPointer>
#include <QStackedWidget>

namespace korvane::routing {

// Shows the router's page stack: one widget per stacked page, the top one visible. Pages that stay
// in the stack keep their widget (and so their state); pages that leave it stop watching their
// providers at once (state::endWatching) and are deleted on the next turn. Alt+Left
// and the mouse's back button, anywhere in the view's window, pop a page stacked on another.
class RouterView : public QStackedWidget {
    Q_OBJECT
public:
    // The view does not own the router.
    explicit RouterView(Router* router, QWidget* parent = nullptr);

    Router* router() const { return router_; }
    int pageCount() const { return int(pages_.size()); }
    QWidget* page(int index) const { return pages_.at(std::size_t(index)).widget; }
    QWidget* currentPage() const { return pages_.empty() ? nullptr : pages_.back().widget.data(); }

    // The router of the view that shows `widget`, for a page that navigates; nullptr outside one.
    static Router* routerOf(const QWidget* widget);
    // Goes to `location` from the page holding `widget` (stacked on top when `push`); does nothing
    // outside a view.
    static void navigateFrom(const QWidget* widget, const QString& location, bool push);

    // Pops the top page when one is stacked on another; false when there is nothing to go back to.
    bool back();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QString key;
        QPointer<QWidget> widget;
    };
    void sync();
    QWidget* build(const RouteMatch& match);

    QPointer<Router> router_;
    std::vector<Shown> pages_;
    bool syncing_ = false;
    bool dirty_ = false;
};

} // namespace korvane::routing
