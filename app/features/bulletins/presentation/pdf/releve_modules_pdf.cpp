/*
 * Composes the grade sheets of a class, one A4 page per student, as a laid-out document for
 * printing or as PDF bytes. mettreEnPage asks the class data which of two layouts applies, then
 * has pageReleve or pageBulletin build each page from that shared data and one student's results.
 * Both page builders walk the class's module list, look up the student's grade by id and take row
 * sizes from lignes. Table text goes through cellule, which cleans it with nettoyer and puts it in
 * a box of fixed size.
 */
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "core/utils/decimal_formatter.h"
#include "framework/pdf/pdf.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

using namespace pdf;

// Usable width in points: A4 is about 595 wide and mettreEnPage takes 32 off each side, which
// leaves 531. The columns of both tables must add up to it: 28 + 345 + 62 + 96 in the transcript,
// 323 + 130 + 78 in the bulletin. To widen one column, take the same amount from another.
constexpr double kLargeur = 531;
// Printed where the town is absent, which leaves room to write it by hand.
const QString kPointilles = QStringLiteral("....................");

// Bold is the default, so running text has to pass false explicitly.
TextStyle styleReleveModules(double taille, bool gras = true, bool italique = false) {
    TextStyle s;
    s.size = taille;
    s.bold = gras;
    s.italic = italique;
    return s;
}

// Prints the text as given, unlike rubrique and cellule, which clean theirs. Centring needs a
// parent that stretches its children, hence CrossAlign::Stretch on the columns that hold these
// lines.
ElementPtr ligneCentree(const QString& texte, TextStyle s) {
    return pdf::text(texte, s, TextOptions{.align = TextAlign::Center});
}

// Centres a square logo of side cote in a box of largeur by hauteur. The box has the same size
// with or without a logo, so the header text beside it keeps its place.
ElementPtr logoReleveModules(double largeur, double hauteur, double cote, std::optional<Border> cadre = std::nullopt) {
    ElementPtr image;
    // The cache may be unset or hold no bytes; in both cases image stays null and an empty square
    // of the same side is used below.
    if (LogoPdf::octets && !LogoPdf::octets->isEmpty())
        image = imageFromBytes(*LogoPdf::octets, ImageOptions{.width = cote, .height = cote});
    BoxStyle boite;
    boite.width = largeur;
    boite.height = hauteur;
    boite.alignment = Alignment::Center;
    if (cadre)
        boite.border = *cadre;
    return container(image ? image : sizedBox(cote, cote), boite);
}

// "label : value", the label in bold.
ElementPtr rubrique(const QString& libelle, const QString& valeur, double taille) {
    // Only the value is cleaned: the labels passed in are literals of this code, while the values
    // come from the records.
    return richText({{libelle + QStringLiteral(" : "), styleReleveModules(taille)},
                     {ReleveModulesPdfGenerator::nettoyer(valeur), styleReleveModules(taille, false)}});
}

// Joins what is known of the date and place of birth, for example "05/03/2004 à NIAMEY". With one
// of them missing the other stands alone without a stray space, and with neither the result is
// empty.
QString naissance(const EleveReleve& e) {
    QStringList parts;
    if (e.dateNaissance)
        parts << e.dateNaissance->toString(QStringLiteral("dd/MM/yyyy"));
    if (e.lieuNaissance && !e.lieuNaissance->isEmpty())
        parts << QStringLiteral("à ") + e.lieuNaissance->toUpper();
    return parts.join(QLatin1Char(' '));
}

// An empty town counts as a missing one; both give the dotted line.
QString ville(const RelevesModules& r) {
    return r.ville && !r.ville->isEmpty() ? *r.ville : kPointilles;
}

// An observation is shown only beside a grade: with no record, or a record whose grade is unset,
// the cell stays empty even if an observation was stored.
QString observationDe(const ModuleNote* note) {
    return note && note->note && note->observation ? *note->observation : QString();
}

