/*
 * Builds each receipt as a tree of layout elements and hands the tree to the PDF framework.
 * document() calls _exemplaire twice for each page, with only the label differing, and generer()
 * lays the finished document out. Within a copy the parts go into one column, so their order in
 * the code is their order on paper. Hours, gross, deductions and net are printed as they stand in
 * the QuittanceVacation; nothing is summed or checked here. The hours and the total in words go
 * through the functions declared with the monthly statement.
 */
#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/mode_versement.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

namespace korvane::vacataires {

namespace {

const QColor kGrisFonce = pdf::rgb(0x424242);
const QColor kGrisMoyen = pdf::rgb(0x9E9E9E);
const QColor kFondGrisQuittance = pdf::rgb(0xEEEEEE);
const QColor kRougeMarque = pdf::rgb(0xF44336);

constexpr double kTailleQuittance = 8.5;
constexpr int kSegments = 60;

pdf::TextStyle styleQuittance(double taille = kTailleQuittance, bool gras = false) {
    pdf::TextStyle s;
    s.size = taille;
    s.bold = gras;
    return s;
}

// An absent value, an empty one and one made only of blanks all come out as an empty string, so
// callers need a single isEmpty() test to drop a line or print a dash.
QString rempliQuittance(const std::optional<QString>& valeur) {
    return valeur.value_or(QString()).trimmed();
}

// Expects a value that is already trimmed: a string of blanks does not count as empty here and
// would print as a blank instead of the dash.
QString ouTiret(const QString& valeur) {
    return valeur.isEmpty() ? QStringLiteral("-") : valeur;
}

QString montantQuittance(qint64 valeur) {
    return CurrencyFormatter::formatDocument(valeur);
}

// Optional lines are left out whole when their value is blank, so no label such as "Tél : " stands
// alone and no empty line takes up height.
pdf::ElementPtr blocEtablissement(const QuittanceVacation& q) {
    pdf::Elements lignes;
    lignes.push_back(pdf::text(QStringLiteral("« ") + q.nom.toUpper() + QStringLiteral(" »"), styleQuittance(11, true)));
    for (auto& l : lignesEnTete(q.enTete(), {pdf::TextAlign::Left, false, 7.5}))
        lignes.push_back(std::move(l));
    if (const QString adresse = rempliQuittance(q.adresse); !adresse.isEmpty())
        lignes.push_back(pdf::text(adresse.toUpper(), styleQuittance(7)));
    if (const QString tel = rempliQuittance(q.telephone); !tel.isEmpty())
        lignes.push_back(pdf::text(QStringLiteral("Tél : ") + tel, styleQuittance(7)));
    // E-mail and web site share one line. Collecting them first puts the separator only between
    // two values that are both present.
    QStringList contacts;
    if (const QString email = rempliQuittance(q.email); !email.isEmpty())
        contacts << QStringLiteral("E-mail : ") + email;
    if (const QString site = rempliQuittance(q.siteWeb); !site.isEmpty())
        contacts << QStringLiteral("Site web : ") + site;
    if (!contacts.isEmpty())
        lignes.push_back(pdf::text(contacts.join(QStringLiteral("   ")), styleQuittance(7)));
    return pdf::column(std::move(lignes));
}

pdf::TableCell celluleQuittance(const QString& texte, bool gras, pdf::TextAlign align = pdf::TextAlign::Left) {
    return pdf::textCell(texte, styleQuittance(kTailleQuittance, gras), align);
}

// The rows follow the calculation: worked lines, their total, deductions, net. Each row fills all
// four columns, with empty cells where a figure has no meaning, so that the amounts stay in the
// last one.
pdf::ElementPtr tableauQuittanceVacation(const QuittanceVacation& q) {
    const auto droite = pdf::TextAlign::Right;
    pdf::TableSpec spec;
    // The widths are shares of the space at hand: 470 points would split into 150, 100, 100 and
    // 120.
    spec.columns = {pdf::TableColumn::flexible(3), pdf::TableColumn::flexible(2), pdf::TableColumn::flexible(2),
                    pdf::TableColumn::flexible(2.4)};
    spec.border = pdf::TableBorder::all(0.5, kGrisFonce);
    spec.cellPadding = {4, 3, 4, 3};

    pdf::TableRow tete;
    tete.fill = kFondGrisQuittance;
    tete.cells = {celluleQuittance(QStringLiteral("Structure"), true), celluleQuittance(QStringLiteral("Heures exécutées"), true, droite),
                  celluleQuittance(QStringLiteral("Taux horaire"), true, droite), celluleQuittance(QStringLiteral("Montant brut"), true, droite)};
    spec.rows.push_back(std::move(tete));

    for (const LigneQuittance& l : q.lignes) {
        pdf::TableRow r;
        // The rate is optional. Testing it first prints a dash for a line without one and keeps an
        // empty optional from being dereferenced.
        r.cells = {celluleQuittance(l.libelle, false), celluleQuittance(heuresPdf(l.heures), false, droite),
                   celluleQuittance(l.taux ? montantQuittance(*l.taux) : QStringLiteral("-"), false, droite),
                   celluleQuittance(montantQuittance(l.montant), false, droite)};
        spec.rows.push_back(std::move(r));
    }
    // A single line would only be repeated by a total, so the row appears from two lines on. Its
    // figures are the receipt's own heures and brut, not a sum of the rows above.
    if (q.lignes.size() >= 2) {
        pdf::TableRow total;
        total.cells = {celluleQuittance(QStringLiteral("Total"), true), celluleQuittance(heuresPdf(q.heures), true, droite),
                       celluleQuittance(QString(), true), celluleQuittance(montantQuittance(q.brut), true, droite)};
        spec.rows.push_back(std::move(total));
    }
    for (const LigneQuittance& l : q.retenues) {
        pdf::TableRow r;
        // The minus sign is plain text put before the amount, so a deduction is expected here as a
        // positive number.
        r.cells = {celluleQuittance(l.libelle, false), celluleQuittance(QString(), false), celluleQuittance(QString(), false),
                   celluleQuittance(QStringLiteral("- ") + montantQuittance(l.montant), false, droite)};
        spec.rows.push_back(std::move(r));
    }
    pdf::TableRow net;
    net.fill = kFondGrisQuittance;
    net.cells = {celluleQuittance(QStringLiteral("NET PAYÉ"), true), celluleQuittance(QString(), true), celluleQuittance(QString(), true),
                 celluleQuittance(montantQuittance(q.net) + QStringLiteral(" FCFA"), true, droite)};
    spec.rows.push_back(std::move(net));
    return pdf::table(std::move(spec));
}

// The suite elements go under the underlined title and provide the room to sign. One caller passes
// 34 points of space, the other a 7-point note and 26 points, which keeps the two blocks at about
// the same height.
pdf::ElementPtr signatureQuittanceVacation(const QString& titre, pdf::Elements suite) {
    pdf::TextStyle s = styleQuittance(kTailleQuittance, true);
    s.underline = true;
    pdf::Elements bloc{pdf::text(titre, s, {pdf::TextAlign::Center})};
    for (auto& e : suite)
        bloc.push_back(std::move(e));
    return pdf::column(std::move(bloc), {.cross = pdf::CrossAlign::Center});
}

// The dashes are 60 equal cells in one row, grey for even indexes and white for odd ones, which
// gives 30 of each. The white rules cannot be seen on the paper but hold the gaps open; with the
// 1.5-point padding, the gap between two grey dashes is one cell plus 3 points.
pdf::ElementPtr ligneDeCoupe() {
    pdf::Elements segments;
    for (int i = 0; i < kSegments; ++i)
        segments.push_back(pdf::expanded(
            pdf::padding({1.5, 0, 1.5, 0}, pdf::hrule(0.6, i % 2 == 0 ? kGrisMoyen : QColor(Qt::white)))));
    return pdf::padding({0, 8, 0, 8}, pdf::row(std::move(segments)));
}

} // namespace

// The fixed width of the label box makes the values of successive lines start at the same place,
// however long their labels are.
pdf::ElementPtr QuittanceVacationPdfGenerator::ligneInfo(const QString& libelle, const QString& valeur) {
    return pdf::padding({0, 0, 0, 2},
                        pdf::row({pdf::sizedBox(92, std::nullopt, pdf::text(libelle, styleQuittance())),
                                  pdf::expanded(pdf::text(valeur, styleQuittance(kTailleQuittance, true)))}));
}

pdf::ElementPtr QuittanceVacationPdfGenerator::_exemplaire(const QuittanceVacation& q, const QString& libelle) {
    pdf::BoxStyle etiquette;
    etiquette.padding = {8, 2, 8, 2};
    etiquette.border = pdf::Border::all(0.6, kGrisFonce);

    pdf::TextStyle titre = styleQuittance(12, true);
    titre.underline = true;

    // The dash stands for a missing mode, and the reference is appended to whatever is there:
    // without a mode, a reference 123 gives "-  (réf. 123)".
    QString mode = QStringLiteral("-");
    if (const QString code = rempliQuittance(q.mode); !code.isEmpty())
        mode = ModeVersement::libelleDe(code);
    if (const QString ref = rempliQuittance(q.referenceTransaction); !ref.isEmpty())
        mode += QStringLiteral("  (réf. ") + ref + QStringLiteral(")");
    // Both tests are needed: the optional can be empty, or it can hold an invalid date, which
    // toString would turn into an empty string.
    const QString payeLe = q.datePaiement && q.datePaiement->isValid()
                               ? q.datePaiement->toString(QStringLiteral("dd/MM/yyyy"))
                               : QStringLiteral("-");

    // The sum in words is made from q.net, the same value as the NET PAYÉ row of the table, so the
    // words and the figures cannot drift apart.
    pdf::Elements parties{
        pdf::row({pdf::expanded(blocEtablissement(q)), pdf::container(pdf::text(libelle, styleQuittance(9, true)), etiquette)},
                 {.cross = pdf::CrossAlign::Start}),
        pdf::vspace(6),
        pdf::text(QStringLiteral("QUITTANCE DE PAIEMENT DE VACATIONS"), titre, {pdf::TextAlign::Center}),
        pdf::text(QStringLiteral("N° ") + q.numeroQuittance + QStringLiteral("  -  ") + q.periode, styleQuittance(9.5, true),
                  {pdf::TextAlign::Center}),
        pdf::vspace(8),
        ligneInfo(QStringLiteral("Bénéficiaire :"), q.beneficiaire),
        ligneInfo(QStringLiteral("Discipline :"), ouTiret(rempliQuittance(q.discipline))),
        ligneInfo(QStringLiteral("Contrat :"), ouTiret(rempliQuittance(q.reference))),
        pdf::vspace(6),
        tableauQuittanceVacation(q),
        pdf::vspace(6),
        pdf::richText({{QStringLiteral("Arrêtée la présente quittance à la somme de : "), styleQuittance()},
                       {sommeEnLettres(q.net), styleQuittance(kTailleQuittance, true)}}),
        pdf::vspace(4),
        ligneInfo(QStringLiteral("Mode de paiement :"), mode),
        ligneInfo(QStringLiteral("Payé le :"), payeLe),
    };
    // Added before the spacer, so the reason for the cancellation stands with the payment lines
    // and not beside the signatures.
    if (q.estAnnulee())
        parties.push_back(ligneInfo(QStringLiteral("ANNULÉE :"), ouTiret(rempliQuittance(q.motifAnnulation))));
    // Takes up the height left over in the copy, which pushes the signatures to the bottom of the
    // frame. This relies on the bounded height that document() gives each copy through expanded.
    parties.push_back(pdf::spacer());
    parties.push_back(pdf::row(
        {signatureQuittanceVacation(QStringLiteral("Le Comptable"), {pdf::vspace(34)}),
         signatureQuittanceVacation(QStringLiteral("Le Bénéficiaire"),
                   {pdf::text(QStringLiteral("(« Pour acquit »)"), styleQuittance(7), {pdf::TextAlign::Center}), pdf::vspace(26)})},
        {.main = pdf::MainAlign::SpaceEvenly}));

    pdf::BoxStyle cadre;
    cadre.padding = pdf::EdgeInsets::all(10);
    cadre.border = pdf::Border::all(0.8, kGrisFonce);
    pdf::ElementPtr copie = pdf::container(pdf::column(std::move(parties), {.cross = pdf::CrossAlign::Stretch}), cadre);
    if (!q.estAnnulee())
        return copie;

    // The mark is the second child of the stack, so it is painted over the receipt, and its
    // opacity of 0.35 leaves the text beneath readable.
    pdf::TextStyle marque = styleQuittance(60, true);
    marque.color = kRougeMarque;
    // Turned against the clock, so the word rises from left to right.
    return pdf::stack({pdf::stackFill(copie),
                       pdf::stackAt(pdf::Alignment::Center,
                                    pdf::opacity(0.35, pdf::rotated(-0.35, pdf::text(QStringLiteral("ANNULÉE"), marque))))});
}

pdf::Document QuittanceVacationPdfGenerator::document(const std::vector<QuittanceVacation>& quittances) const {
    pdf::Document doc;
    // Only a list of exactly one receipt puts its number in the title; an empty list gets the
    // plural title, which also keeps front() from being called on it.
    doc.info.title = quittances.size() == 1 ? QStringLiteral("Quittance ") + quittances.front().numeroQuittance
                                            : QStringLiteral("Quittances de vacations");
    // The first receipt's nom stands for the whole document, even if later receipts carry another
    // one.
    doc.info.author = quittances.empty() ? QString() : quittances.front().nom;
    doc.info.creator = QStringLiteral("KORVANE");
    for (const QuittanceVacation& q : quittances) {
        pdf::Page page;
        page.format = pdf::PageFormat::a4();
        page.margins = {28, 22, 28, 22};
        // Both copies are expanded, so the cutting line keeps its own height and the copies share
        // the rest equally. As opposite margins are equal too, the line falls at mid-height of the
        // sheet.
        page.content = pdf::column({pdf::expanded(_exemplaire(q, QStringLiteral("ORIGINAL"))), ligneDeCoupe(),
                                    pdf::expanded(_exemplaire(q, QStringLiteral("COPIE")))},
                                   {.cross = pdf::CrossAlign::Stretch});
        doc.addPage(std::move(page));
    }
    return doc;
}

pdf::LaidOutDocument QuittanceVacationPdfGenerator::generer(const std::vector<QuittanceVacation>& quittances) const {
    return document(quittances).layout();
}

} // namespace korvane::vacataires
