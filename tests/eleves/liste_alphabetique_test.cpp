// The alphabetical list: reading the answer, loading it from the stand-in service, and its
// pagination measured on the laid-out pages.

#include "eleves_docs_fixtures.h"

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_base_url.h"
#include "core/network/api_client.h"
#include "features/eleves/data/datasources/liste_alphabetique_service.h"
#include "features/eleves/presentation/pdf/liste_alphabetique_pdf_generator.h"
#include "framework/http/http_error.h"
#include "framework/json/json_error.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QNetworkAccessManager>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

using ListeAlphabetiqueDoc = DocumentsEleves;

GroupeListe groupe(const QString& classe, int eleves, const QString& matricule = QStringLiteral("25-0001")) {
    GroupeListe g{classe, {}};
    for (int i = 0; i < eleves; ++i)
        g.eleves.push_back({QStringLiteral("ELEVE%1 Awa").arg(i, 3, 10, QLatin1Char('0')), matricule,
                            QDateTime(QDate(2025, 9, 15), QTime(8, 0), Qt::UTC)});
    return g;
}

// The girl and boy counts are independent of the groups and default to zero, in which case the
// total line is expected without its bracketed figures.
ListeAlphabetique liste(std::vector<GroupeListe> groupes, qint64 filles = 0, qint64 garcons = 0) {
    ListeAlphabetique l;
    l.nom = QStringLiteral("Complexe scolaire Les Palmiers");
    l.sousTitre = QStringLiteral("Établissement privé");
    l.adresse = QStringLiteral("BP 2417");
    l.telephone = QStringLiteral("20 73 41 52");
    l.email = QStringLiteral("contact@lespalmiers.test");
    l.code = QStringLiteral("CSP-01");
    l.anneeAcademique = QStringLiteral("2025-2026");
    l.groupes = std::move(groupes);
    l.filles = filles;
    l.garcons = garcons;
    return l;
}

// The items of each column of a laid-out page, left then right, told apart by their place.
struct Colonnes {
    QStringList gauche;
    QStringList droite;
};

// Keeps four kinds of text: student names, group headings, continuation headings and the total
// line. Matricules, dates and page headings are dropped, so front() and back() give the first and
// last meaningful line of a column. The order is that of textItems(), not a sort by height.
Colonnes colonnes(const pdf::LaidOutPage& page) {
    const double milieu = page.format.size.width() / 2;
    Colonnes c;
    for (const auto& item : page.textItems()) {
        // The match is case-sensitive: "effectif =" finds a group heading, while "Effectif total"
        // finds the closing line. Rewording either in the generator empties these lists.
        const bool ligne = item.text.startsWith(QStringLiteral("ELEVE")) || item.text.contains(QStringLiteral("effectif =")) ||
                           item.text.contains(QStringLiteral("(suite)")) ||
                           item.text.startsWith(QStringLiteral("Effectif total"));
        if (ligne)
            (item.rect.left() < milieu ? c.gauche : c.droite).push_back(item.text);
    }
    return c;
}

// Headings and the total line share the column lists, so their size alone would overstate the
// number of students.
int elevesDans(const QStringList& items) {
    return int(std::count_if(items.begin(), items.end(), [](const QString& t) { return t.startsWith(QStringLiteral("ELEVE")); }));
}