// Builds the transcript layout from top to bottom: header with logo, framed title, identity,
// numbered module table, general observation and signatures. The blocks are made first and stacked
// in the final column, so their order on paper is set there.
ElementPtr pageReleve(const RelevesModules& r, const EleveReleve& e) {
    using G = ReleveModulesPdfGenerator;
    Elements entete{ligneCentree(QStringLiteral("REPUBLIQUE DU NIGER"), styleReleveModules(12))};
    for (const QString& t : r.tutelles)
        entete.push_back(ligneCentree(G::nettoyer(t.toUpper()), styleReleveModules(7.5, false)));
    entete.push_back(vspace(3));
    // The size follows the length of the name as stored: up to 50 characters print at 13, and from
    // 51 on at 11, to help a long name stay on one line.
    entete.push_back(ligneCentree(G::nettoyer(r.ecole.toUpper()), styleReleveModules(r.ecole.size() <= 50 ? 13 : 11)));
    if (r.devise && !r.devise->isEmpty())
        entete.push_back(ligneCentree(G::nettoyer(r.devise->toUpper()), styleReleveModules(9, false, true)));

    BoxStyle cadreTitre;
    cadreTitre.padding = EdgeInsets::symmetric(18, 4);
    cadreTitre.border = Border::all(1.2, Qt::black);

    BoxStyle cadreIdentite;
    cadreIdentite.padding = EdgeInsets::symmetric(8, 5);
    cadreIdentite.border = Border::all(0.6, Qt::black);
    const ElementPtr identite = container(
        column({row({expanded(rubrique(QStringLiteral("ANNEE ACADEMIQUE"), r.anneeAcademique, 9)),
                     expanded(rubrique(QStringLiteral("SECTION"), r.classe.toUpper(), 9))}),
                rubrique(QStringLiteral("NOM ET PRENOM"), e.nomComplet.toUpper(), 9),
                rubrique(QStringLiteral("DATE ET LIEU DE NAISSANCE"), naissance(e), 9),
                rubrique(QStringLiteral("MATRICULE"), e.matricule.value_or(QString()), 9)},
               FlexOptions{.cross = CrossAlign::Stretch, .spacing = 3}),
        cadreIdentite);

    const int n = int(r.modules.size());
    // Both values depend on the number of modules, so a long list gets lower rows and smaller
    // type. taille applies to the module rows only; the heading and internship rows keep the
    // default size of cellule.
    const auto [h, taille] = G::lignes(false, n);
    const QColor gris = rgb(0xEEEEEE);
    Elements tableau{row({G::cellule(QStringLiteral("N°"), 18, 28, Alignment::Center, gris, true),
                          G::cellule(QStringLiteral("MODULES"), 18, 345, Alignment::Center, gris, true),
                          G::cellule(QStringLiteral("NOTES /20"), 18, 62, Alignment::Center, gris, true),
                          G::cellule(QStringLiteral("OBSERVATIONS"), 18, 96, Alignment::Center, gris, true)})};
    for (int i = 0; i < n; ++i) {
        const ModuleMaquette& m = r.modules[i];
        // Grades are matched by subject id, not by position, so the rows follow the class's list
        // for every student. A null result means no record: the row is still printed, with its
        // grade and observation empty.
        const ModuleNote* note = e.noteDe(m.matiereClasseId);
        // A label of more than 68 characters gets 9 points more for a second line. With 20
        // modules, a normal row is 17.5 high and such a row 26.5. All four cells of the row must
        // take this same height or their borders no longer meet.
        const double hauteur = m.libelle.size() > 68 ? h + 9 : h;
        tableau.push_back(
            row({G::cellule(QString::number(i + 1), hauteur, 28, Alignment::Center, std::nullopt, false, taille),
                 G::cellule(m.libelle.toUpper(), hauteur, 345, Alignment::CenterLeft, std::nullopt, false, taille),
                 G::cellule(note ? G::note(note->note) : QString(), hauteur, 62, Alignment::Center, std::nullopt,
                            false, taille),
                 G::cellule(observationDe(note), hauteur, 96, Alignment::Center, std::nullopt, false, taille)}));
    }
    // Three states: no value leaves the cell blank, true and false print the two verdicts. The
    // first test asks whether a value is present, the second dereferences it, so their order
    // matters.
    const QString stage = !e.stageValide ? QString()
                          : *e.stageValide ? QStringLiteral("VALIDES")
                                           : QStringLiteral("NON VALIDES");
    // The internship row closes the table without a number or a grade. It is 2 points higher than
    // a module row and is not counted in n.
    tableau.push_back(row({G::cellule({}, h + 2, 28),
                           G::cellule(QStringLiteral("STAGES"), h + 2, 345, Alignment::CenterLeft, std::nullopt, true),
                           G::cellule({}, h + 2, 62),
                           G::cellule(stage, h + 2, 96, Alignment::Center, std::nullopt, true)}));

    BoxStyle cadreObservation;
    cadreObservation.padding = EdgeInsets::symmetric(8, 6);
    cadreObservation.border = Border::all(0.6, Qt::black);
    const ElementPtr observation = container(
        richText({{QStringLiteral("OBSERVATIONS GENERALES : "), styleReleveModules(10)},
                  {G::nettoyer(e.observationGenerale.value_or(QString())), styleReleveModules(10.5)}}),
        cadreObservation);

    // Two expanded halves share the width: the signatory's title on the left, place, date and
    // founder's title on the right.
    const ElementPtr signatures =
        row({expanded(ligneCentree(G::nettoyer(r.signataire.toUpper()), styleReleveModules(9.5))),
             expanded(column({ligneCentree(QStringLiteral("Fait à ") + ville(r) +
                                               QStringLiteral(" le .............................."),
                                           styleReleveModules(9.5, false)),
                              vspace(4), ligneCentree(QStringLiteral("PRESIDENT FONDATEUR"), styleReleveModules(9.5))},
                             FlexOptions{.cross = CrossAlign::Stretch}))});

    return column({row({logoReleveModules(76, 70, 70), expanded(column(entete, FlexOptions{.cross = CrossAlign::Stretch})),
                        hspace(10)}),
                   vspace(8), center(container(pdf::text(QStringLiteral("RELEVE DES NOTES"), styleReleveModules(15)), cadreTitre)),
                   vspace(8), identite, vspace(6), column(tableau), vspace(6), observation, vspace(10), signatures},
                  FlexOptions{.cross = CrossAlign::Stretch});
}

