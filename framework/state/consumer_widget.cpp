/*
 * Ties a widget's rendering to its watcher: the first show triggers the first render, and
 * endWatching silences a whole object tree ahead of its deletion.
 */
#include "framework/state/consumer_widget.h"

#include "framework/state/provider_scope.h"

namespace korvane::state {

ConsumerWidget::ConsumerWidget(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , watcher_(scope, [this] { render(); }) {}

ConsumerWidget::~ConsumerWidget() = default;

void ConsumerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page already rendered, by renderNow() or an earlier show, isn't rendered again here.
    if (watcher_.renderCount() == 0)
        watcher_.renderNow();
}

void endWatching(QObject* root) {
    if (!root)
        return;
    if (auto* page = qobject_cast<ConsumerWidget*>(root))
        page->stopWatching();
    // findChildren leaves out the root itself, hence the cast above.
    for (auto* inner : root->findChildren<ConsumerWidget*>())
        inner->stopWatching();
    for (QObject* child : root->findChildren<QObject*>())
        if (auto* own = dynamic_cast<detail::OwnedSubscription*>(child))
            own->cancel();
}

} // namespace korvane::state
