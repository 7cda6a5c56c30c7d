/*
 * Small integer value types for positions, sizes and rectangles, compared member by member.
 */
#pragma once

namespace korvane::runner {

// Logical (96 DPI) or physical pixels, as each use says.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Right and bottom are exclusive: origin (10, 10) with size 1280 x 720 gives {10, 10, 1290,
    // 730}, whose width() is 1280 again.
    static Rect fromOriginAndSize(Point origin, Size size) {
        return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace korvane::runner
