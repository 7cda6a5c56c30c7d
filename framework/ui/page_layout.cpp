#include "framework/ui/page_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace korvane::ui {

void layOutUnderAppBar(QWidget* page, QWidget* appBar, QWidget* body) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    column->addWidget(body, 1);
    // Tabs under the bar: the widget paints its style's background, so the tab band spans the page.
    if (auto* tabs = qobject_cast<QTabWidget*>(body))
        tabs->setAttribute(Qt::WA_StyledBackground, true);
}

void setUpVerticalScroll(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void scrollIntoView(QWidget* widget, int margin) {
    // A message just shown has its size once the layouts it asked of have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::vector<QWidget*> path;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area) {
            path.push_back(w);
            continue;
        }
        // The widget's place once shown: the layouts from the scrolled widget down to it.
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            if (QLayout* layout = (*it)->layout())
                layout->activate();
        area->ensureWidgetVisible(widget, 0, margin);
        path.clear();
    }
}

} // namespace korvane::ui
