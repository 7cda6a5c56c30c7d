#pragma once

#include "core/pdf/pdf_couleurs.h"
#include "framework/pdf/style.h"

#include <QColor>

namespace korvane::pdf_couleurs {

// The text style the documents build everywhere: a size, a colour, bold and italic.
inline pdf::TextStyle style(double taille, QColor couleur = encre(), bool gras = false,
                            bool italique = false) {
    pdf::TextStyle s;
    s.size = taille;
    s.color = couleur;
    s.bold = gras;
    s.italic = italique;
    return s;
}

} // namespace korvane::pdf_couleurs
