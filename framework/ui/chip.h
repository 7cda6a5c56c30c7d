#pragma once

#include <QPushButton>

namespace korvane::ui {

// A filter chip: each click turns it on or off (isChecked, toggled). The theme draws it through
// the style sheet hook `variant` = "chip": outlined when off, filled when on; on, a check mark
// stands before its text, so the state never rests on colour alone.
class Chip : public QPushButton {
    Q_OBJECT
public:
    explicit Chip(const QString& text, QWidget* parent = nullptr);

private:
    void showState(bool on);
};

} // namespace korvane::ui
