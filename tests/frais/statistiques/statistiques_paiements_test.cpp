/*
 * Checks the payment statistics page of the fees area at three levels: reading the JSON answer,
 * formatting percentages and counts, and the page as a user meets it. The page tests share one
 * path: a fixture answer is altered, served by the fake server, loaded through ouvrirStatistiques
 * or recharger, then read back from the widget tree by object name. Object names are therefore
 * part of what is tested, and renaming one in the page breaks lookups here. Page state is read
 * through etatContenu, which moves between "donnees", "erreur" and "refus". Work that finishes
 * later is awaited with spinUntil before anything is asserted on it.
 */
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/page_parts.h"
#include "features/annees_academiques/data/annees_academiques_data.h"
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"
#include "features/frais/statistiques/presentation/widgets/statistiques_widgets.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/spinner.h"
#include "support/statistiques_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::statistiques;
using namespace korvane::statistiques_ui;

namespace {

// Expected amounts go through the application's own formatter, so these tests pin which amount
// appears where and leave the grouping and currency style to CurrencyFormatter.
QString fcfaStatistiquesPaiements(qint64 montant) {
    return CurrencyFormatter::format(montant);
}

// Collects the text of each label named nom at any depth under racine. A null racine gives an
// empty list, so a card that is not found fails the comparison instead of crashing the run.
QStringList textes(QWidget* racine, const char* nom) {
    QStringList out;
    if (racine)
        for (QLabel* l : racine->findChildren<QLabel*>(QString::fromLatin1(nom)))
            out << l->text();
    return out;
}

} // namespace

TEST(StatistiquesLecture, MissingNumbersReadZeroFractionsAreCutListsMayBeAbsent) {
    Json j = statistiquesJson();
    // Assigning the whole object drops the other keys of "global", which is why brut is absent
    // below and reads 0. reste covers an explicit null, and net a fraction: 1000.9 is cut to 1000,
    // not rounded to 1001.
    j["global"] = {{"net", 1000.9}, {"tauxRecouvrement", 12.75}, {"reste", nullptr}};
    j["eleves"].erase("total");
    j.erase("parClasse");
    j["parMode"] = nullptr;
    const auto s = StatistiquesPaiements::fromJson(j);
    EXPECT_EQ(s.net, 1000);
    EXPECT_EQ(s.reste, 0);
    EXPECT_EQ(s.brut, 0);
    // Rates stay floating point; only amounts and counts lose their fraction.
    EXPECT_DOUBLE_EQ(s.tauxRecouvrement, 12.75);
    EXPECT_EQ(s.totalEleves, 0);
    // A list that is missing and a list that is null both read as empty, while parTranche, left
    // untouched, still has its two entries.
    EXPECT_TRUE(s.parClasse.empty());
    EXPECT_TRUE(s.parMode.empty());
    EXPECT_EQ(s.parTranche.size(), 2u);
    EXPECT_EQ(s.elevesEnRetard.at(1).eleveId, "e9");
    EXPECT_EQ(s.parStatut.at("en_retard").nombre, 2);
    EXPECT_DOUBLE_EQ(s.parStatut.at("a_jour").part, 33.3);
}

TEST(StatistiquesLecture, PercentagesAndCounts) {
    // Percentages carry one decimal and a comma, and are not limited to 100.
    EXPECT_EQ(p(87.5), "87,5 %");
    EXPECT_EQ(p(0), "0,0 %");
    EXPECT_EQ(p(104.2), "104,2 %");
    // -0.01 rounds to zero at one decimal, and the sign must go with it: "-0,0 %" would be wrong.
    EXPECT_EQ(p(-0.01), "0,0 %");
    // French keeps the singular for 0 as well as for 1; the plural starts at 2.
    EXPECT_EQ(compte(0, QStringLiteral("paiement")), "0 paiement");
    EXPECT_EQ(compte(1, QStringLiteral("paiement")), "1 paiement");
    EXPECT_EQ(compte(2, QStringLiteral("paiement")), "2 paiements");
    EXPECT_EQ(compte(3, QStringLiteral("élève")), "3 élèves");
}

