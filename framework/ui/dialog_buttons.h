#pragma once

class QHBoxLayout;
class QPushButton;

namespace korvane::ui {

// A dialog's row of buttons at its end: `cancel` as a text button, then `action` in the
// theme's filled look. A button box would draw both as text buttons.
QHBoxLayout* dialogButtons(QPushButton* cancel, QPushButton* action);

} // namespace korvane::ui
