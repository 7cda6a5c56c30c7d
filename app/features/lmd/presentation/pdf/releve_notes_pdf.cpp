/*
 * Lays out students' transcripts on A4, one page for each ReleveNotes, in one of two designs
 * chosen by estBulletin(). generer turns the result of mettreEnPage into bytes. Both designs draw
 * their table from bordered cells of fixed size made by cellule, nested in rows and columns, so
 * nothing adjusts by itself: row heights are estimated from the length of the labels, and
 * neighbouring cells must be given matching sums. The widths of a full row add up to 539, just
 * under the 539.28 points an A4 page leaves between side margins of 28. Missing marks leave their
 * cells blank.
 */
#include "features/lmd/presentation/pdf/releve_notes_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "core/utils/decimal_formatter.h"
#include "framework/pdf/pdf.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

using namespace pdf;
using RG = ReleveNotesPdfGenerator;

constexpr double kLargeur = 539.28;

TextStyle styleReleve(double taille, bool gras = false) {
    TextStyle s;
    s.size = taille;
    s.bold = gras;
    return s;
}

// A row of fixed cells, as wide as they are.
ElementPtr cellules(Elements enfants) {
    return row(std::move(enfants), FlexOptions{.shrinkWrap = true});
}

ElementPtr ligneCentree(const QString& texte, TextStyle s) {
    return text(texte, s, TextOptions{.align = TextAlign::Center});
}

// The standard document font lacks the ligatures.
QString sansLigatureReleve(QString texte) {
    texte.replace(QChar(0x0153), QStringLiteral("oe"));
    texte.replace(QChar(0x0152), QStringLiteral("OE"));
    return texte;
}

// The first pair of sizes is the outer box and the second the image within it. When no logo is
// loaded, a blank box of the image's size takes its place and the heading does not move.
ElementPtr logoReleveNotes(double largeur, double hauteur, double cote, double coteHaut) {
    ElementPtr image;
    if (LogoPdf::octets && !LogoPdf::octets->isEmpty())
        image = imageFromBytes(*LogoPdf::octets, ImageOptions{.width = cote, .height = coteHaut});
    BoxStyle boite;
    boite.width = largeur;
    boite.height = hauteur;
    boite.alignment = Alignment::Center;
    return container(image ? image : sizedBox(cote, coteHaut), boite);
}