// The subclass adds nothing; it gives these tests their own suite name while the set-up comes from
// StatistiquesFixture.
class PageStatistiques : public StatistiquesFixture {};

// Marks the limit of the tolerance tested above. A missing number may read as zero, but a number
// sent as text, a missing object or a list entry without its name makes the whole answer
// unreadable, and the message names the key at fault.
TEST_F(PageStatistiques, AMalformedAnswerShowsTheRedErrorCard) {
    struct Cas {
        const char* nom;
        std::function<void(Json&)> abimer;
        const char* message;
    };
    // Each case damages one key of a fresh fixture, so cases do not add up and the key in the
    // message can come only from that case.
    const std::vector<Cas> cas = {
        {"sans global", [](Json& j) { j.erase("global"); }, "Clé « global » absente"},
        {"nombre en texte", [](Json& j) { j["global"]["net"] = "1000000"; }, "Clé « net »"},
        {"sans année", [](Json& j) { j.erase("anneeAcademique"); }, "Clé « anneeAcademique » absente"},
        {"sans parStatut", [](Json& j) { j["eleves"].erase("parStatut"); }, "Clé « parStatut » absente"},
        {"classe sans nom", [](Json& j) { j["parClasse"][0].erase("nom"); }, "Clé « nom » absente"},
    };
    auto* page = ouvrirStatistiques();
    // The page must have shown figures first; otherwise the first case would not prove that a bad
    // answer replaces good ones.
    ASSERT_EQ(page->etatContenu(), "donnees");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Json j = statistiquesJson();
        c.abimer(j);
        recharger(page, j);
        // From the second case on, the page starts out in "erreur" already, so the key quoted in
        // the message is what tells one case from the one before.
        ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "erreur"; }));
        EXPECT_TRUE(page->texteErreur().contains(QString::fromUtf8(c.message)))
            << page->texteErreur().toStdString();
        auto* erreur = page->findChild<QLabel*>("texteErreur");
        // QLabel paints its text with the WindowText role, so this is the colour on screen.
        EXPECT_EQ(erreur->palette().color(QPalette::WindowText), palette::red);
        // The selector and both print controls stay usable.
        EXPECT_TRUE(page->selecteur()->isEnabled());
        EXPECT_TRUE(page->boutonSituation()->isEnabled());
        EXPECT_TRUE(page->boutonImprimer()->isEnabled());
    }
    // Refreshing tries again.
    recharger(page, statistiquesJson());
    EXPECT_TRUE(spinUntil([&] { return page->etatContenu() == "donnees"; }));
}

// The service's refusal shows as every refused page shows one: the lock and its words; any other
// error of the service in the red card.
TEST_F(PageStatistiques, AServiceErrorShowsItsMessageAndARefusalTheLock) {
    // The 403 is set before the page is pushed, so its very first load meets the refusal and no
    // figures have been shown yet.
    server.on("GET", "/frais/statistiques", Reply::json(403, {{"message", "Accès refusé à ces chiffres."}}));
    ouvrir();
    router()->push(AppRoutes::fraisStatistiques);
    auto* page = qobject_cast<StatistiquesPaiementsPage*>(app->routerView()->currentPage());
    // The cast gives null when another page is on top, and stopping here keeps the lines below
    // from using a null pointer.
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "refus"; }))
        << page->etatContenu().toStdString();
    EXPECT_EQ(page->refus()->texte(), "Accès refusé à ces chiffres.");
    EXPECT_EQ(page->refus()->icone(), "lock");
    EXPECT_EQ(page->appBar()->title(), "Statistiques de paiement");

    // The same page then receives a 500: it has to leave the lock behind and switch to the error
    // card, with the service's message taken over word for word.
    server.on("GET", "/frais/statistiques", Reply::json(500, {{"message", "Base indisponible."}}));
    page->actualiser();
    ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "erreur"; }))
        << page->etatContenu().toStdString();
    EXPECT_EQ(page->texteErreur(), "Base indisponible.");
}

