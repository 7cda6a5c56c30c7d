/*
 * Lays out the attendance sheet of one class as a printable A4 document. generer() fills the body
 * from top to bottom: a box with the date and blanks for subject and teacher, the table of pupils
 * with empty cells to fill by hand, the key to the codes, two signature boxes and the print date.
 * The page header and footer are given as functions for the layout to call. The private helpers
 * pass on to the builders shared by the pupil documents, and no state is kept between calls.
 */
#include "features/classes/presentation/pdf/feuille_presence_pdf_generator.h"

#include "core/pdf/documents_eleves_communs.h"
#include "core/pdf/pdf_header.h"
#include "core/utils/date_utils.h"
#include "framework/async/clock.h"

#include <QLocale>

namespace korvane {

using namespace documents_eleves;

pdf::LaidOutDocument FeuillePresencePdfGenerator::generer(const Classe& classe, const std::vector<Eleve>& eleves,
                                                          const QString& nomEtablissement) const {
    using namespace pdf;
    // The clock is read once, so the date at the top and the one at the bottom agree even when the
    // sheet is made around midnight.
    const QDateTime maintenant = async::clock().nowLocal();
    // A fixed locale gives French day and month names whatever the computer's language.
    static const QLocale francais(QLocale::French, QLocale::France);

    Document doc;
    doc.info.title = QStringLiteral("Feuille de présence — ") + classe.nom;
    doc.info.author = QStringLiteral("KORVANE");

    MultiPage pages;
    pages.format = PageFormat::a4();
    pages.margins = {32, 28, 32, 28};
    pages.crossAlign = CrossAlign::Stretch;
    const QString sousTitre = classe.libelleAffichage();
    // The texts are captured by value, so the header function does not depend on the locals and
    // parameters of generer().
    pages.header = [nomEtablissement, sousTitre](const PageContext&) {
        return buildPdfHeader(nomEtablissement, sousTitre, QStringLiteral("FEUILLE DE PRÉSENCE"));
    };
    pages.footer = buildPdfFooter;

    Elements& corps = pages.body;
    corps.push_back(vspace(12));
    const QString date = francais.toString(maintenant.date(), QStringLiteral("dddd d MMMM yyyy"));
    // The headcount is the number of pupils passed in, so it matches the rows below, and not the
    // figure stored in the class.
    corps.push_back(cadre(
        column({row({text(QStringLiteral("Date : ") + date, style(11, pdf_couleurs::encre(), true)),
                     text(QStringLiteral("Effectif : ") + QString::number(eleves.size()), style(10))},
                    {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
                vspace(10),
                row({expanded(text(QStringLiteral("Matière : ________________"), style(10))),
                     expanded(text(QStringLiteral("Enseignant : ________________"), style(10)))})},
               {.cross = CrossAlign::Stretch}),
        fondClair()));
    corps.push_back(vspace(12));

    using C = TableColumn;
    // Eight widths for the eight titles of _enTete() and the eight cells of each row: a column
    // added or removed must change in all three places, in the same order. The fixed columns take
    // 24 + 70 + 4 × 46 + 80 = 358, and the name column gets the width left over.
    TableSpec spec = tableEleves({C::fixedWidth(24), C::fixedWidth(70), C::flexible(3.0), C::fixedWidth(46),
                                  C::fixedWidth(46), C::fixedWidth(46), C::fixedWidth(46), C::fixedWidth(80)},
                                 _enTete());
    // Counts from zero for fondLigne() and is printed plus one: the first pupil gets number 1 and
    // the background of index 0. An empty class gives a table with its header alone.
    int n = 0;
    for (const Eleve& eleve : triesParNom(eleves)) {
        TableRow ligne{{_Cell(QString::number(n + 1), TextAlign::Center), _Cell(eleve.matricule, TextAlign::Left),
                        _Cell(eleve.nom.toUpper() + QLatin1Char(' ') + eleve.prenoms, TextAlign::Left),
                        _Cell({}, TextAlign::Center), _Cell({}, TextAlign::Center), _Cell({}, TextAlign::Center),
                        _Cell({}, TextAlign::Center), _Cell({}, TextAlign::Left)},
                       fondLigne(n)};
        // The empty cells to fill by hand set the row's height.
        ligne.minHeight = kHauteurLigne;
        spec.rows.push_back(std::move(ligne));
        ++n;
    }
    corps.push_back(table(std::move(spec)));

    corps.push_back(vspace(14));
    // Explains the codes to be written in the S1 to S4 cells. This frame passes no fill, unlike
    // the one at the top.
    corps.push_back(cadre(richText({{QStringLiteral("Légende :  "), style(9, pdf_couleurs::encre(), true)},
                                    {QStringLiteral("P = Présent  ·  A = Absent (non justifié)  ·  "
                                                    "AJ = Absent justifié  ·  R = Retard"),
                                     style(9)}}),
                          std::nullopt, EdgeInsets::symmetric(10, 6)));
    corps.push_back(vspace(24));
    corps.push_back(row({_SignatureBox(QStringLiteral("Visa de l'enseignant")),
                         _SignatureBox(QStringLiteral("Visa de la surveillance"))},
                        {.main = MainAlign::SpaceBetween}));
    corps.push_back(vspace(12));
    corps.push_back(text(QStringLiteral("Document généré le ") + DateUtils::formatDate(maintenant),
                         style(8, pdf_couleurs::gris(), false, true), {.align = TextAlign::Center}));

    // corps refers to the body inside pages, so nothing may be added through it after this move.
    doc.addMultiPage(std::move(pages));
    return doc.layout();
}

pdf::TableRow FeuillePresencePdfGenerator::_enTete() {
    pdf::TableRow row;
    // Titles in the order of the cells built in generer(). They hold non-ASCII characters such as
    // "°", hence the explicit UTF-8 conversion.
    for (const char* tete : {"N°", "Matricule", "Nom & prénoms", "S1", "S2", "S3", "S4", "Observations"})
        row.cells.push_back(celluleEntete(QString::fromUtf8(tete)));
    return row;
}

pdf::TableCell FeuillePresencePdfGenerator::_Cell(const QString& texte, pdf::TextAlign align) {
    return cellule(texte, align);
}

pdf::ElementPtr FeuillePresencePdfGenerator::_SignatureBox(const QString& titre) {
    return signatureBox(titre, false);
}

} // namespace korvane
