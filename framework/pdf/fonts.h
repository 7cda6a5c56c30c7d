#pragma once

#include "framework/pdf/style.h"

#include <QFont>
#include <QString>

class QPaintDevice;

namespace korvane::pdf {

// The bundled family every document is set in; the faces are registered on first call, so
// output does not depend on the fonts of the machine.
QString documentFontFamily();

// The document font for a text style, ready to lay out on layoutDevice().
QFont documentFont(const TextStyle& style);

// The 72 dpi reference on which text is measured: one device pixel is one point.
const QPaintDevice* layoutDevice();

} // namespace korvane::pdf