TEST_F(PageStatistiques, AYearWithoutStudentsShowsOnlyItsSentence) {
    Json j = statistiquesJson();
    // Only the total is set to 0; the amounts and lists of the fixture remain in the answer. The
    // total alone must therefore decide that nothing but the sentence is shown.
    j["eleves"]["total"] = 0;
    auto* page = ouvrirStatistiques(j);
    ASSERT_EQ(page->etatContenu(), "donnees");
    EXPECT_EQ(texteDe(page, "aucunEleve", "texte"), "Aucun élève dans une classe 2025-2026.");
    // findChildren searches at any depth, so a count of one rules out a leftover title, figure or
    // caption anywhere in the content.
    EXPECT_EQ(page->donnees()->findChildren<QLabel*>().size(), 1);
    EXPECT_FALSE(dans(page->donnees(), "recouvrement"));
    EXPECT_FALSE(dans(page->donnees(), "chiffresCles"));
}

TEST_F(PageStatistiques, RecoveryCardAndItsGauge) {
    auto* page = ouvrirStatistiques();
    EXPECT_EQ(texteDe(page, "recouvrement", "libelle"), "Taux de recouvrement");
    EXPECT_EQ(texteDe(page, "recouvrement", "tauxRecouvrement"), "87,5 %");
    // The rate and the line under it agree in the fixture: 875 000 out of 1 000 000 is 87,5 %.
    EXPECT_EQ(texteDe(page, "recouvrement", "ligneRecouvrement"),
              fcfaStatistiquesPaiements(875000) + " encaissés sur " + fcfaStatistiquesPaiements(1000000) + " attendus");
    // The text gives the rate as received, while the gauge is held between empty and full: 104.2
    // reads "104,2 %" but fills 1.0, -3 reads "-3,0 %" but fills 0.0, and 87.5 fills 0.875.
    const std::vector<std::tuple<double, const char*, double>> cas = {
        {104.2, "104,2 %", 1.0}, {-3, "-3,0 %", 0.0}, {87.5, "87,5 %", 0.875}};
    for (const auto& [taux, texte, rempli] : cas) {
        Json j = statistiquesJson();
        j["global"]["tauxRecouvrement"] = taux;
        recharger(page, j);
        EXPECT_EQ(texteDe(page, "recouvrement", "tauxRecouvrement"), QString::fromUtf8(texte));
        EXPECT_DOUBLE_EQ(dans<Jauge>(dans(page->donnees(), "recouvrement"), "jauge")->remplissage(), rempli);
    }
}

