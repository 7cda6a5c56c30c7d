/*
 * Turns one report card into a PDF: a Document is built from the Bulletin, laid out into pages,
 * then written out as bytes. Each step calls the one before it, so the content of the report is
 * decided in document() alone. The private helpers each return one block or table cell and keep no
 * state; what they share is the set of colours and the line width below. Averages, totals, mention
 * and remarks are asked of the Bulletin and its lines, while this code chooses their wording,
 * number format and colour.
 */
#include "features/bulletins/presentation/pdf/bulletin_pdf.h"

#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_header.h"
#include "core/pdf/pdf_text_style.h"
#include "core/utils/decimal_formatter.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/text.h"

#include <QLocale>

namespace korvane {

namespace {

const QColor kFondClair = pdf::rgb(0xF7F8FA);
const QColor kFondTotaux = pdf::rgb(0xE8F5E9);
// Serves both for a grade under 10 in the table and for the mention badge when no other colour
// applies, so a change here shows in both places.
const QColor kRouge = pdf::rgb(0xDC2626);

// Shared by the light frames, the table grid and the signature boxes, so that their lines match.
constexpr double kTrait = 0.5;

using pdf_couleurs::style;

// The margin given is the padding between border and content, not space around the frame; gaps
// between blocks come from the vspace calls in the page body.
pdf::BoxStyle cadreClairBulletinPdf(double marge) {
    pdf::BoxStyle s;
    s.padding = pdf::EdgeInsets::all(marge);
    s.fill = kFondClair;
    s.border = pdf::Border::all(kTrait, pdf_couleurs::grisClair());
    s.radius = 4;
    return s;
}

// The test is on presence, not on the number: a class minimum of 0 is formatted as a figure, and
// only a missing value prints the dash.
QString ouTiretBulletinPdf(const std::optional<double>& valeur, QString (*format)(double)) {
    return valeur ? format(*valeur) : QStringLiteral("—");
}

// The locale is fixed to French so that the month name does not follow the machine's settings; a
// fifth of March starts with "05 mars". Being static, it is built once, on the first call.
QString dateEdition() {
    static const QLocale francais(QLocale::French, QLocale::France);
    return francais.toString(async::clock().nowLocal().date(), QStringLiteral("dd MMMM yyyy"));
}

} // namespace

// The bulletin is taken by value so that the coroutine owns its copy and does not depend on the
// caller's object staying alive. Nothing is awaited in the body: layout and writing run in one go,
// without a pause between them.
QCoro::Task<QByteArray> BulletinPdfGenerator::generer(Bulletin bulletin) {
    co_return mettreEnPage(bulletin).toPdf();
}

// Stops before the bytes are written, which gives access to the laid-out pages themselves;
// generer() goes through here too, so both see the same layout.
pdf::LaidOutDocument BulletinPdfGenerator::mettreEnPage(const Bulletin& bulletin) {
    return document(bulletin).layout();
}

pdf::Document BulletinPdfGenerator::document(const Bulletin& bulletin) {
    using namespace pdf;
    const QString edition = dateEdition();

    Document doc;
    doc.info.title = QStringLiteral("Bulletin ") + bulletin.nomComplet + QLatin1Char(' ') +
                     bulletin.periode.codeAffichage();
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Bulletin scolaire");

    // The header callback below captures this string by copy because it is stored in the returned
    // document, which outlives this function's locals. A capture by reference would dangle at
    // layout time.
    const QString sousTitre =
        bulletin.periode.libelle + QStringLiteral(" — Année ") + bulletin.periode.anneeAcademique;

    MultiPage pages;
    pages.format = PageFormat::a4();
    pages.margins = {32, 28, 32, 28};
    pages.crossAlign = CrossAlign::Stretch;
    // The generic name prints the loaded establishment's header, when there is one.
    pages.header = [sousTitre](const PageContext&) {
        return buildPdfHeader(QStringLiteral("Établissement"), sousTitre, QStringLiteral("BULLETIN SCOLAIRE"));
    };
    pages.footer = buildPdfFooter;
    // The table sits directly in the body so that a long one breaks between its rows.
    pages.body = {
        vspace(16),
        _cadreIdentite(bulletin),
        vspace(14),
        _titreSection(QStringLiteral("Résultats par matière")),
        vspace(6),
        _tableauNotes(bulletin),
        vspace(14),
        _bandeauSynthese(bulletin),
        vspace(18),
        _signatures(),
        vspace(14),
        pdf::text(QStringLiteral("Édité le ") + edition, style(8, pdf_couleurs::gris(), false, true),
             {.align = TextAlign::Right}),
    };
    // The pages are moved into the document, so header, footer and body must all be set before
    // this line.
    doc.addMultiPage(std::move(pages));
    return doc;
}

QColor BulletinPdfGenerator::couleurMention(Mention mention) {
    switch (mention.value()) {
    case Mention::excellence:
        return pdf::rgb(0x6B21A8);
    case Mention::tresBien:
        return pdf::rgb(0x15803D);
    case Mention::bien:
        return pdf::rgb(0x1F4E79);
    case Mention::assezBien:
        return pdf::rgb(0xD97706);
    case Mention::passable:
        return pdf::rgb(0x6B7280);
    // Leaves the switch to reach the final return, which also catches a value that matches no
    // case; every path therefore returns a colour.
    case Mention::insuffisant:
        break;
    }
    return kRouge;
}

pdf::ElementPtr BulletinPdfGenerator::_cadreIdentite(const Bulletin& bulletin) {
    using namespace pdf;
    // French keeps the singular for zero as well as one: 0 gives "0 élève", 1 gives "1 élève" and
    // 2 gives "2 élèves".
    const QString effectif = QString::number(bulletin.effectif) +
                             (bulletin.effectif >= 2 ? QStringLiteral(" élèves") : QStringLiteral(" élève"));
    ElementPtr gauche = column({_ligneLabel(QStringLiteral("Nom & prénoms :"), bulletin.nomComplet, true),
                                vspace(4), _ligneLabel(QStringLiteral("Matricule :"), bulletin.matricule, false)},
                               {.cross = CrossAlign::Stretch});
    ElementPtr droite = column({_ligneLabel(QStringLiteral("Classe :"), bulletin.classeLibelle, false), vspace(4),
                                _ligneLabel(QStringLiteral("Effectif :"), effectif, false)},
                               {.cross = CrossAlign::Stretch});
    // The two columns share the width left after the 12 gap in the ratio 3 to 2, the larger part
    // going to the side that holds the full name.
    return container(row({expanded(gauche, 3), hspace(12), expanded(droite, 2)}), cadreClairBulletinPdf(10));
}

pdf::ElementPtr BulletinPdfGenerator::_ligneLabel(const QString& label, const QString& valeur, bool gras) {
    using namespace pdf;
    // The label keeps its own width and the value takes the rest of the row, so values start right
    // after their label and are not aligned from one line to the next.
    return row({pdf::text(label, style(9, pdf_couleurs::gris())), hspace(4),
                expanded(pdf::text(valeur, style(10, pdf_couleurs::encre(), gras)))},
               {.cross = CrossAlign::Center});
}

pdf::ElementPtr BulletinPdfGenerator::_titreSection(const QString& titre) {
    return pdf::text(titre, style(11, pdf_couleurs::vert(), true));
}

pdf::ElementPtr BulletinPdfGenerator::_tableauNotes(const Bulletin& bulletin) {
    using namespace pdf;
    // With no subject the framed sentence replaces the whole table, header and totals included.
    if (bulletin.lignes.empty())
        return container(pdf::text(QStringLiteral("Aucune matière affectée pour cette classe."),
                              style(10, pdf_couleurs::gris())),
                         cadreClairBulletinPdf(12));

    TableSpec spec;
    // Relative widths for the eight columns, adding up to 12.9, so the subject gets 3.5 / 12.9,
    // about 27 % of the table. Columns are matched by position: adding or moving one means
    // changing the header, the subject rows and the totals row in the same way.
    for (double part : {3.5, 1.0, 1.2, 1.4, 1.3, 1.0, 1.0, 2.5})
        spec.columns.push_back(TableColumn::flexible(part));
    spec.border = TableBorder::all(kTrait, pdf_couleurs::grisClair());
    spec.cellPadding = EdgeInsets::symmetric(5, 4);
    spec.verticalAlign = 0;
    spec.headerRows = 1;
    // When the table runs over several pages, the column titles appear only above its first part.
    spec.repeatHeader = false;

    spec.rows.push_back({.cells = {_cellEntete(QStringLiteral("Matière"), TextAlign::Left),
                                   _cellEntete(QStringLiteral("Coef."), TextAlign::Center),
                                   _cellEntete(QStringLiteral("Note /20"), TextAlign::Center),
                                   _cellEntete(QStringLiteral("Points"), TextAlign::Right),
                                   _cellEntete(QStringLiteral("Moy. cl."), TextAlign::Center),
                                   _cellEntete(QStringLiteral("Min"), TextAlign::Center),
                                   _cellEntete(QStringLiteral("Max"), TextAlign::Center),
                                   _cellEntete(QStringLiteral("Appréciation"), TextAlign::Left)},
                         .fill = kFondClair});

    const QString tiret = QStringLiteral("—");
    for (const LigneBulletin& ligne : bulletin.lignes) {
        // Both cells start as a dash and keep it when the subject has no grade; the branches below
        // replace them only where there is something to print.
        TableCell note = _cellTexte(tiret, TextAlign::Center);
        QString points = tiret;
        // Absence is tested before the value is read, so a number stored with an absent grade is
        // not printed and the points stay a dash.
        if (ligne.note && ligne.note->absent) {
            note = _cellTexte(QStringLiteral("Abs."), TextAlign::Center, 9, pdf_couleurs::gris());
        } else if (ligne.note) {
            const double valeur = ligne.note->valeur;
            // The comparison is made in hundredths, where 1000 stands for 10.00: 9.99 gives 999
            // and prints red, 10.00 gives 1000 and prints in the normal ink. If hundredths()
            // returns nothing, 0 is used and the grade prints red.
            note = _cellTexte(DecimalFormatter::twoDecimals(valeur), TextAlign::Center, 9,
                              DecimalFormatter::hundredths(valeur).value_or(0) < 1000 ? kRouge
                                                                                      : pdf_couleurs::encre(),
                              true);
            // Points are the grade times the coefficient, multiplied before formatting: 12.5 with
            // a coefficient of 3 makes 37.5.
            points = DecimalFormatter::twoDecimals(valeur * double(ligne.coefficient));
        }
        spec.rows.push_back({.cells = {
                                 _cellTexte(ligne.matiere.libelle, TextAlign::Left),
                                 _cellTexte(QString::number(ligne.coefficient), TextAlign::Center),
                                 note,
                                 _cellTexte(points, TextAlign::Right),
                                 _cellTexte(ouTiretBulletinPdf(ligne.moyenneClasse, &DecimalFormatter::twoDecimals),
                                            TextAlign::Center, 8.5),
                                 _cellTexte(ouTiretBulletinPdf(ligne.minClasse, &DecimalFormatter::oneDecimal),
                                            TextAlign::Center, 8.5),
                                 _cellTexte(ouTiretBulletinPdf(ligne.maxClasse, &DecimalFormatter::oneDecimal),
                                            TextAlign::Center, 8.5),
                                 _cellTexte(ligne.appreciationAuto(), TextAlign::Left, 8.5),
                             }});
    }

    const QColor encre = pdf_couleurs::encre();
    // The sums come from the bulletin and are not added up from the rows above, so any rule on
    // absent or missing grades belongs there. The four empty cells keep the row at eight columns,
    // so that its fill runs under the class figures and the remark too.
    spec.rows.push_back({.cells = {_cellTexte(QStringLiteral("TOTAUX"), TextAlign::Left, 9, encre, true),
                                   _cellTexte(QString::number(bulletin.totalCoefficients()), TextAlign::Center, 9,
                                              encre, true),
                                   _cellTexte(tiret, TextAlign::Center),
                                   _cellTexte(DecimalFormatter::twoDecimals(bulletin.totalPoints()),
                                              TextAlign::Right, 9, encre, true),
                                   {}, {}, {}, {}},
                         .fill = kFondTotaux});
    return table(std::move(spec));
}

pdf::ElementPtr BulletinPdfGenerator::_bandeauSynthese(const Bulletin& bulletin) {
    using namespace pdf;
    TextStyle legende = style(10, Qt::white, true);
    legende.letterSpacing = 1;
    TextStyle legendeMention = style(9, Qt::white, true);
    legendeMention.letterSpacing = 0.5;

    // Read once and used for both the badge colour and its text, which keeps the two in agreement.
    const Mention mention = bulletin.mention();
    BoxStyle puce;
    puce.fill = couleurMention(mention);
    puce.radius = 3;
    puce.padding = EdgeInsets::symmetric(6, 3);

    ElementPtr moyenne = column({
        pdf::text(QStringLiteral("MOYENNE GÉNÉRALE"), legende),
        vspace(4),
        pdf::text(DecimalFormatter::twoDecimals(bulletin.moyenneGenerale()) + QStringLiteral(" / 20"),
             style(22, Qt::white, true)),
    });
    ElementPtr mentionBloc = column({
        pdf::text(QStringLiteral("MENTION"), legendeMention),
        vspace(4),
        container(pdf::text(mention.libelle(), style(11, Qt::white, true)), puce),
    });

    BoxStyle bande;
    bande.fill = pdf_couleurs::vert();
    bande.radius = 4;
    bande.padding = EdgeInsets::all(12);
    // The average gets two thirds of the shared width and the mention one third, on either side of
    // a white rule 50 high.
    return container(row({expanded(moyenne, 2), vrule(1, 50, Qt::white), hspace(12), expanded(mentionBloc, 1)},
                         {.cross = CrossAlign::Center}),
                     bande);
}

pdf::ElementPtr BulletinPdfGenerator::_signatures() {
    using namespace pdf;
    // Each box is expanded with the same default share, so the three are equally wide with 10
    // between them.
    return row({expanded(_cadreSignature(QStringLiteral("Professeur principal"))),
                expanded(_cadreSignature(QStringLiteral("Chef d'établissement"))),
                expanded(_cadreSignature(QStringLiteral("Parent / tuteur")))},
               {.spacing = 10});
}

pdf::ElementPtr BulletinPdfGenerator::_cadreSignature(const QString& titre) {
    using namespace pdf;
    BoxStyle boite;
    // The fixed height gives the spacer room to fill: it pushes "Date & signature" to the bottom
    // and leaves the blank area for signing. It also keeps the three boxes equally tall.
    boite.height = 70;
    boite.padding = EdgeInsets::all(8);
    boite.border = Border::all(kTrait, pdf_couleurs::grisClair());
    boite.radius = 4;
    return container(column({pdf::text(titre, style(9, pdf_couleurs::gris(), true)), spacer(),
                             pdf::text(QStringLiteral("Date & signature"), style(8, pdf_couleurs::gris(), false, true))},
                            {.cross = CrossAlign::Stretch}),
                     boite);
}

pdf::TableCell BulletinPdfGenerator::_cellEntete(const QString& texte, pdf::TextAlign align) {
    pdf::TableCell cell = pdf::textCell(texte, style(9, pdf_couleurs::encre(), true), align);
    // Title cells set their own padding of 5 on all sides, apart from the one given for the table
    // as a whole.
    cell.padding = pdf::EdgeInsets::all(5);
    return cell;
}

pdf::TableCell BulletinPdfGenerator::_cellTexte(const QString& texte, pdf::TextAlign align, double taille,
                                                QColor couleur, bool gras) {
    // An invalid colour, which is what a default QColor is, means the normal ink; callers pass one
    // only to depart from it, as for a low grade or an absence.
    return pdf::textCell(texte, style(taille, couleur.isValid() ? couleur : pdf_couleurs::encre(), gras), align);
}

} // namespace korvane