TEST(ListeAlphabetiqueLecture, ReadsTheAnswerByItsTable) {
    // Mixes valid, null, absent and odd values to fix what the reader tolerates. The second
    // student has no name and an unreadable date, the third a number for a date, and the second
    // group has neither a class name nor a list of students.
    const Json complet = {
        {"etablissement", {{"nom", "Les Palmiers"}, {"code", nullptr}, {"sousTitre", "Privé"}}},
        {"anneeAcademique", "2025-2026"},
        {"filles", 12.7},
        {"garcons", nullptr},
        {"groupes",
         {{{"classe", "6e A"},
           {"eleves",
            {{{"nomComplet", "DIALLO Awa"}, {"matricule", "25-0001"}, {"dateInscription", "2025-09-15T08:00:00Z"}},
             {{"matricule", nullptr}, {"dateInscription", "15 septembre"}},
             {{"nomComplet", "SANI Omar"}, {"dateInscription", 20250915}}}}},
          {{"eleves", nullptr}}}}};
    const ListeAlphabetique l = ListeAlphabetique::fromJson(complet);
    EXPECT_EQ(l.nom, QStringLiteral("Les Palmiers"));
    EXPECT_EQ(l.code, std::nullopt);
    EXPECT_EQ(l.sousTitre, QStringLiteral("Privé"));
    // A fractional count is cut, not rounded: 12.7 gives 12, where rounding would give 13.
    EXPECT_EQ(l.filles, 12);
    EXPECT_EQ(l.garcons, 0);
    ASSERT_EQ(l.groupes.size(), 2u);
    // The total comes from the students listed, 3 + 0, and not from the girl and boy counts, which
    // would give 12.
    EXPECT_EQ(l.effectifTotal(), 3);
    const auto& e = l.groupes[0].eleves;
    EXPECT_EQ(e[0].dateInscription, QDateTime(QDate(2025, 9, 15), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(e[1].nomComplet, QString());
    EXPECT_EQ(e[1].matricule, std::nullopt);
    EXPECT_EQ(e[1].dateInscription, std::nullopt);
    // A date of the wrong type is simply left out, whereas a name of the wrong type is refused
    // further down.
    EXPECT_EQ(e[2].dateInscription, std::nullopt);
    EXPECT_EQ(l.groupes[1].classe, QString());
    EXPECT_TRUE(l.groupes[1].eleves.empty());

    // An empty object is a valid answer and yields an empty list; missing keys do not throw.
    const ListeAlphabetique vide = ListeAlphabetique::fromJson(Json::object());
    EXPECT_EQ(vide.nom, QString());
    EXPECT_EQ(vide.anneeAcademique, QString());
    EXPECT_TRUE(vide.groupes.empty());

    // Wrong types that must be refused: a number as school name, an object in place of the group
    // array, a number as student name, and a word as a count.
    const Json fautifs[] = {
        {{"etablissement", {{"nom", 12}}}},
        {{"groupes", Json::object()}},
        {{"groupes", {{{"classe", "6e"}, {"eleves", {{{"nomComplet", 3}}}}}}}},
        {{"filles", "douze"}},
    };
    for (const Json& j : fautifs)
        EXPECT_THROW(ListeAlphabetique::fromJson(j), json::JsonShapeError) << j.dump();
}

TEST(ListeAlphabetiqueService, SendsTheYearAloneAndPassesTheTransportErrorOn) {
    StandInServer server;
    QNetworkAccessManager network;
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(server.baseUrl());
    config.network = &network;
    // One generous limit for all three phases, so that a slow machine does not turn a reply into a
    // timeout.
    config.connectTimeout = config.sendTimeout = config.receiveTimeout = 10s;
    auto api = std::make_shared<ApiClient>(std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>()),
                                           config);
    const ListeAlphabetiqueService service(api);

    // The reply is registered before the call that consumes it, and once() serves a single
    // request, so each call below has its own.
    server.once("GET", "/eleves/liste-alphabetique",
                Reply::json({{"etablissement", {{"nom", "Les Palmiers"}}}, {"anneeAcademique", "2025-2026"}}));
    const ListeAlphabetique l = run(service.charger(QStringLiteral("2025-2026")));
    EXPECT_EQ(l.nom, QStringLiteral("Les Palmiers"));
    ASSERT_EQ(server.requests().size(), 1u);
    // Comparing the whole query string, not searching in it, proves that no other parameter is
    // sent.
    EXPECT_EQ(server.requests().front().query, QStringLiteral("anneeAcademique=2025-2026"));

    server.once("GET", "/eleves/liste-alphabetique", Reply::json(403, {{"message", "Accès refusé."}}));
    EXPECT_THROW(run(service.charger(QStringLiteral("2025-2026"))), http::HttpError);

    // A success status with no body is an error of shape, unlike the empty JSON object accepted by
    // fromJson.
    server.once("GET", "/eleves/liste-alphabetique", Reply::empty(200));
    EXPECT_THROW(run(service.charger(QStringLiteral("2025-2026"))), json::JsonShapeError);
}

// The expected split is 51 + 51 + 18 = 120. By the measures given in the next test, a column has
// 625.89 - 24 = 601.89 pt for students, and 601.89 / 11.6 is 51.9, so 51 whole lines fit.
TEST_F(ListeAlphabetiqueDoc, OneHundredTwentyStudentsFillThreeColumnsOnTwoPages) {
    const pdf::LaidOutDocument doc = ListeAlphabetiquePdfGenerator().generer(liste({groupe(QStringLiteral("6e A"), 120)}, 70, 50));
    ASSERT_EQ(doc.pageCount(), 2);
    const Colonnes p1 = colonnes(doc.pages[0]);
    const Colonnes p2 = colonnes(doc.pages[1]);
    EXPECT_EQ(p1.gauche.front(), QStringLiteral("6e A [ effectif = 120 ]"));
    EXPECT_EQ(elevesDans(p1.gauche), 51);
    EXPECT_EQ(p1.droite.front(), QStringLiteral("6e A (suite)"));
    EXPECT_EQ(elevesDans(p1.droite), 51);
    EXPECT_EQ(p2.gauche.front(), QStringLiteral("6e A (suite)"));
    EXPECT_EQ(elevesDans(p2.gauche), 18);
    EXPECT_EQ(p2.gauche.back(), QStringLiteral("Effectif total : 120 élèves  (70 F, 50 G) - 1 rubrique"));
    EXPECT_TRUE(p2.droite.isEmpty());
    // An empty right column has no column heads either.
    int tetes = 0;
    // Counts the MATRICULE heads on page 2, where only the left column is in use.
    for (const auto& item : doc.pages[1].textItems())
        tetes += item.text == QStringLiteral("MATRICULE");
    EXPECT_EQ(tetes, 1);
}

TEST_F(ListeAlphabetiqueDoc, AGroupNeverLeavesItsHeadingAloneAtTheFootOfAColumn) {
    // 50 students leave 625.89 - 24 - 50 × 11.6 = 21.89 pt: less than a heading and a student line.
    const pdf::LaidOutDocument doc = ListeAlphabetiquePdfGenerator().generer(
        liste({groupe(QStringLiteral("6e A"), 50), groupe(QStringLiteral("6e B"), 3)}));
    const Colonnes p1 = colonnes(doc.pages[0]);
    // The left column must end on a student of 6e A; a 6e B heading left at its foot would be the
    // last entry instead.
    EXPECT_EQ(p1.gauche.back().left(5), QStringLiteral("ELEVE"));
    // The heading with the head count, not the one marked (suite), shows that the group begins
    // here and was moved whole.
    EXPECT_EQ(p1.droite.front(), QStringLiteral("6e B [ effectif = 3 ]"));
    EXPECT_EQ(p1.droite.back(), QStringLiteral("Effectif total : 53 élèves - 2 rubriques"));
}

// The widths agree with 8 + 4.2 pt per character, held between 46 and 110. Nine characters give
// 45.8, raised to 46; ten give 50; 24 give 108.8; 25 would give 113 and are cut to 110.
TEST_F(ListeAlphabetiqueDoc, TheMatriculeColumnFollowsTheLongestMatricule) {
    const struct {
        int longueur;
        double largeur;
    } cas[] = {{0, 46}, {9, 46}, {10, 50}, {24, 108.8}, {25, 110}, {40, 110}};
    for (const auto& c : cas) {
        const ListeAlphabetique l = liste({groupe(QStringLiteral("6e A"), 2, QString(c.longueur, QLatin1Char('7')))});
        EXPECT_NEAR(ListeAlphabetiquePdfGenerator::largeurMatricule(l), c.largeur, 1e-9) << c.longueur;
    }
}

// Zero and one both take the singular, for students and for headings. The list without groups
// still produces one page, with the total line as the only entry in its left column.
TEST_F(ListeAlphabetiqueDoc, TheTotalLineCountsStudentsGirlsBoysAndHeadings) {
    const struct {
        ListeAlphabetique liste;
        const char* total;
    } cas[] = {
        {liste({groupe(QStringLiteral("6e A"), 20), groupe(QStringLiteral("5e A"), 17)}, 20, 17),
         "Effectif total : 37 élèves  (20 F, 17 G) - 2 rubriques"},
        {liste({groupe(QStringLiteral("6e A"), 1)}), "Effectif total : 1 élève - 1 rubrique"},
        {liste({}), "Effectif total : 0 élève - 0 rubrique"},
    };
    for (const auto& c : cas) {
        const pdf::LaidOutDocument doc = ListeAlphabetiquePdfGenerator().generer(c.liste);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(colonnes(doc.pages[0]).gauche.back(), QString::fromUtf8(c.total));
    }
}

TEST_F(ListeAlphabetiqueDoc, PagesCarryTheirHeadingFooterAndTheAnswersMetadata) {
    imprimeLe(QDate(2026, 1, 5));
    // Page 1 takes students 000 to 101 in its two columns, which is why page 2 is expected to show
    // ELEVE102.
    const PdfReader pdf = relire(ListeAlphabetiquePdfGenerator().generer(liste({groupe(QStringLiteral("6e A"), 120)})));
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_NEAR(pdf.pageSize(1).width(), 595.28, 0.5);
    // The author is the school named in the answer; the application appears as the creator.
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Complexe scolaire Les Palmiers"));
    EXPECT_EQ(pdf.info(QStringLiteral("Creator")), QStringLiteral("KORVANE"));
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Liste alphabétique des élèves 2025-2026"));
    const QString texte = texteAplati(pdf, 1);
    for (const QString& attendu : {
             QStringLiteral("« COMPLEXE SCOLAIRE LES PALMIERS » ÉTABLISSEMENT PRIVÉ"),
             QStringLiteral("Adresse : BP 2417"), QStringLiteral("E-mail : contact@lespalmiers.test"),
             QStringLiteral("LISTE ALPHABÉTIQUE DE TOUS LES ÉLÈVES"), QStringLiteral("2025-2026 | CSP-01"),
             QStringLiteral("ELEVE102 Awa 25-0001 15/09/2025"),
             QStringLiteral("lundi 5 janvier 2026 KORVANE Page 2 sur 2"),
         })
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
}

} // namespace