TEST_F(PageStatistiques, KeyFiguresTwoPerRowWithTheirCaptions) {
    auto* page = ouvrirStatistiques();
    EXPECT_EQ(texteDe(page, "chiffreBrut", "libelle"), "Total des frais");
    EXPECT_EQ(texteDe(page, "chiffreBrut", "valeur"), fcfaStatistiquesPaiements(1100000));
    // The total is the base of the other figures and has no caption; "<absent>" stands for the
    // label that is not there.
    EXPECT_EQ(texteDe(page, "chiffreBrut", "legende"), "<absent>");
    // The sign is U+2212, the typographic minus, followed by a space, and not the ASCII hyphen.
    // The caption relates the reduction to the total before reductions: 100 000 / 1 100 000 gives
    // 9,1 %.
    EXPECT_EQ(texteDe(page, "chiffreReductions", "valeur"), QStringLiteral("\u2212 ") + fcfaStatistiquesPaiements(100000));
    EXPECT_EQ(texteDe(page, "chiffreReductions", "legende"), "9,1 % du total");
    EXPECT_EQ(texteDe(page, "chiffreNet", "valeur"), fcfaStatistiquesPaiements(1000000));
    EXPECT_EQ(texteDe(page, "chiffreReste", "valeur"), fcfaStatistiquesPaiements(125000));
    // Here the base is the net amount, not the total: 125 000 / 1 000 000 gives 12,5 %.
    EXPECT_EQ(texteDe(page, "chiffreReste", "legende"), "12,5 %");
    EXPECT_EQ(texteDe(page, "chiffreMois", "libelle"), "Encaissé ce mois");
    EXPECT_EQ(texteDe(page, "chiffreMois", "valeur"), fcfaStatistiquesPaiements(215000));
    EXPECT_EQ(texteDe(page, "chiffreAValider", "libelle"), "À valider");
    EXPECT_EQ(texteDe(page, "chiffreAValider", "valeur"), fcfaStatistiquesPaiements(40000));
    EXPECT_EQ(texteDe(page, "chiffreAValider", "legende"), "1 paiement");
    // Two per row, equal widths.
    auto* brut = dans(page->donnees(), "chiffreBrut");
    auto* reductions = dans(page->donnees(), "chiffreReductions");
    auto* net = dans(page->donnees(), "chiffreNet");
    // Equal y puts the first two figures on one row; the third must start a new row at the x of
    // the first. One pixel of difference in width is accepted, since an odd width cannot be split
    // evenly.
    EXPECT_EQ(brut->y(), reductions->y());
    EXPECT_GT(net->y(), brut->y());
    EXPECT_EQ(net->x(), brut->x());
    EXPECT_NEAR(brut->width(), reductions->width(), 1);

    for (const auto& [n, texte] :
         std::vector<std::pair<int, const char*>>{{0, "0 paiement"}, {2, "2 paiements"}}) {
        Json j = statistiquesJson();
        j["global"]["nombreEnAttenteValidation"] = n;
        // With a net of 0 the remaining share has no base to divide by. reste is still 125 000 in
        // this answer, and the caption must come out as "0,0 %" rather than as an infinite or
        // undefined number.
        j["global"]["net"] = 0;
        recharger(page, j);
        EXPECT_EQ(texteDe(page, "chiffreAValider", "legende"), QString::fromUtf8(texte));
        EXPECT_EQ(texteDe(page, "chiffreReste", "legende"), "0,0 %");
    }
    // No reduction: the figure is a plain zero, without a minus before it.
    Json sans = statistiquesJson();
    sans["global"]["reductions"] = 0;
    sans["global"]["tauxReduction"] = 0;
    recharger(page, sans);
    EXPECT_EQ(texteDe(page, "chiffreReductions", "valeur"), fcfaStatistiquesPaiements(0));
    EXPECT_EQ(texteDe(page, "chiffreReductions", "legende"), "0,0 % du total");
}

TEST_F(PageStatistiques, StatusRowsOnlyForStatusesThatCountStudents) {
    Json j = statistiquesJson();
    // The four entries separate the cases: two known statuses with students, one known status with
    // none, and one code the page does not know. "inconnu" gets no row although it counts 3
    // students.
    j["eleves"]["parStatut"] = {{"solde", {{"nombre", 6}, {"part", 50}}},
                                {"exonere", {{"nombre", 0}, {"part", 0}}},
                                {"inconnu", {{"nombre", 3}, {"part", 25}}},
                                {"sans_echeancier", {{"nombre", 3}, {"part", 25}}}};
    auto* page = ouvrirStatistiques(j);
    auto* carte = dans(page->donnees(), "situationEleves");
    ASSERT_TRUE(carte);
    QStringList lignes;
    // The pattern matches widgets of every kind under the card, so a widget inside a row must not
    // take a name beginning with "statut_", or it would be counted as a row.
    for (QWidget* w : carte->findChildren<QWidget*>(QRegularExpression("^statut_")))
        lignes << w->objectName();
    EXPECT_EQ(lignes, (QStringList{"statut_solde", "statut_sans_echeancier"}));
    EXPECT_EQ(textes(dans(carte, "statut_solde"), "libelle"), QStringList{"Soldés"});
    EXPECT_EQ(textes(dans(carte, "statut_solde"), "nombre"), QStringList{"6"});
    EXPECT_EQ(textes(dans(carte, "statut_sans_echeancier"), "part"), QStringList{"25,0 %"});
    EXPECT_EQ(textes(dans(carte, "totalEleves"), "nombre"), QStringList{"12"});
    EXPECT_EQ(textes(dans(carte, "totalEleves"), "libelle"), QStringList{"Total élèves"});

    // With no status at all the total row stays and still says 12, so it comes from the answer's
    // own total and is not a sum of the rows.
    j["eleves"]["parStatut"] = Json::object();
    recharger(page, j);
    // The card is looked up again after the reload, because the earlier pointer may belong to
    // content that has been replaced.
    carte = dans(page->donnees(), "situationEleves");
    EXPECT_TRUE(carte->findChildren<QWidget*>(QRegularExpression("^statut_")).isEmpty());
    EXPECT_EQ(textes(dans(carte, "totalEleves"), "nombre"), QStringList{"12"});
}

