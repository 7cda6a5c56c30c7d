// The monthly statement of adjunct teachers read back with poppler, and its laid-out boxes.

#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "framework/async/clock.h"
#include "support/pdf_reader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace korvane;
using namespace korvane::vacataires;
using namespace korvane::test;

namespace {

// Builds statements in memory and checks them in two ways: the text read back from the finished
// PDF, and the items of the laid-out page with their rectangles. The fixed clock supplies the
// printed date and the closing date when the statement has none.
class EtatDoc : public ::testing::Test {
protected:
    async::FixedClock horloge{QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC)};
    // Declared after horloge because it refers to it, and therefore destroyed before it.
    async::ScopedClock utilise{horloge};

    // Eight hours and the whole gross sit in the first column. Gross and net are taken as given,
    // so a test that makes them differ must also set the deductions it wants printed.
    static LigneEtatVacation ligne(const QString& nom, qint64 brut, qint64 net) {
        LigneEtatVacation l;
        l.contratId = nom;
        l.nomComplet = nom;
        l.discipline = QStringLiteral("Anatomie");
        l.heures = {8, 0, 0};
        l.montants = {brut, 0, 0};
        l.cumulHeures = 8;
        l.brut = brut;
        l.net = net;
        return l;
    }

    static EtatVacation etat(int lignes = 0) {
        EtatVacation e;
        e.nom = QStringLiteral("Institut Les Palmiers");
        e.sousTitre = QStringLiteral("Enseignement supérieur privé");
        e.adresse = QStringLiteral("BP 2417 Niamey");
        e.telephone = QStringLiteral("+227 90 00 00 00");
        e.email = QStringLiteral("contact@palmiers.test");
        e.moisPaie = QStringLiteral("2026-03");
        e.colonnes = {QStringLiteral("Site A"), QStringLiteral("Site B"), QStringLiteral("Site C")};
        // Lines of 25000 each make totals easy to predict: 40 of them come to exactly 1000000.
        for (int i = 0; i < lignes; ++i)
            e.lignes.push_back(ligne(QStringLiteral("Enseignant %1").arg(i + 1), 25000, 25000));
        return e;
    }

    // Turns no-break spaces into plain ones and collapses line breaks and runs of spaces, so a
    // table row can be matched as one string with single spaces. The limits between cells are
    // lost; dessine is for those.
    static QString texte(const PdfReader& pdf, int page) {
        QString t = pdf.text(page);
        return t.replace(QChar(0x00A0), QLatin1Char(' ')).simplified();
    }
    static PdfReader relire(const EtatVacation& e) {
        const QByteArray octets = EtatVacationPdfGenerator().generer(e).toPdf();
        // KORVANE_CAPTURE=<folder> keeps the file, to be looked at as pages.
        if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
            // The name depends only on the number of lines, so a later statement with the same
            // number overwrites the earlier file.
            QFile f(dossier + QStringLiteral("/etat_%1.pdf").arg(e.lignes.size()));
            if (f.open(QIODevice::WriteOnly))
                f.write(octets);
        }
        return PdfReader(octets);
    }
    // Looks for an item whose whole text is equal, not one containing it. This proves that the
    // text was laid out in one piece: "Q-1" does not match "Q-1 du 05/03/2026".
    static bool dessine(const pdf::LaidOutPage& page, const QString& texte) {
        for (const pdf::TextItem& item : page.textItems())
            if (item.text == texte)
                return true;
        return false;
    }
};

// What counts is whether `cloture` is present. A past reopening alone still prints the provisional
// notice, and a closing without a date falls back to the clock's 5 March.
TEST_F(EtatDoc, StatusBoxFollowsTheClosing) {
    struct Cas {
        const char* nom;
        std::optional<EvenementEtat> cloture;
        std::optional<EvenementEtat> reouverture;
        const char* attendu;
    };
    const EvenementEtat le3{QDateTime(QDate(2026, 3, 3), QTime(10, 0)), {}, {}};
    const std::vector<Cas> cas{
        {"jamais clôturé", std::nullopt, std::nullopt, "PROVISOIRE - état non clôturé"},
        {"rouvert", std::nullopt, le3, "PROVISOIRE - état non clôturé"},
        {"clôturé le 3", le3, std::nullopt, "État clôturé le 03/03/2026"},
        {"clôturé sans date", EvenementEtat{}, std::nullopt, "État clôturé le 05/03/2026"},
    };
    for (const Cas& c : cas) {
        EtatVacation e = etat(1);
        e.cloture = c.cloture;
        e.derniereReouverture = c.reouverture;
        const QString t = texte(relire(e), 0);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.attendu))) << c.nom << ": " << t.toStdString();
        // The two notices exclude each other: the provisional one must be absent as soon as there
        // is a closing.
        EXPECT_EQ(t.contains(QStringLiteral("PROVISOIRE")), !c.cloture.has_value()) << c.nom;
    }
}

