#pragma once

#include <QColor>

namespace korvane::pdf_couleurs {

// The colours of the standard page header and footer, shared by the documents.
inline QColor encre() {
    return QColor::fromRgb(0x111827);
}
inline QColor gris() {
    return QColor::fromRgb(0x4B5563);
}
inline QColor vert() {
    return QColor::fromRgb(0x006B3C);
}
inline QColor dore() {
    return QColor::fromRgb(0xE5B82E);
}
inline QColor grisClair() {
    return QColor::fromRgb(0xE5E7EB);
}

} // namespace korvane::pdf_couleurs