TEST_F(PageStatistiques, BarsByClassInstalmentAndMode) {
    Json j = statistiquesJson();
    // An unknown payment mode is kept and shown under its raw code, unlike an unknown status,
    // which gets no row. Its zero count also exercises the singular "0 paiement".
    j["parMode"].push_back({{"mode", "bitcoin"}, {"montant", 0}, {"nombre", 0}, {"part", 0}});
    auto* page = ouvrirStatistiques(j);
    auto* classes = dans(page->donnees(), "parClasse");
    EXPECT_EQ(textes(classes, "titre"), (QStringList{"6e A", "CM2"}));
    // The late part of the subtitle appears only when there is someone late: "6e A" has one, while
    // "CM2" goes straight from its student count to what remains.
    EXPECT_EQ(textes(classes, "sousTitre"), (QStringList{"3 élèves · 1 en retard · reste " + fcfaStatistiquesPaiements(100000),
                                                         "1 élève · reste " + fcfaStatistiquesPaiements(25000)}));
    EXPECT_EQ(textes(classes, "pourcentage"), (QStringList{"83,3 %", "93,8 %"}));
    // The percentage matches the two amounts beside it: 500 000 / 600 000 is 83,3 %.
    EXPECT_EQ(textes(classes, "detail").at(0), fcfaStatistiquesPaiements(500000) + " / " + fcfaStatistiquesPaiements(600000) + " · 83,3 % encaissé");

    auto* tranches = dans(page->donnees(), "parTranche");
    EXPECT_EQ(textes(tranches, "titre"), (QStringList{"Inscription", "Tranche 1"}));
    // Two instalments but a single subtitle: the one without late students has no subtitle label
    // at all, not an empty one.
    EXPECT_EQ(textes(tranches, "sousTitre"), QStringList{"2 élèves en retard"});
    EXPECT_EQ(textes(tranches, "detail").at(1), fcfaStatistiquesPaiements(575000) + " / " + fcfaStatistiquesPaiements(700000) + " · 82,1 % encaissé");

    QStringList titres;
    for (auto* t : page->donnees()->findChildren<QLabel*>("titreSection"))
        titres << t->text();
    EXPECT_TRUE(titres.contains("Par mode de paiement (3 paiements)")) << titres.join('|').toStdString();
    auto* modes = dans(page->donnees(), "parMode");
    EXPECT_EQ(textes(modes, "titre"), (QStringList{"Espèces", "Airtel Money", "bitcoin"}));
    EXPECT_EQ(textes(modes, "sousTitre"), (QStringList{"2 paiements", "1 paiement", "0 paiement"}));
    // The share is taken over what was collected, not over what is due: 500 000 out of 875 000 is
    // 57,1 %.
    EXPECT_EQ(textes(modes, "detail").at(0), fcfaStatistiquesPaiements(500000) + " · 57,1 % des encaissements");

    // The list is emptied while the overall count says 1. The heading must follow that count and
    // read "(1 paiement)", even though the section below it has only its sentence to show.
    j["parMode"] = Json::array();
    j["global"]["nombrePaiements"] = 1;
    recharger(page, j);
    EXPECT_EQ(texteDe(page, "parMode", "texte"), "Aucun paiement pour cette année.");
    titres.clear();
    for (auto* t : page->donnees()->findChildren<QLabel*>("titreSection"))
        titres << t->text();
    EXPECT_TRUE(titres.contains("Par mode de paiement (1 paiement)"));
}