// Three lines, of which two are printed: the one with neither hours nor amounts is skipped and
// takes no rank. An advance with no hours is still printed, with its negative net.
TEST_F(EtatDoc, PrintedLinesNumbersAndTotals) {
    EtatVacation e = etat();
    LigneEtatVacation vide = ligne(QStringLiteral("Sans Rien"), 0, 0);
    vide.heures = {0, 0, 0};
    vide.cumulHeures = 0;
    LigneEtatVacation retenues = ligne(QStringLiteral("Avance Seule"), 0, -5000);
    retenues.heures = {0, 0, 0};
    retenues.cumulHeures = 0;
    retenues.avances = 5000;
    retenues.cumulAutresRetenues = 5000;
    // Without a discipline the cell reads "<à préciser>".
    retenues.discipline.reset();
    LigneEtatVacation gros = ligne(QStringLiteral("Gros Brut"), 1250000, 1250000);
    gros.heures = {7.5, 0, 0};
    gros.cumulHeures = 7.5;
    gros.paiement = PaiementVacation{};
    gros.paiement->numeroQuittance = QStringLiteral("Q-1");
    gros.paiement->datePaiement = QStringLiteral("2026-03-05T09:00:00");
    e.lignes = {vide, retenues, gros};

    // The layout is kept beside the PDF because the receipt cell is checked as a whole item and
    // the rows as text.
    const pdf::LaidOutDocument doc = EtatVacationPdfGenerator().generer(e);
    const PdfReader pdf(doc.toPdf());
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString t = texte(pdf, 0);
    EXPECT_FALSE(t.contains(QStringLiteral("Sans Rien")));
    // Ranks over the printed lines only; every figure in the ledger's formats.
    EXPECT_TRUE(t.contains(QStringLiteral("1 Avance Seule <à préciser> 0 0 0 0 0 0 0 0 0 5 000 0 5 000 -5 000")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("2 Gros Brut Anatomie 7,5 1 250 000 0 0 0 0 7,5 1 250 000 0 0 0 0 1 250 000")))
        << t.toStdString();
    EXPECT_TRUE(dessine(doc.pages[0], QStringLiteral("Q-1 du 05/03/2026")));
    // The net total is 1250000 - 5000 = 1245000, so the negative line is deducted from the sum,
    // and the amount in words follows that figure.
    EXPECT_TRUE(t.contains(
        QStringLiteral("Total 2 vacataires 7,5 1 250 000 0 0 0 0 7,5 1 250 000 0 5 000 0 5 000 1 245 000")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("UN MILLION DEUX CENT QUARANTE-CINQ MILLE FCFA.-"))) << t.toStdString();

    // A date that cannot be read is left out, and the cell keeps just the receipt number.
    gros.paiement->datePaiement = QStringLiteral("hier");
    // Whole hours print as "8", without the decimals that 7.5 needs.
    gros.heures = {8, 0, 0};
    gros.cumulHeures = 8;
    // With a single printed line the rank starts at 1 again and the total says "vacataire" in the
    // singular.
    e.lignes = {vide, gros};
    const pdf::LaidOutDocument seul = EtatVacationPdfGenerator().generer(e);
    EXPECT_TRUE(dessine(seul.pages[0], QStringLiteral("Q-1")));
    const QString t1 = texte(PdfReader(seul.toPdf()), 0);
    EXPECT_TRUE(t1.contains(QStringLiteral("1 Gros Brut Anatomie 8 1 250 000"))) << t1.toStdString();
    EXPECT_TRUE(t1.contains(QStringLiteral("Total 1 vacataire 8"))) << t1.toStdString();
}

