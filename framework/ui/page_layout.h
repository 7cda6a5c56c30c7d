#pragma once

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

class QScrollArea;

namespace korvane::ui {

// The app bar across the top of `page`, `body` under it taking the rest, edge to edge.
void layOutUnderAppBar(QWidget* page, QWidget* appBar, QWidget* body);

// A frameless area that scrolls its content up and down only, the content as wide as the area.
void setUpVerticalScroll(QScrollArea* area);

// Every scroll area that holds `widget` scrolls to show it, `margin` pixels clear of the area's
// top or bottom edge, so that a message or field it just showed is where the user looks, not out
// of sight in a long form.
void scrollIntoView(QWidget* widget, int margin = 0);

// The desktop's pull-to-refresh: the platform's refresh key, anywhere in `page` while it is shown,
// runs `slot` on `receiver`.
template <class Receiver, class Slot> QShortcut* onRefreshKey(QWidget* page, Receiver* receiver, Slot slot) {
    auto* key = new QShortcut(QKeySequence::Refresh, page);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, receiver, slot);
    return key;
}

} // namespace korvane::ui
