/*
 * Composes a payment receipt as a tree of PDF elements. document() builds the tree section by
 * section, mettreEnPage() lays it out, and generer() turns that layout into bytes; each calls the
 * one before, so a change to document() reaches both the laid-out pages and the file. The sections
 * are independent elements, and their order in the page body is their order on paper. The amounts
 * and references come from the payment, the names from the user and the pupil, and the
 * establishment's details are fetched while the heading is built.
 */
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_text_style.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/montant_en_lettres.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/text.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

// Bands, the reference frame and alternate table rows.
const QColor kFondClair = pdf::rgb(0xF7F8FA);

constexpr double kMarge = 20;
constexpr double kTrait = 0.5;
constexpr double kPaddingCellule = 8;

using pdf_couleurs::style;

// The common frame of the receipt's sections. An empty `fond` draws the border alone, without a
// fill.
pdf::BoxStyle cadre(std::optional<QColor> fond) {
    pdf::BoxStyle s;
    s.padding = pdf::EdgeInsets::symmetric(10, 8);
    s.fill = fond;
    s.border = pdf::Border::all(kTrait, pdf_couleurs::grisClair());
    s.radius = 3;
    return s;
}

// Shows the time in the machine's own zone, whatever zone the date was stored in. The quotes in
// the pattern make "à" literal text, and the fixed French locale keeps the result independent of
// the system language.
QString dateRecu(const QDateTime& date) {
    static const QLocale francais(QLocale::French, QLocale::France);
    return francais.toString(date.toLocalTime(), QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
}

QString nomCaissier(const User& user) {
    return user.prenom + QLatin1Char(' ') + user.nom;
}

} // namespace

// The arguments are taken by value so that they live in the coroutine's own frame and cannot
// dangle if the caller's objects go away. Nothing is awaited inside: layout and writing run in one
// go on the calling thread.
QCoro::Task<QByteArray> RecuPaiementPdfGenerator::generer(User user, Eleve eleve, Paiement paiement,
                                                          LibellesLignes libelles) {
    co_return mettreEnPage(user, eleve, paiement, libelles).toPdf();
}

pdf::LaidOutDocument RecuPaiementPdfGenerator::mettreEnPage(const User& user, const Eleve& eleve,
                                                            const Paiement& paiement,
                                                            const LibellesLignes& libelles) {
    return document(user, eleve, paiement, libelles).layout();
}

pdf::Document RecuPaiementPdfGenerator::document(const User& user, const Eleve& eleve,
                                                 const Paiement& paiement, const LibellesLignes& libelles) {
    using namespace pdf;
    // The words are made from the payment's total, the same amount the table prints in figures, so
    // the two cannot diverge through a sum of the rows.
    const QString enLettres = MontantEnLettres::convertir(paiement.montantTotal);

    Document doc;
    doc.info.title = QStringLiteral("Reçu ") + paiement.numeroRecu;
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Reçu de paiement — frais de scolarité");

    MultiPage pages;
    pages.format = PageFormat::a5();
    pages.margins = Margins::all(kMarge);
    // Stretching gives each section the full width between the margins, so that the frames line
    // up.
    pages.crossAlign = CrossAlign::Stretch;
    // The table sits directly in the body so that a long one can continue on the next page.
    pages.body = {
        _enTete(),
        vspace(12),
        _cadreReference(user, paiement),
        vspace(12),
        _identiteEleve(eleve, paiement),
        vspace(8),
        _ventilation(paiement, libelles),
        vspace(8),
        _totalEnLettres(enLettres),
        vspace(8),
        _modePaiement(paiement),
        vspace(16),
        _signatures(user),
    };
    pages.lastPageFoot = padding(
        {0, 8, 0, 0}, text(QStringLiteral("*** Original — à conserver précieusement ***"),
                           style(8, pdf_couleurs::gris(), false, true), {.align = TextAlign::Center}));
    doc.addMultiPage(std::move(pages));
    return doc;
}

pdf::ElementPtr RecuPaiementPdfGenerator::_enTete() {
    using namespace pdf;
    const EnTeteEtablissement enTete = EnTeteEtablissement::pour(QStringLiteral("Établissement"));

    // An empty establishment name is replaced by the general word, so the heading never has a
    // blank line there.
    Elements gauche{
        text(QStringLiteral("RÉPUBLIQUE DU NIGER"), style(9, pdf_couleurs::encre(), true)),
        vspace(1),
        text(QStringLiteral("Duvoduvav oz e'Rizazerur"), style(7, pdf_couleurs::gris())),
        vspace(2),
        text(enTete.nom.isEmpty() ? QStringLiteral("Établissement") : enTete.nom,
             style(8, pdf_couleurs::gris(), false, true)),
    };
    // Contacts are switched off here because they are printed separately below, in a smaller size.
    // The elements are moved out of the temporary list, which the loop keeps alive until it ends.
    for (ElementPtr& ligne : lignesEnTete(enTete, {.contacts = false, .tailleSousTitre = 7})) {
        gauche.push_back(vspace(1));
        gauche.push_back(std::move(ligne));
    }
    // Without contacts, the gap is left out together with the line.
    if (const auto contacts = enTete.ligneContacts()) {
        gauche.push_back(vspace(2));
        gauche.push_back(text(*contacts, style(6, pdf_couleurs::gris())));
    }

    BoxStyle boite;
    boite.fill = pdf_couleurs::vert();
    boite.padding = EdgeInsets::symmetric(10, 6);
    boite.radius = 2;
    ElementPtr titre = container(text(QStringLiteral("REÇU DE PAIEMENT"), style(12, Qt::white, true)), boite);

    // Only the left column is expanded: the title box keeps its natural width and the
    // establishment's lines get the rest.
    return column(
        {
            row({expanded(column(std::move(gauche))), titre}, {.cross = CrossAlign::Start, .spacing = 10}),
            vspace(8),
            hrule(2, pdf_couleurs::vert()),
        },
        {.cross = CrossAlign::Stretch});
}