// Forty lines fill three pages. The table heads, the date and the page number recur on each page,
// the school's band belongs to the first, and the total with the amount in words and the
// signatures to the last.
TEST_F(EtatDoc, ThreePagesRepeatTheHeadsAndEndOnce) {
    const EtatVacation e = etat(40);
    const PdfReader pdf = relire(e);
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        // A4 landscape in points: 297 mm / 25.4 x 72 = 841.89, and 210 mm gives 595.28.
        EXPECT_NEAR(pdf.pageSize(page).width(), 841.89, 0.5);
        EXPECT_NEAR(pdf.pageSize(page).height(), 595.28, 0.5);
        const QString t = texte(pdf, page);
        for (const char* tete : {"Noms et prénoms", "SITE A", "SITE C", "retenues", "DATE ET SIGNATURE",
                                 "jeudi 5 mars 2026"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(tete))) << page << ": " << tete;
        EXPECT_TRUE(t.contains(QStringLiteral("Page %1 sur 3").arg(page + 1))) << page;
        const bool premiere = page == 0;
        for (const char* bande : {"« INSTITUT LES PALMIERS »", "ÉTAT DE PAIEMENT DES VACATIONS", "MOIS DE MARS 2026",
                                  "PROVISOIRE - état non clôturé", "ENSEIGNEMENT SUPÉRIEUR PRIVÉ",
                                  "BP 2417 NIAMEY", "Tél : +227 90 00 00 00", "E-mail : contact@palmiers.test"})
            EXPECT_EQ(t.contains(QString::fromUtf8(bande)), premiere) << page << ": " << bande;
        const bool derniere = page == 2;
        for (const char* fin : {"Total 40 vacataires", "Arrêté le présent état à la somme de :",
                                "UN MILLION FCFA.-", "La Comptabilité", "Le Directeur des Études",
                                "Le Président Fondateur"})
            EXPECT_EQ(t.contains(QString::fromUtf8(fin)), derniere) << page << ": " << fin << "\n" << t.toStdString();
    }
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Etat des vacations 2026-03"));
    // The document properties keep the name as entered, while the band prints it in capitals.
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Institut Les Palmiers"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Etat de paiement des vacations"));
}