// Builds the bulletin layout, which differs from the transcript in having totals, an average and
// two framed signature boxes. The totals and the observation box follow the table without a gap,
// so their borders are meant to read as one continuous frame.
ElementPtr pageBulletin(const RelevesModules& r, const EleveReleve& e) {
    using G = ReleveModulesPdfGenerator;
    Elements lignesEntete{
        ligneCentree(QStringLiteral("REPUBLIQUE DU NIGER  -  FRATERNITE - TRAVAIL - PROGRES"), styleReleveModules(8.5, false))};
    for (const QString& t : r.tutelles)
        lignesEntete.push_back(ligneCentree(G::nettoyer(t.toUpper()), styleReleveModules(6.5, false)));
    lignesEntete.push_back(vspace(1));
    lignesEntete.push_back(ligneCentree(G::nettoyer(r.ecole), styleReleveModules(r.ecole.size() <= 60 ? 10.5 : 9.5)));
    if (r.systeme && !r.systeme->isEmpty())
        lignesEntete.push_back(ligneCentree(G::nettoyer(*r.systeme), styleReleveModules(9, false)));
    for (const QString& c : r.coordonnees)
        lignesEntete.push_back(ligneCentree(G::nettoyer(c), styleReleveModules(7.5, false)));

    // Only the right side is drawn, as the rule between logo and text; the outer frame belongs to
    // the container around both.
    Border droite;
    droite.right = BorderSide{1, Qt::black};
    BoxStyle cadreEntete;
    cadreEntete.border = Border::all(1, Qt::black);
    const ElementPtr entete = container(
        row({logoReleveModules(110, 92, 76, droite),
             expanded(padding(EdgeInsets::symmetric(6, 4),
                              column(lignesEntete, FlexOptions{.cross = CrossAlign::Stretch})))}),
        cadreEntete);

    Elements lignesIdentite;
    const std::pair<QString, QString> rubriques[] = {
        {QStringLiteral("ANNEE ACADEMIQUE"), r.anneeAcademique},
        {QStringLiteral("FILIERE"), r.filiere.toUpper()},
        {QStringLiteral("NOM ET PRENOM"), e.nomComplet.toUpper()},
        {QStringLiteral("MATRICULE"), e.matricule.value_or(QString())},
        {QStringLiteral("DATE ET LIEU DE NAISSANCE"), naissance(e)},
    };
    // Each entry is a row with its own bottom rule. Label and value form a single bold text here,
    // so they are cleaned together.
    for (const auto& [libelle, valeur] : rubriques) {
        BoxStyle ligne;
        ligne.padding = EdgeInsets::symmetric(4, 2.5);
        ligne.border.bottom = BorderSide{0.8, Qt::black};
        lignesIdentite.push_back(
            container(pdf::text(G::nettoyer(libelle + QStringLiteral(" : ") + valeur), styleReleveModules(9.5)), ligne));
    }
    BoxStyle cadreIdentite;
    cadreIdentite.border = Border::all(1, Qt::black);
    // The last identity row already draws a bottom rule, so the frame leaves that side open to
    // avoid a double line.
    cadreIdentite.border.bottom = {};
    const ElementPtr identite =
        container(column(lignesIdentite, FlexOptions{.cross = CrossAlign::Stretch}), cadreIdentite);

    BoxStyle bande;
    bande.padding = EdgeInsets::symmetric(0, 3);
    bande.fill = rgb(0xE0E0E0);
    bande.border = Border::all(1, Qt::black);
    const ElementPtr titre =
        container(ligneCentree(QStringLiteral("B U L L E T I N   D E   N O T E S"), styleReleveModules(11)), bande);

    const int n = int(r.modules.size());
    const auto [h, taille] = G::lignes(true, n);
    Elements tableau{row({G::cellule(QStringLiteral("M O D U L E S"), 16, 323, Alignment::Center, std::nullopt, true, 9),
                          G::cellule(QStringLiteral("MOYENNES SUR 20"), 16, 130, Alignment::Center, std::nullopt, true, 9),
                          G::cellule(QStringLiteral("BILAN"), 16, 78, Alignment::Center, std::nullopt, true, 9)})};
    for (const ModuleMaquette& m : r.modules) {
        const ModuleNote* note = e.noteDe(m.matiereClasseId);
        // Same principle as in the transcript, with a narrower column: beyond 60 characters the
        // row grows by 8 points, for example from 14 to 22 with 24 modules or fewer.
        const double hauteur = m.libelle.size() > 60 ? h + 8 : h;
        tableau.push_back(row(
            {G::cellule(m.libelle.toUpper(), hauteur, 323, Alignment::Center, std::nullopt, false, taille),
             G::cellule(note ? G::note(note->note) : QString(), hauteur, 130, Alignment::Center, std::nullopt, false,
                        taille),
             G::cellule(m.sansBilan ? QString() : observationDe(note), hauteur, 78, Alignment::Center, std::nullopt,
                        false, taille)}));
    }
    // A solid grey bar over the full width separates the modules from the totals. It has no child,
    // so its size comes from the style alone.
    BoxStyle barre;
    barre.width = kLargeur;
    barre.height = 4;
    barre.fill = QColor(117, 117, 117);
    tableau.push_back(container(nullptr, barre));

    // Base height of the totals rows. They measure k, k and k + 3, and the blank cell on their
    // right spans all three with 3 * k + 3. With h = 14, k is 15 and both sides are 48 high;
    // change one side and the other must follow.
    const double k = h + 1;
    // The average decides for all three figures: without it the two totals are left blank too,
    // even if they hold values.
    const bool chiffres = e.moyenne.has_value();
    const auto valeur = [&](const std::optional<double>& v) { return chiffres ? G::note2(v) : QString(); };
    const ElementPtr totaux = row(
        {column({row({G::cellule(QStringLiteral("TOTAL DES NOTES"), k, 323, Alignment::Center, std::nullopt, true, 9),
                      G::cellule(valeur(e.totalNotes), k, 130, Alignment::Center, std::nullopt, false, 9.5)}),
                 row({G::cellule(QStringLiteral("TOTAL DES COEFFICIENTS"), k, 323, Alignment::Center, std::nullopt,
                                 true, 9),
                      G::cellule(valeur(e.totalCoefficients), k, 130, Alignment::Center, std::nullopt, false, 9.5)}),
                 row({G::cellule(QStringLiteral("MOYENNE GENERALE SUR 20"), k + 3, 323, Alignment::Center,
                                 std::nullopt, true, 9.5),
                      G::cellule(valeur(e.moyenne), k + 3, 130, Alignment::Center, std::nullopt, true, 11)})}),
         G::cellule({}, 3 * k + 3, 78)});

    BoxStyle cadreObservation;
    // The height is fixed so that a long observation cannot push the signatures down; fitHeight
    // makes the text adapt to the box instead.
    cadreObservation.height = 38;
    cadreObservation.padding = EdgeInsets::all(4);
    cadreObservation.border = Border::all(1, Qt::black);
    // The totals above already draw this edge.
    cadreObservation.border.top = {};
    cadreObservation.alignment = Alignment::TopLeft;
    const ElementPtr observation =
        container(richText({{QStringLiteral("OBSERVATIONS : "), styleReleveModules(9.5)},
                            {G::nettoyer(e.observationGenerale.value_or(QString())), styleReleveModules(10)}},
                           TextOptions{.fitHeight = true}),
                  cadreObservation);

    // Half of the width, 265.5 points. Each column is a 16-point title over a 78-point blank area,
    // 94 in all, which is the height the frame below must be given.
    const double colonne = kLargeur / 2;
    const auto signature = [&](const QString& titreColonne) {
        return column({G::cellule(titreColonne, 16, colonne, Alignment::Center, std::nullopt, true, 8.5),
                       G::cellule({}, 78, colonne)});
    };
    // The frame is painted over the cells so the two columns keep the full width.
    const ElementPtr signatures = stack(
        {stackAt(Alignment::TopLeft, row({signature(G::titreSignataire(r.signataire)),
                                          signature(QStringLiteral("SIGNATURE DU PRESIDENT FONDATEUR"))})),
         stackAt(Alignment::TopLeft, custom(kLargeur, 94, [](QPainter& p, const QRectF& rect) {
                     // The painter is shared with the rest of the page, so its pen and brush are
                     // saved here and restored after the frame. The callback captures nothing,
                     // since it is run after this function's locals are gone.
                     p.save();
                     p.setPen(QPen(Qt::black, 1));
                     p.setBrush(Qt::NoBrush);
                     // A pen 1 wide is centred on its path, so moving the path in by 0.5 keeps the
                     // whole stroke inside the rectangle.
                     p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
                     p.restore();
                 }))});

    // Same fallback as ville(), with the town in capitals to match the rest of the line.
    const QString lieu = r.ville && !r.ville->isEmpty() ? r.ville->toUpper() : kPointilles;
    return column({entete, vspace(4), identite, vspace(4), titre, vspace(3), column(tableau), totaux, observation,
                   vspace(8), signatures, vspace(12),
                   ligneCentree(QStringLiteral("FAIT A ") + lieu +
                                    QStringLiteral(" LE : ..............................................."),
                                styleReleveModules(9.5))},
                  FlexOptions{.cross = CrossAlign::Stretch});
}

} // namespace

