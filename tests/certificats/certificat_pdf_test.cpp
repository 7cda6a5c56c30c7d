/*
 * Checks the printed certificate at several levels: the text items of the generated document, the
 * text and properties read back from the PDF, the pixels of the rendered page and the QR code
 * decoded by an outside program. The tests start from one sample certificate, change a few frozen
 * values and generate the document again. The clock, the logo bytes and the current establishment
 * header are shared state that the generator depends on, so the fixture sets them before each test
 * and puts them back afterwards.
 */
#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/logo_pdf.h"
#include "features/certificats/presentation/pdf/certificat_pdf_generator.h"
#include "framework/async/clock.h"
#include "framework/json/json_error.h"
#include "support/pdf_reader.h"
#include "support/time_zone.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace korvane;
using namespace korvane::test;

namespace {

using Json = nlohmann::ordered_json;

// The sample certificate, with extra laid over its frozen data: a null removes the key and another
// value replaces or adds it. Thus {"sexe", nullptr} gives a certificate without a sex, and
// {"matricule", 12} puts a number where a text stood.
Certificat awa(const Json& extra = Json::object()) {
    Certificat c;
    c.id = QStringLiteral("cert_1");
    c.numero = QStringLiteral("CERT-2026-000001");
    c.type = QStringLiteral("scolarite");
    c.dateEmission = QStringLiteral("2025-10-02");
    c.donneesFigees = {{"nomEleve", "Diallo"},      {"prenomsEleve", "Awa"},   {"matricule", "M-12"},
                       {"dateNaissance", "2012-03-05"}, {"sexe", "F"},         {"classe", "6e A"},
                       {"etablissementNom", "Complexe scolaire Les Palmiers"}, {"directeur", "Moussa Kane"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().is_null())
            c.donneesFigees.erase(it.key());
        else
            c.donneesFigees[it.key()] = it.value();
    }
    return c;
}

// The document's text as poppler reads it, on one line.
QString texte(const Certificat& c, const QString& adresse = QStringLiteral("https://api.korvane.test/api/")) {
    const PdfReader pdf(CertificatPdfGenerator(adresse).generer(c).toPdf());
    // Line breaks and runs of blanks become single spaces, so an expected sentence is found
    // wherever the paragraph wraps.
    return pdf.text(0).simplified();
}

// Empties the two static values while keeping what they held, so the tests begin without a logo or
// a current header, whatever ran before. The clock is declared before the scope that uses it and
// so outlives it.
class CertificatPdf : public ::testing::Test {
protected:
    async::FixedClock horloge{QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC)};
    async::ScopedClock utilise{horloge};
    std::optional<QByteArray> logoAvant = std::exchange(LogoPdf::octets, std::nullopt);
    std::optional<EnTeteEtablissement> enTeteAvant = std::exchange(EnTeteEtablissement::courant, std::nullopt);

    // Runs after a failed ASSERT too, so a test that sets a logo or a header cannot affect the
    // next one.
    ~CertificatPdf() override {
        LogoPdf::octets = logoAvant;
        EnTeteEtablissement::courant = enTeteAvant;
    }
};

} // namespace