QString dateNaissance(const ReleveNotes& r) {
    return r.dateNaissance ? r.dateNaissance->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Estimates how many lines a label wraps to by rounding up its length over parLigne, without
// measuring the text. With 50 characters a line, 100 characters give 2 lines and 101 give 3; an
// empty label gives 0, which the clamp raises to 1. Beyond maximum the height stops growing.
// parLigne must be above zero and maximum at least 1.
int lignesLibelle(const QString& libelle, int parLigne, int maximum) {
    const int n = int((libelle.size() + parLigne - 1) / parLigne);
    return std::clamp(n, 1, maximum);
}

// ---- "releve" ----

double hauteurEcReleve(const EcReleve& ec) {
    // One line is 15 high, two are 31 and three, the limit, are 42.5.
    const int l = lignesLibelle(ec.libelle, 50, 3);
    return l == 1 ? 15 : 11.5 * l + 8;
}

// Draws one UE as a block: code and title on the left, the decision on the right, and in the
// middle a heading row above one row for each EC. The cells on both sides span the whole block, so
// their height has to equal the sum of the rows in the middle. The number j is the UE's place in
// the table, counted from 1.
ElementPtr blocUe(const UeReleve& ue, int j) {
    std::vector<double> hauteurs;
    double s = 0;
    for (const EcReleve& ec : ue.ecs) {
        hauteurs.push_back(hauteurEcReleve(ec));
        s += hauteurs.back();
    }
    // The extra 15 is the heading row. ECs with labels of 30 and 80 characters take 15 + 31 = 46,
    // so the block is 61 high.
    const double bloc = s + 15;

    // The four widths, 195 + 46 + 52 + 34, make 327. That is the 293 and 34 of the column titles
    // above them, and the EC rows below must keep the same split.
    Elements milieu{cellules(
        {RG::cellule(QStringLiteral("Total ECU pour UE ") + QString::number(j), 15, 195,
                    Alignment::CenterRight),
         RG::cellule(QStringLiteral("Note  ECU"), 15, 46, Alignment::Center, std::nullopt, false, 6.5),
         RG::cellule(QStringLiteral("Moyenne UE"), 15, 52, Alignment::Center, std::nullopt, false, 6.5),
         RG::cellule(fmtCredits(ue.ects), 15, 34)})};
    // A UE without ECs keeps only its heading row: s is 0 then, and the average cell below would
    // have no height.
    if (!ue.ecs.empty()) {
        Elements lignes;
        Elements credits;
        for (std::size_t i = 0; i < ue.ecs.size(); ++i) {
            const EcReleve& ec = ue.ecs[i];
            lignes.push_back(
                cellules({RG::cellule(ec.libelle, hauteurs[i], 195, Alignment::CenterLeft),
                          RG::cellule(RG::deuxDecimales(ec.note), hauteurs[i], 46, Alignment::CenterRight)}));
            credits.push_back(RG::cellule(QString::number(ec.credits), hauteurs[i], 34));
        }
        // The average belongs to the UE and not to an EC, so a single cell of height s spans all
        // the rows, with the EC labels and marks on its left and their credits on its right.
        milieu.push_back(
            cellules({column(lignes), RG::cellule(RG::deuxDecimales(ue.moyenne), s, 52), column(credits)}));
    }
    // The decision stays blank as long as the UE has no average, even if one is stored.
    const QString decision = ue.moyenne ? ue.decision : QString();
    // Decisions longer than 12 characters drop from size 7.5 to 6.5 so as to fit the 76 wide
    // column.
    return cellules({RG::cellule(ue.code, bloc, 52), RG::cellule(ue.libelle, bloc, 84), column(milieu),
                     RG::cellule(decision, bloc, 76, Alignment::Center, std::nullopt, false,
                                decision.size() <= 12 ? 7.5 : 6.5)});
}

// The label width of 331 covers the code, title and EC columns (52 + 84 + 195), so the totals
// stand under the marks, the averages and the credits. The total itself is printed only when the
// semester has an average.
ElementPtr totauxReleve(const ReleveNotes& r) {
    const QString semestre = QString::number(r.semestre);
    Elements lignes{cellules({RG::cellule(QStringLiteral("TOTAL SEMESTRE ") + semestre, 15, 331,
                                         Alignment::Center, std::nullopt, true),
                              RG::cellule(r.moyenne ? RG::total(r.total) : QString(), 15, 98),
                              RG::cellule(fmtCredits(r.credits), 15, 34)})};
    // The value cell is 132 wide, which merges the 98 and 34 of the first row because averages
    // have no credits beside them.
    const auto ligne = [&lignes](const QString& libelle, std::optional<double> valeur) {
        lignes.push_back(cellules({RG::cellule(libelle, 15, 331, Alignment::CenterLeft),
                                   RG::cellule(RG::deuxDecimales(valeur), 15, 132)}));
    };
    ligne(QStringLiteral("MOYENNE SEMESTRE ") + semestre, r.moyenne);
    if (r.rappelNumero)
        ligne(QStringLiteral("RAPPEL MOYENNE SEMESTRE ") + QString::number(*r.rappelNumero), r.rappelMoyenne);
    if (r.aAnnuelle)
        ligne(QStringLiteral("MOYENNE ANNUELLE"), r.moyenneAnnuelle);
    if (r.aCycle)
        ligne(QStringLiteral("MOYENNE DU CYCLE"), r.moyenneCycle);
    // Has to come after the last optional row, since the credits cell on the right spans them all:
    // 30 with the two fixed rows, 75 when the recall, the year and the cycle are all present.
    const double hauteur = 15.0 * double(lignes.size());
    return cellules({column(lignes),
                     RG::cellule(QStringLiteral("NOMBRE DE\nCREDIT VALIDE\n") + fmtCredits(r.creditsValides) +
                                    QLatin1Char('/') + fmtCredits(r.credits),
                                hauteur, 76, Alignment::Center, std::nullopt, false, 8)});
}

// One row for the semester, then one for the year and one for the cycle under the same flags as
// their averages in totauxReleve. The widths, 136 + 195 + 132 = 463, stop short of the last column
// of 76, which stays open here.
ElementPtr decisionsReleve(const ReleveNotes& r) {
    Elements lignes;
    const auto ligne = [&lignes](const QString& libelle, const std::optional<QString>& decision) {
        lignes.push_back(
            cellules({RG::cellule(QStringLiteral("DECISION DU JURY:"), 15, 136, Alignment::CenterLeft),
                      RG::cellule(libelle, 15, 195, Alignment::CenterLeft),
                      RG::cellule(decision.value_or(QString()), 15, 132)}));
    };
    ligne(QStringLiteral("SEMESTRE ") + QString::number(r.semestre), r.decision);
    if (r.aAnnuelle)
        ligne(QStringLiteral("ANNEE"), r.decisionAnnuelle);
    if (r.aCycle)
        ligne(QStringLiteral("CYCLE"), r.decisionCycle);
    return column(lignes);
}

// Composes the "releve" design from top to bottom: heading, title frame, identity, table,
// signatures and the line for place and date.
ElementPtr pageReleveReleveNotes(const ReleveNotes& r) {
    Elements entete{ligneCentree(QStringLiteral("REPUBLIQUE DU NIGER"), styleReleve(12, true))};
    for (const QString& t : r.tutelles)
        entete.push_back(ligneCentree(t.toUpper(), styleReleve(7)));
    entete.push_back(vspace(2));
    entete.push_back(ligneCentree(r.nom.toUpper(), styleReleve(14, true)));
    const QString departement = r.departement.value_or(QString());
    // A name of more than 45 characters is set at 10.5 instead of 12.
    if (!departement.isEmpty())
        entete.push_back(
            ligneCentree(departement.toUpper(), styleReleve(departement.size() <= 45 ? 12 : 10.5, true)));
    if (r.devise && !r.devise->isEmpty())
        entete.push_back(ligneCentree(r.devise->toUpper(), styleReleve(10)));
    entete.push_back(vspace(2));
    entete.push_back(
        ligneCentree(QStringLiteral("SYSTÈME :     LICENCE- MASTER- DOCTORAT (LMD)"), styleReleve(11)));

    BoxStyle cadre;
    cadre.border = Border::all(0.6, Qt::black);
    BoxStyle bande;
    bande.padding = EdgeInsets::all(3);
    // Only the top edge is drawn: it is the line between the two titles, and the outer frame
    // supplies the other sides.
    bande.border.top = BorderSide{0.6, Qt::black};
    const ElementPtr titre = container(
        column({padding(EdgeInsets::all(3), ligneCentree(QStringLiteral("RELEVE DE NOTES"), styleReleve(12, true))),
                container(
                    ligneCentree(QStringLiteral("ANNEE ACADEMIQUE : ") + r.anneeAcademique, styleReleve(13, true)),
                    bande)},
               FlexOptions{.cross = CrossAlign::Stretch}),
        cadre);

    const TextStyle s85 = styleReleve(8.5);
    Elements gauche{text(r.libelle.toUpper(), s85)};
    if (r.specialite && !r.specialite->isEmpty())
        gauche.push_back(text(QStringLiteral("OPTION: ") + r.specialite->toUpper(), s85));
    gauche.push_back(text(RG::ordinal(r.semestre) + QStringLiteral(" SEMESTRE"), s85));
    const ElementPtr droite = column(
        {text(QStringLiteral("NOM PRENOM: ") + r.nomComplet, s85),
         text(QStringLiteral("MATRICULE: ") + r.matricule.value_or(QString()), s85),
         text(QStringLiteral("DATE DE NAISSANCE: ") + dateNaissance(r), s85),
         text(QStringLiteral("LIEU DE NAISSANCE : ") + r.lieuNaissance.value_or(QString()).toUpper(), s85)});
    // Works on a copy, so that the padding applies to the identity frame while the title's frame
    // keeps its bands flush with the border.
    BoxStyle cadreIdentite = cadre;
    cadreIdentite.padding = EdgeInsets::symmetric(3, 4);
    const ElementPtr identite = container(
        row({expanded(column(gauche, FlexOptions{.cross = CrossAlign::Stretch})), hspace(10), droite}),
        cadreIdentite);

    const QColor gris = rgb(0xEEEEEE);
    // 6.5 rather than 7.5: the document font is wider than the one these widths were drawn for, and a
    // 7.5 "Unité d'Enseignement" would be cut.
    const auto titreColonne = [&gris](const QString& texte, double largeur) {
        return RG::cellule(texte, 18, largeur, Alignment::Center, gris, false, 6.5);
    };
    // These five widths set the grid: 52 + 84 + 293 + 34 + 76 = 539. The 293 covers the EC label,
    // its mark and the UE average (195 + 46 + 52). Changing one means changing blocUe,
    // totauxReleve and decisionsReleve too.
    Elements tableau{cellules({titreColonne(QStringLiteral("Code UE"), 52),
                               titreColonne(QStringLiteral("Unité d'Enseignement"), 84),
                               titreColonne(QStringLiteral("Eléments Constitutifs d'Unité"), 293),
                               titreColonne(QStringLiteral("CECT"), 34),
                               titreColonne(QStringLiteral("Décision du Jury"), 76)})};
    for (std::size_t j = 0; j < r.ues.size(); ++j)
        tableau.push_back(blocUe(r.ues[j], int(j + 1)));
    tableau.push_back(totauxReleve(r));
    tableau.push_back(decisionsReleve(r));

    // A title cell over an empty cell 110 high for the signature. The two blocks are 331 and 208
    // wide, again 539 together.
    const auto signature = [](const QString& titreSignature, double largeur) {
        return column({RG::cellule(titreSignature, 20, largeur, Alignment::Center, std::nullopt, false, 9),
                       RG::cellule({}, 110, largeur)});
    };
    const QString ville =
        r.ville && !r.ville->isEmpty() ? *r.ville : QStringLiteral("......................");

    return column(
        {row({logoReleveNotes(78, 72, 72, 72), expanded(column(entete, FlexOptions{.cross = CrossAlign::Stretch})),
              sizedBox(6, 72)}),
         vspace(4), titre, identite, column(tableau), vspace(4),
         cellules({signature(RG::titreSignatureReleve(r.signataire), 331),
                   signature(QStringLiteral("SIGNATURE DU  PRESIDENT FONDATEUR"), 208)}),
         vspace(8),
         text(QStringLiteral("Fait à ") + ville +
                  QStringLiteral(", le ............................................"),
              styleReleve(9))},
        FlexOptions{.cross = CrossAlign::Stretch});
}

// ---- "bulletin" ----

struct Disposition {
    // True when at least one EC of the page has hours; the hours column exists only then.
    bool heures = false;
    // Tightens the EC rows on a page with many of them.
    bool compact = false;
    // The EC label gives up exactly the 36 of the hours column when there is one, 197 against 233,
    // so the table's full width does not change.
    double largeurEc = 233;
};

// Looks at all the UEs before anything is drawn, because the column titles and every row have to
// agree on the same columns.
Disposition disposition(const ReleveNotes& r) {
    Disposition d;
    int elements = 0;
    for (const UeReleve& ue : r.ues) {
        elements += int(ue.ecs.size());
        for (const EcReleve& ec : ue.ecs)
            d.heures = d.heures || ec.heures > 0;
    }
    // Counts the ECs of all UEs together: 18 still use the normal heights, 19 switch to the
    // compact ones.
    d.compact = elements > 18;
    d.largeurEc = d.heures ? 197 : 233;
    return d;
}

ElementPtr titreVertical(const QString& texte, double largeur) {
    BoxStyle boite;
    boite.width = largeur;
    boite.height = 84;
    boite.border = Border::all(0.6, Qt::black);
    // The turned text gets the inside of the box, that is its width and its height of 84 less a
    // border of 0.6 on each side.
    return container(quarterTurn(ligneCentree(texte, styleReleve(7, true)), largeur - 1.2, 84 - 1.2), boite);
}

// Sizes one UE row of the bulletin. The EC heights are estimated first, then compared with what
// the UE's own title needs in its narrow column, and the larger of the two sets the height. The
// side cells all use s, so the heights of the EC rows must still add up to s when drawing starts.
ElementPtr ligneUeBulletin(const UeReleve& ue, const Disposition& d) {
    std::vector<double> hauteurs;
    double s = 0;
    for (const EcReleve& ec : ue.ecs) {
        const int l = lignesLibelle(ec.libelle, 46, 3);
        // Normal rows are 17, 26 or 36 high for one to three lines, compact ones 13, 22 or 31.
        hauteurs.push_back(d.compact ? 9.0 * l + 4 : l == 1 ? 17.0 : 10.0 * l + 6);
        s += hauteurs.back();
    }
    const QString libelle = RG::libelleUeBulletin(ue);
    // The line count comes from the bare title, at 19 characters a line and 7 lines at most. The
    // code that libelleUeBulletin may put after a line break is added as one more line.
    const int k = lignesLibelle(ue.libelle, 19, 7) + (libelle.contains(QLatin1Char('\n')) ? 1 : 0);
    // With a 40 character title and a code, k is 3 + 1 = 4 and the row needs 9.5 × 4 + 6 = 44.
    const double minimum = k == 1 ? (d.compact ? 13.0 : 17.0) : 9.5 * k + 6;
    // The missing height goes to the last EC. A single EC of 17 under a minimum of 44 receives 27
    // and becomes 44, so the rows still match the side cells.
    if (s < minimum) {
        if (!hauteurs.empty())
            hauteurs.back() += minimum - s;
        s = minimum;
    }

    Elements lignes;
    for (std::size_t i = 0; i < ue.ecs.size(); ++i) {
        const EcReleve& ec = ue.ecs[i];
        Elements ligne{RG::cellule(ec.libelle, hauteurs[i], d.largeurEc, Alignment::CenterLeft)};
        // Once the page has an hours column every row needs its cell, blank when the EC has none;
        // without it the mark would slide to the left.
        if (d.heures)
            ligne.push_back(RG::cellule(
                ec.heures > 0 ? QString::number(ec.heures) + QLatin1Char('H') : QString(), hauteurs[i], 36));
        ligne.push_back(RG::cellule(RG::deuxDecimales(ec.note), hauteurs[i], 36));
        lignes.push_back(cellules(std::move(ligne)));
    }
    // A UE without ECs still gets one row of blank cells, of the same widths and with the height
    // s, to keep the grid closed.
    if (lignes.empty()) {
        Elements vides{RG::cellule({}, s, d.largeurEc)};
        if (d.heures)
            vides.push_back(RG::cellule({}, s, 36));
        vides.push_back(RG::cellule({}, s, 36));
        lignes.push_back(cellules(std::move(vides)));
    }
    // The credits acquired stay blank until the UE has an average. Unlike in blocUe, the decision
    // is printed as stored.
    return cellules({RG::cellule(libelle, s, 108), column(lignes),
                     RG::cellule(RG::deuxDecimales(ue.moyenne), s, 38), RG::cellule(fmtCredits(ue.ects), s, 34),
                     RG::cellule(ue.moyenne ? fmtCredits(ue.creditsAcquis) : QString(), s, 34),
                     RG::cellule(ue.decision, s, 56)});
}

// Composes the "bulletin" design: a framed heading, title bands, identity, the table with its
// totals, then the place, the date and two signature boxes. The table has its own grid, set by
// disposition.
ElementPtr pageBulletinReleveNotes(const ReleveNotes& r) {
    std::vector<QString> lignesEntete = r.entete;
    // Without heading lines of its own, the page falls back on the tutelles followed by the
    // institution's name.
    if (lignesEntete.empty()) {
        lignesEntete = r.tutelles;
        lignesEntete.push_back(r.nom);
    }
    Elements centre{
        ligneCentree(QStringLiteral("République du Niger - Fraternité - Travail - Progrès"), styleReleve(7))};
    for (const QString& ligne : lignesEntete)
        centre.push_back(ligneCentree(ligne, styleReleve(7)));
    BoxStyle cadreEntete;
    cadreEntete.padding = EdgeInsets::all(3);
    cadreEntete.border = Border::all(0.6, Qt::black);
    // The same logo on both sides keeps the heading lines centred on the page.
    const ElementPtr entete = container(
        row({logoReleveNotes(62, 52, 62, 52), expanded(column(centre, FlexOptions{.cross = CrossAlign::Stretch})),
             logoReleveNotes(62, 52, 62, 52)}),
        cadreEntete);

    BoxStyle bande;
    bande.padding = EdgeInsets::all(1.5);
    bande.border = Border::all(0.6, Qt::black);
    Elements bandes{container(ligneCentree(QStringLiteral("BULLETIN DE NOTES"), styleReleve(9, true)), bande),
                    container(ligneCentree(r.libelle.toUpper(), styleReleve(9, true)), bande)};
    if (r.specialite && !r.specialite->isEmpty())
        bandes.push_back(container(
            ligneCentree(QStringLiteral("OPTION : ") + r.specialite->toUpper(), styleReleve(8.5, true)), bande));

    const TextStyle s85 = styleReleve(8.5, true);
    // Collecting the parts in a list puts " à " between them only when both date and place are
    // known; one alone prints without it, and neither leaves the field empty.
    QStringList naissance;
    if (r.dateNaissance)
        naissance << dateNaissance(r);
    if (r.lieuNaissance && !r.lieuNaissance->isEmpty())
        naissance << *r.lieuNaissance;
    const ElementPtr identite =
        row({expanded(column({text(QStringLiteral("ANNEE ACADEMIQUE : ") + r.anneeAcademique, s85),
                              text(QStringLiteral("NOM et PRENOM :  ") + r.nomComplet, s85),
                              text(QStringLiteral("MATRICULE : ") + r.matricule.value_or(QString()), s85),
                              text(QStringLiteral("DATE ET LIEU DE NAISSANCE :  ") +
                                       naissance.join(QStringLiteral(" à ")),
                                   s85)},
                             FlexOptions{.cross = CrossAlign::Stretch})),
             padding(EdgeInsets{0, 9, 30, 0},
                     text(QStringLiteral("CLASSE : ") + r.classe.value_or(QString()), s85))});

    // Worked out once and passed to every row, so the titles and the rows share the same columns.
    const Disposition d = disposition(r);
    // The titles add up to 108 + 233 + 36 + 38 + 34 + 34 + 56 = 539; with hours, the 233 splits
    // into 197 + 36.
    Elements titres{RG::cellule(QStringLiteral("UNITE D'ENSEIGNEMENT (UE)"), 84, 108, Alignment::Center,
                               std::nullopt, true),
                    RG::cellule(QStringLiteral("ELEMENTS CONSTITUTIFS (EC)"), 84, d.largeurEc,
                               Alignment::Center, std::nullopt, true)};
    // Stands between the EC label and the mark, the place ligneUeBulletin gives to the hours.
    if (d.heures)
        titres.push_back(titreVertical(QStringLiteral("VOLUME HORAIRE"), 36));
    titres.push_back(titreVertical(QStringLiteral("NOTE EC/20"), 36));
    titres.push_back(titreVertical(QStringLiteral("MOYENNE U.E"), 38));
    titres.push_back(titreVertical(QStringLiteral("CREDITS ALLOUES"), 34));
    titres.push_back(titreVertical(QStringLiteral("CREDITS ACQUIS"), 34));
    titres.push_back(titreVertical(QStringLiteral("OBSERVATIONS"), 56));
    Elements tableau{cellules(std::move(titres))};
    for (const UeReleve& ue : r.ues)
        tableau.push_back(ligneUeBulletin(ue, d));

    // Only these two exact decisions are turned into a verdict; any other text, or none, leaves
    // the cell blank.
    const QString verdict = r.decision == QStringLiteral("VALIDE") ? QStringLiteral("SEMESTRE\nVALIDE")
                            : r.decision == QStringLiteral("NON VALIDE")
                                ? QStringLiteral("SEMESTRE\nNON VALIDE")
                                : QString();
    // The label width of 415 covers everything up to the UE average (108 + 233 + 36 + 38), which
    // puts the credits offered and acquired under their own columns. The average takes both of
    // these, 68 wide, and the verdict spans the two rows of 15, hence its height of 30.
    tableau.push_back(cellules({column({cellules({RG::cellule(QStringLiteral("TOTAL CREDITS ACQUIS"), 15, 415,
                                                             Alignment::Center, std::nullopt, true),
                                                  RG::cellule(fmtCredits(r.credits), 15, 34),
                                                  RG::cellule(fmtCredits(r.creditsValides), 15, 34)}),
                                        cellules({RG::cellule(QStringLiteral("MOYENNE SEMESTRIELLE"), 15, 415,
                                                             Alignment::CenterRight, std::nullopt, true),
                                                  RG::cellule(RG::deuxDecimales(r.moyenne), 15, 68,
                                                             Alignment::Center, std::nullopt, true)})}),
                                RG::cellule(verdict, 30, 56, Alignment::Center, std::nullopt, false, 7)}));
    // The observation fills the rest of the row after the first column: 108 + 431 = 539.
    tableau.push_back(cellules(
        {RG::cellule(QStringLiteral("OBSERVATIONS :"), 16, 108, Alignment::Center, std::nullopt, true),
         RG::cellule(r.observation.value_or(QString()), 16, 431, Alignment::Center, std::nullopt, true, 9)}));

    // Returns an expanded box, so it has to be placed in a row, where the two signatures share the
    // width. Only the bottom edge of the title is drawn, as the outer box has the other three.
    const auto signature = [](const QString& titreSignature) {
        BoxStyle boite;
        boite.height = 92;
        boite.border = Border::all(0.6, Qt::black);
        BoxStyle bandeTitre;
        bandeTitre.padding = EdgeInsets::all(2);
        bandeTitre.border.bottom = BorderSide{0.6, Qt::black};
        return expanded(
            container(column({container(ligneCentree(titreSignature, styleReleve(8.5, true)), bandeTitre)},
                             FlexOptions{.cross = CrossAlign::Stretch}),
                      boite));
    };
    const QString ville = r.ville ? *r.ville : QStringLiteral("Vadidu");

    return column(
        {entete, vspace(6), column(bandes, FlexOptions{.cross = CrossAlign::Stretch}), vspace(4), identite,
         vspace(4), ligneCentree(QStringLiteral("SEMESTRE ") + QString::number(r.semestre), styleReleve(9.5, true)),
         vspace(3), column(tableau), vspace(6),
         padding(EdgeInsets{0, 0, 60, 0}, text(QStringLiteral("Fait à ") + ville +
                                                   QStringLiteral(", le ................................."),
                                               styleReleve(8.5), TextOptions{.align = TextAlign::Right})),
         vspace(6),
         row({signature(RG::titreSignatureBulletin(r.signataire)),
              signature(QStringLiteral("SIGNATURE DU PRESIDENT-FONDATEUR"))})},
        FlexOptions{.cross = CrossAlign::Stretch});
}

} // namespace

