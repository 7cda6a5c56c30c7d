/*
 * Builds the payroll ledger PDF from a LivrePaie that already holds its rows, totals and recap
 * amounts; nothing is summed here. document() copies what the page header and footer need into a
 * shared Contexte, then fills one multi-page body with the table, the recap and two signature
 * blocks, and generer() lays that document out. The body is built at once from the ledger, while
 * the header and footer are callbacks run for a given page, so they read only the Contexte. Column
 * order comes from LigneLivre::colonnes(), which the headings, the employee rows and the total row
 * must all follow.
 */
#include "features/rh/presentation/pdf/livre_paie_pdf_generator.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/utils/currency_formatter.h"
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

#include <cmath>

namespace korvane {

namespace {

const QColor kGrisLivre = pdf::rgb(0x9E9E9E);
const QColor kFondTete = pdf::rgb(0xE0E0E0);
const QColor kFondTotal = pdf::rgb(0xF2F2F2);
const QColor kBleu = pdf::rgb(0x1565C0);

constexpr double kTailleLivre = 6;

pdf::TextStyle styleLivre(double taille = kTailleLivre, bool gras = false) {
    pdf::TextStyle s;
    s.size = taille;
    s.bold = gras;
    return s;
}

// A missing value and one made of blanks both come back empty, so a caller needs a single
// isEmpty() test to drop the line.
QString rempli(const std::optional<QString>& valeur) {
    return valeur.value_or(QString()).trimmed();
}

// The first two headings belong to the name and days columns; the other seventeen must stand in
// the order of LigneLivre::colonnes(). Nothing checks this: a key added or moved there without the
// same change here puts headings over the wrong amounts.
const QStringList& entetes() {
    static const QStringList kEntetes{QStringLiteral("Noms et prénoms"),
                                      QStringLiteral("Jours\ntrav."),
                                      QStringLiteral("Salaire\ncatégoriel"),
                                      QStringLiteral("Total\nindemn."),
                                      QStringLiteral("SALAIRE\nTOTAL"),
                                      QStringLiteral("CNSS"),
                                      QStringLiteral("Avant.\nnature"),
                                      QStringLiteral("RBG"),
                                      QStringLiteral("Abtmt 1"),
                                      QStringLiteral("Abtmt 2"),
                                      QStringLiteral("RBGi"),
                                      QStringLiteral("Abtmt 3"),
                                      QStringLiteral("RNi"),
                                      QStringLiteral("ITS"),
                                      QStringLiteral("CNSS +\nITS"),
                                      QStringLiteral("Avances"),
                                      QStringLiteral("Autres\nretenues"),
                                      QStringLiteral("Total\nretenues"),
                                      QStringLiteral("Net à\npayer")};
    return kEntetes;
}

pdf::TableCell cellule(const QString& texte, pdf::TextStyle s, pdf::TextAlign align) {
    return {pdf::text(texte, s, {align, 2}), {}, {}, {}};
}

// Tells by key, not by position, which amounts stand out in the employee rows, so reordering the
// columns keeps the right ones bold. The total row does not ask: it is bold throughout.
bool colonneGrasse(const QString& cle) {
    return cle == QStringLiteral("salaireTotal") || cle == QStringLiteral("net");
}

// Copied, so a built Document outlives the ledger it came from.
struct Contexte {
    EtablissementPaie etablissement;
    // Only picks the title in the page header.
    QString groupe;
    QString debut;
    QString fin;
    // Held as text already formatted, so every page carries the same second however long the
    // layout takes.
    QString tampon;
};

// Three blocks side by side: establishment, title with period, print stamp. The outer two are both
// expanded and so share the free width, which keeps the title in the middle whatever the length of
// the address. Contact lines left blank are dropped rather than printed as a bare label.
pdf::ElementPtr enTetePage(const Contexte& c) {
    const EtablissementPaie& e = c.etablissement;
    pdf::Elements gauche;
    gauche.push_back(pdf::text(QStringLiteral("« ") + e.nom + QStringLiteral(" »"), styleLivre(12, true)));
    for (auto& l : lignesEnTete(e.enTete(), {pdf::TextAlign::Left, false, 8}))
        gauche.push_back(std::move(l));
    if (const QString adresse = rempli(e.adresse); !adresse.isEmpty())
        gauche.push_back(pdf::text(adresse.toUpper(), styleLivre(7, true)));
    if (const QString tel = rempli(e.telephone); !tel.isEmpty())
        gauche.push_back(pdf::text(QStringLiteral("Tél :  ") + tel, styleLivre(7)));
    if (const QString email = rempli(e.email); !email.isEmpty())
        gauche.push_back(pdf::text(QStringLiteral("E-mail :  ") + email, styleLivre(7)));
    if (const QString site = rempli(e.siteWeb); !site.isEmpty())
        gauche.push_back(pdf::text(QStringLiteral("Site web :  ") + site, styleLivre(7)));

    pdf::TextStyle titre = styleLivre(15, true);
    titre.underline = true;
    // The staff group is told apart by this exact code; any other value, an empty one included,
    // gets the plain title.
    const QString libelle = c.groupe == QStringLiteral("non_declares") ? QStringLiteral("LIVRE DE PAIE (2)")
                                                                       : QStringLiteral("LIVRE DE PAIE");
    pdf::ElementPtr milieu = pdf::column(
        {pdf::text(libelle, titre, {pdf::TextAlign::Center}), pdf::vspace(3),
         pdf::text(QStringLiteral("Période du :  ") + c.debut + QStringLiteral("        au :  ") + c.fin,
                   styleLivre(8), {pdf::TextAlign::Center})},
        {.cross = pdf::CrossAlign::Center});

    pdf::TextStyle controle = styleLivre(8, true);
    controle.color = kBleu;
    pdf::BoxStyle cadre;
    cadre.padding = pdf::EdgeInsets::symmetric(6, 3);
    cadre.border = pdf::Border::all(0.6, kGrisLivre);
    cadre.alignment = pdf::Alignment::Center;
    pdf::ElementPtr droite =
        pdf::column({pdf::text(QStringLiteral("Imprimé le  ") + c.tampon, styleLivre(7)), pdf::vspace(4),
                     pdf::container(pdf::text(QStringLiteral("Pour contrôle"), controle), cadre)},
                    {.cross = pdf::CrossAlign::End});

    return pdf::column(
        {pdf::row({pdf::expanded(pdf::column(std::move(gauche))), milieu, pdf::expanded(droite)},
                  {.cross = pdf::CrossAlign::Start}),
         pdf::vspace(8)},
        {.cross = pdf::CrossAlign::Stretch});
}

// Built page by page because the number and the count come from the layout, giving for instance
// "Page 2 / 5".
pdf::ElementPtr piedPage(const Contexte& c, const pdf::PageContext& page) {
    return pdf::row(
        {pdf::text(QStringLiteral("LIVRE DE PAIE - période du ") + c.debut + QStringLiteral(" au ") + c.fin,
                   styleLivre()),
         pdf::spacer(),
         pdf::text(QStringLiteral("Page %1 / %2").arg(page.pageNumber).arg(page.pageCount), styleLivre())});
}

// One heading row, one row per employee, one total row. A ledger without employees still gives a
// valid table: the headings, then "Total (0 employé)".
pdf::ElementPtr tableauLivre(const LivrePaie& livre) {
    pdf::TableSpec spec;
    spec.columns = {pdf::TableColumn::fixedWidth(118), pdf::TableColumn::fixedWidth(22)};
    // The fixed columns take 118 + 22 = 140 and the amounts share the remaining width equally. A
    // key added to colonnes() gets its width, cells and total from these loops, but its heading
    // must be added by hand in entetes().
    for (int i = 0; i < LigneLivre::colonnes().size(); ++i)
        spec.columns.push_back(pdf::TableColumn::flexible(1));
    spec.border = pdf::TableBorder::all(0.4, kGrisLivre);
    spec.cellPadding = pdf::EdgeInsets::symmetric(2, 1.5);
    spec.headerRows = 1;
    spec.repeatHeader = false;

    pdf::TableRow tete;
    tete.fill = kFondTete;
    for (int i = 0; i < entetes().size(); ++i)
        tete.cells.push_back(cellule(entetes()[i], styleLivre(kTailleLivre, true),
                                     i == 0 ? pdf::TextAlign::Left : pdf::TextAlign::Right));
    spec.rows.push_back(std::move(tete));

    for (const LigneLivre& l : livre.lignes) {
        pdf::TableRow r;
        r.cells.push_back(cellule(l.nomComplet, styleLivre(), pdf::TextAlign::Left));
        r.cells.push_back(
            cellule(LivrePaiePdfGenerator::jours(l.joursTravailles), styleLivre(), pdf::TextAlign::Right));
        // Amounts are looked up by key in the same order as the widths and the totals, which keeps
        // each figure under its column.
        for (const QString& cle : LigneLivre::colonnes())
            r.cells.push_back(cellule(CurrencyFormatter::formatDocument(l[cle]),
                                      styleLivre(kTailleLivre, colonneGrasse(cle)), pdf::TextAlign::Right));
        spec.rows.push_back(std::move(r));
    }

    pdf::TableRow total;
    total.fill = kFondTotal;
    // French keeps the singular for zero and one: 1 gives "Total (1 employé)", 2 gives "Total (2
    // employés)".
    const auto n = livre.lignes.size();
    total.cells.push_back(
        cellule(QStringLiteral("Total (%1 employé%2)").arg(n).arg(n >= 2 ? QStringLiteral("s") : QString()),
                styleLivre(kTailleLivre, true), pdf::TextAlign::Left));
    // Days are not totalled, but the empty cell must stay: without it each total would slide one
    // column to the left.
    total.cells.push_back(cellule(QString(), styleLivre(), pdf::TextAlign::Right));
    for (const QString& cle : LigneLivre::colonnes())
        total.cells.push_back(cellule(CurrencyFormatter::formatDocument(montantDe(livre.totaux, cle)),
                                      styleLivre(kTailleLivre, true), pdf::TextAlign::Right));
    spec.rows.push_back(std::move(total));
    return pdf::table(std::move(spec));
}

// A two-row table, labels above amounts, filled column by column.
pdf::ElementPtr recap(const LivrePaie& livre) {
    static const QStringList kLibelles{
        QStringLiteral("Salaires NETS"), QStringLiteral("CNSS ouvrière"), QStringLiteral("CNSS patronale"),
        QStringLiteral("ITS"),           QStringLiteral("VPS"),           QStringLiteral("TOTAL")};
    pdf::TableSpec spec;
    pdf::TableRow tete;
    tete.fill = kFondTete;
    pdf::TableRow valeurs;
    // Label i is paired with key i of LigneLivre::clesRecapitulatif(), so that list needs at least
    // as many keys as there are labels here, in the same order. The 78 of each column is used
    // again for the box below: 6 x 78 = 468, and both must change together.
    for (int i = 0; i < kLibelles.size(); ++i) {
        spec.columns.push_back(pdf::TableColumn::fixedWidth(78));
        tete.cells.push_back(cellule(kLibelles[i], styleLivre(7.5, true), pdf::TextAlign::Center));
        valeurs.cells.push_back(cellule(CurrencyFormatter::formatDocument(montantDe(
                                            livre.recapitulatif, LigneLivre::clesRecapitulatif()[i])),
                                        styleLivre(9, true), pdf::TextAlign::Center));
    }
    spec.rows = {std::move(tete), std::move(valeurs)};
    spec.border = pdf::TableBorder::all(0.6, kGrisLivre);
    spec.cellPadding = pdf::EdgeInsets::symmetric(3, 3);
    // A table takes all the width it is offered; the recap keeps its six columns.
    return pdf::sizedBox(78.0 * kLibelles.size(), std::nullopt, pdf::table(std::move(spec)));
}

// The 40 of blank space under the label is the room left to sign.
pdf::ElementPtr signature(const QString& libelle) {
    return pdf::column({pdf::text(libelle, styleLivre(8, true)), pdf::vspace(40)});
}

} // namespace

// Whole numbers lose their decimals: 22.0 gives "22". The rest goes through 15 significant digits,
// which keeps 15.5 as "15.5" and hides binary noise, 0.1 + 0.2 giving "0.3". The finite and 1e15
// tests come before the cast, since converting NaN, an infinity or a value too large for qint64
// would be undefined.
QString LivrePaiePdfGenerator::jours(double joursTravailles) {
    if (std::isfinite(joursTravailles) && joursTravailles == std::trunc(joursTravailles) &&
        std::abs(joursTravailles) < 1e15)
        return QString::number(static_cast<qint64>(joursTravailles));
    return QString::number(joursTravailles, 'g', 15);
}

// Reads the clock and builds the body straight away, so the ledger is needed only during this
// call. An unreadable month does not stop it: the printed period falls back to the dates
// periodePdf gives, while the document title keeps moisPaie as received.
pdf::Document LivrePaiePdfGenerator::document(const LivrePaie& livre) const {
    const auto [debut, fin] = periodePdf(livre.moisPaie);
    // Shared by the header and footer callbacks, which run after this function has returned; each
    // holds its own pointer by value, so the context lives as long as the document keeps either of
    // them.
    auto contexte = std::make_shared<Contexte>(
        Contexte{livre.etablissement, livre.groupe, debut, fin,
                 async::clock().nowLocal().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))});

    pdf::Document doc;
    doc.info.title = QStringLiteral("Livre de paie ") + livre.moisPaie;
    doc.info.author = livre.etablissement.nom;
    doc.info.subject = QStringLiteral("Livre de paie");
    doc.info.creator = QStringLiteral("KORVANE");

    pdf::MultiPage pages;
    pages.format = pdf::PageFormat::a4().landscape();
    pages.margins = {18, 18, 18, 16};
    pages.crossAlign = pdf::CrossAlign::Stretch;
    pages.header = [contexte](const pdf::PageContext&) { return enTetePage(*contexte); };
    pages.footer = [contexte](const pdf::PageContext& page) { return piedPage(*contexte, page); };
    pages.body.push_back(tableauLivre(livre));
    pages.body.push_back(pdf::vspace(12));
    pages.body.push_back(pdf::text(QStringLiteral("RÉCAPITULATIF CHARGES SALARIALES"), styleLivre(8, true)));
    pages.body.push_back(pdf::vspace(3));
    // The spacer takes the free width and pushes both signature blocks to the right of the recap.
    pages.body.push_back(
        pdf::row({recap(livre), pdf::spacer(), signature(QStringLiteral("La Comptabilité")), pdf::hspace(60),
                  signature(QStringLiteral("La Direction")), pdf::hspace(20)},
                 {.cross = pdf::CrossAlign::Start}));
    doc.addMultiPage(std::move(pages));
    return doc;
}

// Builds a new document on each call, so printing the same ledger twice gives two different
// stamps.
pdf::LaidOutDocument LivrePaiePdfGenerator::generer(const LivrePaie& livre) const {
    return document(livre).layout();
}

} // namespace korvane
