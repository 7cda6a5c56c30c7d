#pragma once

#include <QColor>

#include <limits>
#include <optional>

// Every length of the PDF layer is in points (1/72 inch).
namespace korvane::pdf {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// An opaque colour from 0xRRGGBB.
inline QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

// Where a child sits inside a larger box: -1 start, 0 centre, 1 end, on each axis.
struct Alignment {
    double x = -1;
    double y = -1;

    static const Alignment TopLeft;
    static const Alignment TopCenter;
    static const Alignment TopRight;
    static const Alignment CenterLeft;
    static const Alignment Center;
    static const Alignment CenterRight;
    static const Alignment BottomLeft;
    static const Alignment BottomCenter;
    static const Alignment BottomRight;

    // Offset of a box of `inner` length inside `outer` along one axis.
    static double place(double factor, double outer, double inner) {
        return (outer - inner) * (factor + 1) / 2;
    }
};
inline constexpr Alignment Alignment::TopLeft{-1, -1};
inline constexpr Alignment Alignment::TopCenter{0, -1};
inline constexpr Alignment Alignment::TopRight{1, -1};
inline constexpr Alignment Alignment::CenterLeft{-1, 0};
inline constexpr Alignment Alignment::Center{0, 0};
inline constexpr Alignment Alignment::CenterRight{1, 0};
inline constexpr Alignment Alignment::BottomLeft{-1, 1};
inline constexpr Alignment Alignment::BottomCenter{0, 1};
inline constexpr Alignment Alignment::BottomRight{1, 1};

enum class TextAlign { Left, Center, Right };

// Distribution of free space along a row's or column's main axis.
enum class MainAlign { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };

// Placement of children across a row or column; Stretch gives each child the full cross size.
enum class CrossAlign { Start, Center, End, Stretch };

// Where a child `inner` wide (or high) starts across a box `outer` wide.
inline double crossOffset(CrossAlign align, double outer, double inner) {
    switch (align) {
    case CrossAlign::Center:
        return (outer - inner) / 2;
    case CrossAlign::End:
        return outer - inner;
    default:
        return 0;
    }
}

struct EdgeInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
    EdgeInsets operator+(const EdgeInsets& o) const {
        return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
    }
};

struct BorderSide {
    double width = 0;
    QColor color = Qt::black;

    bool visible() const { return width > 0 && color.alpha() > 0; }
};

struct Border {
    BorderSide left{};
    BorderSide top{};
    BorderSide right{};
    BorderSide bottom{};

    static Border all(double width, QColor color) {
        BorderSide s{width, color};
        return {s, s, s, s};
    }
    EdgeInsets insets() const {
        return {left.visible() ? left.width : 0, top.visible() ? top.width : 0,
                right.visible() ? right.width : 0, bottom.visible() ? bottom.width : 0};
    }
    bool visible() const { return left.visible() || top.visible() || right.visible() || bottom.visible(); }
};

// Background and frame of a box. With a radius the frame is drawn with the top side's width
// and colour all round.
struct Decoration {
    std::optional<QColor> fill{};
    Border border{};
    double radius = 0;

    bool empty() const { return !fill && !border.visible(); }
};

struct TextStyle {
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // A line through the middle of the text, in its colour.
    bool strikeOut = false;
    QColor color = Qt::black;
    // Extra space after each character.
    double letterSpacing = 0;
    // Extra space between two lines of one paragraph.
    double lineSpacing = 0;
};

} // namespace korvane::pdf