pdf::ElementPtr RecuPaiementPdfGenerator::_cadreReference(const User& user, const Paiement& paiement) {
    using namespace pdf;
    return container(row(
                         {
                             _miniChamp(QStringLiteral("N° de reçu"), paiement.numeroRecu, true),
                             _miniChamp(QStringLiteral("Date"), dateRecu(paiement.datePaiement), false),
                             _miniChamp(QStringLiteral("Caissier"), nomCaissier(user), false),
                         },
                         {.main = MainAlign::SpaceBetween, .spacing = 12}),
                     cadre(kFondClair));
}

// The name takes the width that the registration number leaves, so a long name does not push the
// number out of the frame.
pdf::ElementPtr RecuPaiementPdfGenerator::_identiteEleve(const Eleve& eleve, const Paiement& paiement) {
    using namespace pdf;
    return container(column(
                         {
                             text(QStringLiteral("REÇU DE"), style(7, pdf_couleurs::gris(), true)),
                             vspace(3),
                             row({expanded(text(eleve.nomComplet(), style(11, pdf_couleurs::encre(), true))),
                                  text(QStringLiteral("Matricule : ") + eleve.matricule, style(9))},
                                 {.cross = CrossAlign::Center, .spacing = 10}),
                             vspace(3),
                             text(QStringLiteral("Année académique : ") + paiement.anneeAcademique,
                                  style(8, pdf_couleurs::gris())),
                         },
                         {.cross = CrossAlign::Stretch}),
                     cadre(std::nullopt));
}

// The table has a head row, one row per allocation in the payment's order, then the total. A
// payment without allocations still gives the head and the total.
pdf::ElementPtr RecuPaiementPdfGenerator::_ventilation(const Paiement& paiement,
                                                       const LibellesLignes& libelles) {
    using namespace pdf;
    const TextStyle styleTotal = style(10, pdf_couleurs::vert(), true);
    const QString total = CurrencyFormatter::format(paiement.montantTotal);

    // Designation and amount share the width 3 : 1, unless an amount would then break inside its
    // figures (a total of a million francs): the amount column then takes what its widest needs.
    const double largeur = PageFormat::a5().size.width() - 2 * kMarge;
    // Compares absolute values, so that a row of -50 000 weighs as much as one of 50 000.
    Montant plusGrand;
    for (const AllocationPaiement& allocation : paiement.allocations)
        plusGrand = std::max(plusGrand, allocation.montant.abs());
    // Measures with the styles the cells are drawn in; changing the style here or in _cellTexte
    // alone would make the width wrong. The minus sign is always counted, so a negative row fits
    // too. Padding, borders and one spare unit add 16 + 1 + 1 = 18. If a quarter of the width is
    // 95, a text of 70 needs 88 and the column stays at 95, while a text of 90 widens it to 108.
    const double requis = std::max(text(total, styleTotal)->naturalWidth(kUnbounded),
                                   text(QLatin1Char('-') + CurrencyFormatter::format(plusGrand), style(9))
                                       ->naturalWidth(kUnbounded)) +
                          2 * kPaddingCellule + 2 * kTrait + 1;
    TableSpec spec;
    // The label column is flexible and absorbs whatever the amount column takes.
    spec.columns = {TableColumn::flexible(), TableColumn::fixedWidth(std::max(largeur / 4, requis))};
    spec.border = TableBorder::all(kTrait, pdf_couleurs::grisClair());
    spec.cellPadding = EdgeInsets::symmetric(kPaddingCellule, 3);
    spec.verticalAlign = 0;
    spec.headerRows = 1;
    spec.repeatHeader = true;
    // The two extra places are for the head and total rows.
    spec.rows.reserve(paiement.allocations.size() + 2);
    spec.rows.push_back({.cells = {_cellEntete(QStringLiteral("Désignation"), TextAlign::Left),
                                   _cellEntete(QStringLiteral("Montant"), TextAlign::Right)},
                         .fill = pdf_couleurs::vert()});
    // Shading alternates from an unfilled first row: the second, fourth and so on are tinted. The
    // head row does not count.
    bool fonce = false;
    for (const AllocationPaiement& allocation : paiement.allocations) {
        // value() returns an empty string for an unknown id. After trimming, a label made of
        // spaces is treated the same way, and both fall back to the shortened id.
        const QString libelle = libelles.value(allocation.ligneTarifaireId).trimmed();
        TableRow ligne{
            .cells = {_cellTexte(!libelle.isEmpty() ? libelle
                                                    : QStringLiteral("Frais (ID ") +
                                                          _court(allocation.ligneTarifaireId) + QLatin1Char(')'),
                                 TextAlign::Left),
                      _cellTexte(CurrencyFormatter::format(allocation.montant), TextAlign::Right)}};
        if (fonce)
            ligne.fill = kFondClair;
        fonce = !fonce;
        spec.rows.push_back(std::move(ligne));
    }
    // The payment's own total, whatever the rows add up to.
    spec.rows.push_back({.cells = {textCell(QStringLiteral("TOTAL"), style(9, pdf_couleurs::encre(), true)),
                                   textCell(total, styleTotal, TextAlign::Right)},
                         .fill = kFondClair});
    return table(std::move(spec));
}

