/*
 * Builds the monthly payment statement as a landscape A4 PDF. document() copies the heading data
 * into a shared Contexte, which the header and footer callbacks read page by page, and fills the
 * body with the ledger, the totals, the net sum in words and the signature blocks; generer() then
 * lays that document out. Heads, ledger and totals are separate elements that line up only because
 * their widths agree. The tables take theirs from largeurs(), while tetesColonnes() restates them,
 * so a change to one has to be made in the other.
 */
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_formatter.h"
#include "core/utils/montant_en_lettres.h"
#include "features/vacataires/domain/entities/quittance_vacation.h"
#include "framework/async/clock.h"
#include "framework/json/precise_date_time.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

#include <QRegularExpression>

#include <memory>
#include <numeric>

namespace korvane::vacataires {

namespace {

const QColor kGrisTrait = pdf::rgb(0x424242);
const QColor kFondGris = pdf::rgb(0xEEEEEE);
const QColor kRouge = pdf::rgb(0xC62828);
const QColor kGrisTexte = pdf::rgb(0x616161);

constexpr double kTaille = 6.5;
// Must equal the two tiers of groupeTete(): 22 for the title plus 18 for the pair below gives 40,
// so grouped and single heads end at the same height.
constexpr double kHauteurTete = 40;
constexpr double kEcartBandeau = 12;

pdf::TextStyle styleEtatVacation(double taille = kTaille, bool gras = false, QColor couleur = Qt::black) {
    pdf::TextStyle s;
    s.size = taille;
    s.bold = gras;
    s.color = couleur;
    return s;
}

// Absent, empty and blank values all come back as an empty string, so callers need only one
// isEmpty() test before printing.
QString rempli(const std::optional<QString>& valeur) {
    return valeur.value_or(QString()).trimmed();
}

QString montantEtatVacation(qint64 valeur) {
    return CurrencyFormatter::formatDocument(valeur);
}

// Children side by side at exactly the widths given, whatever width the row is offered: the
// columns add up to a hair more than the landscape page's inner width, and the heads must stay
// over the ledger's cells.
class LigneFixe final : public pdf::Element {
public:
    // layout() reads both lists with the same index, so there must be a width for each child.
    LigneFixe(pdf::Elements enfants, std::vector<double> largeurs)
        : enfants_(std::move(enfants))
        , largeurs_(std::move(largeurs)) {}

    // The offered width plays no part: the answer is the sum of the columns, 806 for the full
    // heading with three entries in colonnes.
    double naturalWidth(double) const override { return std::accumulate(largeurs_.begin(), largeurs_.end(), 0.0); }

