#pragma once

#include "framework/pdf/style.h"

#include <QFont>
#include <QString>

class QPaintDevice;

namespace korvane::pdf {

// The bundled family every document is set in; the faces are registered on first call, so
// output does not depend on the fonts of the machine.
QString documentFontFamily();

// Text is measured on a reference device of kLayoutScale pixels per point: font sizes and
// metrics are whole pixels there, so a fine grid keeps 8.5 points from becoming 9.
inline constexpr double kLayoutScale = 16;
const QPaintDevice* layoutDevice();

// The document font for a text style, ready to lay out on layoutDevice().
QFont documentFont(const TextStyle& style);

} // namespace korvane::pdf