TEST_F(CertificatPdf, TheAttestationFollowsTheFrozenData) {
    const QString plein = texte(awa());
    for (const char* attendu :
         {"CERTIFICAT DE SCOLARITÉ", "N° CERT-2026-000001", "RÉPUBLIQUE DU NIGER", "Fraternite - Travail - Progres",
          "Duvoduvav oz e'Rizazerur Nationale",
          "Je soussigné(e), Moussa Kane, Chef de l'établissement Complexe scolaire Les Palmiers, certifie que l'élève :",
          "DIALLO Awa", "née le 5 mars 2012, de matricule M-12, est régulièrement inscrite en classe de 6e A",
          "pour l'année académique 2025-2026.", "En foi de quoi, le présent certificat lui est délivré",
          "Vérifiez ce document", "Fait à Vadidu, le 5 mars 2026", "KV"})
        EXPECT_TRUE(plein.contains(QString::fromUtf8(attendu))) << attendu << "\n" << plein.toStdString();

    struct Case {
        const char* name;
        Json extra;
        const char* attendu;
    };
    // The feminine form is expected for "f" and "Féminin" as well as "F", and a missing sex gives
    // the masculine. The masculine rows run on to "inscrit en", which "inscrite en" would not
    // match. A birth date in another format is printed as stored, while a missing date or class
    // becomes a dash.
    const std::vector<Case> cases{
        {"sex f", {{"sexe", "f"}}, "née le 5 mars 2012, de matricule M-12, est régulièrement inscrite"},
        {"sex Féminin", {{"sexe", "Féminin"}}, "née le"},
        {"sex M", {{"sexe", "M"}}, "né le 5 mars 2012, de matricule M-12, est régulièrement inscrit en"},
        {"sex absent", {{"sexe", nullptr}}, "né le 5 mars 2012, de matricule M-12, est régulièrement inscrit en"},
        {"birth date as stored", {{"dateNaissance", "05/03/2012"}}, "le 05/03/2012, de"},
        {"no birth date", {{"dateNaissance", nullptr}}, "le —, de"},
        {"no class", {{"classe", nullptr}}, "en classe de — au sein"},
        {"no head", {{"directeur", nullptr}}, "Je soussigné(e), Le Chef d'établissement, Chef de l'établissement"},
    };
    for (const Case& c : cases) {
        const QString lu = texte(awa(c.extra));
        EXPECT_TRUE(lu.contains(QString::fromUtf8(c.attendu))) << c.name << "\n" << lu.toStdString();
    }

    // Without a head, the signature line is signed by the function.
    const auto sansDirecteur = CertificatPdfGenerator(QStringLiteral("http://h/")).generer(awa({{"directeur", nullptr}}));
    // Reads the items of the document itself, where each text stands alone. In the page's full
    // text the same words also occur in the opening sentence, so finding them there would prove
    // nothing about the signature.
    const auto lignes = sansDirecteur.pages.at(0).textItems();
    EXPECT_EQ(lignes.back().text, "Le Chef d'établissement");
}

TEST_F(CertificatPdf, TitlesHeaderAndProperties) {
    // Only the title depends on the type; the sentence about enrolment is the same for a
    // radiation.
    Certificat radiation = awa();
    radiation.type = QStringLiteral("radiation");
    const QString lu = texte(radiation);
    EXPECT_TRUE(lu.contains("CERTIFICAT DE RADIATION"));
    EXPECT_TRUE(lu.contains("est régulièrement inscrite en classe de 6e A")) << "the same attestation";
    // An unknown type still gives a document, under the general title.
    Certificat inconnu = awa();
    inconnu.type = QStringLiteral("xyz");
    EXPECT_TRUE(texte(inconnu).contains("N° CERT-2026-000001"));
    EXPECT_EQ(CertificatPdfGenerator::_titrePour("xyz"), "Certificat");
    // The item must equal the single word. A search in the page text could not tell it from a
    // longer title that begins the same way.
    const auto titres = CertificatPdfGenerator(QStringLiteral("http://h/")).generer(inconnu).pages.at(0).textItems();
    EXPECT_TRUE(std::any_of(titres.begin(), titres.end(), [](const auto& t) { return t.text == "CERTIFICAT"; }));

    // The title property is built from the number and the subject from the type.
    const PdfReader pdf(CertificatPdfGenerator(QStringLiteral("http://h/")).generer(awa()).toPdf());
    EXPECT_EQ(pdf.info("Title"), "Certificat CERT-2026-000001");
    EXPECT_EQ(pdf.info("Author"), "KORVANE");
    EXPECT_EQ(pdf.info("Subject"), "Certificat de Scolarité");
    EXPECT_EQ(pdf.pageCount(), 1);

    // The current header adds its address only when its name equals the frozen establishment name,
    // so the certificate of "Autre école" must not show it. Once the certificate has frozen header
    // details of its own, those are used even though the names match.
    EnTeteEtablissement courant;
    courant.nom = QStringLiteral("Complexe scolaire Les Palmiers");
    courant.adresse = QStringLiteral("Quartier Plateau");
    EnTeteEtablissement::courant = courant;
    EXPECT_TRUE(texte(awa()).contains("Quartier Plateau")) << "the current header when the names match";
    EXPECT_FALSE(texte(awa({{"etablissementNom", "Autre école"}})).contains("Quartier Plateau"));
    const QString fige = texte(awa({{"etablissementSousTitre", "Enseignement général"}, {"etablissementTelephone", "+227 90"}}));
    EXPECT_TRUE(fige.contains("ENSEIGNEMENT GÉNÉRAL")) << fige.toStdString();
    EXPECT_TRUE(fige.contains("+227 90"));
    EXPECT_FALSE(fige.contains("Quartier Plateau")) << "the frozen header wins";
}

