#include "framework/routing/router_view.h"

#include "framework/log/logger.h"
#include "framework/routing/error_page.h"
#include "framework/state/consumer_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

namespace korvane::routing {

RouterView::RouterView(Router* router, QWidget* parent)
    : QStackedWidget(parent)
    , router_(router) {
    setObjectName(QStringLiteral("routerView"));
    auto* alternative = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    alternative->setContext(Qt::WindowShortcut);
    connect(alternative, &QShortcut::activated, this, &RouterView::back);
    // Mouse buttons go to the widget under the pointer, which may take them: seen at the
    // application's door instead.
    qApp->installEventFilter(this);
    if (router_) {
        connect(router_, &Router::changed, this, &RouterView::sync);
        sync();
    }
}

bool RouterView::back() {
    if (!router_ || !router_->canPop())
        return false;
    return router_->pop();
}

bool RouterView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == window() && isVisible() && back())
            return true;
    }
    return QStackedWidget::eventFilter(watched, event);
}

Router* RouterView::routerOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const RouterView*>(w))
            return view->router();
    }
    return nullptr;
}

void RouterView::navigateFrom(const QWidget* widget, const QString& location, bool push) {
    Router* router = routerOf(widget);
    if (!router)
        return;
    if (push)
        router->push(location);
    else
        router->go(location);
}

QWidget* RouterView::build(const RouteMatch& match) {
    QWidget* widget = nullptr;
    if (match.builder)
        widget = match.builder(match);
    else if (match.isError())
        widget = new ErrorPage(match);
    if (!widget) {
        log::logger().w(QStringLiteral("Aucune page construite pour %1").arg(match.location));
        widget = new QWidget;
    }
    return widget;
}

void RouterView::sync() {
    if (syncing_) {
        // A page built here navigated: finish this pass, then follow the new stack.
        dirty_ = true;
        return;
    }
    syncing_ = true;
    do {
        dirty_ = false;
        if (!router_)
            break;
        const std::vector<StackPage> wanted = router_->stack();

        std::size_t keep = 0;
        while (keep < pages_.size() && keep < wanted.size() && pages_[keep].widget &&
               pages_[keep].key == wanted[keep].key)
            ++keep;
        while (pages_.size() > keep) {
            QPointer<QWidget> widget = pages_.back().widget;
            pages_.pop_back();
            if (widget) {
                removeWidget(widget);
                // What it shows stops now: its providers would otherwise build and fetch again
                // on a change, under a session that may have ended (a sign-out leaves the page).
                state::endWatching(widget);
                // Deleted later, not now: the page may be the one whose button asked for the pop.
                widget->deleteLater();
            }
        }
        for (std::size_t i = keep; i < wanted.size() && !dirty_; ++i) {
            QWidget* widget = build(wanted[i].match);
            addWidget(widget);
            pages_.push_back({wanted[i].key, widget});
        }
        if (!pages_.empty() && pages_.back().widget)
            setCurrentWidget(pages_.back().widget);
    } while (dirty_);
    syncing_ = false;
}

} // namespace korvane::routing
