#pragma once

#include <QColor>

namespace korvane::palette {

// Colours that several pages name: accents of tiles, sections and figures, and the fills of a
// surface that reacts to the pointer. A colour one feature alone uses is a named constant of
// that feature; widget code holds no colour literal.
inline const QColor green(0x00, 0x6B, 0x3C);
inline const QColor lightGreen(0x2E, 0x8B, 0x57);
inline const QColor gold(0xB8, 0x91, 0x1F);
inline const QColor blue(0x03, 0x69, 0xA1);
inline const QColor amber(0xD9, 0x77, 0x06);
inline const QColor red(0xDC, 0x26, 0x26);
inline const QColor white(0xFF, 0xFF, 0xFF);

// A pressable surface under the pointer or with the focus, and while pressed.
inline const QColor hoverFill(0xF0, 0xF7, 0xF3);
inline const QColor pressedFill(0xE6, 0xF0, 0xEB);
// The same, laid over whatever the row stands on.
inline const QColor hoverOverlay(0x00, 0x6B, 0x3C, 14);

// White at an opacity, for marks on the primary colour and on accent gradients.
inline QColor whiteAt(int alpha) {
    return QColor(0xFF, 0xFF, 0xFF, alpha);
}

} // namespace korvane::palette
