#include "framework/ui/page_layout.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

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

} // namespace korvane::ui
