/*
 * Turns a list of payments into the A4 cash report. A first pass sorts and sums the payments into
 * one Chiffres value, and the cards, tables and total band take their amounts from it, so they
 * rest on the same additions. Small builders each return an element tree, which document() stacks
 * into the page body in reading order. The public calls are nested: generer goes through
 * mettreEnPage, which goes through document, so the saved file and the laid-out pages share one
 * construction.
 */
#include "features/frais/journal/presentation/pdf/rapport_caisse_pdf_generator.h"

#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_header.h"
#include "core/pdf/pdf_text_style.h"
#include "core/utils/currency_formatter.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/keep_with_next.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

using namespace pdf;

const QColor kFondClair = rgb(0xF7F8FA);
const QColor kFondEntete = rgb(0xEEF0F3);
const QColor kOrangeRapportCaisse = rgb(0xFF6600);
const QColor kBleu = rgb(0x1F4E79);
const QColor kVertPaleRapportCaisse = rgb(0xE8F5E9);
const QColor kRougePale = rgb(0xFFE5E5);

constexpr double kTrait = 0.5;
constexpr double kLargeurLibelle = 100;

using pdf_couleurs::style;

BoxStyle cadreClair() {
    BoxStyle s;
    s.padding = EdgeInsets::symmetric(12, 10);
    s.fill = kFondClair;
    s.border = Border::all(kTrait, pdf_couleurs::grisClair());
    s.radius = 4;
    return s;
}

// The conversion to local time comes first, so a moment held in UTC prints its local day: 23:30
// UTC shows as the next day in a UTC+1 zone. The locale is built once, on the first call.
QString date(const QDateTime& d) {
    static const QLocale francais(QLocale::French, QLocale::France);
    return francais.toString(d.toLocalTime(), QStringLiteral("dd/MM/yyyy"));
}

QString dateHeure(const QDateTime& d) {
    static const QLocale francais(QLocale::French, QLocale::France);
    return francais.toString(d.toLocalTime(), QStringLiteral("dd/MM/yyyy HH:mm"));
}

// What the report adds up, worked out once.
struct Chiffres {
    // Pointers into the vector given to chiffres(), not copies: that vector must stay alive and
    // unchanged for as long as this value is used.
    std::vector<const Paiement*> tries;
    // By mode, in order of first occurrence in the sorted list, then by total, largest first.
    std::vector<std::pair<ModePaiement, Montant>> parMode;
    // A counted payment enters exactly one of these three category totals, so together they cover
    // the same payments as the general total.
    Montant especes;
    Montant mobileMoney;
    Montant banque;
    Montant general;
    // These two need not add up to the number of payments: one that is neither counted nor
    // cancelled, such as a refund, appears in neither.
    int encaisses = 0;
    int annules = 0;
};