QString ReleveModulesPdfGenerator::note(std::optional<double> valeur) {
    return valeur ? DecimalFormatter::upToTwoDecimals(*valeur) : QString();
}

// A missing value gives an empty text, not a zero.
QString ReleveModulesPdfGenerator::note2(std::optional<double> valeur) {
    if (!valeur)
        return {};
    // The comparison is exact: 13.0 prints as a whole number, while a sum that misses 13 by a
    // rounding error takes the two-decimal form. The finite test keeps infinity out, because it
    // equals its own truncation.
    if (std::isfinite(*valeur) && std::trunc(*valeur) == *valeur)
        return DecimalFormatter::upToTwoDecimals(*valeur);
    return DecimalFormatter::twoDecimals(*valeur);
}

// Steps down as modules are added. In the bulletin, 24 modules give rows of 14 in size 9, 25 give
// 12.5 still in size 9, and 31 give 11 in size 8. The limits are inclusive.
ReleveModulesPdfGenerator::Lignes ReleveModulesPdfGenerator::lignes(bool bulletin, int n) {
    if (bulletin)
        return {n <= 24 ? 14.0 : n <= 30 ? 12.5 : 11.0, n <= 30 ? 9.0 : 8.0};
    // Height and type change at different counts: going from 22 to 23 modules lowers the rows from
    // 17.5 to 16 but keeps size 8.5, and only at 29 does the type drop to 7.5, with rows of 13.5.
    return {n <= 22 ? 17.5 : n <= 28 ? 16.0 : n <= 34 ? 13.5 : 11.5, n <= 28 ? 8.5 : 7.5};
}