    // Each child gets its own width, no minimum height and no height limit. The row is as tall as
    // its tallest child, or minHeight if that is larger, and shorter children stay at the top.
    // With widths 30 and 44, the second child starts at x = 30.
    pdf::FragmentPtr layout(double width, double minHeight, double) const override {
        std::vector<pdf::GroupFragment::Child> places;
        double x = 0;
        double hauteur = minHeight;
        for (size_t i = 0; i < enfants_.size(); ++i) {
            pdf::FragmentPtr f = enfants_[i]->layout(largeurs_[i], 0, pdf::kUnbounded);
            // The height is read before f is moved into places, since f is empty after the move.
            hauteur = std::max(hauteur, f->height());
            places.push_back({QPointF(x, 0), std::move(f)});
            x += largeurs_[i];
        }
        // The size reports the offered width, not the sum of the columns, so a slight overhang
        // does not show in the fragment's own width.
        return std::make_shared<pdf::GroupFragment>(QSizeF(width, hauteur), std::move(places));
    }

private:
    pdf::Elements enfants_;
    std::vector<double> largeurs_;
};

pdf::ElementPtr ligneFixe(pdf::Elements enfants, std::vector<double> largeurs) {
    return std::make_shared<LigneFixe>(std::move(enfants), std::move(largeurs));
}

// One heading cell: a framed box of fixed size, its text centred and never outside it.
pdf::ElementPtr caseTete(double largeur, double hauteur, const QString& texte, pdf::TextStyle s) {
    pdf::BoxStyle b;
    b.width = largeur;
    b.height = hauteur;
    b.border = pdf::Border::all(0.4, kGrisTrait);
    b.alignment = pdf::Alignment::Center;
    return pdf::container(pdf::text(texte, s, {pdf::TextAlign::Center, 3, true}), b);
}

// lg and ld must add up to largeur, as 30 + 44 = 74 and 36 + 36 = 72 do; otherwise the lower boxes
// would not end under the edge of the title box.
pdf::ElementPtr groupeTete(double largeur, const QString& titre, const QString& gauche, double lg,
                           const QString& droite, double ld) {
    return pdf::column({caseTete(largeur, 22, titre, styleEtatVacation(8, true)),
                        ligneFixe({caseTete(lg, 18, gauche, styleEtatVacation(5.5)), caseTete(ld, 18, droite, styleEtatVacation(5.5))},
                                  {lg, ld})});
}

// The three-line bold heads of 32 and 46 points: DejaVu's bold "exécutées" is a hair wider
// than its box, so these heads are set a little tighter.
pdf::TextStyle serre() {
    pdf::TextStyle s = styleEtatVacation(5.5, true);
    s.letterSpacing = -0.2;
    return s;
}

// cases and largeurs grow in step, and a group counts as one case although it covers two ledger
// columns. There is one group per entry of colonnes, while the ledger prints three pairs, so the
// heads match it when colonnes has three entries: 182 + 3 × 74 + 402 = 806.
pdf::ElementPtr tetesColonnes(const EtatVacation& etat) {
    pdf::Elements cases{
        caseTete(16, kHauteurTete, QStringLiteral("N°"), styleEtatVacation(6, true)),
        caseTete(104, kHauteurTete, QStringLiteral("Noms et prénoms"), styleEtatVacation(7, true)),
        caseTete(62, kHauteurTete, QStringLiteral("Discipline"), styleEtatVacation(7, true)),
    };
    std::vector<double> largeurs{16, 104, 62};
    for (const QString& colonne : etat.colonnes) {
        cases.push_back(groupeTete(74, colonne.toUpper(), QStringLiteral("Heures\nexécutées"), 30,
                                   QStringLiteral("Montant\nbrut"), 44));
        largeurs.push_back(74);
    }
    cases.push_back(caseTete(32, kHauteurTete, QStringLiteral("Cumul\nHeures\nexécutées"), serre()));
    cases.push_back(caseTete(46, kHauteurTete, QStringLiteral("Cumul\nMontant\nbrut"), serre()));
    cases.push_back(caseTete(32, kHauteurTete, QStringLiteral("ISB"), styleEtatVacation(7, true)));
    cases.push_back(groupeTete(72, QStringLiteral("Autres retenues"), QStringLiteral("Avances"), 36,
                               QStringLiteral("Autres"), 36));
    cases.push_back(caseTete(40, kHauteurTete, QStringLiteral("Cumul\nAutres\nRetenues"), serre()));
    cases.push_back(caseTete(48, kHauteurTete, QStringLiteral("Montant\nNET"), styleEtatVacation(6.5, true)));
    cases.push_back(caseTete(132, kHauteurTete, QStringLiteral("DATE ET SIGNATURE"), styleEtatVacation(8, true)));
    // Same order as the heads pushed after the loop; 72 covers the two 36-point columns that
    // largeurs() lists separately.
    largeurs.insert(largeurs.end(), {32, 46, 32, 72, 40, 48, 132});
    return ligneFixe(std::move(cases), std::move(largeurs));
}

// Copied, so a built Document outlives the statement it came from.
struct Contexte {
    QString nom;
    EnTeteEtablissement enTete;
    QString adresse;
    QString telephone;
    QString email;
    QString siteWeb;
    QString periode;
    // Empty means the statement is not closed, which makes bandeau() print the framed provisional
    // notice instead of a closing date.
    std::optional<QString> clotureLe;
    QString dateImpression;
    // Built once in document() and handed out again for each page's header.
    pdf::ElementPtr tetes;
};

// Three parts side by side: the establishment's details, the title and the status. The two outer
// parts are expanded, so they share the width that the title leaves, and stretching them to the
// row's height lets the status sit at the bottom right.
pdf::ElementPtr bandeau(const Contexte& c) {
    pdf::Elements gauche;
    gauche.push_back(pdf::text(QStringLiteral("« ") + c.nom.toUpper() + QStringLiteral(" »"), styleEtatVacation(12, true)));
    for (auto& l : lignesEnTete(c.enTete, {pdf::TextAlign::Left, false, 8}))
        gauche.push_back(std::move(l));
    if (!c.adresse.isEmpty())
        gauche.push_back(pdf::text(c.adresse.toUpper(), styleEtatVacation(7, true)));
    if (!c.telephone.isEmpty())
        gauche.push_back(pdf::text(QStringLiteral("Tél :  ") + c.telephone, styleEtatVacation(7)));
    // Collecting the contacts first puts the separator only between two values that are both
    // present, and adds no line at all when both are missing.
    QStringList contacts;
    if (!c.email.isEmpty())
        contacts << QStringLiteral("E-mail : ") + c.email;
    if (!c.siteWeb.isEmpty())
        contacts << QStringLiteral("Site web : ") + c.siteWeb;
    if (!contacts.isEmpty())
        gauche.push_back(pdf::text(contacts.join(QStringLiteral("   ")), styleEtatVacation(7)));

    pdf::TextStyle titre = styleEtatVacation(14, true);
    titre.underline = true;
    pdf::ElementPtr milieu = pdf::column({pdf::text(QStringLiteral("ÉTAT DE PAIEMENT DES VACATIONS"), titre,
                                                    {pdf::TextAlign::Center}),
                                          pdf::vspace(3),
                                          pdf::text(c.periode, styleEtatVacation(10, true), {pdf::TextAlign::Center})},
                                         {.cross = pdf::CrossAlign::Center});

    pdf::ElementPtr statut;
    if (c.clotureLe) {
        statut = pdf::text(QStringLiteral("État clôturé le ") + *c.clotureLe, styleEtatVacation(8, true));
    } else {
        pdf::BoxStyle cadre;
        cadre.padding = pdf::EdgeInsets::symmetric(6, 3);
        cadre.border = pdf::Border::all(1, kRouge);
        statut = pdf::container(pdf::text(QStringLiteral("PROVISOIRE - état non clôturé"), styleEtatVacation(9, true, kRouge)),
                                cadre);
    }

    // A gap either side of the title: a long name wraps before it reaches the title.
    return pdf::row({pdf::expanded(pdf::column(std::move(gauche))), milieu,
                     pdf::expanded(pdf::align(pdf::Alignment::BottomRight, statut))},
                    {.cross = pdf::CrossAlign::Stretch, .spacing = kEcartBandeau});
}

// The first page carries the band above the column heads; later pages repeat the heads alone, so a
// ledger that runs on stays readable.
pdf::ElementPtr enTetePageEtatVacation(const Contexte& c, const pdf::PageContext& page) {
    if (page.pageNumber > 1)
        return c.tetes;
    return pdf::column({bandeau(c), pdf::vspace(8), c.tetes}, {.cross = pdf::CrossAlign::Stretch});
}

// The spacer pushes the printing date to the left edge and the page number to the right.
pdf::ElementPtr piedPage(const Contexte& c, const pdf::PageContext& page) {
    return pdf::column(
        {pdf::vspace(4),
         pdf::row({pdf::text(c.dateImpression, styleEtatVacation(7)), pdf::spacer(),
                   pdf::text(QStringLiteral("Page %1 sur %2").arg(page.pageNumber).arg(page.pageCount), styleEtatVacation(7))})},
        {.cross = pdf::CrossAlign::Stretch});
}

// Ledger and totals both take their columns from here, which keeps the sums under the figures they
// add up.
std::vector<pdf::TableColumn> colonnesTable() {
    std::vector<pdf::TableColumn> out;
    for (double l : EtatVacationPdfGenerator::largeurs())
        out.push_back(pdf::TableColumn::fixedWidth(l));
    return out;
}

pdf::TableCell cellule(const QString& texte, pdf::TextStyle s, pdf::TextAlign align) {
    return {pdf::text(texte, s, {align, 3}), {}, {}, {}};
}

// Gives the receipt number, followed by " du " and the day when there is a payment date that can
// be read. An unreadable date is dropped and the number stands alone. The instant is turned into
// local time first, so the printed day can differ from the day written in the stored text.
QString signaturePaiement(const PaiementVacation& p) {
    QString texte = p.numeroQuittance;
    if (p.datePaiement) {
        if (const auto lu = json::readIsoDateTime(*p.datePaiement))
            texte += QStringLiteral(" du ") + lu->when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    }
    return texte;
}

// Prints one row per line, in the order received. A row must fill the 17 columns of largeurs(): 3
// for rank, name and discipline, 3 × 2 for hours and amounts, 1 for total hours, 5 amounts, the
// net and the signature.
pdf::ElementPtr grandLivre(const std::vector<LigneEtatVacation>& lignes) {
    pdf::TableSpec spec;
    spec.columns = colonnesTable();
    spec.border = pdf::TableBorder::all(0.4, kGrisTrait);
    spec.cellPadding = pdf::EdgeInsets::symmetric(1.2, 1);
    spec.verticalAlign = 0;
    const auto droite = pdf::TextAlign::Right;
    int rang = 0;
    for (const LigneEtatVacation& l : lignes) {
        pdf::TableRow r;
        // Keeps the row tall even when its texts take a single line of 6.5 points.
        r.minHeight = 24;
        r.cells.push_back(cellule(QString::number(++rang), styleEtatVacation(), droite));
        r.cells.push_back(cellule(l.nomComplet, styleEtatVacation(), pdf::TextAlign::Left));
        // A missing or blank discipline prints a visible placeholder rather than an empty cell.
        const QString discipline = rempli(l.discipline);
        r.cells.push_back(cellule(discipline.isEmpty() ? QStringLiteral("<à préciser>") : discipline, styleEtatVacation(),
                                  pdf::TextAlign::Left));
        for (size_t i = 0; i < 3; ++i) {
            r.cells.push_back(cellule(heuresPdf(l.heures[i]), styleEtatVacation(), droite));
            r.cells.push_back(cellule(montantEtatVacation(l.montants[i]), styleEtatVacation(), droite));
        }
        r.cells.push_back(cellule(heuresPdf(l.cumulHeures), styleEtatVacation(), droite));
        // The order of this list is the order of the columns, so it has to follow the heads from
        // the gross total to the combined deductions. The net comes after it, on its own, because
        // it is bold.
        for (qint64 v : {l.brut, l.isb, l.avances, l.autresRetenues, l.cumulAutresRetenues})
            r.cells.push_back(cellule(montantEtatVacation(v), styleEtatVacation(), droite));
        r.cells.push_back(cellule(montantEtatVacation(l.net), styleEtatVacation(kTaille, true), droite));
        // A line without a payment leaves the cell empty; a paid one shows its receipt in small
        // grey type.
        pdf::TableCell signature = cellule(l.paiement ? signaturePaiement(*l.paiement) : QString(),
                                           styleEtatVacation(5.5, false, kGrisTexte), pdf::TextAlign::Left);
        // Overrides the table's vertical alignment for this cell alone.
        signature.verticalAlign = 1;
        r.cells.push_back(std::move(signature));
        spec.rows.push_back(std::move(r));
    }
    return pdf::table(std::move(spec));
}

// A one-row table kept apart from the ledger, so it can have a heavier border and more padding,
// and is still printed when there are no lines. Its cells follow the same 17 columns; the first
// and last are blank because rank and signature have no sum.
pdf::ElementPtr totaux(const EtatVacation& etat, size_t nombre) {
    pdf::TableSpec spec;
    spec.columns = colonnesTable();
    spec.border = pdf::TableBorder::all(0.6, kGrisTrait);
    spec.cellPadding = pdf::EdgeInsets::symmetric(1.2, 3);
    spec.verticalAlign = 0;
    const pdf::TextStyle gras = styleEtatVacation(kTaille, true);
    const auto droite = pdf::TextAlign::Right;
    pdf::TableRow r;
    r.fill = kFondGris;
    r.cells.push_back(cellule(QString(), gras, droite));
    r.cells.push_back(cellule(QStringLiteral("Total"), gras, pdf::TextAlign::Left));
    // The plural starts at two, as in French: 0 and 1 give "vacataire", 2 gives "2 vacataires".
    r.cells.push_back(cellule(QStringLiteral("%1 vacataire%2").arg(nombre).arg(nombre >= 2 ? QStringLiteral("s") : QString()),
                              gras, pdf::TextAlign::Left));
    for (int i = 0; i < 3; ++i) {
        r.cells.push_back(cellule(heuresPdf(etat.heuresColonne(i)), gras, droite));
        r.cells.push_back(cellule(montantEtatVacation(etat.montantColonne(i)), gras, droite));
    }
    r.cells.push_back(cellule(heuresPdf(etat.totalHeures()), gras, droite));
    // Pointers to members let one loop sum six fields. They must share one type for the list to
    // compile, and their order must match the ledger's amounts, with the net last.
    for (auto champ : {&LigneEtatVacation::brut, &LigneEtatVacation::isb, &LigneEtatVacation::avances,
                       &LigneEtatVacation::autresRetenues, &LigneEtatVacation::cumulAutresRetenues,
                       &LigneEtatVacation::net})
        r.cells.push_back(
            cellule(montantEtatVacation(etat.total([champ](const LigneEtatVacation& l) { return l.*champ; })), gras, droite));
    r.cells.push_back(cellule(QString(), gras, droite));
    spec.rows.push_back(std::move(r));
    return pdf::table(std::move(spec));
}

// Takes the net total already summed by the caller and writes it in words inside a shaded box that
// fills the width left by the label.
pdf::ElementPtr sommeArretee(qint64 totalNet) {
    pdf::BoxStyle boite;
    boite.padding = pdf::EdgeInsets::symmetric(6, 4);
    boite.fill = kFondGris;
    boite.border = pdf::Border::all(0.6, kGrisTrait);
    return pdf::row({pdf::text(QStringLiteral("Arrêté le présent état à la somme de :  "), styleEtatVacation(8, true)),
                     pdf::expanded(pdf::container(pdf::text(sommeEnLettres(totalNet), styleEtatVacation(8, true)), boite))},
                    {.cross = pdf::CrossAlign::Center});
}

pdf::ElementPtr signatures() {
    pdf::TextStyle s = styleEtatVacation(8.5, true);
    s.underline = true;
    pdf::Elements blocs;
    // The titles are narrow literals with accents, hence fromUtf8(). The 60 points below each one
    // leave room to sign.
    for (const char* titre : {"La Comptabilité", "Le Directeur des Études", "Le Président Fondateur"})
        blocs.push_back(pdf::column({pdf::text(QString::fromUtf8(titre), s, {pdf::TextAlign::Center}), pdf::vspace(60)},
                                    {.cross = pdf::CrossAlign::Center}));
    return pdf::row(std::move(blocs), {.main = pdf::MainAlign::SpaceEvenly});
}

} // namespace

// The widths add up to 806. The array is static, so the returned reference stays valid for the
// whole run.
const std::array<double, 17>& EtatVacationPdfGenerator::largeurs() {
    static const std::array<double, 17> kLargeurs{16, 104, 62, 30, 44, 30, 44, 30, 44, 32, 46, 32, 36, 36, 40, 48, 132};
    return kLargeurs;
}

QString heuresPdf(double heures) {
    return DecimalFormatter::upToTwoDecimals(heures);
}

// Swaps the currency words at the end for the form used on the statement: a text "mille francs
// CFA" loses " francs CFA", is put in capitals and becomes "MILLE FCFA.-".
QString sommeEnLettres(qint64 valeur) {
    // Matches the singular and the plural, with any spaces before them, and only at the end of the
    // text. Being static, it is compiled once.
    static const QRegularExpression kDevise(QStringLiteral("\\s*francs? CFA$"));
    QString texte = MontantEnLettres::convertir(valeur);
    texte.remove(kDevise);
    return texte.toUpper() + QStringLiteral(" FCFA.-");
}

// Only assembles the document; the header and footer callbacks run later, when it is laid out.
pdf::Document EtatVacationPdfGenerator::document(const EtatVacation& etat) const {
    // Read once, so the printing date and the fallback closing date come from the same instant.
    const QDateTime maintenant = async::clock().nowLocal();
    // Both callbacks hold a share of this context, so it lives as long as the returned document
    // needs it, after this function has ended.
    auto contexte = std::make_shared<Contexte>();
    contexte->nom = etat.nom;
    contexte->enTete = etat.enTete();
    contexte->adresse = rempli(etat.adresse);
    contexte->telephone = rempli(etat.telephone);
    contexte->email = rempli(etat.email);
    contexte->siteWeb = rempli(etat.siteWeb);
    contexte->periode = periodeDuMois(etat.moisPaie);
    if (etat.cloture) {
        // A closed statement whose closing time is absent or invalid shows today's date, because
        // an empty clotureLe would print it as provisional.
        const QDateTime le = etat.cloture->le && etat.cloture->le->isValid() ? etat.cloture->le->toLocalTime() : maintenant;
        contexte->clotureLe = le.toString(QStringLiteral("dd/MM/yyyy"));
    }
    contexte->dateImpression = DateUtils::jourComplet(maintenant.date());
    // Done before the callbacks can run, since each page header uses these heads.
    contexte->tetes = tetesColonnes(etat);

    pdf::Document doc;
    doc.info.title = QStringLiteral("Etat des vacations ") + etat.moisPaie;
    doc.info.author = etat.nom;
    doc.info.subject = QStringLiteral("Etat de paiement des vacations");
    doc.info.creator = QStringLiteral("KORVANE");

    pdf::MultiPage pages;
    pages.format = pdf::PageFormat::a4().landscape();
    pages.margins = {18, 16, 18, 14};
    pages.crossAlign = pdf::CrossAlign::Stretch;
    pages.header = [contexte](const pdf::PageContext& page) { return enTetePageEtatVacation(*contexte, page); };
    pages.footer = [contexte](const pdf::PageContext& page) { return piedPage(*contexte, page); };

    const std::vector<LigneEtatVacation> lignes = etat.lignesImprimees();
    // With no lines the ledger is left out, and the totals row directly follows the heads.
    if (!lignes.empty())
        pages.body.push_back(grandLivre(lignes));
    pages.body.push_back(totaux(etat, lignes.size()));
    pages.body.push_back(pdf::vspace(8));
    // Same sum as the net cell of the totals row, so the words and the figures agree.
    pages.body.push_back(sommeArretee(etat.total([](const LigneEtatVacation& l) { return l.net; })));
    pages.body.push_back(pdf::vspace(14));
    pages.body.push_back(signatures());
    doc.addMultiPage(std::move(pages));
    return doc;
}

// Goes through document(), so the laid-out pages and the plain document have the same content.
pdf::LaidOutDocument EtatVacationPdfGenerator::generer(const EtatVacation& etat) const {
    return document(etat).layout();
}

} // namespace korvane::vacataires
