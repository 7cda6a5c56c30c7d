/*
 * Lines up two existing buttons behind a stretch and returns the row without a parent, for the
 * caller to add to a layout.
 */
#include "framework/ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace korvane::ui {

QHBoxLayout* dialogButtons(QPushButton* cancel, QPushButton* action) {
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(action);
    return row;
}

} // namespace korvane::ui