TEST_F(CertificatPdf, LogoOrRoundelAndAFrozenNumberFails) {
    // Needs the real logo file at this path; the test stops here if it cannot be opened.
    QFile fichier(LogoPdf::chemin);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    LogoPdf::octets = fichier.readAll();
    // In the text read back, the roundel's letters come just before the name. With the logo, an
    // image takes their place and the pair is no longer found.
    EXPECT_FALSE(texte(awa()).contains(QStringLiteral("KV KORVANE"))) << "the logo replaces the roundel";
    LogoPdf::octets.reset();
    EXPECT_TRUE(texte(awa()).contains(QStringLiteral("KV KORVANE")));

    // A missing value has a replacement on the page, but a value of the wrong type is not
    // converted: it throws, and the message must name the key so that the faulty data can be
    // found.
    try {
        CertificatPdfGenerator(QStringLiteral("http://h/")).generer(awa({{"matricule", 12}}));
        ADD_FAILURE() << "a frozen number must fail the document";
    } catch (const json::JsonShapeError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("matricule")) << e.what();
    }
}

// Without a logo the roundel's monogram is written in white on its green disc. (Compiled beside
// another document's style helper, it once took that helper's overload: black italic.)
TEST_F(CertificatPdf, TheRoundelsMonogramIsWhiteOnItsGreenDisc) {
    LogoPdf::octets.reset();
    const PdfReader pdf(CertificatPdfGenerator(QStringLiteral("http://h/")).generer(awa()).toPdf());
    // The box of the word says where to look in the picture. The word must occur once, or the area
    // examined could be another one.
    const std::vector<PdfWord> kv = pdf.find(0, QStringLiteral("KV"));
    ASSERT_EQ(kv.size(), 1u);
    // Boxes are in points, 72 to the inch, and the page is rendered at 144 dots per inch. A word
    // at 100 points therefore starts at pixel 200.
    const double echelle = 144.0 / 72.0;
    const QImage page = pdf.render(0, 144);
    const QRect zone = QRectF(kv[0].box.topLeft() * echelle, kv[0].box.size() * echelle).toRect();
    // A pixel counts as white or dark only if its three channels agree, so the green of the disc
    // and the blended edges of the letters fall in neither count.
    int blancs = 0, sombres = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            blancs += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            sombres += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(blancs, 20) << "white letters";
    EXPECT_EQ(sombres, 0) << "no dark ink on the disc";
}