// Replaces the oe ligature in both cases, the narrow no-break space and the em dash; other
// characters pass through. Cleaning twice changes nothing more, so text already cleaned may go
// through cellule. The result can be longer than the input, as each ligature becomes two letters.
QString ReleveModulesPdfGenerator::nettoyer(const QString& texte) {
    QString propre = texte;
    propre.replace(QChar(0x0153), QStringLiteral("oe"));
    propre.replace(QChar(0x0152), QStringLiteral("OE"));
    propre.replace(QChar(0x202F), QLatin1Char(' '));
    propre.replace(QChar(0x2014), QLatin1Char('-'));
    return propre;
}

// Adds "DU" only when the title does not already begin with its own article: "Directeur" gives
// "SIGNATURE DU DIRECTEUR", "de la directrice" gives "SIGNATURE DE LA DIRECTRICE". The space
// required after DU, DE or DES keeps words such as "DELEGUE" from matching.
QString ReleveModulesPdfGenerator::titreSignataire(const QString& signataire) {
    static const QRegularExpression article(QStringLiteral("^((DU|DE|DES)\\s|D')"));
    // Trimming and capitals come before the match, because the pattern is anchored at the start
    // and written in capitals.
    const QString titre = signataire.trimmed().toUpper();
    return (article.match(titre).hasMatch() ? QStringLiteral("SIGNATURE ") : QStringLiteral("SIGNATURE DU ")) + titre;
}

