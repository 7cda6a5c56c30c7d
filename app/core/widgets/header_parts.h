#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace korvane {

// The parts the coloured detail-page headers (student, class) share.

// `f` in the system's fixed-width family: matricules and codes.
QFont monospaceFont(QFont f);
// A translucent white backing over the header's colour.
void fillTranslucent(QWidget* w);
// A small caption on a translucent pill.
QLabel* headerPill(const QString& text, bool strong, bool mono);

} // namespace korvane
