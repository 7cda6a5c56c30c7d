#pragma once

// Styles and small parts shared by the student documents (record sheet, class lists,
// attendance sheet).

#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_text_style.h"
#include "core/school_register/eleve.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/style.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace korvane::documents_eleves {

// Bands and alternate table rows.
inline QColor fondClair() {
    return pdf::rgb(0xF7F8FA);
}

using pdf_couleurs::style;

// A framed box; `fond` fills it.
inline pdf::ElementPtr cadre(pdf::ElementPtr contenu, std::optional<QColor> fond,
                             pdf::EdgeInsets marge = pdf::EdgeInsets::symmetric(12, 8)) {
    pdf::BoxStyle s;
    s.padding = marge;
    s.fill = fond;
    s.border = pdf::Border::all(0.5, pdf_couleurs::grisClair());
    s.radius = 3;
    return pdf::container(std::move(contenu), s);
}

// "Nom" then "Prénoms", by character code: "ÉLODIE" after "ZARA".
inline std::vector<Eleve> triesParNom(std::vector<Eleve> eleves) {
    std::stable_sort(eleves.begin(), eleves.end(), [](const Eleve& a, const Eleve& b) {
        const int nom = QString::compare(a.nom, b.nom, Qt::CaseSensitive);
        if (nom != 0)
            return nom < 0;
        return QString::compare(a.prenoms, b.prenoms, Qt::CaseSensitive) < 0;
    });
    return eleves;
}

// A signature or visa place: its title, an optional note, room to sign and the line.
inline pdf::ElementPtr signatureBox(const QString& titre, bool mentionSignature) {
    using namespace pdf;
    return column({text(titre, style(10, pdf_couleurs::encre(), true)),
                   mentionSignature ? text(QStringLiteral("(Signature)"), style(8, pdf_couleurs::gris()))
                                    : nullptr,
                   vspace(24), hrule(0.6, pdf_couleurs::gris(), 160)});
}

// A table head cell: white bold on the green row.
inline pdf::TableCell celluleEntete(const QString& texte) {
    pdf::TableCell cell = pdf::textCell(texte, style(9, Qt::white, true), pdf::TextAlign::Center);
    // Narrow heads such as "Sexe" keep to one line.
    cell.padding = pdf::EdgeInsets::symmetric(1, 4);
    return cell;
}

inline pdf::TableCell cellule(const QString& texte, pdf::TextAlign align = pdf::TextAlign::Left) {
    return pdf::textCell(texte, style(9), align);
}

// Ruling, padding and fills common to the student tables; rows alternate from white.
inline pdf::TableSpec tableEleves(std::vector<pdf::TableColumn> colonnes, pdf::TableRow entete) {
    pdf::TableSpec spec;
    spec.columns = std::move(colonnes);
    spec.border = pdf::TableBorder::all(0.4, pdf_couleurs::grisClair());
    spec.cellPadding = pdf::EdgeInsets::symmetric(3, 1.5);
    spec.verticalAlign = 0;
    spec.headerRows = 1;
    spec.repeatHeader = false;
    entete.fill = pdf_couleurs::vert();
    spec.rows.push_back(std::move(entete));
    return spec;
}

inline std::optional<QColor> fondLigne(int index) {
    if (index % 2 == 0)
        return QColor(Qt::white);
    return fondClair();
}

} // namespace korvane::documents_eleves
