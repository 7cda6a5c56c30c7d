#pragma once

#include <QColor>

// The receipt dialog's own colours.
namespace korvane::recu_couleurs {

inline const QColor vert(0x00, 0x6B, 0x3C);
inline const QColor blanc(0xFF, 0xFF, 0xFF);
// The translucent disc behind the check mark on the green band.
inline const QColor disqueCoche(0xFF, 0xFF, 0xFF, 0x40);
inline const QColor fondNumero(0xF7, 0xF8, 0xFA);
inline const QColor cadreNumero(0xE5, 0xE7, 0xEB);
inline const QColor grisLibelle(0x4B, 0x55, 0x63);

} // namespace korvane::recu_couleurs
