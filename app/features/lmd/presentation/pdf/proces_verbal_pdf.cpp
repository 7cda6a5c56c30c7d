/*
 * Builds the minutes of a jury's deliberation, for one semester or a whole year, and returns them
 * laid out or as PDF bytes. generer calls mettreEnPage, which stacks a heading, the results table,
 * the statistics and the closing signatures in one flow. The answer of pv.estSemestriel() picks
 * the variant: titles, columns, statistics labels and legend all depend on it. The table rests on
 * a contract between colonnes and cellules, which build the titles and one line's values
 * separately and must agree on number and order. The logo is read from LogoPdf::octets at the time
 * of the call, so it must be loaded before.
 */
#include "features/lmd/presentation/pdf/proces_verbal_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "core/utils/decimal_formatter.h"
#include "features/lmd/presentation/pdf/releve_notes_pdf.h"
#include "framework/pdf/pdf.h"

#include <cmath>

namespace korvane {

namespace {

using namespace pdf;
using G = ProcesVerbalPdfGenerator;

const QColor kRouge = rgb(0xC62828);
const QColor kOrange = rgb(0xEF6C00);
const QColor kGris = rgb(0x616161);
const QColor kGrisClair = rgb(0x9E9E9E);

TextStyle styleProcesVerbal(double taille, bool gras = false, QColor couleur = Qt::black) {
    TextStyle s;
    s.size = taille;
    s.bold = gras;
    s.color = couleur;
    return s;
}

ElementPtr centreProcesVerbal(const QString& texte, TextStyle s) {
    return text(texte, s, TextOptions{.align = TextAlign::Center});
}

// The standard document font lacks the ligatures.
QString sansLigature(QString texte) {
    texte.replace(QChar(0x0153), QStringLiteral("oe"));
    texte.replace(QChar(0x0152), QStringLiteral("OE"));
    return texte;
}

// Dereferences pv.semestre without a check of its own, so estSemestriel() must imply that the
// semester is set; partie, the footer and the document title rely on the same rule. Semester 2
// goes through ordinal as "2ème" and comes out as "2ÈME SEMESTRE".
QString periode(const ProcesVerbal& pv) {
    if (!pv.estSemestriel())
        return QStringLiteral("RÉSULTATS ANNUELS");
    return ReleveNotesPdfGenerator::ordinal(*pv.semestre).toUpper() + QStringLiteral(" SEMESTRE");
}

ElementPtr enteteProcesVerbal(const ProcesVerbal& pv) {
    Elements lignes{centreProcesVerbal(QStringLiteral("REPUBLIQUE DU NIGER"), styleProcesVerbal(11, true))};
    for (const QString& t : pv.tutelles)
        lignes.push_back(centreProcesVerbal(t.toUpper(), styleProcesVerbal(7)));
    lignes.push_back(centreProcesVerbal(pv.nom.toUpper(), styleProcesVerbal(13, true)));
    if (pv.departement && !pv.departement->isEmpty())
        lignes.push_back(centreProcesVerbal(pv.departement->toUpper(), styleProcesVerbal(10.5, true)));
    if (pv.devise && !pv.devise->isEmpty())
        lignes.push_back(centreProcesVerbal(pv.devise->toUpper(), styleProcesVerbal(8.5)));
    lignes.push_back(centreProcesVerbal(QStringLiteral("SYSTÈME :   LICENCE- MASTER- DOCTORAT (LMD)"), styleProcesVerbal(9)));

    // Stays null when no logo is loaded; an empty 62 by 62 box then takes its place further down,
    // so the heading keeps its shape.
    ElementPtr image;
    if (LogoPdf::octets && !LogoPdf::octets->isEmpty())
        image = imageFromBytes(*LogoPdf::octets, ImageOptions{.width = 62, .height = 62});
    BoxStyle boiteLogo;
    boiteLogo.width = 70;
    boiteLogo.height = 62;
    boiteLogo.alignment = Alignment::Center;

    BoxStyle cadre;
    cadre.padding = EdgeInsets::all(4);
    cadre.border = Border::all(0.6, Qt::black);
    const ElementPtr titre = container(
        column({centreProcesVerbal(QStringLiteral("PROCÈS-VERBAL DE DÉLIBÉRATION"), styleProcesVerbal(13, true)),
                centreProcesVerbal(periode(pv) + QStringLiteral("  -  ANNÉE ACADÉMIQUE : ") + pv.anneeAcademique,
                       styleProcesVerbal(10, true))},
               FlexOptions{.cross = CrossAlign::Stretch, .spacing = 2}),
        cadre);

    QString programme = pv.libelle.toUpper();
    if (pv.specialite && !pv.specialite->isEmpty())
        programme += QStringLiteral("  -  OPTION : ") + pv.specialite->toUpper();

    // The empty 70 by 62 box on the right mirrors the logo box on the left. Without it the centred
    // lines would be centred in the space beside the logo and not on the page.
    return column(
        {row({container(image ? image : sizedBox(62, 62), boiteLogo),
              expanded(column(lignes, FlexOptions{.cross = CrossAlign::Stretch})), sizedBox(70, 62)}),
         vspace(4), titre, vspace(4),
         row({expanded(text(programme, styleProcesVerbal(8.5))),
              text(QStringLiteral("NIVEAU : ") + pv.niveau, styleProcesVerbal(8.5, true))}),
         vspace(5)},
        FlexOptions{.cross = CrossAlign::Stretch});
}

// Takes the titles and widths from colonnes and the texts and colours from cellules, then adds the
// font size, weight and alignment here according to the column's index or title. Changing the
// column order therefore means checking this method as well as the other two.
ElementPtr tableauProcesVerbal(const ProcesVerbal& pv) {
    const std::vector<G::Colonne> colonnes = G::colonnes(pv);
    TableSpec spec;
    spec.border = TableBorder::all(0.5, Qt::black);
    spec.cellPadding = EdgeInsets::symmetric(2, 2);
    spec.verticalAlign = 0;
    // Only the title row counts as heading, and it has to be pushed into spec.rows before the
    // lines, as is done below.
    spec.headerRows = 1;
    TableRow titres;
    titres.fill = rgb(0xEEEEEE);
    for (const G::Colonne& c : colonnes) {
        // A width of 0 marks the flexible column, which colonnes gives to the names.
        spec.columns.push_back(c.largeur > 0 ? TableColumn::fixedWidth(c.largeur) : TableColumn::flexible());
        titres.cells.push_back(textCell(sansLigature(c.titre), styleProcesVerbal(7, true), TextAlign::Center));
    }
    spec.rows.push_back(std::move(titres));

    // The last two columns are the decision and the rank in both variants, so the decision is
    // found from the end. A year with two semesters has 12 columns, which puts the decision at
    // index 10.
    const int decision = int(colonnes.size()) - 2;
    for (std::size_t i = 0; i < pv.lignes.size(); ++i) {
        const std::vector<G::Cellule> cellules = G::cellules(pv, pv.lignes[i], int(i + 1));
        TableRow ligne;
        // The index c is also used on colonnes below, so a line must not have more cells than
        // there are titles.
        for (int c = 0; c < int(cellules.size()); ++c) {
            TextStyle s = styleProcesVerbal(7.5, false, cellules[c].couleur);
            TextAlign align = TextAlign::Center;
            // Column 1 is the matricule and column 2 the name: both read from the left, and the
            // matricule is set smaller to fit its fixed width.
            if (c == 1) {
                s.size = 6.5;
                align = TextAlign::Left;
            } else if (c == 2) {
                align = TextAlign::Left;
            } else if (c == decision) {
                s.size = 7;
                s.bold = true;
            } else if (colonnes[c].titre.startsWith(QStringLiteral("Moyenne\nsemestre")) ||
                       colonnes[c].titre == QStringLiteral("Moyenne\nannuelle")) {
                s.bold = true;
            }
            ligne.cells.push_back(textCell(sansLigature(cellules[c].texte), s, align));
        }
        spec.rows.push_back(std::move(ligne));
    }
    return table(std::move(spec));
}

ElementPtr statistiques(const ProcesVerbal& pv) {
    Elements lignes{text(QStringLiteral("STATISTIQUES"), styleProcesVerbal(8.5, true)), vspace(3)};
    // Captures lignes by reference, so each call adds a row to the block in the order of the
    // calls. The label sits in a box 150 wide, which lines the values up.
    const auto ligne = [&lignes](const QString& libelle, const QString& valeur) {
        lignes.push_back(
            row({sizedBox(150, std::nullopt, text(libelle, styleProcesVerbal(7.5))), text(valeur, styleProcesVerbal(7.5, true))}));
    };
    const bool semestre = pv.estSemestriel();
    ligne(QStringLiteral("Étudiants inscrits"), QString::number(pv.inscrits));
    ligne(QStringLiteral("Étudiants délibérés"), QString::number(pv.deliberes));
    ligne(semestre ? QStringLiteral("Semestre validé") : QStringLiteral("Admis"),
          QString::number(pv.reussis));
    ligne(semestre ? QStringLiteral("Semestre non validé") : QStringLiteral("Ajournés"),
          QString::number(pv.echecs));
    // This row appears only when there is something to report; the other rows are printed even at
    // zero.
    if (pv.incomplets > 0)
        ligne(QStringLiteral("Dossiers incomplets"), QString::number(pv.incomplets));
    // The rate is tested before formatting because moyenne would turn a missing one into "-" and
    // the line would then read "- %".
    ligne(QStringLiteral("Taux de réussite"),
          pv.tauxReussite ? G::moyenne(pv.tauxReussite) + QStringLiteral(" %") : QStringLiteral("-"));
    ligne(QStringLiteral("Moyenne la plus forte"), G::moyenne(pv.moyenneMax));
    ligne(QStringLiteral("Moyenne la plus faible"), G::moyenne(pv.moyenneMin));
    ligne(QStringLiteral("Moyenne générale"), G::moyenne(pv.moyenneGenerale));
    BoxStyle cadre;
    cadre.width = 260;
    cadre.padding = EdgeInsets::all(5);
    cadre.border = Border::all(0.5, Qt::black);
    return container(column(lignes, FlexOptions{.cross = CrossAlign::Stretch}), cadre);
}

ElementPtr cloture(const ProcesVerbal& pv) {
    // Without a town, 48 dots leave room to write it by hand.
    const QString ville = pv.ville && !pv.ville->isEmpty() ? *pv.ville : QString(48, QLatin1Char('.'));
    TextStyle titre = styleProcesVerbal(8.5, true);
    titre.underline = true;
    Elements signatures;
    // The three titles share the width through expanded, and the 55 of empty height under each is
    // the room for signing. The literals are plain char strings holding accents, hence fromUtf8.
    for (const char* t : {"Le Président du jury", "Les membres du jury", "Le Président Fondateur"})
        signatures.push_back(expanded(column({centreProcesVerbal(QString::fromUtf8(t), titre), vspace(55)},
                                             FlexOptions{.cross = CrossAlign::Stretch})));
    return column({text(QStringLiteral(
                            "Le jury, réuni en séance de délibération, a arrêté les résultats ci-dessus pour "
                            "l'année académique ") +
                            pv.anneeAcademique + QLatin1Char('.'),
                        styleProcesVerbal(7.5)),
                   vspace(8),
                   text(QStringLiteral("Fait à ") + ville +
                            QStringLiteral(", le ......................................"),
                        styleProcesVerbal(7.5)),
                   vspace(10), row(signatures)},
                  FlexOptions{.cross = CrossAlign::Stretch});
}

} // namespace

// A missing value prints as "-" here, whereas deuxDecimales of ReleveNotesPdfGenerator leaves the
// cell blank.
QString ProcesVerbalPdfGenerator::moyenne(std::optional<double> valeur) {
    return valeur ? DecimalFormatter::twoDecimals(*valeur) : QStringLiteral("-");
}

// Handles the missing value, then leaves the format to the transcript's total so that both
// documents print the same figure alike.
QString ProcesVerbalPdfGenerator::total(std::optional<double> valeur) {
    if (!valeur)
        return QStringLiteral("-");
    return ReleveNotesPdfGenerator::total(*valeur);
}

// Uses the short ordinals: 1 gives "1er" and 2 gives "2e", not the "2ème" of
// ReleveNotesPdfGenerator::ordinal.
QString ProcesVerbalPdfGenerator::rang(std::optional<qint64> valeur) {
    if (!valeur)
        return QStringLiteral("-");
    return *valeur == 1 ? QStringLiteral("1er") : QString::number(*valeur) + QLatin1Char('e');
}

QString ProcesVerbalPdfGenerator::partie(const ProcesVerbal& pv) {
    return pv.estSemestriel() ? QStringLiteral("S") + QString::number(*pv.semestre)
                              : QStringLiteral("annuel");
}

// The year comes from the caller and not from pv.anneeAcademique. The parts are joined exactly as
// given.
QString ProcesVerbalPdfGenerator::nomTache(const QString& codeProgramme, const ProcesVerbal& pv,
                                           const QString& annee) {
    return QStringLiteral("PV_") + codeProgramme + QLatin1Char('_') + pv.niveau + QLatin1Char('_') +
           partie(pv) + QLatin1Char('_') + annee;
}

// Builds all the titles first and sets the widths in a second pass. Any column added, removed or
// moved here needs the same change in cellules, because nothing but the position links a value to
// its title.
std::vector<ProcesVerbalPdfGenerator::Colonne> ProcesVerbalPdfGenerator::colonnes(const ProcesVerbal& pv) {
    std::vector<QString> titres{QStringLiteral("N°"), QStringLiteral("Matricule"),
                                QStringLiteral("Noms et prénoms")};
    if (pv.estSemestriel()) {
        for (const UeColonne& ue : pv.ues)
            titres.push_back(ue.code + QStringLiteral("\n(") + fmtCredits(ue.ects) + QStringLiteral(" cr.)"));
        titres.push_back(QStringLiteral("Total"));
        titres.push_back(QStringLiteral("Moyenne\nsemestre"));
    } else {
        // Each semester of the year takes two columns, average then credits; cellules pushes its
        // values in the same pairs.
        for (const qint64 n : pv.semestres) {
            titres.push_back(QStringLiteral("Moyenne\nS") + QString::number(n));
            titres.push_back(QStringLiteral("Crédits\nS") + QString::number(n));
        }
        titres.push_back(QStringLiteral("Moyenne\nannuelle"));
    }
    titres.push_back(QStringLiteral("Crédits\nvalidés"));
    if (!pv.estSemestriel())
        titres.push_back(QStringLiteral("Mention"));
    titres.push_back(QStringLiteral("Décision\ndu jury"));
    titres.push_back(QStringLiteral("Rang"));

    std::vector<Colonne> out;
    for (std::size_t i = 0; i < titres.size(); ++i) {
        const QString& t = titres[i];
        // The first three widths go by position: number, matricule, and 0 for the names so that
        // they take the rest. In a year with two semesters the fixed columns take 20 + 92 + 6 × 46
        // + 2 × 62 + 30 = 542 of the roughly 794 points between the margins, which leaves about
        // 252 for the names.
        double largeur = i == 0 ? 20 : i == 1 ? 92 : i == 2 ? 0 : 46;
        if (i >= 3 && (t.startsWith(QStringLiteral("Décision")) || t == QStringLiteral("Mention")))
            largeur = 62;
        else if (i >= 3 && t == QStringLiteral("Rang"))
            largeur = 30;
        out.push_back({t, largeur});
    }
    return out;
}

// Pushes values in exactly the order of colonnes, with the same branches on estSemestriel(). Each
// missing result still yields a cell, since skipping one would shift every later value under the
// wrong title.
std::vector<ProcesVerbalPdfGenerator::Cellule>
ProcesVerbalPdfGenerator::cellules(const ProcesVerbal& pv, const LignePv& ligne, int position) {
    std::vector<Cellule> out{
        {QString::number(position)}, {ligne.matricule.value_or(QString())}, {ligne.nomComplet}};
    if (pv.estSemestriel()) {
        for (const UeColonne& colonne : pv.ues) {
            // Results are matched by UE code and not by position, so ligne.ues may be in any order
            // or incomplete. If a code occurs twice, the first result is the one shown.
            const auto resultat = std::find_if(ligne.ues.begin(), ligne.ues.end(),
                                               [&](const ResultatUe& r) { return r.code == colonne.code; });
            if (resultat == ligne.ues.end()) {
                out.push_back({QStringLiteral("-")});
                continue;
            }
            // A UE counts as failed here only if it also has an average. With the status
            // "non_validee" but no average the cell is a plain black "-", without the star.
            const bool nonValidee = resultat->statut == QLatin1String("non_validee") && resultat->moyenne;
            // An average of 8.5 on a failed UE becomes the two-decimal figure followed by "*" in
            // red; one validated by compensation gets " c" and stays black. The legend in
            // mettreEnPage explains both marks.
            QString texte = moyenne(resultat->moyenne);
            if (nonValidee)
                texte += QLatin1Char('*');
            else if (resultat->statut == QLatin1String("validee_compensation"))
                texte += QStringLiteral(" c");
            out.push_back({texte, nonValidee ? kRouge : QColor(Qt::black)});
        }
        out.push_back({total(ligne.total)});
    } else {
        for (const qint64 n : pv.semestres) {
            const auto resultat = std::find_if(ligne.semestres.begin(), ligne.semestres.end(),
                                               [n](const ResultatSemestrePv& r) { return r.numero == n; });
            // A semester without a result shows "-" as its average but "0" as its credits.
            const bool present = resultat != ligne.semestres.end();
            out.push_back({present ? moyenne(resultat->moyenne) : QStringLiteral("-")});
            out.push_back({present ? fmtCredits(resultat->creditsValides) : QStringLiteral("0")});
        }
    }
    out.push_back({moyenne(ligne.moyenne)});
    out.push_back({fmtCredits(ligne.creditsValides) + QLatin1Char('/') + fmtCredits(ligne.credits)});
    if (!pv.estSemestriel())
        out.push_back({ligne.mention.value_or(QStringLiteral("-"))});
    // Compares the exact, unaccented decision texts: the two failures are red, an incomplete file
    // is orange and any other text stays black.
    const QColor couleur =
        ligne.decision == QLatin1String("NON VALIDE") || ligne.decision == QLatin1String("AJOURNE") ? kRouge
        : ligne.decision == QLatin1String("INCOMPLET")                                              ? kOrange
                                                       : QColor(Qt::black);
    out.push_back({ligne.decision, couleur});
    out.push_back({rang(ligne.rang)});
    return out;
}

// Also used by generer, so the printed document and the PDF bytes come from the same layout.
pdf::LaidOutDocument ProcesVerbalPdfGenerator::mettreEnPage(const ProcesVerbal& pv) {
    Document document;
    document.info.title = QStringLiteral("PV de délibération ") + pv.niveau + QLatin1Char(' ') + partie(pv) +
                          QLatin1Char(' ') + pv.anneeAcademique;
    document.info.creator = QStringLiteral("KORVANE");

    // Composed once, outside the footer callback, which then holds its own copy and needs nothing
    // from pv.
    const QString pied = QStringLiteral("PV de délibération - ") + pv.niveau + QStringLiteral(" - ") +
                         (pv.estSemestriel() ? QStringLiteral("Semestre ") + QString::number(*pv.semestre)
                                             : QStringLiteral("Résultats annuels")) +
                         QStringLiteral(" - ") + pv.anneeAcademique;
    MultiPage pages;
    pages.format = PageFormat::a4().landscape();
    pages.margins = Margins{24, 20, 24, 18};
    pages.crossAlign = CrossAlign::Stretch;
    // The footer is a function because the page number and the page count come from the layout,
    // through PageContext.
    pages.footer = [pied](const PageContext& page) {
        return column(
            {vspace(4), row({text(pied, styleProcesVerbal(7, false, kGris)),
                             expanded(centreProcesVerbal(QStringLiteral("KORVANE"), styleProcesVerbal(6.5, false, kGrisClair))),
                             text(QStringLiteral("Page %1 sur %2").arg(page.pageNumber).arg(page.pageCount),
                                  styleProcesVerbal(7, false, kGris))},
                            FlexOptions{.cross = CrossAlign::Center})},
            FlexOptions{.cross = CrossAlign::Stretch});
    };
    pages.body = {enteteProcesVerbal(pv), tableauProcesVerbal(pv)};
    // Only the semester table carries the "*" and "c" marks, so the annual one has no legend.
    if (pv.estSemestriel()) {
        pages.body.push_back(vspace(3));
        pages.body.push_back(
            text(QStringLiteral("* UE non validée    c : UE validée par compensation    Moyennes sur "
                                "20, pondérées par les crédits"),
                 styleProcesVerbal(6.5, false, kGris)));
    }
    pages.body.push_back(vspace(10));
    // The statistics frame is 260 wide and the gap 20; the closing text and signatures take the
    // remaining width.
    pages.body.push_back(row({statistiques(pv), hspace(20), expanded(cloture(pv))}));
    document.addMultiPage(std::move(pages));
    return document.layout();
}

QByteArray ProcesVerbalPdfGenerator::generer(const ProcesVerbal& pv) {
    return mettreEnPage(pv).toPdf();
}

} // namespace korvane
