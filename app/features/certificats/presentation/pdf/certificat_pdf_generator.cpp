/*
 * Turns one certificate into a single framed A4 page. `generer` lays out what `document` builds,
 * and `document` first reads the frozen values, then composes the title, the QR code, the
 * signature and the text, and finally stacks them over the watermark and the two frames. The
 * wording comes from the data frozen at issue, and the academic year from the issue date, while
 * the signature bears the printing day. The logo is taken from the bytes held by `LogoPdf`, so
 * these must be loaded beforehand for the image to appear.
 */
#include "features/certificats/presentation/pdf/certificat_pdf_generator.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_couleurs.h"
#include "core/utils/date_utils.h"
#include "framework/async/clock.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/image.h"
#include "framework/pdf/qr_code.h"
#include "framework/pdf/text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace korvane {

using namespace pdf;

namespace {

// Covers what the page's texts vary most; letter and line spacing are set afterwards on the
// returned copy.
TextStyle style(double taille, QColor couleur, bool gras = false, bool italique = false) {
    TextStyle s;
    s.size = taille;
    s.color = couleur;
    s.bold = gras;
    s.italic = italique;
    return s;
}

// A frozen value; present but not text fails the document.
QString fige(const DonneesFigees& donnees, const char* cle, const QString& defaut = {}) {
    return json::optionalText(donnees, cle).value_or(defaut);
}

// A plain date as written; a date-time on the local day it falls on, since one written in UTC
// late in the evening is already the next day here. QDate would read a date-time's first ten
// characters and miss its zone.
std::optional<QDate> dateIso(const QString& texte) {
    const QString t = texte.trimmed();
    // A plain ISO date such as "2024-08-31" has exactly 10 characters, so only longer texts are
    // tried as date-times. "2024-08-31T23:30:00Z" read at UTC+1 falls on 1 September, which moves
    // the academic year from 2023-2024 to 2024-2025.
    if (t.size() > 10) {
        const QDateTime moment = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (moment.isValid())
            return moment.toLocalTime().date();
    }
    // Also reached by a longer text that is no valid date-time, which gets a second chance as a
    // date.
    const QDate jour = QDate::fromString(t, Qt::ISODate);
    if (jour.isValid())
        return jour;
    return std::nullopt;
}

// Both the pointer and the bytes are tested, so a logo that was not loaded or came out empty gives
// the drawn disc instead of a broken image.
ElementPtr logo() {
    if (LogoPdf::octets && !LogoPdf::octets->isEmpty())
        return container(imageFromBytes(*LogoPdf::octets, ImageOptions{.width = 58, .height = 58}),
                         BoxStyle{.width = 58, .height = 58, .alignment = Alignment::Center});
    TextStyle kv = style(20, Qt::white, true);
    TextStyle marque = style(4.5, pdf_couleurs::dore(), true);
    marque.letterSpacing = 0.5;
    BoxStyle disque;
    disque.width = 54;
    disque.height = 54;
    disque.fill = pdf_couleurs::vert();
    disque.border = Border::all(2.5, pdf_couleurs::dore());
    // Half of the 54 width and height, which makes the square a circle.
    disque.radius = 27;
    disque.alignment = Alignment::Center;
    return container(column({text(QStringLiteral("KV"), kv), text(QStringLiteral("KORVANE"), marque)},
                            FlexOptions{.cross = CrossAlign::Center}),
                     disque);
}

// Chooses between the details frozen with the certificate and those `EnTeteEtablissement::pour`
// supplies for the name. The address or the subtitle decides: a certificate that froze only a
// telephone takes the `pour` branch and its telephone is not read. The test is on the presence of
// the key, not on its value.
EnTeteEtablissement enTeteDe(const DonneesFigees& d) {
    const QString nom = fige(d, "etablissementNom");
    if (!d.contains("etablissementAdresse") && !d.contains("etablissementSousTitre"))
        return EnTeteEtablissement::pour(nom);
    EnTeteEtablissement enTete;
    enTete.nom = nom;
    enTete.sousTitre = json::optionalText(d, "etablissementSousTitre");
    enTete.adresse = json::optionalText(d, "etablissementAdresse");
    enTete.telephone = json::optionalText(d, "etablissementTelephone");
    enTete.email = json::optionalText(d, "etablissementEmail");
    enTete.siteWeb = json::optionalText(d, "etablissementSiteWeb");
    return enTete;
}

ElementPtr ligneEnTete(const EnTeteEtablissement& enTete) {
    const QColor gris = pdf_couleurs::gris();
    Elements lignes{text(QStringLiteral("RÉPUBLIQUE DU NIGER"), style(12, pdf_couleurs::encre(), true)),
                    text(QStringLiteral("Fraternite - Travail - Progres"), style(8, gris, false, true)),
                    vspace(2),
                    text(QStringLiteral("Duvoduvav oz e'Rizazerur Nationale"), style(9, gris)),
                    text(enTete.nom, style(10, pdf_couleurs::vert(), true))};
    // The elements are moved out of the returned list, which is not used again.
    for (ElementPtr& ligne : lignesEnTete(enTete, LignesEnTeteOptions{.tailleSousTitre = 8}))
        lignes.push_back(std::move(ligne));
    // `expanded` gives the text column the width left beside the logo and the gap.
    return row({logo(), hspace(14), expanded(column(std::move(lignes)))}, FlexOptions{.cross = CrossAlign::Center});
}

} // namespace