// Sorts first, then fills every figure in one pass. For cash 100, cheque 50, cash 30 and a
// cancelled 20, it gives encaisses 3, annules 1, a mode list of cash 130 then cheque 50, and a
// general total of 180. An empty list gives no modes and zero counts.
Chiffres chiffres(const std::vector<Paiement>& paiements) {
    Chiffres c;
    c.tries.reserve(paiements.size());
    for (const Paiement& p : paiements)
        c.tries.push_back(&p);
    // Stable, so payments with the same date keep the order in which they were given.
    std::stable_sort(c.tries.begin(), c.tries.end(),
                     [](const Paiement* a, const Paiement* b) { return a->datePaiement < b->datePaiement; });

    std::vector<std::pair<ModePaiement, MontantSum>> sommes;
    MontantSum especes;
    MontantSum mobile;
    MontantSum banque;
    for (const Paiement* p : c.tries) {
        // There is no early exit here: a cancelled payment is tallied, then goes on to the
        // compte() test below, which is what keeps it out of the totals.
        if (p->statut == StatutPaiement::annule)
            ++c.annules;
        // Refunds are not takings: only recorded and validated payments count.
        if (!p->compte())
            continue;
        ++c.encaisses;
        // A linear search in a vector keeps the modes in order of first occurrence, which a hash
        // would lose and which settles ties in the later sort.
        auto it =
            std::find_if(sommes.begin(), sommes.end(), [p](const auto& s) { return s.first == p->mode; });
        // Taking the iterator that emplace returns matters, since growing the vector may move its
        // elements and leave the old iterator invalid.
        if (it == sommes.end())
            it = sommes.emplace(sommes.end(), p->mode, MontantSum{});
        it->second += p->montantTotal;
        const QString categorie = p->mode.categorie();
        // Anything outside these two categories lands in the bank total, so a newly introduced
        // category would be added there unless it gets its own branch.
        if (categorie == QLatin1String("especes"))
            especes += p->montantTotal;
        else if (categorie == QLatin1String("mobile_money"))
            mobile += p->montantTotal;
        else
            banque += p->montantTotal;
    }
    // Adds the running sums of the modes rather than reading the payments again, so the TOTAL row
    // covers exactly the mode rows above it.
    MontantSum general;
    for (const auto& [mode, somme] : sommes) {
        c.parMode.emplace_back(mode, somme.value());
        general += somme;
    }
    // Stable again: totals of 50, 80 and 50 become 80 followed by the two 50s in the order they
    // first occurred.
    std::stable_sort(c.parMode.begin(), c.parMode.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    c.especes = especes.value();
    c.mobileMoney = mobile.value();
    c.banque = banque.value();
    c.general = general.value();
    return c;
}

ElementPtr titreSection(const QString& texte) {
    return text(texte, style(11, pdf_couleurs::vert(), true));
}

// The label has a fixed width and the value takes the rest, so the values of stacked lines start
// at the same position.
ElementPtr ligneInfo(const QString& libelle, const QString& valeur) {
    return row({sizedBox(kLargeurLibelle, std::nullopt, text(libelle, style(9, pdf_couleurs::gris()))),
                expanded(text(valeur, style(10, pdf_couleurs::encre(), true)))});
}

QString nomComplet(const User& user) {
    return user.prenom + QLatin1Char(' ') + user.nom;
}

// `total` is the length of the whole list, while c.encaisses holds only the takings: ten payments
// with one cancelled and one refunded show 8, 10 and 1.
ElementPtr cadreInformations(const User& user, const Chiffres& c, int total, const QDateTime& emission) {
    Elements gauche{
        ligneInfo(QStringLiteral("Caissier :"), nomComplet(user)),
        ligneInfo(QStringLiteral("Email :"), user.email),
        ligneInfo(QStringLiteral("Émis le :"), dateHeure(emission)),
    };
    Elements droite{
        ligneInfo(QStringLiteral("Paiements valides :"), QString::number(c.encaisses)),
        ligneInfo(QStringLiteral("Total enregistrés :"), QString::number(total)),
    };
    if (c.annules > 0)
        droite.push_back(ligneInfo(QStringLiteral("Annulés :"), QString::number(c.annules)));
    // Aligned at the start because the left column has three lines and the right one two or three;
    // the shorter column stays at the top.
    return container(row({expanded(column(std::move(gauche), {.cross = CrossAlign::Stretch, .spacing = 4})),
                          expanded(column(std::move(droite), {.cross = CrossAlign::Stretch, .spacing = 4}))},
                         {.cross = CrossAlign::Start, .spacing = 16}),
                     cadreClair());
}

// The card is drawn whatever the amount, so a category without takings shows zero and the row of
// three keeps its shape.
ElementPtr carteCategorie(const QString& libelle, QColor couleur, Montant total) {
    BoxStyle s;
    s.padding = EdgeInsets::symmetric(10, 8);
    s.border = Border::all(1, couleur);
    s.radius = 4;
    return container(column({text(libelle, style(9, couleur, true)), vspace(4),
                             text(CurrencyFormatter::format(total), style(14, pdf_couleurs::encre(), true))},
                            {.cross = CrossAlign::Stretch}),
                     s);
}

TableCell celluleEntete(const QString& texte, TextAlign align = TextAlign::Left) {
    return textCell(texte, style(9, pdf_couleurs::encre(), true), align);
}

// Settings shared by both tables. One header row is declared here, so the caller must push its
// heading row before the data; that row is then repeated when the table runs onto another page.
TableSpec tableVide(std::vector<TableColumn> colonnes) {
    TableSpec spec;
    spec.columns = std::move(colonnes);
    spec.border = TableBorder::all(kTrait, pdf_couleurs::grisClair());
    spec.cellPadding = EdgeInsets::symmetric(6, 4);
    spec.verticalAlign = 0;
    spec.headerRows = 1;
    spec.repeatHeader = true;
    return spec;
}

ElementPtr tableModes(const Chiffres& c) {
    TableSpec spec =
        tableVide({TableColumn::flexible(3), TableColumn::flexible(1.2), TableColumn::flexible(2)});
    spec.rows.push_back(
        {.cells = {celluleEntete(QStringLiteral("Mode")), celluleEntete(QStringLiteral("Nombre")),
                   celluleEntete(QStringLiteral("Montant"), TextAlign::Right)},
         .fill = kFondEntete});
    // Flipped after each row, so the first data row stays plain and the second is shaded.
    bool clair = false;
    for (const auto& [mode, total] : c.parMode) {
        // The mode list carries amounts but no count for each mode, hence the dash in the middle
        // column.
        TableRow ligne{.cells = {textCell(mode.libelle(), style(9)), textCell(QStringLiteral("—"), style(9)),
                                 textCell(CurrencyFormatter::format(total), style(9), TextAlign::Right)}};
        if (clair)
            ligne.fill = kFondClair;
        clair = !clair;
        spec.rows.push_back(std::move(ligne));
    }
    const TextStyle gras = style(9, pdf_couleurs::encre(), true);
    spec.rows.push_back({.cells = {textCell(QStringLiteral("TOTAL"), gras), textCell(QString(), gras),
                                   textCell(CurrencyFormatter::format(c.general), gras, TextAlign::Right)},
                         .fill = kVertPaleRapportCaisse});
    return table(std::move(spec));
}

// Lists every payment in date order, counted or not, so its amounts can add up to more than the
// total band: a payment of 100 and a cancelled one of 20 both appear, while the band shows 100.
ElementPtr tablePaiements(const Chiffres& c, const RapportCaissePdfGenerator::Noms& noms) {
    TableSpec spec =
        tableVide({TableColumn::flexible(2.2), TableColumn::flexible(2.4), TableColumn::flexible(3.2),
                   TableColumn::flexible(2), TableColumn::flexible(2)});
    // One more than the payments, for the heading row.
    spec.rows.reserve(c.tries.size() + 1);
    spec.rows.push_back(
        {.cells = {celluleEntete(QStringLiteral("N° Reçu")), celluleEntete(QStringLiteral("Date")),
                   celluleEntete(QStringLiteral("Élève")), celluleEntete(QStringLiteral("Mode")),
                   celluleEntete(QStringLiteral("Montant"), TextAlign::Right)},
         .fill = kFondEntete});
    const TextStyle corps = style(8.5);
    // A copy of the body style that differs only by the line through it; it is applied to the
    // amount, while the other cells of a cancelled row stay plain.
    TextStyle barre = corps;
    barre.strikeOut = true;
    bool clair = false;
    for (const Paiement* p : c.tries) {
        const bool annule = p->statut == StatutPaiement::annule;
        const QString eleve = noms.value(p->eleveId, p->eleveId);
        QString mode = p->mode.libelle();
        if (annule)
            mode += QStringLiteral(" (annulé)");
        TableRow ligne{.cells = {textCell(p->numeroRecu, corps), textCell(dateHeure(p->datePaiement), corps),
                                 textCell(eleve, corps), textCell(mode, corps),
                                 textCell(CurrencyFormatter::format(p->montantTotal), annule ? barre : corps,
                                          TextAlign::Right)}};
        // The cancelled colour wins over the alternate shading, but the flag below flips all the
        // same, so the rows after a cancelled one keep their rhythm.
        if (annule)
            ligne.fill = kRougePale;
        else if (clair)
            ligne.fill = kFondClair;
        clair = !clair;
        spec.rows.push_back(std::move(ligne));
    }
    return table(std::move(spec));
}

// The spacer takes up the free width and pushes the amount to the right edge of the band.
ElementPtr bandeTotal(Montant total) {
    BoxStyle s;
    s.padding = EdgeInsets::symmetric(16, 10);
    s.fill = pdf_couleurs::vert();
    s.radius = 4;
    return container(row({text(QStringLiteral("TOTAL ENCAISSÉ"), style(12, Qt::white, true)), spacer(),
                          text(CurrencyFormatter::format(total), style(16, Qt::white, true))},
                         {.cross = CrossAlign::Center, .spacing = 12}),
                     s);
}

// The fixed height gives the spacer room to push the word "Signature" to the bottom, and keeps
// both frames equal even though an empty name drops its line and the gap before it.
ElementPtr cadreSignature(const QString& role, const QString& nom) {
    Elements bloc{text(role, style(9, pdf_couleurs::gris(), true))};
    if (!nom.isEmpty()) {
        bloc.push_back(vspace(3));
        bloc.push_back(text(nom, style(10)));
    }
    bloc.push_back(spacer());
    bloc.push_back(text(QStringLiteral("Signature"), style(8, pdf_couleurs::gris(), false, true)));
    BoxStyle s;
    s.height = 75;
    s.padding = EdgeInsets::all(8);
    s.border = Border::all(kTrait, pdf_couleurs::gris());
    s.radius = 3;
    return container(column(std::move(bloc), {.cross = CrossAlign::Stretch}), s);
}

} // namespace

