#pragma once

#include "framework/pdf/element.h"

#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace korvane::pdf {

struct BoxStyle {
    std::optional<double> width{};
    std::optional<double> height{};
    // Inner margin; the frame's width is added to it.
    EdgeInsets padding{};
    std::optional<QColor> fill{};
    Border border{};
    double radius = 0;
    // When set, the child keeps its natural width and sits there; otherwise it takes the
    // whole inner width, at the top.
    std::optional<Alignment> alignment{};
};

// A box around an optional child: fixed or content size, inner margin, background, frame.
// Without a child or a width it takes all the width it is offered.
ElementPtr container(ElementPtr child, BoxStyle style = {});

ElementPtr padding(EdgeInsets insets, ElementPtr child);

// A box of fixed width and/or height.
ElementPtr sizedBox(std::optional<double> width, std::optional<double> height, ElementPtr child = nullptr);

// Vertical and horizontal space.
ElementPtr vspace(double height);
ElementPtr hspace(double width);

// Takes all the width (and the height it is made to take) and places the child there.
ElementPtr align(Alignment alignment, ElementPtr child);
ElementPtr center(ElementPtr child);

// A horizontal line `thickness` high, across the width it is given or `length` long.
ElementPtr hrule(double thickness, QColor color, std::optional<double> length = std::nullopt);

// A vertical line.
ElementPtr vrule(double thickness, double height, QColor color);

// Paints the child with the given opacity (0 to 1).
ElementPtr opacity(double value, ElementPtr child);

// Paints the child turned by `radians` (clockwise) about its centre; its place is unchanged.
ElementPtr rotated(double radians, ElementPtr child);

// A box of fixed size painted by a function, in points, inside `rect`.
ElementPtr custom(double width, double height, std::function<void(QPainter&, const QRectF& rect)> paint);

// Layers painted in order, the first at the bottom.
struct StackChild {
    ElementPtr element{};
    // A filling child takes the whole stack; the others keep their natural size.
    bool fill = false;
    Alignment alignment = Alignment::TopLeft;
};
StackChild stackFill(ElementPtr element);
StackChild stackAt(Alignment alignment, ElementPtr element);

// A stack is as large as its largest aligned child, or all the height it may take when it
// has a filling child.
ElementPtr stack(std::vector<StackChild> children);

} // namespace korvane::pdf
