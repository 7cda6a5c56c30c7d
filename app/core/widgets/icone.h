#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QToolButton;
class QWidget;

namespace korvane {

// The line icons of ":/assets/icons/<nom>.svg" drawn in one colour: their strokes are written
// "currentColor", which takes `couleur`. Sizes are logical pixels; each icon holds 1x and 2x.
QIcon icone(const QString& nom, const QColor& couleur, int taille = 24);
QPixmap pixmapIcone(const QString& nom, const QColor& couleur, int taille = 24, qreal ratio = 2.0);
// The same icon, drawn in the theme's disabled grey while its button is disabled; `icone` keeps
// one colour in both states.
QIcon greyedWhenDisabled(const QString& nom, const QColor& couleur, int taille = 24);

// A button of the app bar: the icon in white at 24 px, `nom` as its tooltip and accessible name.
QToolButton* appBarButton(const QString& icone, const QString& nom, QWidget* parent = nullptr);
// The same, named `objectName` so that tests and the style sheet find it.
QToolButton* appBarButton(const QString& icone, const QString& nom, const char* objectName);

} // namespace korvane