// Parameters are taken by value because a coroutine keeps such copies in its own frame, so the
// references passed on below stay valid. There is no co_await inside: layout and writing run in
// one go.
QCoro::Task<QByteArray> RapportCaissePdfGenerator::generer(User user, Noms noms,
                                                           std::vector<Paiement> paiements, QDateTime debut,
                                                           QDateTime fin) {
    co_return mettreEnPage(user, noms, paiements, debut, fin).toPdf();
}

pdf::LaidOutDocument RapportCaissePdfGenerator::mettreEnPage(const User& user, const Noms& noms,
                                                             const std::vector<Paiement>& paiements,
                                                             const QDateTime& debut, const QDateTime& fin) {
    return document(user, noms, paiements, debut, fin).layout();
}

pdf::Document RapportCaissePdfGenerator::document(const User& user, const Noms& noms,
                                                  const std::vector<Paiement>& paiements,
                                                  const QDateTime& debut, const QDateTime& fin) {
    // These figures point into `paiements`, which the caller keeps alive during this call. Both
    // tables and the signature frames are built before it returns.
    const Chiffres c = chiffres(paiements);
    const QDateTime emission = async::clock().nowLocal();

    Document doc;
    doc.info.title = QStringLiteral("Rapport de caisse");
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Rapport de caisse — frais de scolarité");

    MultiPage pages;
    pages.format = PageFormat::a4();
    pages.margins = {32, 28, 32, 28};
    pages.crossAlign = CrossAlign::Stretch;
    const QString sousTitre = QStringLiteral("Du ") + date(debut) + QStringLiteral(" au ") + date(fin);
    // The header function is stored in the page set and may run after this function has returned,
    // so it holds its own copy of the subtitle.
    pages.header = [sousTitre](const PageContext&) {
        return column(
            {buildPdfHeader(QStringLiteral("Établissement"), sousTitre, QStringLiteral("RAPPORT DE CAISSE")),
             vspace(12)},
            {.cross = CrossAlign::Stretch});
    };
    pages.footer = [](const PageContext& page) {
        return column({vspace(8), buildPdfFooter(page)}, {.cross = CrossAlign::Stretch});
    };

    // A reference to the body inside `pages`, so it must not be used once `pages` has been moved
    // into the document at the end.
    Elements& corps = pages.body;
    corps.push_back(cadreInformations(user, c, int(paiements.size()), emission));
    corps.push_back(vspace(12));
    corps.push_back(row({expanded(carteCategorie(QStringLiteral("ESPÈCES"), pdf_couleurs::vert(), c.especes)),
                         expanded(carteCategorie(QStringLiteral("MOBILE MONEY"), kOrangeRapportCaisse, c.mobileMoney)),
                         expanded(carteCategorie(QStringLiteral("BANQUE / CHÈQUE"), kBleu, c.banque))},
                        {.spacing = 10}));
    corps.push_back(vspace(16));
    // Without takings the table would hold just a heading and a zero total, so the section and its
    // gap are left out. A period with only cancelled payments therefore still prints the payments
    // table but not this one.
    if (c.encaisses > 0) {
        // Ties the title to the table that follows, so that a page break does not leave the title
        // alone at the foot of a page.
        corps.push_back(keepWithNext(
            column({titreSection(QStringLiteral("Détail par mode de paiement")), vspace(6)}), tableModes(c)));
        corps.push_back(vspace(16));
    }
    ElementPtr titrePaiements =
        column({titreSection(QStringLiteral("Détail des paiements (%1)").arg(paiements.size())), vspace(6)});
    // Tests the whole list and not the takings: the empty notice appears only when no payment was
    // given at all.
    if (c.tries.empty())
        corps.push_back(column(
            {titrePaiements, container(text(QStringLiteral("Aucun paiement sur cette période."),
                                            style(10, pdf_couleurs::gris()), {.align = TextAlign::Center}),
                                       cadreClair())},
            {.cross = CrossAlign::Stretch}));
    else
        corps.push_back(keepWithNext(titrePaiements, tablePaiements(c, noms)));
    corps.push_back(vspace(16));
    corps.push_back(bandeTotal(c.general));
    corps.push_back(vspace(24));
    corps.push_back(row({expanded(cadreSignature(QStringLiteral("Caissier"), nomComplet(user))),
                         expanded(cadreSignature(QStringLiteral("Responsable / Comptable"), QString()))},
                        {.spacing = 24}));

    doc.addMultiPage(std::move(pages));
    return doc;
}

} // namespace korvane