TEST_F(EtatDoc, BandWithoutContactsAndTheWordsBox) {
    EtatVacation e = etat(1);
    e.adresse.reset();
    // A phone number made of spaces counts as missing, so not even its "Tél" label may appear.
    e.telephone = QStringLiteral("  ");
    e.email.reset();
    e.siteWeb.reset();
    e.lignes[0].brut = 1500;
    e.lignes[0].net = 1500;
    const pdf::LaidOutDocument doc = EtatVacationPdfGenerator().generer(e);
    // The band's left part: what lies left of the title, above the heads.
    QStringList bande;
    // Keeps the items that end within 300 points of the left edge and 60 of the top. The list is
    // compared whole, so a stray empty contact line would show up as well.
    for (const pdf::TextItem& item : doc.pages[0].textItems())
        if (item.rect.right() < 300 && item.rect.bottom() < 60)
            bande << item.text;
    EXPECT_EQ(bande, QStringList({QStringLiteral("« INSTITUT LES PALMIERS »"),
                                  QStringLiteral("ENSEIGNEMENT SUPÉRIEUR PRIVÉ")}));
    const QString t = texte(PdfReader(doc.toPdf()), 0);
    for (const char* absent : {"Tél", "E-mail", "Site web"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(dessine(doc.pages[0], QStringLiteral("MILLE CINQ CENTS FCFA.-")));
}

TEST_F(EtatDoc, ALongNameWrapsWithItsGuillemetsAndStopsShortOfTheTitle) {
    // The demo school's name, and one word that wraps anywhere, filling its lines.
    for (const char* nom : {"Complexe scolaire Les Palmiers", "ComplexeScolaireInternationalDesPalmiersDeNiamey"}) {
        EtatVacation e = etat(1);
        e.nom = QString::fromUtf8(nom);
        const pdf::LaidOutDocument doc = EtatVacationPdfGenerator().generer(e);
        QStringList nomLignes;
        double droiteNom = 0;
        // Stays empty if the title was not laid out as one item, which the assertion after the
        // loop reports.
        std::optional<QRectF> titre;
        for (const pdf::TextItem& item : doc.pages[0].textItems()) {
            if (item.text == QStringLiteral("ÉTAT DE PAIEMENT DES VACATIONS"))
                titre = item.rect;
            else if (item.rect.top() < 40 && item.rect.right() < 420) {
                nomLignes << item.text;
                // The right edge of the widest name line, from which the gap to the title is
                // measured.
                droiteNom = std::max(droiteNom, item.rect.right());
            }
        }
        ASSERT_TRUE(titre) << nom;
        ASSERT_GE(nomLignes.size(), 2) << nom;
        // The closing guillemet must stay with the last word and never stand alone on a line.
        EXPECT_FALSE(nomLignes.contains(QStringLiteral("»"))) << nom << ": " << nomLignes.join('|').toStdString();
        // At least 8 points must remain between the name and the title.
        EXPECT_GE(titre->left() - droiteNom, 8) << nom;
    }
}

// Fills the table with oversized content, then checks that every text item between the top of the
// heads and the total row lies inside some column or some group of two columns.
TEST_F(EtatDoc, HeadsAndCellsKeepTheirTextInside) {
    EtatVacation e = etat(3);
    // The first label needs more lines than its head has room for: the last kept line ends with "…".
    e.colonnes = {QStringLiteral("Faculté de médecine et de pharmacie"), QStringLiteral("Annexe"), QString()};
    e.lignes[0].nomComplet = QStringLiteral("Marie-Françoise Abdoulaye Ibrahim Moussa Ousmane Zeinabou Halimatou");
    // Ten-digit amounts, one of them negative, test the width of the figure columns; they also
    // exceed 32 bits.
    e.lignes[1].brut = 9999999999;
    e.lignes[1].net = -9999999999;
    e.lignes[2].paiement = PaiementVacation{};
    e.lignes[2].paiement->numeroQuittance = QStringLiteral("QV-2026-000123");
    e.lignes[2].paiement->datePaiement = QStringLiteral("2026-03-05");
    const pdf::LaidOutDocument doc = EtatVacationPdfGenerator().generer(e);
    ASSERT_EQ(doc.pageCount(), 1);

    // The edges of every column, and of the two-column groups of the heads.
    std::vector<std::pair<double, double>> cases;
    // Column edges are the running sum of the widths, starting 18 points from the left edge of the
    // page.
    double x = 18;
    for (double l : EtatVacationPdfGenerator::largeurs()) {
        cases.push_back({x, x + l});
        x += l;
    }
    // These indexes are the left columns of the pairs that share one heading, so a heading may
    // span from the start of one to the end of the next.
    for (int debut : {3, 5, 7, 12})
        cases.push_back({cases[debut].first, cases[debut + 1].second});

    const auto items = doc.pages[0].textItems();
    double hautTete = 0;
    // "N°" is centred in a head 41 points tall, so the top of the head is its centre less 20.5.
    for (const auto& item : items)
        if (item.text == QStringLiteral("N°"))
            hautTete = item.rect.center().y() - 20.5;
    ASSERT_GT(hautTete, 0);
    double basTotal = 0;
    for (const auto& item : items)
        if (item.text == QStringLiteral("Total"))
            basTotal = item.rect.bottom();
    ASSERT_GT(basTotal, hautTete);

    int verifies = 0;
    // Items outside the table's height, such as the band and the signatures, are passed over and
    // not counted.
    for (const auto& item : items) {
        if (item.rect.top() < hautTete || item.rect.bottom() > basTotal + 4)
            continue;
        ++verifies;
        // The 0.3 point margin keeps a text from touching the column rule.
        const bool dedans = std::any_of(cases.begin(), cases.end(), [&](const auto& c) {
            return item.rect.left() >= c.first + 0.3 && item.rect.right() <= c.second - 0.3;
        });
        EXPECT_TRUE(dedans) << item.text.toStdString() << " at " << item.rect.left() << ".." << item.rect.right();
    }
    // Guards against a pass in which the height limits matched hardly any items.
    EXPECT_GT(verifies, 60);
    QStringList tetes;
    for (const auto& item : items)
        if (item.rect.top() >= hautTete && item.rect.bottom() <= hautTete + 41)
            tetes << item.text.trimmed();
    // The capitals come from the layout, as the labels were given in mixed case, and the ellipsis
    // marks the line where the long label was cut.
    for (const char* mot : {"exécutées", "Retenues", "MÉDECINE ET…", "Montant", "NET", "DATE ET SIGNATURE", "ANNEXE", "FACULTÉ DE"})
        EXPECT_TRUE(tetes.contains(QString::fromUtf8(mot))) << mot << ": " << tetes.join(u'|').toStdString();
}

// Hours are rounded to two decimals and lose trailing zeros, so 7.333 gives "7,33" and 1.999 gives
// "2".
TEST(EtatTextes, HoursAndAmountInWords) {
    const std::vector<std::pair<double, const char*>> heures{
        {7, "7"}, {7.5, "7,5"}, {7.25, "7,25"}, {7.333, "7,33"}, {1.999, "2"}, {0, "0"}};
    for (const auto& [h, attendu] : heures)
        EXPECT_EQ(heuresPdf(h), QString::fromUtf8(attendu)) << h;

    EXPECT_EQ(sommeEnLettres(1500), QStringLiteral("MILLE CINQ CENTS FCFA.-"));
    EXPECT_EQ(sommeEnLettres(1), QStringLiteral("UN FCFA.-"));
    EXPECT_EQ(sommeEnLettres(0), QStringLiteral("ZÉRO FCFA.-"));
    EXPECT_EQ(sommeEnLettres(-5), QStringLiteral("MOINS CINQ FCFA.-"));
    // The smallest 64-bit value has no positive counterpart, so simply negating it would overflow.
    // It is -9223372036854775808, which is why the words must end in "HUIT".
    const QString plusPetit = sommeEnLettres(std::numeric_limits<qint64>::min());
    EXPECT_TRUE(plusPetit.startsWith(QStringLiteral("MOINS "))) << plusPetit.toStdString();
    EXPECT_TRUE(plusPetit.endsWith(QStringLiteral("HUIT FCFA.-"))) << plusPetit.toStdString();
}

} // namespace