// Gives "1er" for 1 and "2ème" for 2. The minutes use it too and put the result in capitals.
QString ReleveNotesPdfGenerator::ordinal(qint64 numero) {
    return numero == 1 ? QStringLiteral("1er") : QString::number(numero) + QStringLiteral("ème");
}

// A missing value gives an empty text, so its cell stays blank on the transcript.
QString ReleveNotesPdfGenerator::deuxDecimales(std::optional<double> valeur) {
    return valeur ? DecimalFormatter::twoDecimals(*valeur) : QString();
}

QString ReleveNotesPdfGenerator::total(double valeur) {
    if (std::isfinite(valeur) && std::trunc(valeur) == valeur)
        return DecimalFormatter::upToTwoDecimals(valeur);
    return DecimalFormatter::twoDecimals(valeur);
}

// Adds "DU" unless the signatory already starts with an article. "de la scolarité" gives
// "SIGNATURE DE LA SCOLARITÉ" and "doyen" gives "SIGNATURE DU DOYEN". An absent or blank signatory
// falls back to the director of studies.
QString ReleveNotesPdfGenerator::titreSignatureReleve(const std::optional<QString>& signataire) {
    // Matched after the text is put in capitals, so capitals are enough here. The space required
    // after DU, DE or DES keeps a title such as "DESSINATEUR" from being taken for an article.
    static const QRegularExpression article(QStringLiteral("^((DU|DE|DES)\\s|D')"));
    const QString titre = signataire.value_or(QString()).trimmed().toUpper();
    if (titre.isEmpty())
        return QStringLiteral("SIGNATURE DU DIRECTEUR DES ETUDES");
    return (article.match(titre).hasMatch() ? QStringLiteral("SIGNATURE ")
                                            : QStringLiteral("SIGNATURE DU ")) +
           titre;
}

