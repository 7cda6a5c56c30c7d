#include "framework/state/consumer_widget.h"

namespace korvane::state {

ConsumerWidget::ConsumerWidget(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , watcher_(scope, [this] { render(); }) {}

ConsumerWidget::~ConsumerWidget() = default;

void ConsumerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (watcher_.renderCount() == 0)
        watcher_.renderNow();
}

} // namespace korvane::state