// The size given includes the 4-point side padding, so the text has 8 points less than largeur.
// Without fond the cell has no fill.
ElementPtr ReleveModulesPdfGenerator::cellule(const QString& texte, double hauteur, double largeur, Alignment align,
                                              std::optional<QColor> fond, bool gras, double taille) {
    BoxStyle boite;
    boite.width = largeur;
    boite.height = hauteur;
    boite.padding = EdgeInsets{4, 0, 4, 0};
    boite.fill = fond;
    boite.border = Border::all(0.6, Qt::black);
    // Only the horizontal sign of align counts: a negative x means left, anything else is centred,
    // and the text is centred vertically in both cases. Box and text options must agree, or the
    // lines of a wrapped text would be aligned differently from the block.
    boite.alignment = align.x < 0 ? Alignment::CenterLeft : Alignment::Center;
    const TextOptions options{.align = align.x < 0 ? TextAlign::Left : TextAlign::Center, .fitHeight = true};
    return container(pdf::text(nettoyer(texte), styleReleveModules(taille, gras), options), boite);
}

// The layout is chosen once for the whole document, so a class never mixes the two. An empty
// student list gives a document without pages, titled in the plural.
pdf::LaidOutDocument ReleveModulesPdfGenerator::mettreEnPage(const RelevesModules& releves,
                                                             const std::vector<EleveReleve>& eleves) {
    Document document;
    const bool bulletin = releves.estBulletin();
    // A single sheet is titled with the student's name, a batch with the academic year.
    if (eleves.size() == 1) {
        document.info.title = (bulletin ? QStringLiteral("Bulletin de notes") : QStringLiteral("Relevé des notes")) +
                              QLatin1Char(' ') + releves.classe + QLatin1Char(' ') + eleves.front().nomComplet;
    } else {
        document.info.title =
            (bulletin ? QStringLiteral("Bulletins de notes") : QStringLiteral("Relevés des notes")) +
            QLatin1Char(' ') + releves.classe + QLatin1Char(' ') + releves.anneeAcademique;
    }
    document.info.creator = QStringLiteral("KORVANE");
    for (const EleveReleve& eleve : eleves) {
        Page page;
        page.format = PageFormat::a4();
        // The side margins of 32 are what kLargeur is derived from; change them together, along
        // with the column widths.
        page.margins = Margins{32, 24, 32, 24};
        page.content = bulletin ? pageBulletin(releves, eleve) : pageReleve(releves, eleve);
        document.addPage(std::move(page));
    }
    return document.layout();
}

// Goes through the same layout as printing, so the file and the paper show the same pages.
QByteArray ReleveModulesPdfGenerator::generer(const RelevesModules& releves, const std::vector<EleveReleve>& eleves) {
    return mettreEnPage(releves, eleves).toPdf();
}

} // namespace korvane
