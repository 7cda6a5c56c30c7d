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
const QColor kFondGris = pdf::rgb(0xEEEEEE);
const QColor kRougeMarque = pdf::rgb(0xF44336);

constexpr double kTaille = 8.5;
constexpr int kSegments = 60;

pdf::TextStyle style(double taille = kTaille, bool gras = false) {
    pdf::TextStyle s;
    s.size = taille;
    s.bold = gras;
    return s;
}

QString rempli(const std::optional<QString>& valeur) {
    return valeur.value_or(QString()).trimmed();
}

QString ouTiret(const QString& valeur) {
    return valeur.isEmpty() ? QStringLiteral("-") : valeur;
}

QString montant(qint64 valeur) {
    return CurrencyFormatter::formatDocument(valeur);
}

pdf::ElementPtr blocEtablissement(const QuittanceVacation& q) {
    pdf::Elements lignes;
    lignes.push_back(pdf::text(QStringLiteral("« ") + q.nom.toUpper() + QStringLiteral(" »"), style(11, true)));
    for (auto& l : lignesEnTete(q.enTete(), {pdf::TextAlign::Left, false, 7.5}))
        lignes.push_back(std::move(l));
    if (const QString adresse = rempli(q.adresse); !adresse.isEmpty())
        lignes.push_back(pdf::text(adresse.toUpper(), style(7)));
    if (const QString tel = rempli(q.telephone); !tel.isEmpty())
        lignes.push_back(pdf::text(QStringLiteral("Tél : ") + tel, style(7)));
    QStringList contacts;
    if (const QString email = rempli(q.email); !email.isEmpty())
        contacts << QStringLiteral("E-mail : ") + email;
    if (const QString site = rempli(q.siteWeb); !site.isEmpty())
        contacts << QStringLiteral("Site web : ") + site;
    if (!contacts.isEmpty())
        lignes.push_back(pdf::text(contacts.join(QStringLiteral("   ")), style(7)));
    return pdf::column(std::move(lignes));
}

pdf::TableCell cellule(const QString& texte, bool gras, pdf::TextAlign align = pdf::TextAlign::Left) {
    return pdf::textCell(texte, style(kTaille, gras), align);
}

pdf::ElementPtr tableau(const QuittanceVacation& q) {
    const auto droite = pdf::TextAlign::Right;
    pdf::TableSpec spec;
    spec.columns = {pdf::TableColumn::flexible(3), pdf::TableColumn::flexible(2), pdf::TableColumn::flexible(2),
                    pdf::TableColumn::flexible(2.4)};
    spec.border = pdf::TableBorder::all(0.5, kGrisFonce);
    spec.cellPadding = {4, 3, 4, 3};

    pdf::TableRow tete;
    tete.fill = kFondGris;
    tete.cells = {cellule(QStringLiteral("Structure"), true), cellule(QStringLiteral("Heures exécutées"), true, droite),
                  cellule(QStringLiteral("Taux horaire"), true, droite), cellule(QStringLiteral("Montant brut"), true, droite)};
    spec.rows.push_back(std::move(tete));

    for (const LigneQuittance& l : q.lignes) {
        pdf::TableRow r;
        r.cells = {cellule(l.libelle, false), cellule(heuresPdf(l.heures), false, droite),
                   cellule(l.taux ? montant(*l.taux) : QStringLiteral("-"), false, droite),
                   cellule(montant(l.montant), false, droite)};
        spec.rows.push_back(std::move(r));
    }
    if (q.lignes.size() >= 2) {
        pdf::TableRow total;
        total.cells = {cellule(QStringLiteral("Total"), true), cellule(heuresPdf(q.heures), true, droite),
                       cellule(QString(), true), cellule(montant(q.brut), true, droite)};
        spec.rows.push_back(std::move(total));
    }
    for (const LigneQuittance& l : q.retenues) {
        pdf::TableRow r;
        r.cells = {cellule(l.libelle, false), cellule(QString(), false), cellule(QString(), false),
                   cellule(QStringLiteral("- ") + montant(l.montant), false, droite)};
        spec.rows.push_back(std::move(r));
    }
    pdf::TableRow net;
    net.fill = kFondGris;
    net.cells = {cellule(QStringLiteral("NET PAYÉ"), true), cellule(QString(), true), cellule(QString(), true),
                 cellule(montant(q.net) + QStringLiteral(" FCFA"), true, droite)};
    spec.rows.push_back(std::move(net));
    return pdf::table(std::move(spec));
}

pdf::ElementPtr signature(const QString& titre, pdf::Elements suite) {
    pdf::TextStyle s = style(kTaille, true);
    s.underline = true;
    pdf::Elements bloc{pdf::text(titre, s, {pdf::TextAlign::Center})};
    for (auto& e : suite)
        bloc.push_back(std::move(e));
    return pdf::column(std::move(bloc), {.cross = pdf::CrossAlign::Center});
}

