#pragma once

#include <QFont>
#include <QString>

class QColor;
class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace korvane {

// The parts the coloured detail-page headers and the student rows share.

// `f` in the system's fixed-width family, its size (pixels or points) and weight kept: matricules,
// codes and document numbers.
QFont monospaceFont(QFont f);
// A translucent white backing over the header's colour.
void fillTranslucent(QWidget* w);
// A small caption on a translucent pill.
QLabel* headerPill(const QString& text, bool strong, bool mono);

// A person's initials in white on a disc of `fill`, as the student rows draw them. The painter is
// left with the white pen and `font`.
void paintInitialsDisc(QPainter* p, const QRectF& disc, const QColor& fill, const QFont& font,
                       const QString& initials);

} // namespace korvane