QString ReleveNotesPdfGenerator::titreSignatureBulletin(const std::optional<QString>& signataire) {
    static const QRegularExpression article(QStringLiteral("^(DE |DU |DES )"));
    // The default begins with "DE ", so it matches the article and gives "SIGNATURE DE LA
    // DIRECTION DES ETUDES".
    const QString titre = signataire.value_or(QStringLiteral("DE LA DIRECTION DES ETUDES")).toUpper();
    return (article.match(titre).hasMatch() ? QStringLiteral("SIGNATURE ")
                                            : QStringLiteral("SIGNATURE DU ")) +
           titre;
}

// Adds the code under the title only when it tells the reader something. "UE12" is dropped as a
// mere number and so is a code equal to the title whatever its case, while "INF101" appears in
// brackets on a second line. ligneUeBulletin looks for that line break to reserve the height.
QString ReleveNotesPdfGenerator::libelleUeBulletin(const UeReleve& ue) {
    static const QRegularExpression codeSimple(QStringLiteral("^UE\\d+$"));
    const QString titre = ue.libelle.toUpper();
    // An empty code would print a bare "()".
    if (ue.code.isEmpty() || codeSimple.match(ue.code).hasMatch() || ue.code.toUpper() == titre)
        return titre;
    return titre + QStringLiteral("\n(") + ue.code + QLatin1Char(')');
}

