/*
 * Lays out payslips as a PDF with one A4 page per slip, holding two side-by-side copies that
 * differ by their stamp text. The document method reads the clock once, then builds each copy from
 * top to bottom: employer header, period, employee details, amounts table, net pay, visa box and
 * closing notice. Amounts come from the slip as already computed; the arithmetic done here is
 * limited to the full-month base and the total of deductions. Missing or unreadable data gives a
 * blank, a dash or a fallback value, so a slip with gaps still prints.
 */
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/utils/currency_formatter.h"
#include "framework/async/clock.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

#include <QLocale>

#include <cmath>

namespace korvane {

namespace {

const QColor kGrisFonce = pdf::rgb(0x424242);
const QColor kGrisClairBulletin = pdf::rgb(0xD6D6D6);

// Default text size, and the fixed width of the label column that makes the values of successive
// info rows line up.
constexpr double kTaille = 8.6;
constexpr double kColonneLabels = 108;

QLocale francais() {
    return QLocale(QLocale::French, QLocale::France);
}

// An absent value becomes an empty string, which prints as nothing and passes the isEmpty tests
// used further down.
QString texteDe(const std::optional<QString>& valeur) {
    return valeur.value_or(QString());
}

pdf::TextStyle styleBulletin(double taille = kTaille, bool gras = false, bool italique = false) {
    pdf::TextStyle s;
    s.size = taille;
    s.bold = gras;
    s.italic = italique;
    return s;
}

// The locale is named explicitly so that day and month names come out in French whatever the
// machine's settings.
QString dateLongue(const QDate& date) {
    return francais().toString(date, QStringLiteral("dddd d MMMM yyyy"));
}

// Lookup is exact and case-sensitive. An absent or unknown code gives an empty string, so the slip
// shows a blank instead of the raw code.
QString libelleSituation(const std::optional<QString>& code) {
    static const QHash<QString, QString> kLibelles{
        {QStringLiteral("celibataire"), QStringLiteral("Célibataire")},
        {QStringLiteral("marie"), QStringLiteral("Marié (e)")},
        {QStringLiteral("divorce"), QStringLiteral("Divorcé (e)")},
        {QStringLiteral("veuf"), QStringLiteral("Veuf (ve)")},
    };
    return code ? kLibelles.value(*code) : QString();
}

// Labels that have a reserved row in the table, allowances first and then gains. The list is built
// on the first call and shared afterwards, so the returned reference stays valid. "Autre
// indemnité" is left out on purpose of the fixed rows: a line with that label can then go through
// the free-line loop in tableau, unless the gains list also contains it.
const QStringList& libellesFixes() {
    static const QStringList kLibelles = [] {
        QStringList l;
        for (const QString& libelle : ContratEmploi::libellesIndemnites())
            if (libelle != QStringLiteral("Autre indemnité"))
                l << libelle;
        return l + ContratEmploi::libellesGains();
    }();
    return kLibelles;
}

// The label has a fixed width and the value takes the rest of the row.
pdf::ElementPtr info(const QString& label, const QString& valeur) {
    return pdf::row({pdf::sizedBox(kColonneLabels, std::nullopt, pdf::text(label, styleBulletin())),
                     pdf::expanded(pdf::text(valeur, styleBulletin()))});
}

// Amounts arrive already formatted, so a caller leaves a column blank by passing an empty string,
// which a number could not express: zero would print as a figure.
pdf::TableRow ligneTable(const QString& rubrique, const QString& base, const QString& gains,
                         const QString& retenues, bool gras, bool italique) {
    const pdf::TextStyle s = styleBulletin(kTaille, gras, italique);
    return {{pdf::textCell(rubrique, s), pdf::textCell(base, s, pdf::TextAlign::Right),
             pdf::textCell(gains, s, pdf::TextAlign::Right),
             pdf::textCell(retenues, s, pdf::TextAlign::Right)}};
}

QString m(qint64 montant) {
    return CurrencyFormatter::formatDocument(montant);
}

// Row order is the reading order of the slip: gains, gross total, deductions with their
// intermediate bases, then the closing totals. Gross and net are taken from the slip and not
// summed from the rows, so a row skipped below does not change them.
pdf::ElementPtr tableau(const FichePaie& fiche) {
    std::vector<pdf::TableRow> rows;
    rows.push_back(ligneTable(QStringLiteral("RUBRIQUE"), QStringLiteral("BASE"), QStringLiteral("GAINS"),
                              QStringLiteral("RETENUES"), true, false));
    // The base column shows the salary for a full month, the gains column what is paid for the
    // days worked. With 150 000 paid for 15 days, the row reads 300 000 and 150 000.
    rows.push_back(
        ligneTable(QStringLiteral("Salaire de base"),
                   m(BulletinPaiePdfGenerator::baseMoisComplet(fiche.salaireBaseFcfa, fiche.joursTravailles)),
                   m(fiche.salaireBaseFcfa), {}, true, false));
    // Fixed labels get a row even when their amount is zero, so these rows keep the same place
    // from one slip to the next.
    for (const QString& libelle : libellesFixes()) {
        const qint64 somme = fiche.rubrique(libelle);
        rows.push_back(ligneTable(libelle, m(somme), m(somme), {}, false, false));
    }
    // Remaining lines come after the fixed ones, in the slip's own order. Amounts below 1,
    // negative ones included, are dropped, and so are labels already printed above, which would
    // otherwise appear twice.
    for (const LignePaie& l : fiche.lignes) {
        if (l.montantFcfa < 1 || l.libelle == QStringLiteral("Salaire de base") ||
            libellesFixes().contains(l.libelle))
            continue;
        rows.push_back(ligneTable(l.libelle, m(l.montantFcfa), m(l.montantFcfa), {}, false, false));
    }
    rows.push_back(ligneTable(QStringLiteral("Salaire total"), {}, m(fiche.brutFcfa), {}, true, false));
    rows.push_back(ligneTable(QStringLiteral("CNSS"), {}, {}, m(fiche.cnssSalarieFcfa), false, false));
    // The leading spaces indent the label. The amount is shown in the gains column but is not
    // added to any total here.
    rows.push_back(ligneTable(QStringLiteral("      Avantages en nature (*)"), {},
                              m(fiche.avantagesNatureFcfa), {}, false, false));
    // These intermediate figures go in the base column, in italics, because they are neither paid
    // nor withheld and must not read as part of either total.
    const std::pair<const char*, qint64> italiques[] = {
        {"RBG", fiche.rbgFcfa},
        {"Abattement 1", fiche.abattement1Fcfa},
        {"Abattement 2", fiche.abattement2Fcfa},
        {"RBGi", fiche.rbgiFcfa},
        {"Abattement 3", fiche.abattement3Fcfa},
        {"RNi", fiche.rniFcfa},
    };
    for (const auto& [libelle, montant] : italiques)
        rows.push_back(ligneTable(QString::fromUtf8(libelle), m(montant), {}, {}, false, true));
    rows.push_back(ligneTable(QStringLiteral("ITS"), {}, {}, m(fiche.itsFcfa), false, false));
    rows.push_back(ligneTable(QStringLiteral("Avances"), {}, {}, m(fiche.avancesFcfa), false, false));
    rows.push_back(
        ligneTable(QStringLiteral("Autres retenues"), {}, {}, m(fiche.autresRetenuesFcfa), false, false));
    // Wrapping sum: the web service's figures are laid out, never refused.
    const qint64 retenues = qint64(quint64(fiche.cnssSalarieFcfa) + quint64(fiche.itsFcfa) +
                                   quint64(fiche.avancesFcfa) + quint64(fiche.autresRetenuesFcfa));
    rows.push_back(
        ligneTable(QStringLiteral("TOTAL GAINS/RETENUES"), {}, m(fiche.brutFcfa), m(retenues), true, false));

    pdf::TableSpec spec;
    // The widths are shares of 5.8 in total, so the label column takes about 39 % of the table.
    // There must be one entry for each cell produced by ligneTable.
    spec.columns = {pdf::TableColumn::flexible(2.25), pdf::TableColumn::flexible(1.1),
                    pdf::TableColumn::flexible(1.1), pdf::TableColumn::flexible(1.35)};
    spec.rows = std::move(rows);
    const pdf::BorderSide cadre{0.8, kGrisFonce};
    spec.border.left = spec.border.top = spec.border.right = spec.border.bottom = cadre;
    spec.border.verticalInside = {0.5, kGrisFonce};
    spec.cellPadding = pdf::EdgeInsets::symmetric(3, 1.2);
    // The first row pushed above is the header, so it has to stay first in the list.
    spec.headerRows = 1;
    spec.repeatHeader = false;
    return pdf::table(std::move(spec));
}

// Address, telephone and contacts are trimmed and skipped when blank, so they leave no empty line.
// The employer number is treated differently: its caption is printed even without a value.
pdf::ElementPtr enTete(const EtablissementPaie& etablissement) {
    pdf::Elements lignes;
    lignes.push_back(pdf::text(QStringLiteral("« ") + etablissement.nom + QStringLiteral(" »"),
                               styleBulletin(12, true), {pdf::TextAlign::Center}));
    for (auto& l : lignesEnTete(etablissement.enTete(), {pdf::TextAlign::Center, false, 7}))
        lignes.push_back(std::move(l));
    lignes.push_back(pdf::vspace(3));
    const QString adresse = texteDe(etablissement.adresse).trimmed();
    if (!adresse.isEmpty())
        lignes.push_back(pdf::text(adresse.toUpper(), styleBulletin()));
    const QString telephone = texteDe(etablissement.telephone).trimmed();
    if (!telephone.isEmpty())
        lignes.push_back(pdf::text(QStringLiteral("Tél.  ") + telephone, styleBulletin()));
    // E-mail and web site share one line. Joining a list puts the separator between them just when
    // both are present.
    QStringList contacts;
    if (const QString email = texteDe(etablissement.email).trimmed(); !email.isEmpty())
        contacts << QStringLiteral("E-mail : ") + email;
    if (const QString site = texteDe(etablissement.siteWeb).trimmed(); !site.isEmpty())
        contacts << QStringLiteral("Site web : ") + site;
    if (!contacts.isEmpty())
        lignes.push_back(pdf::text(contacts.join(QStringLiteral("   ")), styleBulletin()));
    pdf::TextStyle souligne = styleBulletin();
    souligne.underline = true;
    lignes.push_back(pdf::row({pdf::text(QStringLiteral("N° EMPLOYEUR :"), souligne), pdf::hspace(6),
                               pdf::text(texteDe(etablissement.numeroEmployeur), styleBulletin(kTaille, true))}));
    lignes.push_back(pdf::vspace(3));
    lignes.push_back(pdf::text(QStringLiteral("BULLETIN INDIVIDUEL DE SALAIRE"), styleBulletin(9.5, true),
                               {pdf::TextAlign::Center}));
    pdf::BoxStyle cadre;
    cadre.padding = pdf::EdgeInsets::all(4);
    cadre.border = pdf::Border::all(0.8, kGrisFonce);
    return pdf::container(pdf::column(std::move(lignes), {.cross = pdf::CrossAlign::Stretch}), cadre);
}

} // namespace

// Expects a "yyyy-MM" month and returns its first and last day as text. Going forward one month
// and back one day finds the end without a table of lengths: from 1 February it reaches 1 March,
// then 28 or 29 February depending on the year.
std::pair<QString, QString> periodePdf(const QString& moisPaie) {
    QDate debut = QDate::fromString(moisPaie + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    QDate fin;
    if (debut.isValid()) {
        fin = debut.addMonths(1).addDays(-1);
    } else {
        // A month that cannot be parsed falls back on the current date, so the slip is still
        // produced.
        debut = async::clock().nowLocal().date();
        fin = QDate(debut.year(), debut.month(), debut.daysInMonth());
    }
    const QString motif = QStringLiteral("dd-MMM-yy");
    return {francais().toString(debut, motif), francais().toString(fin, motif)};
}

// Scales a part-month salary up to 30 days: 130 000 for 26 days gives 150 000. The negated test
// also catches NaN, for which each comparison is false. Zero, negative counts and 30 days or more
// return the salary unchanged, which also rules out a division by zero.
qint64 BulletinPaiePdfGenerator::baseMoisComplet(qint64 salaireBaseFcfa, double joursTravailles) {
    if (!(joursTravailles > 0 && joursTravailles < 30))
        return salaireBaseFcfa;
    // The cast comes before the multiplication, so salary times 30 is computed in floating point
    // and cannot overflow a 64-bit integer. Rounding is to the nearest unit: 100 000 for 7 days
    // gives 428 571.43, then 428 571.
    const long double base = static_cast<long double>(salaireBaseFcfa) * 30 / joursTravailles;
    const long double arrondi = std::round(base);
    // Tiny day counts push the quotient past 64 bits; the conversion would be undefined.
    if (!std::isfinite(arrondi) || arrondi >= 0x1p63L || arrondi < -0x1p63L)
        return salaireBaseFcfa;
    // The range test is uneven because -2^63 fits in a qint64 while 2^63 does not.
    return static_cast<qint64>(arrondi);
}

// Whole counts print without decimals, others with a comma: 26.0 gives "26" and 12.5 gives "12,5".
// The 1e15 limit keeps the integer cast in range; larger and non-finite values take the general
// format below. QString::number ignores the locale and writes a dot, hence the replacement.
QString BulletinPaiePdfGenerator::jours(double joursTravailles) {
    if (std::isfinite(joursTravailles) && joursTravailles == std::trunc(joursTravailles) &&
        std::abs(joursTravailles) < 1e15)
        return QString::number(static_cast<qint64>(joursTravailles));
    return QString::number(joursTravailles, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Builds one half of the page. The date is passed in instead of read here, so that both copies
// bear the same one.
pdf::ElementPtr BulletinPaiePdfGenerator::_exemplaire(const FichePaie& fiche,
                                                      const EtablissementPaie& etablissement,
                                                      const QDateTime& date, const QString& label) {
    pdf::Elements blocs;
    blocs.push_back(enTete(etablissement));

    blocs.push_back(pdf::vspace(5));
    const auto [premier, dernier] = periodePdf(fiche.moisPaie);
    pdf::TextStyle titrePeriode = styleBulletin(kTaille, false, true);
    titrePeriode.underline = true;
    blocs.push_back(pdf::center(pdf::row({pdf::text(QStringLiteral("Période du:"), titrePeriode),
                                          pdf::hspace(6), pdf::text(premier, styleBulletin()), pdf::hspace(14),
                                          pdf::text(QStringLiteral("au:"), titrePeriode), pdf::hspace(6),
                                          pdf::text(dernier, styleBulletin())},
                                         {.shrinkWrap = true})));

    blocs.push_back(pdf::vspace(4));
    // Without an attached employee the identifier stands in for the name, so the slip can still be
    // matched to someone.
    const QString nom = fiche.employe ? fiche.employe->nomBulletin() : fiche.employeId;
    blocs.push_back(pdf::text(nom, styleBulletin(11, true), {pdf::TextAlign::Center}));

    blocs.push_back(pdf::vspace(6));
    // Points into the slip, which outlives this call; null when no employee is attached, so each
    // direct use below tests it first.
    const Employe* e = fiche.employe ? &*fiche.employe : nullptr;
    // Takes a pointer to member so that one helper serves every optional text field. A missing
    // employee and a missing field both give an empty string.
    const auto champ = [e](std::optional<QString> Employe::*membre) {
        return e ? texteDe(e->*membre) : QString();
    };
    const QString rib = champ(&Employe::rib);
    QString embauche;
    if (e && e->dateEmbauche) {
        // The first ten characters are the date part of an ISO timestamp, so "yyyy-MM-ddTHH:mm"
        // parses like a plain date. An invalid date leaves the field blank.
        if (const QDate d = QDate::fromString(e->dateEmbauche->left(10), Qt::ISODate); d.isValid())
            embauche = dateLongue(d);
    }
    blocs.push_back(info(QStringLiteral("Adresse:"), champ(&Employe::adresse).toUpper()));
    blocs.push_back(info(QStringLiteral("N° Sécurité sociale:"), champ(&Employe::cnss)));
    // An empty account number prints as a dash, while the other missing fields stay blank.
    blocs.push_back(info(QStringLiteral("N° Cpte bancaire"), rib.isEmpty() ? QStringLiteral("-") : rib));
    blocs.push_back(info(QStringLiteral("Service:"), champ(&Employe::service)));
    blocs.push_back(info(QStringLiteral("Fonction:"), e ? e->fonction.toUpper() : QString()));
    blocs.push_back(info(QStringLiteral("Catégorie:"), champ(&Employe::categorie)));
    blocs.push_back(info(QStringLiteral("Situation matrim.:"),
                         e ? libelleSituation(e->situationMatrimoniale) : QString()));
    // A missing employee gives a blank, since printing 0 would state that there are no children.
    blocs.push_back(
        info(QStringLiteral("Nombre d'enfants:"), e ? QString::number(e->nombreEnfants) : QString()));
    blocs.push_back(info(QStringLiteral("Date d'embauche:"), embauche));

    blocs.push_back(pdf::vspace(4));
    blocs.push_back(
        pdf::row({pdf::text(QStringLiteral("Jours travaillés (sur 30) :"), styleBulletin()), pdf::hspace(4),
                  pdf::text(jours(fiche.joursTravailles), styleBulletin(9, true)), pdf::hspace(60)},
                 {.cross = pdf::CrossAlign::End, .shrinkWrap = true}));

    blocs.push_back(pdf::vspace(3));
    blocs.push_back(tableau(fiche));
    blocs.push_back(pdf::vspace(2));
    blocs.push_back(pdf::text(QStringLiteral("Arrondi de paie"), styleBulletin(7)));

    blocs.push_back(pdf::vspace(6));
    blocs.push_back(pdf::row({pdf::text(QStringLiteral("SALAIRE NET"), styleBulletin(11, true)), pdf::spacer(),
                              pdf::text(m(fiche.netFcfa), styleBulletin(13, true)), pdf::hspace(40)},
                             {.cross = pdf::CrossAlign::Center}));

    blocs.push_back(pdf::vspace(8));
    pdf::TextStyle marque = styleBulletin(30);
    marque.color = kGrisClairBulletin;
    marque.letterSpacing = 4;
    pdf::BoxStyle boite;
    boite.height = 80;
    boite.border = pdf::Border::all(0.8, kGrisFonce);
    // The visa box layers the large grey stamp text with two captions. The date under the visa is
    // the day of generation, not a date from the pay period.
    blocs.push_back(pdf::container(
        pdf::stack({pdf::stackFill(pdf::sizedBox(std::nullopt, 80)),
                    pdf::stackAt(pdf::Alignment::Center, pdf::text(label, marque)),
                    pdf::stackAt(pdf::Alignment::TopLeft,
                                 pdf::padding({5, 4, 0, 0}, pdf::text(QStringLiteral("Pour visa"), styleBulletin()))),
                    pdf::stackAt(pdf::Alignment::BottomCenter,
                                 pdf::padding({0, 0, 0, 4}, pdf::text(QStringLiteral("Vadidu le,    ") +
                                                                          dateLongue(date.date()),
                                                                      styleBulletin())))}),
        boite));

    pdf::BoxStyle bande;
    bande.padding = pdf::EdgeInsets::symmetric(3, 3);
    // There is no top edge because the band sits directly under the visa box, whose bottom edge
    // already draws that line.
    bande.border.left = bande.border.right = bande.border.bottom = {0.8, kGrisFonce};
    blocs.push_back(pdf::container(
        pdf::text(QStringLiteral("DANS VOTRE INTERET CONSERVEZ CE BULLETIN DE PAIE SANS LIMITATION DE DUREE"),
                  styleBulletin(7.5), {pdf::TextAlign::Center}),
        bande));

    return pdf::column(std::move(blocs), {.cross = pdf::CrossAlign::Stretch});
}

pdf::Document BulletinPaiePdfGenerator::document(const EtablissementPaie& etablissement,
                                                 const std::vector<FichePaie>& fiches) const {
    // Read once for the whole batch, so a run that crosses midnight still carries a single date.
    const QDateTime date = async::clock().nowLocal();
    pdf::Document doc;
    // A single slip is titled by its number, a batch by the month of its first slip, even if later
    // ones differ. The empty test is needed because front() on an empty vector is undefined; such
    // a document gets a title but no page.
    if (fiches.size() == 1)
        doc.info.title = QStringLiteral("Bulletin ") + fiches.front().numero;
    else
        doc.info.title =
            QStringLiteral("Bulletins de paie ") + (fiches.empty() ? QString() : fiches.front().moisPaie);
    doc.info.author = etablissement.nom;
    doc.info.subject = QStringLiteral("Bulletin individuel de salaire");
    doc.info.creator = QStringLiteral("KORVANE");
    for (const FichePaie& fiche : fiches) {
        pdf::Page page;
        page.format = pdf::PageFormat::a4();
        page.margins = {18, 22, 18, 18};
        // Both halves expand equally and start at the top, so the two copies stay level with each
        // other.
        page.content =
            pdf::row({pdf::expanded(_exemplaire(fiche, etablissement, date, QStringLiteral("ORIGINAL"))),
                      pdf::expanded(_exemplaire(fiche, etablissement, date, QStringLiteral("COPIE")))},
                     {.cross = pdf::CrossAlign::Start, .spacing = 14});
        doc.addPage(std::move(page));
    }
    return doc;
}

pdf::LaidOutDocument BulletinPaiePdfGenerator::generer(const EtablissementPaie& etablissement,
                                                       const std::vector<FichePaie>& fiches) const {
    return document(etablissement, fiches).layout();
}

} // namespace korvane
