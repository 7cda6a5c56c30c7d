#pragma once

#include <initializer_list>

class QWidget;

namespace korvane::ui {

// A page whose widgets sit one under the other, centred across and held in the middle by stretches
// above and below: the loading, error and empty states of the pages. A larger `bottomStretch` lifts
// the group above the middle.
QWidget* centeredColumn(std::initializer_list<QWidget*> widgets, int spacing = 12, int bottomStretch = 1);

} // namespace korvane::ui