TEST_F(PageStatistiques, ArrearsTitlePrefersTheStatusCountAndRowsOpenTheAccount) {
    Json j = statistiquesJson();
    // 12 late students by status against 10 rows listed: the two counts differ on purpose, so the
    // title shows which one it uses.
    j["eleves"]["parStatut"]["en_retard"]["nombre"] = 12;
    j["elevesEnRetard"] = Json::array();
    // The slash in each id tests the address of the account page, and the amounts grow by 1000 so
    // that each row can be recognised: row 1 owes 2000.
    for (int i = 0; i < 10; ++i)
        j["elevesEnRetard"].push_back({{"eleveId", "e/" + std::to_string(i)},
                                       {"nomComplet", "Élève " + std::to_string(i)},
                                       {"classe", "6e A"},
                                       {"reste", 1000 * (i + 1)}});
    auto* page = ouvrirStatistiques(j);
    EXPECT_EQ(dans<QLabel>(page->donnees(), "titreRetard")->text(), "Élèves en retard (12)");
    auto lignes = dans(page->donnees(), "elevesEnRetard")->findChildren<QWidget*>("eleveEnRetard");
    ASSERT_EQ(lignes.size(), 10);
    EXPECT_EQ(textes(lignes[1], "nomComplet"), QStringList{"Élève 1"});
    EXPECT_EQ(textes(lignes[1], "classe"), QStringList{"6e A"});
    EXPECT_EQ(textes(lignes[1], "reste"), QStringList{fcfaStatistiquesPaiements(2000)});
    QTest::mouseClick(lignes[1], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == AppRoutes::fraisDossier("e/1"); }));
    // The slash of the id must be written as %2F; left as it is, it would split the id into two
    // path segments.
    EXPECT_EQ(router()->location(), "/frais/dossier/e%2F1");
    // The account is pushed over the statistics, which lie over the dashboard, so going back
    // returns to the list.
    EXPECT_EQ(pile().size(), 3);
}

TEST_F(PageStatistiques, ArrearsTitleFallsBackOnTheListAndHidesWhenEmpty) {
    Json j = statistiquesJson();
    // Without a late status the title counts the rows instead, two in the fixture.
    j["eleves"]["parStatut"].erase("en_retard");
    auto* page = ouvrirStatistiques(j);
    EXPECT_EQ(dans<QLabel>(page->donnees(), "titreRetard")->text(), "Élèves en retard (2)");
    // An empty list removes the title and the container together, so no heading is left over
    // nothing.
    j["elevesEnRetard"] = Json::array();
    recharger(page, j);
    EXPECT_FALSE(dans(page->donnees(), "titreRetard"));
    EXPECT_FALSE(dans(page->donnees(), "elevesEnRetard"));
}

TEST_F(PageStatistiques, ChoosingAYearFetchesItAndARefreshKeepsTheFigures) {
    auto* page = ouvrirStatistiques();
    // The clock's year: 1 March 2025.
    EXPECT_EQ(page->annee(), "2024-2025");
    EXPECT_EQ(
        server.requestsTo("GET", "/frais/statistiques").back().queryItems.queryItemValue("anneeAcademique"),
        "2024-2025");

    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({{{"id", "a1"},
                                        {"etablissementId", "etab-1"},
                                        {"libelle", "2023-2024"},
                                        {"dateDebut", "2023-09-01"},
                                        {"dateFin", "2024-07-31"}}})));
    // The years were loaded when the page opened; invalidating the provider makes it ask again and
    // meet the answer just registered.
    scope->invalidate(anneesAcademiquesListeProvider);
    auto* liste = page->selecteur()->liste();
    // One year comes from the server, yet two entries are expected: the current year 2024-2025
    // stays on offer even when the service does not list it.
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 2; }));
    Json ancienne = statistiquesJson();
    ancienne["anneeAcademique"] = "2023-2024";
    // 99.0 differs from the fixture's 87.5, so seeing it proves that the new year's answer is on
    // screen.
    ancienne["global"]["tauxRecouvrement"] = 99.0;
    server.on("GET", "/frais/statistiques", Reply::json(ancienne));
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand. Sending it does not move the list by itself, hence the check of
    // currentText below.
    liste->activated(liste->findText("2023-2024"));
    ASSERT_TRUE(spinUntil([&] { return texteDe(page, "recouvrement", "tauxRecouvrement") == "99,0 %"; }));
    EXPECT_EQ(
        server.requestsTo("GET", "/frais/statistiques").back().queryItems.queryItemValue("anneeAcademique"),
        "2023-2024");
    EXPECT_EQ(liste->currentText(), "2023-2024");
    EXPECT_EQ(page->annee(), "2023-2024");

    // A refresh whose answer is held keeps the figures on screen.
    auto gate = std::make_shared<AnswerGate>();
    ancienne["global"]["tauxRecouvrement"] = 42.0;
    server.on("GET", "/frais/statistiques", Reply::json(ancienne).heldBy(gate));
    // The count is taken before the click. Waiting for it to rise makes sure the request has
    // really gone out, so that the old figures are checked during the reload and not before it.
    const int avant = server.count("GET", "/frais/statistiques");
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/statistiques") > avant; }));
    drainEvents();
    EXPECT_EQ(page->etatContenu(), "donnees");
    EXPECT_EQ(texteDe(page, "recouvrement", "tauxRecouvrement"), "99,0 %");
    gate->release();
    EXPECT_TRUE(spinUntil([&] { return texteDe(page, "recouvrement", "tauxRecouvrement") == "42,0 %"; }));
}