pdf::ElementPtr ligneDeCoupe() {
    pdf::Elements segments;
    for (int i = 0; i < kSegments; ++i)
        segments.push_back(pdf::expanded(
            pdf::padding({1.5, 0, 1.5, 0}, pdf::hrule(0.6, i % 2 == 0 ? kGrisMoyen : QColor(Qt::white)))));
    return pdf::padding({0, 8, 0, 8}, pdf::row(std::move(segments)));
}

} // namespace

pdf::ElementPtr QuittanceVacationPdfGenerator::ligneInfo(const QString& libelle, const QString& valeur) {
    return pdf::padding({0, 0, 0, 2},
                        pdf::row({pdf::sizedBox(92, std::nullopt, pdf::text(libelle, style())),
                                  pdf::expanded(pdf::text(valeur, style(kTaille, true)))}));
}

pdf::ElementPtr QuittanceVacationPdfGenerator::_exemplaire(const QuittanceVacation& q, const QString& libelle) {
    pdf::BoxStyle etiquette;
    etiquette.padding = {8, 2, 8, 2};
    etiquette.border = pdf::Border::all(0.6, kGrisFonce);

    pdf::TextStyle titre = style(12, true);
    titre.underline = true;

    QString mode = QStringLiteral("-");
    if (const QString code = rempli(q.mode); !code.isEmpty())
        mode = ModeVersement::libelleDe(code);
    if (const QString ref = rempli(q.referenceTransaction); !ref.isEmpty())
        mode += QStringLiteral("  (réf. ") + ref + QStringLiteral(")");
    const QString payeLe = q.datePaiement && q.datePaiement->isValid()
                               ? q.datePaiement->toString(QStringLiteral("dd/MM/yyyy"))
                               : QStringLiteral("-");

    pdf::Elements parties{
        pdf::row({pdf::expanded(blocEtablissement(q)), pdf::container(pdf::text(libelle, style(9, true)), etiquette)},
                 {.cross = pdf::CrossAlign::Start}),
        pdf::vspace(6),
        pdf::text(QStringLiteral("QUITTANCE DE PAIEMENT DE VACATIONS"), titre, {pdf::TextAlign::Center}),
        pdf::text(QStringLiteral("N° ") + q.numeroQuittance + QStringLiteral("  -  ") + q.periode, style(9.5, true),
                  {pdf::TextAlign::Center}),
        pdf::vspace(8),
        ligneInfo(QStringLiteral("Bénéficiaire :"), q.beneficiaire),
        ligneInfo(QStringLiteral("Discipline :"), ouTiret(rempli(q.discipline))),
        ligneInfo(QStringLiteral("Contrat :"), ouTiret(rempli(q.reference))),
        pdf::vspace(6),
        tableau(q),
        pdf::vspace(6),
        pdf::richText({{QStringLiteral("Arrêtée la présente quittance à la somme de : "), style()},
                       {sommeEnLettres(q.net), style(kTaille, true)}}),
        pdf::vspace(4),
        ligneInfo(QStringLiteral("Mode de paiement :"), mode),
        ligneInfo(QStringLiteral("Payé le :"), payeLe),
    };
    if (q.estAnnulee())
        parties.push_back(ligneInfo(QStringLiteral("ANNULÉE :"), ouTiret(rempli(q.motifAnnulation))));
    parties.push_back(pdf::spacer());
    parties.push_back(pdf::row(
        {signature(QStringLiteral("Le Comptable"), {pdf::vspace(34)}),
         signature(QStringLiteral("Le Bénéficiaire"),
                   {pdf::text(QStringLiteral("(« Pour acquit »)"), style(7), {pdf::TextAlign::Center}), pdf::vspace(26)})},
        {.main = pdf::MainAlign::SpaceEvenly}));

    pdf::BoxStyle cadre;
    cadre.padding = pdf::EdgeInsets::all(10);
    cadre.border = pdf::Border::all(0.8, kGrisFonce);
    pdf::ElementPtr copie = pdf::container(pdf::column(std::move(parties), {.cross = pdf::CrossAlign::Stretch}), cadre);
    if (!q.estAnnulee())
        return copie;

    pdf::TextStyle marque = style(60, true);
    marque.color = kRougeMarque;
    // Turned against the clock, so the word rises from left to right.
    return pdf::stack({pdf::stackFill(copie),
                       pdf::stackAt(pdf::Alignment::Center,
                                    pdf::opacity(0.35, pdf::rotated(-0.35, pdf::text(QStringLiteral("ANNULÉE"), marque))))});
}

pdf::Document QuittanceVacationPdfGenerator::document(const std::vector<QuittanceVacation>& quittances) const {
    pdf::Document doc;
    doc.info.title = quittances.size() == 1 ? QStringLiteral("Quittance ") + quittances.front().numeroQuittance
                                            : QStringLiteral("Quittances de vacations");
    doc.info.author = quittances.empty() ? QString() : quittances.front().nom;
    doc.info.creator = QStringLiteral("KORVANE");
    for (const QuittanceVacation& q : quittances) {
        pdf::Page page;
        page.format = pdf::PageFormat::a4();
        page.margins = {28, 22, 28, 22};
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
