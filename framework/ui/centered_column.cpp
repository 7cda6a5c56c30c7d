#include "framework/ui/centered_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace korvane::ui {

QWidget* centeredColumn(std::initializer_list<QWidget*> widgets, int spacing, int bottomStretch) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget* w : widgets) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || !label->wordWrap()) {
            column->addWidget(w, 0, Qt::AlignHCenter);
            continue;
        }
        // Centred by stretches, not by an alignment: an aligned wrapped label gets the height of
        // its one-line width and cuts its other lines.
        label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(label, 100);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch(bottomStretch);
    return page;
}

} // namespace korvane::ui