TEST_F(PageStatistiques, BackPopsElseGoesToTheFeesHub) {
    auto* page = ouvrirStatistiques();
    // Opened over the dashboard, the page has something beneath it, and back simply pops to it.
    QTest::mouseClick(page->findChild<QToolButton*>("boutonRetour"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == AppRoutes::dashboard; }));
    // go, unlike push, leaves no page beneath this one, so back has nothing to pop and must lead
    // to the fees hub.
    router()->go(AppRoutes::fraisStatistiques);
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<StatistiquesPaiementsPage*>(app->routerView()->currentPage()); }));
    // The page opened first has been popped, so the pointer is taken afresh from the router before
    // it is used again.
    page = qobject_cast<StatistiquesPaiementsPage*>(app->routerView()->currentPage());
    QTest::mouseClick(page->findChild<QToolButton*>("boutonRetour"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return router()->location() == AppRoutes::frais; }));
}

TEST_F(PageStatistiques, TheAppBarOffersPrintAndRefresh) {
    auto* page = ouvrirStatistiques();
    EXPECT_EQ(page->boutonImprimer()->toolTip(), "Situation comptable détaillée");
    EXPECT_EQ(page->boutonActualiser()->toolTip(), "Actualiser");
    EXPECT_EQ(page->boutonSituation()->text(), "Situation comptable détaillée");
    EXPECT_EQ(page->boutonSituation()->property("variant").toString(), "outlined");
    // Busy: both controls disabled, a spinner instead of the icon; the text stays.
    page->boutonSituation()->setOccupe(true);
    EXPECT_FALSE(page->boutonSituation()->isEnabled());
    // isVisible is true only if every ancestor is shown too, so this also needs the page to be on
    // screen.
    EXPECT_TRUE(page->boutonSituation()->spinner()->isVisible());
    EXPECT_EQ(page->boutonSituation()->text(), "Situation comptable détaillée");
    page->boutonSituation()->setOccupe(false);
    EXPECT_TRUE(page->boutonSituation()->isEnabled());
    EXPECT_FALSE(page->boutonSituation()->spinner()->isVisible());
}

TEST_F(PageStatistiques, AWideWindowPutsTheBarsBesideTheFiguresANarrowOneBelow) {
    auto* page = ouvrirStatistiques();
    auto* recouvrement = dans(page->donnees(), "recouvrement");
    auto* classes = dans(page->donnees(), "parClasse");
    // The two cards may have different parents, and their own x and y would then not compare; both
    // are mapped to the page first.
    const auto position = [&](QWidget* w) { return w->mapTo(page, QPoint(0, 0)); };
    EXPECT_GT(position(classes).x(), position(recouvrement).x() + recouvrement->width() / 2);
    app->resize(1000, 720);
    // The layout follows the resize through events, hence the wait. The margin of 200 pixels
    // demands a real move below the card. The pointers date from before the resize, so the cards
    // must be moved, not rebuilt.
    ASSERT_TRUE(spinUntil([&] { return position(classes).y() > position(recouvrement).y() + 200; }));
    EXPECT_EQ(position(classes).x(), position(recouvrement).x());
}