CertificatPdfGenerator::CertificatPdfGenerator(QString adresseService)
    : adresseService_(std::move(adresseService)) {}

QString CertificatPdfGenerator::adresseVerification(const QString& numero) const {
    QString base = adresseService_;
    // Every trailing slash goes, so the path's own leading slash is not doubled; an empty base
    // ends the loop at once.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The number is trimmed as `VerifNotifier::verifier` trims a typed one, so the QR code and the
    // dialog ask about the same number.
    return base + QStringLiteral("/certificats/verify/") + http::pathSegment(numero.trimmed());
}

// Headings with their own capitals, kept apart from the labels of `libelleTypeCertificat`. An
// unknown type gives the plain "Certificat" here, where that function returns the code: a raw code
// must not become the heading of a printed document.
QString CertificatPdfGenerator::_titrePour(const QString& type) {
    static const std::vector<std::pair<QString, QString>> titres{
        {QStringLiteral("scolarite"), QStringLiteral("Certificat de Scolarité")},
        {QStringLiteral("inscription"), QStringLiteral("Certificat d'Inscription")},
        {QStringLiteral("reussite"), QStringLiteral("Certificat de Réussite")},
        {QStringLiteral("frequentation"), QStringLiteral("Certificat de Fréquentation")},
        {QStringLiteral("bonne_conduite"), QStringLiteral("Certificat de Bonne Conduite")},
        {QStringLiteral("radiation"), QStringLiteral("Certificat de Radiation")},
    };
    for (const auto& [code, titre] : titres)
        if (code == type)
            return titre;
    return QStringLiteral("Certificat");
}

QString CertificatPdfGenerator::_formatDate(const std::optional<QString>& valeur) {
    if (!valeur || valeur->isEmpty())
        return QStringLiteral("—");
    const QDate jour = QDate::fromString(valeur->trimmed(), Qt::ISODate);
    // The text is returned as received, untrimmed, so a birth date written in another form still
    // reaches the page.
    if (!jour.isValid())
        return *valeur;
    // The locale is explicit so that the month's name is French whatever the machine's language.
    return QLocale(QLocale::French, QLocale::France).toString(jour, QStringLiteral("d MMMM yyyy"));
}

QString CertificatPdfGenerator::_aujourdhui() {
    return QLocale(QLocale::French, QLocale::France)
        .toString(async::clock().nowLocal().date(), QStringLiteral("d MMMM yyyy"));
}

QString CertificatPdfGenerator::anneeAcademiqueDe(const std::optional<QString>& dateEmission) {
    const std::optional<QDate> jour = dateEmission ? dateIso(*dateEmission) : std::nullopt;
    if (!jour)
        return DateUtils::anneeAcademiqueCourante();
    // September opens a new year: 2025-02-10 has month 2, so the start is 2024 and the result
    // "2024-2025"; 2024-09-01 also starts in 2024 and gives the same year.
    const int debut = jour->month() < 9 ? jour->year() - 1 : jour->year();
    return QString::number(debut) + QLatin1Char('-') + QString::number(debut + 1);
}

