/*
 * Counts matching pixels by visiting the image point by point.
 */
#include "support/pixels.h"

#include <cstdlib>

namespace korvane::test {

int pixelsNear(const QImage& image, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Limits are included: red 100 with tolerance 5 accepts 95 to 105. Alpha is not
            // compared.
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace korvane::test