TEST_F(PageStatistiques, PrintingFromTheButtonKeepsThePageWhereItWas) {
    auto* page = ouvrirStatistiques();
    // Keyboard focus needs an active window; without it the focus steps below would test nothing.
    app->activateWindow();
    auto* barre = page->findChild<QScrollArea*>("zone")->verticalScrollBar();
    // The content must be taller than the view, otherwise the bar could only stand at 0 and the
    // last check would pass whatever happened.
    ASSERT_TRUE(spinUntil([&] { return barre->maximum() > 0; }));
    barre->setValue(0);
    // Qt hands focus on when a focused widget is disabled, and a QScrollArea scrolls to reveal the
    // widget that receives it. Clicking a focused button that goes busy could thus make the page
    // jump down.
    page->boutonSituation()->setFocus();
    QTest::mouseClick(page->boutonSituation(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(barre->value(), 0);
}

TEST_F(PageStatistiques, TheYearListOpensUnderTheFieldWithEveryYearInSight) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({{{"id", "a1"},
                                        {"etablissementId", "etab-1"},
                                        {"libelle", "2023-2024"},
                                        {"dateDebut", "2023-09-01"},
                                        {"dateFin", "2024-07-31"}},
                                       {{"id", "a2"},
                                        {"etablissementId", "etab-1"},
                                        {"libelle", "2025-2026"},
                                        {"dateDebut", "2025-09-01"},
                                        {"dateFin", "2026-07-31"}}})));
    auto* page = ouvrirStatistiques();
    QComboBox* liste = page->selecteur()->liste();
    // Two years from the server plus the current one, 2024-2025, which falls between them.
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 3; }));
    liste->showPopup();
    QAbstractItemView* vue = liste->view();
    ASSERT_TRUE(spinUntil([&] { return vue->isVisible(); }));
    drainEvents();
    // Below the field's text, not a menu laid over it.
    EXPECT_GT(vue->mapToGlobal(QPoint(0, 0)).y(), liste->mapToGlobal(QPoint(0, liste->height() * 3 / 4)).y());
    // Each row must lie entirely inside the viewport, so none of the three years needs scrolling
    // to be seen.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(vue->viewport()->rect().contains(vue->visualRect(vue->model()->index(i, 0)))) << i;
    liste->hidePopup();
}

TEST(StatistiquesVue, AFigureShrinksToItsWidthAndGaugesStayWithinTheirTrack) {
    ValeurAjustee valeur(QStringLiteral("123 456 789 012 FCFA"));
    const QFont base = valeur.font();
    // Half the width the text needs at its normal size, so it cannot fit unless the font shrinks.
    valeur.resize(QFontMetrics(base).horizontalAdvance(valeur.text()) / 2, 40);
    valeur.show();
    drainEvents();
    EXPECT_LT(QFontMetrics(valeur.font()).horizontalAdvance(valeur.text()),
              valeur.contentsRect().width() + 2);
    // A QFont is sized either in pixels or in points, and pixelSize is -1 in the second case; the
    // comparison uses whichever unit is set.
    EXPECT_LT(valeur.font().pixelSize() > 0 ? valeur.font().pixelSize() : valeur.font().pointSizeF(),
              base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF());
    valeur.resize(2000, 40);
    drainEvents();
    // The font must return exactly to the original, so each fit has to start from the base font
    // and not from the last reduced one.
    EXPECT_EQ(valeur.font(), base);

    // NaN needs a case of its own: its comparisons are false, so limiting the value to a range
    // would let it through, and the gauge must show empty instead.
    for (const auto& [pourcentage, rempli] : std::vector<std::pair<double, double>>{
             {104.2, 1.0}, {-5, 0.0}, {50, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0.0}})
        EXPECT_DOUBLE_EQ(Jauge(pourcentage, 8).remplissage(), rempli) << pourcentage;
}