// The one building block of both tables: a bordered box of exactly the given size. The height and
// width are outer sizes chosen by the caller, who must make them add up with the neighbouring
// cells.
ElementPtr ReleveNotesPdfGenerator::cellule(const QString& texte, double hauteur, double largeur,
                                            Alignment align, std::optional<QColor> fond, bool gras,
                                            double taille) {
    BoxStyle boite;
    boite.width = largeur;
    boite.height = hauteur;
    boite.padding = EdgeInsets{3, 0, 3, 0};
    boite.fill = fond;
    boite.border = Border::all(0.6, Qt::black);
    // Keeps only the horizontal part of align, so every cell has the same vertical position
    // whatever the caller passes.
    boite.alignment = Alignment{align.x, 0};
    // The text needs the same side as the box, because a wrapped label has several lines to align
    // among themselves.
    const TextAlign aligne = align.x < 0   ? TextAlign::Left
                             : align.x > 0 ? TextAlign::Right
                                           : TextAlign::Center;
    return container(
        text(sansLigatureReleve(texte), styleReleve(taille, gras), TextOptions{.align = aligne, .fitHeight = true}),
        boite);
}

// Gives each transcript a fixed page of its own, in the order received, so the two designs can be
// mixed in one document.
pdf::LaidOutDocument ReleveNotesPdfGenerator::mettreEnPage(const std::vector<ReleveNotes>& releves) {
    Document document;
    // Names the student only when there is exactly one transcript, which is also what makes
    // front() valid; an empty list takes the general title.
    document.info.title = releves.size() == 1 ? QStringLiteral("Relevé de notes S") +
                                                    QString::number(releves.front().semestre) +
                                                    QLatin1Char(' ') + releves.front().nomComplet
                                              : QStringLiteral("Relevés de notes");
    document.info.creator = QStringLiteral("KORVANE");
    for (const ReleveNotes& releve : releves) {
        Page page;
        page.format = PageFormat::a4();
        page.margins = Margins{28, 22, 28, 22};
        page.content = releve.estBulletin() ? pageBulletinReleveNotes(releve) : pageReleveReleveNotes(releve);
        document.addPage(std::move(page));
    }
    return document.layout();
}

QByteArray ReleveNotesPdfGenerator::generer(const std::vector<ReleveNotes>& releves) {
    return mettreEnPage(releves).toPdf();
}

} // namespace korvane
