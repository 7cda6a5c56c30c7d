#pragma once

#include <QColor>
#include <QImage>

namespace korvane::test {

// Counts the pixels of `image` within `tolerance` of `colour` on each channel, so antialiasing and
// the platform's rendering do not matter.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance);

} // namespace korvane::test
