#include "framework/ui/centered_column.h"

#include <QVBoxLayout>
#include <QWidget>

namespace korvane::ui {

QWidget* centeredColumn(std::initializer_list<QWidget*> widgets, int spacing, int bottomStretch) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget* w : widgets)
        column->addWidget(w, 0, Qt::AlignHCenter);
    column->addStretch(bottomStretch);
    return page;
}

} // namespace korvane::ui
