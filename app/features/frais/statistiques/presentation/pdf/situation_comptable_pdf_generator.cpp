/*
 * Turns one accounting situation into a paginated document with running headers and footers. The
 * public entry points share one path: the document is composed first, then laid out on request.
 * Column heads, student rows, class subtotals and the general total all go through the same row
 * builder, which keeps their columns aligned. Totals are read from the situation and never summed
 * here; only the rates are worked out, from the amounts of the row being printed. The clock is
 * read once per document.
 */
#include "features/frais/statistiques/presentation/pdf/situation_comptable_pdf_generator.h"

#include "core/pdf/pdf_text_style.h"
#include "core/utils/currency_formatter.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/keep_with_next.h"
#include "framework/pdf/text.h"

#include <QLocale>

namespace korvane {

namespace {

const QColor kBleuFonce = pdf::rgb(0x1F2A5A);
const QColor kVert = pdf::rgb(0x006B3C);
const QColor kEncre = pdf::rgb(0x111827);
const QColor kGrisSituation = pdf::rgb(0x4B5563);
const QColor kGrisRegle = pdf::rgb(0x9CA3AF);
const QColor kGrisClairSituation = pdf::rgb(0xD1D5DB);
const QColor kFondTotal = pdf::rgb(0xEEEEEE);

// Fixed widths: 18 for the number plus 320 for the six figures, so 338 in all, and the name column
// takes what is left. The order must match cells 2 to 7 of a row.
constexpr double kLargeurNumero = 18;
constexpr std::array<double, 6> kLargeursChiffres{38, 60, 56, 60, 60, 46};

using pdf_couleurs::style;

// A value made only of spaces counts as absent, so no contact label is printed with nothing after
// it.
bool rempli(const std::optional<QString>& valeur) {
    return valeur && !valeur->trimmed().isEmpty();
}

pdf::Border bordHaut(QColor couleur) {
    pdf::Border b;
    b.top = {0.5, couleur};
    return b;
}

pdf::Border bordBas(QColor couleur) {
    pdf::Border b;
    b.bottom = {0.6, couleur};
    return b;
}

} // namespace

QString SituationComptablePdfGenerator::_m(Montant n) {
    return CurrencyFormatter::formatDocument(n);
}

// Works in hundredths of a percent to stay on integers. Paid 1 of 800 gives 10000 / 800 = 12,
// remainder 400; twice 400 reaches 800, so it becomes 13 and prints "0,13%".
QString SituationComptablePdfGenerator::_taux(Montant paye, Montant du) {
    // Besides leaving the cell blank, this keeps the divisor positive, which the division and the
    // rounding test below both rely on.
    if (du <= 0)
        return {};
    // Hundredths of a percent: paid × 10 000 / due, exact in 128 bits, a half away from zero.
    const __int128 numerateur = __int128(paye.francs()) * 10000;
    __int128 centiemes = numerateur / du.francs();
    const __int128 reste = numerateur % du.francs();
    // In C++ the remainder takes the sign of the numerator, so a negative payment needs its
    // absolute value here for the half test to work.
    const __int128 resteAbsolu = reste < 0 ? -reste : reste;
    if (2 * resteAbsolu >= du.francs())
        centiemes += numerateur < 0 ? -1 : 1;
    // The sign is read after rounding, so a tiny negative rate that rounds to zero prints "0,00%"
    // without a minus. It is written apart from the digits because -13 hundredths has a whole part
    // of 0, which would lose it.
    const bool negatif = centiemes < 0;
    const unsigned __int128 absolu = negatif ? (unsigned __int128)(-centiemes) : (unsigned __int128)centiemes;
    // The whole part may pass 64 bits (a huge payment against a tiny due).
    QString entier;
    unsigned __int128 reste128 = absolu / 100;
    // Digits come out lowest first, hence the prepend. The test sits at the end so that a whole
    // part of 0 still writes one "0".
    do {
        entier.prepend(QLatin1Char(char('0' + int(reste128 % 10))));
        reste128 /= 10;
    } while (reste128 > 0);
    // Padded to two digits below: 1205 hundredths must read "12,05%", not "12,5%".
    const int decimales = int(absolu % 100);
    return (negatif ? QStringLiteral("-") : QString()) + entier + QLatin1Char(',') +
           QStringLiteral("%1").arg(decimales, 2, 10, QLatin1Char('0')) + QLatin1Char('%');
}

// The number cell keeps its own small grey style whatever the options say; the style option
// reaches only the name and the figures.
pdf::ElementPtr SituationComptablePdfGenerator::ligne(const std::array<QString, 8>& cellules,
                                                      const LigneOptions& options) {
    using namespace pdf;
    const TextStyle corps = options.style.value_or(style(8));
    Elements cases;
    cases.reserve(8);
    cases.push_back(
        sizedBox(kLargeurNumero, std::nullopt, text(cellules[0], style(6.5, kGrisSituation), {.maxLines = 1})));
    cases.push_back(
        expanded(text(cellules[1], corps,
                      {.align = options.nomADroite ? TextAlign::Right : TextAlign::Left, .maxLines = 1})));
    for (std::size_t i = 0; i < kLargeursChiffres.size(); ++i) {
        // Figures start after the number and name cells. A line break in the text, as in the
        // "Moyenne\nScolarité" head, is what allows a second line.
        const QString& texte = cellules[i + 2];
        cases.push_back(sizedBox(
            kLargeursChiffres[i], std::nullopt,
            text(texte, corps,
                 {.align = TextAlign::Right, .maxLines = texte.contains(QLatin1Char('\n')) ? 2 : 1})));
    }
    BoxStyle boite;
    boite.padding = EdgeInsets{0, options.haut, 0, options.haut};
    boite.fill = options.fond;
    if (options.bord)
        boite.border = *options.bord;
    return container(row(std::move(cases), {.cross = CrossAlign::Center}), boite);
}

// Use document() instead when the composed pages are needed before layout.
pdf::LaidOutDocument SituationComptablePdfGenerator::generer(const SituationComptable& situation) const {
    return document(situation).layout();
}

pdf::Document SituationComptablePdfGenerator::document(const SituationComptable& situation) const {
    using namespace pdf;
    // The locale is explicit so that day and month names are French whatever the machine's
    // settings, as in "lundi 3 mars 2025".
    static const QLocale francais(QLocale::French, QLocale::France);
    const QString date =
        francais.toString(async::clock().nowLocal().date(), QStringLiteral("dddd d MMMM yyyy"));
    // Changes a copy: "2024-2025" becomes "2024 - 2025" on the pages, while the document title
    // keeps the original form.
    QString anneeEspacee = situation.anneeAcademique();
    anneeEspacee.replace(QLatin1Char('-'), QStringLiteral(" - "));

    Document doc;
    doc.info.title = QStringLiteral("Situation comptable détaillée ") + situation.anneeAcademique();
    doc.info.author = situation.etablissement().nom;
    doc.info.creator = QStringLiteral("KORVANE");

    // A second copy, because the establishment code is added to the heading only; the body
    // receives the year without it.
    QString annee = anneeEspacee;
    if (const auto& code = situation.etablissement().code; code && !code->isEmpty())
        annee += QLatin1Char(' ') + *code;
    const ElementPtr tetes = _tetesDeColonnes();
    const ElementPtr premiereTete = column(
        {_blocEtablissement(situation.etablissement()), vspace(8),
         text(QStringLiteral("SITUATION COMPTABLE DÉTAILLÉE"), style(16, kVert, true),
              {.align = TextAlign::Center}),
         vspace(6),
         row({expanded(text(date, style(9, kGrisSituation), {.maxLines = 1})), text(annee, style(10, kEncre, true))},
             {.cross = CrossAlign::End}),
         vspace(8), tetes, vspace(2)},
        {.cross = CrossAlign::Stretch});
    const ElementPtr autreTete = column({tetes, vspace(2)}, {.cross = CrossAlign::Stretch});

    MultiPage pages;
    pages.format = PageFormat::a4();
    pages.margins = Margins{28, 24, 28, 20};
    pages.crossAlign = CrossAlign::Stretch;
    // Both headers are captured by value, since the callback is still needed after this function
    // has returned. Page numbers start at 1.
    pages.header = [premiereTete, autreTete](const PageContext& page) {
        return page.pageNumber == 1 ? premiereTete : autreTete;
    };
    // Built for each page because its text holds the page number and count. It reuses the date of
    // the first header, so the two agree even if midnight passes meanwhile.
    pages.footer = [date](const PageContext& page) {
        return column(
            {vspace(4), hrule(0.5, kGrisClairSituation), vspace(3),
             row({expanded(text(date, style(7.5, kGrisSituation), {.maxLines = 1})),
                  text(QStringLiteral("KORVANE"), style(6.5, kGrisRegle)),
                  expanded(text(QStringLiteral("Page %1 sur %2").arg(page.pageNumber).arg(page.pageCount),
                                style(7.5, kGrisSituation), {.align = TextAlign::Right, .maxLines = 1}))},
                 {.cross = CrossAlign::Center})},
            {.cross = CrossAlign::Stretch});
    };
    pages.body = _corps(situation, anneeEspacee);
    doc.addMultiPage(std::move(pages));
    return doc;
}

pdf::ElementPtr SituationComptablePdfGenerator::_blocEtablissement(const EnTeteEtablissement& etablissement) {
    using namespace pdf;
    Elements lignes{text(QStringLiteral("« ") + etablissement.nom.toUpper() + QStringLiteral(" »"),
                         style(17, kBleuFonce, true), {.align = TextAlign::Center})};
    // Contacts are turned off in these shared heading lines because they are placed below in two
    // columns.
    for (ElementPtr l :
         lignesEnTete(etablissement, {.align = TextAlign::Center, .contacts = false, .tailleSousTitre = 9.5}))
        lignes.push_back(std::move(l));

    const TextStyle contact = style(8, kGrisSituation);
    Elements gauche;
    if (rempli(etablissement.adresse))
        gauche.push_back(text(QStringLiteral("Adresse :  ") + *etablissement.adresse, contact));
    if (rempli(etablissement.telephone))
        gauche.push_back(text(QStringLiteral("Tél :  ") + *etablissement.telephone, contact));
    Elements droite;
    if (rempli(etablissement.email))
        droite.push_back(
            text(QStringLiteral("E-mail :  ") + *etablissement.email, contact, {.align = TextAlign::Right}));
    if (rempli(etablissement.siteWeb))
        droite.push_back(text(QStringLiteral("Site web :  ") + *etablissement.siteWeb, contact,
                              {.align = TextAlign::Right}));
    // With no contact at all, the gap is dropped too. If only one side is filled, the row keeps
    // both columns, so e-mail and site stay on the right.
    if (!gauche.empty() || !droite.empty()) {
        lignes.push_back(vspace(4));
        lignes.push_back(row(
            {expanded(column(std::move(gauche))), column(std::move(droite), {.cross = CrossAlign::End})}));
    }
    return column(std::move(lignes), {.cross = CrossAlign::Stretch});
}

pdf::ElementPtr SituationComptablePdfGenerator::_tetesDeColonnes() {
    return ligne({QString(), QStringLiteral("Classe"), QStringLiteral("Effectif"),
                  QStringLiteral("Scolarité"), QStringLiteral("Moyenne\nScolarité"),
                  QStringLiteral("Déjà payé"), QStringLiteral("Solde"), QStringLiteral("Taux\nrecouvr")},
                 {.style = style(8, kEncre, true), .bord = bordBas(kGrisRegle)});
}

// Returns a flat list of rows rather than one block per class. With no class, the message stands
// alone, without a total row.
pdf::Elements SituationComptablePdfGenerator::_corps(const SituationComptable& situation,
                                                     const QString& anneeEspacee) {
    using namespace pdf;
    Elements corps;
    if (situation.groupes().empty()) {
        corps.push_back(padding(EdgeInsets{0, 10, 0, 0},
                                text(QStringLiteral("Aucun élève inscrit dans une classe pour ") +
                                         anneeEspacee + QLatin1Char('.'),
                                     style(9, kGrisSituation))));
        return corps;
    }
    for (const ClasseSituation& classe : situation.groupes()) {
        // Indented by the width of the number column, so the title starts level with the names.
        const ElementPtr titre = padding(EdgeInsets{kLargeurNumero, 8, 0, 2},
                                         text(classe.classe, style(11, kVert, true), {.maxLines = 1}));
        Elements lignes;
        lignes.reserve(classe.eleves.size() + 1);
        // Numbering restarts at 1 in each class.
        int numero = 0;
        for (const LigneSituation& eleve : classe.eleves)
            lignes.push_back(
                ligne({QString::number(++numero), eleve.nomComplet, QString(), _m(eleve.scolarite), QString(),
                       _m(eleve.dejaPaye), _m(eleve.solde), _taux(eleve.dejaPaye, eleve.scolarite)}));
        // Added even for a class without students, so the list is never empty when its first row
        // is taken below. The rate comes from the class totals, not from averaging student rates:
        // 50 paid of 400 gives "12,50%".
        lignes.push_back(
            ligne({QString(), classe.classe, QString::number(classe.eleves.size()), _m(classe.scolarite),
                   _m(classe.moyenneScolarite), _m(classe.dejaPaye), _m(classe.solde),
                   _taux(classe.dejaPaye, classe.scolarite)},
                  {.style = style(8, kEncre, true), .nomADroite = true, .bord = bordHaut(kGrisClairSituation)}));
        // A class title never ends a page without the first line below it.
        corps.push_back(keepWithNext(titre, lignes.front()));
        // Starts at 1 because row 0 has already gone in with the title.
        for (std::size_t i = 1; i < lignes.size(); ++i)
            corps.push_back(std::move(lignes[i]));
    }
    corps.push_back(vspace(6));
    corps.push_back(
        ligne({QString(), QStringLiteral("Total général :"), QString::number(situation.effectif()),
               _m(situation.scolarite()), _m(situation.moyenneScolarite()), _m(situation.dejaPaye()),
               _m(situation.solde()), _taux(situation.dejaPaye(), situation.scolarite())},
              {.style = style(8.5, kEncre, true), .nomADroite = true, .haut = 4, .fond = kFondTotal}));
    // Shown only when positive, on its own line, so the amount stays out of the table's columns.
    if (situation.tropPercu() > 0)
        corps.push_back(padding(EdgeInsets{0, 4, 0, 0},
                                text(QStringLiteral("Trop-perçu (non compté dans le déjà payé) : ") +
                                         _m(situation.tropPercu()) + QStringLiteral(" FCFA"),
                                     style(8))));
    return corps;
}

} // namespace korvane