TEST_F(CertificatPdf, TheYearIsTheCertificatesAndTheDayThePrintingOne) {
    struct Case {
        std::optional<QString> emission;
        const char* annee;
    };
    // The school year changes on 1 September: 31 August 2025 still belongs to 2024-2025 and the
    // next day to 2025-2026. Without a date, or with one that cannot be read, the clock decides: 5
    // March 2026 gives 2025-2026.
    const std::vector<Case> cases{
        {QStringLiteral("2024-10-02"), "2024-2025"}, {QStringLiteral("2024-10-02T09:15:00Z"), "2024-2025"},
        {QStringLiteral("2025-08-31"), "2024-2025"}, {QStringLiteral("2025-09-01"), "2025-2026"},
        {std::nullopt, "2025-2026"},                 {QStringLiteral("hier"), "2025-2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertificatPdfGenerator::anneeAcademiqueDe(c.emission), c.annee) << c.emission.value_or("<absent>").toStdString();

    Certificat ancien = awa();
    ancien.dateEmission = QStringLiteral("2024-10-02T09:15:00Z");
    const QString premier = texte(ancien);
    // The same certificate is printed again six months later. The new day would itself fall in
    // 2026-2027, so a year taken from the clock would show up in the second text.
    horloge.set(QDateTime(QDate(2026, 9, 14), QTime(10, 0), Qt::UTC));
    const QString second = texte(ancien);
    EXPECT_TRUE(premier.contains("Fait à Vadidu, le 5 mars 2026"));
    EXPECT_TRUE(second.contains("Fait à Vadidu, le 14 septembre 2026"));
    for (const QString& lu : {premier, second})
        EXPECT_TRUE(lu.contains("pour l'année académique 2024-2025.")) << lu.toStdString();
}

// An issue date with a zone counts on the local day it falls on; a plain date as written. In
// Niamey (UTC+1) 23:30 UTC on 31 August is already 1 September, the next year.
TEST_F(CertificatPdf, AnIssueTimeWithAZoneCountsOnItsLocalDay) {
    // Set before any date is read, because the expected years depend on the local zone.
    const ScopedTimeZone niamey("Africa/Niamey");
    struct Case {
        const char* emission;
        const char* annee;
    };
    // Each time with a zone is first moved to local time. 23:30 at +01:00 is 23:30 in Niamey,
    // still August. 23:30 at -01:00 is 01:30 on 1 September there, the next school year. 00:30 on
    // 1 September at +02:00 is 23:30 on 31 August, the year before. The last row has no zone and
    // keeps its written day.
    const Case cases[] = {
        {"2024-08-31T23:30:00Z", "2024-2025"},      {"2024-08-31T23:30:00.000Z", "2024-2025"},
        {"2024-08-31", "2023-2024"},                {"2024-08-31T23:30:00+01:00", "2023-2024"},
        {"2024-08-31T23:30:00-01:00", "2024-2025"}, {"2024-09-01T00:30:00+02:00", "2023-2024"},
        {"2024-08-31T23:30:00", "2023-2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertificatPdfGenerator::anneeAcademiqueDe(QString::fromLatin1(c.emission)), c.annee) << c.emission;

    // The same rule, followed through to the printed sentence.
    Certificat nuit = awa();
    nuit.dateEmission = QStringLiteral("2024-08-31T23:30:00Z");
    EXPECT_TRUE(texte(nuit).contains("pour l'année académique 2024-2025.")) << texte(nuit).toStdString();
}

TEST_F(CertificatPdf, TheQrCodeLeadsToTheEncodedNumber) {
    // Decoding the code as a phone would is the point of the test, so a machine without the tool
    // fails instead of skipping it.
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is installed by scripts/install-deps.sh";
    struct Case {
        QString base;
        QString numero;
        QString attendu;
    };
    // A base address with or without a final slash must give a single slash before the path. The
    // number is trimmed and then encoded: in " A/B#1 " the slash becomes %2F and the hash %23,
    // otherwise they would split the path or start a fragment.
    const std::vector<Case> cases{
        {"https://api.korvane.test/api/", "CERT-2026-000001", "https://api.korvane.test/api/certificats/verify/CERT-2026-000001"},
        {"https://api.korvane.test/api", " A/B#1 ", "https://api.korvane.test/api/certificats/verify/A%2FB%231"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        Certificat cert = awa();
        cert.numero = c.numero;
        const PdfReader pdf(CertificatPdfGenerator(c.base).generer(cert).toPdf());
        // Each case writes over the same picture, and the folder goes away with its QTemporaryDir.
        const QString image = dir.filePath(QStringLiteral("page.png"));
        ASSERT_TRUE(pdf.render(0, 200).save(image));
        QProcess process;
        // With --raw the tool prints the content without the kind of code in front; the line end
        // after it is trimmed before the comparison.
        process.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), image});
        // False as well when the tool does not finish within 30 seconds, so a blocked process
        // cannot hang the test.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), c.attendu);
    }
}

TEST_F(CertificatPdf, ThePageIsFramedWithEveryTextInside) {
    const auto document = CertificatPdfGenerator(QStringLiteral("http://h/")).generer(awa());
    // The gold frame: 36 points of margin, 5 inside the green one, 0.8 wide.
    const QRectF cadre = QRectF(0, 0, 595.28, 841.89).adjusted(41.8, 41.8, -41.8, -41.8);
    // Compares the rectangles of the items, so a text that begins inside the frame but runs past
    // it is caught too.
    const auto lignes = document.pages.at(0).textItems();
    for (const auto& ligne : lignes)
        EXPECT_TRUE(cadre.contains(ligne.rect)) << ligne.text.toStdString();

    const PdfReader pdf(document.toPdf());
    const auto verifiez = pdf.find(0, QStringLiteral("Vérifiez"));
    const auto fait = pdf.find(0, QStringLiteral("Fait"));
    ASSERT_EQ(verifiez.size(), 1u);
    ASSERT_EQ(fait.size(), 1u);
    // Vertical positions grow downwards: 0.75 of the height is about 631 points, so the text must
    // begin in the last quarter of the page.
    EXPECT_LT(verifiez[0].box.right(), 595.28 / 2) << "the QR code bottom left";
    EXPECT_GT(verifiez[0].box.top(), 841.89 * 0.75);
    EXPECT_GT(fait[0].box.left(), 595.28 / 2) << "the signature bottom right";
    EXPECT_GT(fait[0].box.top(), 841.89 * 0.7);

    // At 72 dots per inch a pixel is one point, so the frame can be looked up by its measures.
    const QImage page = pdf.render(0, 72);
    // The picture is written only when this variable names a folder; an ordinary run leaves
    // nothing behind.
    const QString sortie = qEnvironmentVariable("KORVANE_TEST_OUTPUT");
    if (!sortie.isEmpty())
        pdf.render(0, 110).save(QDir(sortie).filePath(QStringLiteral("certificat.png")));
    // Thin lines are blended with the paper around them when drawn, so each channel may differ by
    // up to 59 from the exact colour.
    const auto proche = [](QRgb pixel, QRgb couleur) {
        return std::abs(qRed(pixel) - qRed(couleur)) < 60 && std::abs(qGreen(pixel) - qGreen(couleur)) < 60 &&
               std::abs(qBlue(pixel) - qBlue(couleur)) < 60;
    };
    const int milieu = page.height() / 2;
    bool vert = false;
    bool dore = false;
    // Walks across the left edge at half height. Pixels 33 to 44 take in the green line near 36
    // and the gold one near 41; each has to be met at least once.
    for (int x = 33; x < 45; ++x) {
        vert = vert || proche(page.pixel(x, milieu), 0x006B3C);
        dore = dore || proche(page.pixel(x, milieu), 0xE5B82E);
    }
    EXPECT_TRUE(vert && dore) << "the two frames on the left edge";
    // The faint watermark tints the page's centre without hiding it.
    int teinte = 0;
    // Looks at 200 by 80 pixels around the centre. White paper is too bright to count, and black
    // or grey letters fail because their green does not exceed their red, which leaves pale
    // greenish pixels only.
    for (int y = page.height() / 2 - 40; y < page.height() / 2 + 40; ++y)
        for (int x = page.width() / 2 - 100; x < page.width() / 2 + 100; ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) < 253 && qRed(p) > 200 && qGreen(p) > qRed(p))
                ++teinte;
        }
    EXPECT_GT(teinte, 0);
}