Document CertificatPdfGenerator::document(const Certificat& c) const {
    const DonneesFigees& d = c.donneesFigees;
    // These reads come before any element is built, and a frozen value that is present but not
    // text throws out of `document` here.
    const QString nomEleve = fige(d, "nomEleve").toUpper();
    const QString prenoms = fige(d, "prenomsEleve");
    const QString matricule = fige(d, "matricule");
    const QString naissance = _formatDate(json::optionalText(d, "dateNaissance"));
    // The feminine ending, added to "né" and "inscrit" below: "F" or "féminin" gives "née" and
    // "inscrite"; an absent value or any other initial leaves the masculine.
    const QString feminin = fige(d, "sexe").toUpper().startsWith(QLatin1Char('F')) ? QStringLiteral("e") : QString();
    const QString classe = fige(d, "classe", QStringLiteral("—"));
    const QString etablissement = fige(d, "etablissementNom");
    // Used twice, in the opening sentence and under the signature line, so the fallback has to
    // read well in both places.
    const QString directeur = fige(d, "directeur", QStringLiteral("Le Chef d'établissement"));
    const EnTeteEtablissement enTete = enTeteDe(d);
    const QString titre = _titrePour(c.type);
    const QString aujourdhui = _aujourdhui();

    const QColor vert = pdf_couleurs::vert();
    const QColor encre = pdf_couleurs::encre();
    const QColor gris = pdf_couleurs::gris();
    TextStyle corps = style(12, encre);
    corps.lineSpacing = 4;
    TextStyle conclusion = style(12, encre, false, true);
    conclusion.lineSpacing = 4;
    TextStyle grandTitre = style(22, vert, true);
    grandTitre.letterSpacing = 1.5;
    const TextOptions centre{.align = TextAlign::Center};

    ElementPtr blocTitre =
        column({text(titre.toUpper(), grandTitre, centre), vspace(4), hrule(2, pdf_couleurs::dore(), 120), vspace(6),
                text(QStringLiteral("N°  ") + c.numero, style(11, gris), centre)},
               FlexOptions{.cross = CrossAlign::Center});

    // The code holds the verification address, not the certificate's data: whoever scans it gets
    // the service's answer for this number.
    ElementPtr verification =
        column({qrCode(adresseVerification(c.numero), 70, encre), vspace(4),
                text(QStringLiteral("Vérifiez ce document"), style(7, gris))},
               FlexOptions{.cross = CrossAlign::Center});
    ElementPtr signature =
        column({text(QStringLiteral("Fait à Vadidu, le ") + aujourdhui, style(10, encre)), vspace(4),
                text(QStringLiteral("Le Chef d'établissement"), style(11, encre, true)), vspace(36),
                hrule(0.6, gris, 170), vspace(2), text(directeur, style(9, gris))},
               FlexOptions{.cross = CrossAlign::Center});

    // The first `spacer` takes the free height and pushes the QR code and signature to the bottom;
    // the one inside the row pushes them to opposite sides. The year comes from the issue date, so
    // a certificate reprinted a year later still names the year it was issued for.
    ElementPtr contenu = column(
        {ligneEnTete(enTete), vspace(18), blocTitre, vspace(28),
         text(QStringLiteral("Je soussigné(e), ") + directeur + QStringLiteral(", Chef de l'établissement ") +
                  etablissement + QStringLiteral(", certifie que l'élève :"),
              corps),
         vspace(14), text(nomEleve + QLatin1Char(' ') + prenoms, style(16, encre, true), centre), vspace(14),
         text(QStringLiteral("né") + feminin + QStringLiteral(" le ") + naissance + QStringLiteral(", de matricule ") +
                  matricule + QStringLiteral(", est régulièrement inscrit") + feminin +
                  QStringLiteral(" en classe de ") + classe +
                  QStringLiteral(" au sein de notre établissement pour l'année académique ") +
                  anneeAcademiqueDe(c.dateEmission) + QLatin1Char('.'),
              corps),
         vspace(12),
         text(QStringLiteral("En foi de quoi, le présent certificat lui est délivré pour servir et valoir ce que de "
                             "droit."),
              conclusion),
         spacer(), row({verification, spacer(), signature}, FlexOptions{.cross = CrossAlign::End})},
        FlexOptions{.cross = CrossAlign::Stretch});

    // The two frames are containers without a child: they draw a border alone and take their size
    // from `stackFill`.
    BoxStyle cadreVert;
    cadreVert.border = Border::all(2, vert);
    cadreVert.radius = 6;
    BoxStyle cadreDore;
    cadreDore.border = Border::all(0.8, pdf_couleurs::dore());
    cadreDore.radius = 4;
    // 8/255 is about 3 % opacity, faint enough for the text to stay readable over it.
    ElementPtr filigrane = center(opacity(8.0 / 255.0, rotated(0.5, text(QStringLiteral("KORVANE"), style(90, vert, true)))));

    Page page;
    page.format = PageFormat::a4();
    page.margins = Margins::all(36);
    // Listed from back to front, the watermark first and the text last. The insets add to the 36
    // margin: the green frame sits 36 from the paper's edge, the gold one 41, the text 60, so that
    // the content clears both borders.
    page.content = stack({stackFill(filigrane), stackFill(container(nullptr, cadreVert)),
                          stackFill(padding(EdgeInsets::all(5), container(nullptr, cadreDore))),
                          stackFill(padding(EdgeInsets::all(24), contenu))});

    Document document;
    // The number in the title tells one certificate's file from another in a viewer; the type goes
    // into the subject.
    document.info.title = QStringLiteral("Certificat ") + c.numero;
    document.info.author = QStringLiteral("KORVANE");
    document.info.subject = titre;
    document.info.creator = QStringLiteral("KORVANE");
    document.addPage(std::move(page));
    return document;
}

LaidOutDocument CertificatPdfGenerator::generer(const Certificat& certificat) const {
    return document(certificat).layout();
}

} // namespace korvane