// Only the first letter is raised: "dix mille" becomes "Dix mille". The empty check is needed
// because indexing an empty string is out of range.
pdf::ElementPtr RecuPaiementPdfGenerator::_totalEnLettres(const QString& montantEnLettres) {
    using namespace pdf;
    QString lettres = montantEnLettres;
    if (!lettres.isEmpty())
        lettres[0] = lettres[0].toUpper();
    return container(
        richText({
            {QStringLiteral("Arrêté la présente quittance à la somme de : "), style(8, pdf_couleurs::gris())},
            {lettres, style(9, pdf_couleurs::encre(), true, true)},
            {QStringLiteral("."), style(9)},
        }),
        cadre(std::nullopt));
}

// The mode is always shown; reference and sender's phone are added only when the payment has them.
// Each field is expanded, so one, two or three of them fill the row without leaving a hole.
pdf::ElementPtr RecuPaiementPdfGenerator::_modePaiement(const Paiement& paiement) {
    using namespace pdf;
    Elements champs{
        expanded(_miniChamp(QStringLiteral("Mode de paiement"), paiement.mode.libelle(), true)),
    };
    if (paiement.referenceTransaction)
        champs.push_back(
            expanded(_miniChamp(QStringLiteral("Référence"), *paiement.referenceTransaction, true)));
    if (paiement.numeroTelephoneEmetteur)
        champs.push_back(
            expanded(_miniChamp(QStringLiteral("Tél. émetteur"), *paiement.numeroTelephoneEmetteur, false)));
    return container(row(std::move(champs)), cadre(std::nullopt));
}

// The payer's name is passed empty on purpose: the frame then ends at the signature line, while
// the cashier's name is printed under it.
pdf::ElementPtr RecuPaiementPdfGenerator::_signatures(const User& user) {
    using namespace pdf;
    return row({expanded(_cadreSignature(QStringLiteral("Le caissier"), nomCaissier(user))),
                expanded(_cadreSignature(QStringLiteral("Le payeur"), QString()))},
               {.spacing = 16});
}

// A small heading over its value. The label is put in capitals here, so callers pass it in normal
// case: "Date" prints as "DATE".
pdf::ElementPtr RecuPaiementPdfGenerator::_miniChamp(const QString& label, const QString& valeur, bool gras) {
    using namespace pdf;
    return column({
        text(label.toUpper(), style(6, pdf_couleurs::gris(), true)),
        vspace(2),
        text(valeur, style(9, pdf_couleurs::encre(), gras)),
    });
}

// The white text relies on the green fill that _ventilation gives the head row; in an unfilled row
// it would vanish on white paper.
pdf::TableCell RecuPaiementPdfGenerator::_cellEntete(const QString& texte, pdf::TextAlign align) {
    return pdf::textCell(texte, style(8, Qt::white, true), align);
}

// The size 9 used here is also the one _ventilation measures to set the amount column's width.
pdf::TableCell RecuPaiementPdfGenerator::_cellTexte(const QString& texte, pdf::TextAlign align) {
    return pdf::textCell(texte, style(9), align);
}

// Ids of up to 8 characters stay whole; longer ones keep their first 8 and gain an ellipsis:
// "abcdefghij" gives "abcdefgh…".
QString RecuPaiementPdfGenerator::_court(const QString& ligneTarifaireId) {
    if (ligneTarifaireId.size() <= 8)
        return ligneTarifaireId;
    return ligneTarifaireId.left(8) + QStringLiteral("…");
}

pdf::ElementPtr RecuPaiementPdfGenerator::_cadreSignature(const QString& titre, const QString& nom) {
    using namespace pdf;
    // The gap of 24 above the rule is the blank space for signing by hand.
    Elements bloc{
        text(titre, style(7, pdf_couleurs::gris(), true)),
        vspace(24),
        hrule(kTrait, pdf_couleurs::gris()),
    };
    if (!nom.isEmpty()) {
        bloc.push_back(vspace(3));
        bloc.push_back(text(nom, style(7, pdf_couleurs::gris())));
    }
    return column(std::move(bloc), {.cross = CrossAlign::Stretch});
}

} // namespace korvane
