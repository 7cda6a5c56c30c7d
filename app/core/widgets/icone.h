#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korvane {

// The line icons of ":/assets/icons/<nom>.svg" drawn in one colour: their strokes are written
// "currentColor", which takes `couleur`. Sizes are logical pixels; each icon holds 1x and 2x.
QIcon icone(const QString& nom, const QColor& couleur, int taille = 24);
QPixmap pixmapIcone(const QString& nom, const QColor& couleur, int taille = 24, qreal ratio = 2.0);

} // namespace korvane
