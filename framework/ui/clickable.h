#pragma once

#include "framework/ui/card.h"

#include <functional>

namespace korvane::ui {

// Makes `widget` act like a button: a left-button release inside it, or Space, Return or Enter
// while it has the focus, runs `action`; it also gets the pointing cursor and the keyboard focus.
// An empty action makes it inert again. Widgets that paint a hover or focus look keep doing so.
void setClickAction(QWidget* widget, std::function<void()> action);
bool isClickable(const QWidget* widget);

// A card that reacts to presses (a tile, a row leading to a page).
class ClickableCard : public Card {
    Q_OBJECT
public:
    explicit ClickableCard(QWidget* parent = nullptr);

    // Run on each press, before `clicked` is emitted.
    void setOnClick(std::function<void()> action);

signals:
    void clicked();
};

} // namespace korvane::ui
