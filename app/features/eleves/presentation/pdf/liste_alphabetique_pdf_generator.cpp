/*
 * Prints the students of a school year as a two-column A4 list, grouped by class. _paginer() first
 * turns the groups into a flat run of headings, student lines and a closing total, cut into
 * columns and paired into pages; document() then draws each page through _colonne() and _ligne().
 * Pagination is plain arithmetic on fixed heights, done before any layout, so it holds only while
 * the drawn boxes use the same constants as the count. generer() lays out the finished document.
 */
#include "features/eleves/presentation/pdf/liste_alphabetique_pdf_generator.h"

#include "core/pdf/pdf_text_style.h"
#include "core/utils/date_utils.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/text.h"

#include <QLocale>

#include <algorithm>

namespace korvane {

namespace {

// This list keeps the register's own colours, apart from the documents' common palette.
const QColor kBleuFonce = pdf::rgb(0x1F2A5A);
const QColor kRouge = pdf::rgb(0xC62828);
const QColor kGris = pdf::rgb(0x616161);
const QColor kGrisClair = pdf::rgb(0x9E9E9E);
const QColor kNoir = pdf::rgb(0x111827);

// The kHauteur values and kEspaceTetes serve twice: _paginer() subtracts them from the column and
// the drawing code uses them as box sizes. Changing one here keeps both in step; a literal height
// in the drawing code would not.
constexpr double kMarge = 28;
constexpr double kHauteurEnTete = 112;
constexpr double kHauteurPied = 20;
constexpr double kHauteurTetes = 22;
constexpr double kEspaceTetes = 6;
constexpr double kHauteurRubrique = 24;
constexpr double kHauteurEleve = 11.6;
constexpr double kHauteurTotal = 30;
constexpr double kLargeurDate = 58;
constexpr double kEcartColonnes = 16;

using pdf_couleurs::style;

// An absent value and an empty string count the same, so neither leaves a label without content in
// the page header.
bool rempli(const std::optional<QString>& valeur) {
    return valeur && !valeur->isEmpty();
}

// Limited to one line, because a wrapped name or class title would need more than the fixed height
// that _paginer() counted for it.
pdf::ElementPtr ligneUnique(const QString& texte, pdf::TextStyle s, pdf::TextAlign align = pdf::TextAlign::Left) {
    return pdf::text(texte, s, {.align = align, .maxLines = 1});
}

} // namespace

// Height left for the items of one column. Margins, page header, footer, column heads and the gap
// below them take 56 + 112 + 20 + 22 + 6 = 216, so a page 842 high leaves 626.
double ListeAlphabetiquePdfGenerator::_hauteurColonne() {
    return pdf::PageFormat::a4().size.height() - 2 * kMarge - kHauteurEnTete - kHauteurPied - kHauteurTetes -
           kEspaceTetes;
}

// Estimates the width from the longest matricule of the whole list, at 4.2 per character plus 8,
// kept between 46 and 110. Ten characters give 50; a list without any gets 46; 25 characters would
// give 113 and are held at 110. One width for the whole list keeps the columns aligned from page
// to page.
double ListeAlphabetiquePdfGenerator::largeurMatricule(const ListeAlphabetique& liste) {
    qsizetype plusLong = 0;
    for (const GroupeListe& groupe : liste.groupes)
        for (const EleveListe& eleve : groupe.eleves)
            plusLong = std::max(plusLong, eleve.matricule ? eleve.matricule->size() : 0);
    return std::clamp(double(plusLong) * 4.2 + 8, 46.0, 110.0);
}

// Fills columns from top to bottom, with reste as the height still free in the last one. With 626
// available, a heading leaves 602 and 51 students use 591.6; the 10.4 left is under 11.6, so
// student 52 opens a new column. An empty list still gives one page, holding the total alone.
std::vector<ListeAlphabetiquePdfGenerator::PageColonnes>
ListeAlphabetiquePdfGenerator::_paginer(const ListeAlphabetique& liste) {
    const double pleine = _hauteurColonne();
    std::vector<Colonne> colonnes(1);
    double reste = pleine;
    const auto nouvelleColonne = [&] {
        colonnes.emplace_back();
        reste = pleine;
    };

    for (const GroupeListe& groupe : liste.groupes) {
        // A heading never ends a column without at least one of its students below it.
        if (reste < kHauteurRubrique + kHauteurEleve)
            nouvelleColonne();
        colonnes.back().push_back({_Type::rubrique,
                                   groupe.classe + QStringLiteral(" [ effectif = ") +
                                       QString::number(groupe.eleves.size()) + QStringLiteral(" ]"),
                                   {}});
        reste -= kHauteurRubrique;
        for (const EleveListe& eleve : groupe.eleves) {
            // The class title is repeated with "(suite)" at the top of the new column, so its
            // height has to come off before the student's own.
            if (reste < kHauteurEleve) {
                nouvelleColonne();
                colonnes.back().push_back({_Type::rubrique, groupe.classe + QStringLiteral(" (suite)"), {}});
                reste = pleine - kHauteurRubrique;
            }
            colonnes.back().push_back({_Type::eleve, {}, eleve});
            reste -= kHauteurEleve;
        }
    }

    // The total needs 30 and is never split from its column's budget: when it does not fit, it
    // opens a column, and possibly a page, of its own.
    if (reste < kHauteurTotal)
        nouvelleColonne();
    const int total = liste.effectifTotal();
    // French keeps the singular for 0 and 1, hence the threshold of 2 here and for the rubriques.
    QString texte = QStringLiteral("Effectif total : ") + QString::number(total) + QStringLiteral(" élève") +
                    (total >= 2 ? QStringLiteral("s") : QString());
    // When both counts are 0 the breakdown is left out rather than printed as "(0 F, 0 G)".
    if (liste.filles + liste.garcons >= 1)
        texte += QStringLiteral("  (") + QString::number(liste.filles) + QStringLiteral(" F, ") +
                 QString::number(liste.garcons) + QStringLiteral(" G)");
    const auto rubriques = liste.groupes.size();
    texte += QStringLiteral(" - ") + QString::number(rubriques) + QStringLiteral(" rubrique") +
             (rubriques >= 2 ? QStringLiteral("s") : QString());
    colonnes.back().push_back({_Type::total, texte, {}});

    std::vector<PageColonnes> pages;
    // Columns are paired left and right: three columns give two pages, the second with an empty
    // right side.
    for (std::size_t i = 0; i < colonnes.size(); i += 2)
        pages.push_back({std::move(colonnes[i]), i + 1 < colonnes.size() ? std::move(colonnes[i + 1]) : Colonne{}});
    return pages;
}

pdf::LaidOutDocument ListeAlphabetiquePdfGenerator::generer(const ListeAlphabetique& liste) const {
    return document(liste).layout();
}

pdf::Document ListeAlphabetiquePdfGenerator::document(const ListeAlphabetique& liste) const {
    using namespace pdf;
    // The locale is fixed to French so that the footer date does not follow the machine's
    // settings, as in "lundi 1 septembre 2025".
    static const QLocale francais(QLocale::French, QLocale::France);
    const QString datePied =
        francais.toString(async::clock().nowLocal().date(), QStringLiteral("dddd d MMMM yyyy"));
    const double matricule = largeurMatricule(liste);

    Document doc;
    doc.info.title = QStringLiteral("Liste alphabétique des élèves ") + liste.anneeAcademique;
    doc.info.author = liste.nom;
    doc.info.creator = QStringLiteral("KORVANE");

    // Built once and shared by the pages, since it depends on the list alone. The footer is a
    // builder instead, because the page number and count come from the page context.
    const ElementPtr enTete = _enTete(liste);
    const PageBuilder pied = [datePied](const PageContext& page) {
        // The expanded cells on both sides take equal shares, which keeps the middle text centred
        // whatever the length of the date.
        return sizedBox(std::nullopt, kHauteurPied,
                        row({expanded(ligneUnique(datePied, style(7.5, kGris))),
                             text(QStringLiteral("KORVANE"), style(6.5, kGrisClair)),
                             expanded(ligneUnique(QStringLiteral("Page %1 sur %2").arg(page.pageNumber).arg(page.pageCount),
                                                  style(7.5, kGris), TextAlign::Right))},
                            {.cross = CrossAlign::Center}));
    };

    for (const PageColonnes& colonnes : _paginer(liste)) {
        Page page;
        page.format = PageFormat::a4();
        page.margins = Margins::all(kMarge);
        page.header = [enTete](const PageContext&) { return enTete; };
        page.footer = pied;
        page.content = row({expanded(_colonne(colonnes.gauche, matricule)), hspace(kEcartColonnes),
                            expanded(_colonne(colonnes.droite, matricule))});
        doc.addPage(std::move(page));
    }
    return doc;
}

pdf::ElementPtr ListeAlphabetiquePdfGenerator::_enTete(const ListeAlphabetique& liste) {
    using namespace pdf;
    Elements gauche;
    if (rempli(liste.adresse))
        gauche.push_back(text(QStringLiteral("Adresse :  ") + *liste.adresse, style(8, kGris)));
    if (rempli(liste.telephone))
        gauche.push_back(text(QStringLiteral("Tél :  ") + *liste.telephone, style(8, kGris)));
    Elements droite;
    if (rempli(liste.email))
        droite.push_back(text(QStringLiteral("E-mail :  ") + *liste.email, style(8, kGris), {.align = TextAlign::Right}));
    if (rempli(liste.siteWeb))
        droite.push_back(text(QStringLiteral("Site web :  ") + *liste.siteWeb, style(8, kGris), {.align = TextAlign::Right}));

    // The code is joined to the year only when present: "2025-2026 | X", otherwise "2025-2026".
    QString annee = liste.anneeAcademique;
    if (rempli(liste.code))
        annee += QStringLiteral(" | ") + *liste.code;

    return sizedBox(
        std::nullopt, kHauteurEnTete,
        column({text(QStringLiteral("« ") + liste.nom.toUpper() + QStringLiteral(" »"), style(17, kBleuFonce, true),
                     {.align = TextAlign::Center}),
                rempli(liste.sousTitre) ? text(liste.sousTitre->toUpper(), style(9.5, kRouge, true),
                                               {.align = TextAlign::Center})
                                        : nullptr,
                vspace(4),
                row({column(std::move(gauche)), column(std::move(droite), {.cross = CrossAlign::End})},
                    {.main = MainAlign::SpaceBetween}),
                vspace(4),
                text(QStringLiteral("LISTE ALPHABÉTIQUE DE TOUS LES ÉLÈVES"), style(15, kNoir, true),
                     {.align = TextAlign::Center}),
                vspace(3), hrule(1, kGris), vspace(3),
                text(annee, style(10, kNoir, true), {.align = TextAlign::Right})},
               {.cross = CrossAlign::Stretch}));
}

// Draws the column heads, then the items in order. The heads appear in each column that has items;
// an empty one, such as the right side of an odd last page, gives a zero-height box without heads.
pdf::ElementPtr ListeAlphabetiquePdfGenerator::_colonne(const Colonne& items, double largeurMatricule) {
    using namespace pdf;
    if (items.empty())
        return sizedBox(std::nullopt, 0.0);
    const TextStyle tete = style(7, kGris);
    const auto enBas = [](ElementPtr contenu) { return align(Alignment::BottomCenter, std::move(contenu)); };
    Elements lignes{
        sizedBox(std::nullopt, kHauteurTetes,
                 row({expanded(sizedBox(std::nullopt, kHauteurTetes, enBas(text(QStringLiteral("NOMS ET PRÉNOMS"), tete)))),
                      sizedBox(largeurMatricule, kHauteurTetes, enBas(text(QStringLiteral("MATRICULE"), tete))),
                      sizedBox(kLargeurDate, kHauteurTetes,
                               enBas(column({text(QStringLiteral("DATE"), tete), text(QStringLiteral("INSCRIPTION"), tete)},
                                            {.cross = CrossAlign::Center})))})),
        vspace(kEspaceTetes)};
    for (const _Item& item : items)
        lignes.push_back(_ligne(item, largeurMatricule));
    return column(std::move(lignes), {.cross = CrossAlign::Stretch});
}

// Each kind of item is drawn in a box of exactly the height _paginer() subtracted for it. Headings
// and the total carry only texte and return from the switch; a student carries only eleve and goes
// on to the three-cell row below.
pdf::ElementPtr ListeAlphabetiquePdfGenerator::_ligne(const _Item& item, double largeurMatricule) {
    using namespace pdf;
    switch (item.type) {
    case _Type::rubrique:
        return sizedBox(std::nullopt, kHauteurRubrique,
                        align(Alignment::CenterLeft, ligneUnique(item.texte, style(9.5, kBleuFonce, true))));
    case _Type::total:
        return sizedBox(std::nullopt, kHauteurTotal,
                        align(Alignment::CenterLeft, ligneUnique(item.texte, style(8, kNoir, true))));
    case _Type::eleve:
        break;
    }
    const TextStyle corps = style(7, kNoir);
    // The cell widths repeat those of the column heads, so the values line up under them. A
    // missing matricule leaves its cell blank but keeps its width, and the date stays in place.
    return sizedBox(
        std::nullopt, kHauteurEleve,
        row({expanded(sizedBox(std::nullopt, kHauteurEleve,
                               align(Alignment::CenterLeft, ligneUnique(item.eleve.nomComplet, corps)))),
             sizedBox(largeurMatricule, kHauteurEleve,
                      center(ligneUnique(item.eleve.matricule.value_or(QString()), corps, TextAlign::Center))),
             sizedBox(kLargeurDate, kHauteurEleve,
                      center(ligneUnique(DateUtils::formatDate(item.eleve.dateInscription), corps,
                                         TextAlign::Center)))}));
}

} // namespace korvane
