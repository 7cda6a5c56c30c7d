// The student detail page offscreen over the real student repository and the stand-in service.

#include "eleves_pages_fixture.h"

#include "core/pdf/en_tete_etablissement.h"
#include "support/pdf_reader.h"

#include "framework/routing/router.h"
#include "framework/routing/router_view.h"

#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

using DetailPage = ElevesPagesTest;

// True as soon as one of the three buttons is visible: a false result proves that all are hidden,
// a true one that at least one shows.
bool actionsVisibles(EleveDetailPage* page) {
    return page->boutonCompte()->isVisible() || page->boutonImprimer()->isVisible() ||
           page->boutonModifier()->isVisible();
}

TEST_F(DetailPage, OnlyTitleAndBackWhileLoading) {
    // The answer is held back 300 ms so that the loading state is still there to be looked at once
    // the events are drained.
    server.on("GET", "/eleves/e1", Reply::json(eleveJson("e1", "25-0042", "Diallo")).after(300ms));
    EleveDetailPage* page = ouvrirDetail("e1");
    drainEvents();
    EXPECT_EQ(page->etatCorps(), "chargement");
    EXPECT_FALSE(actionsVisibles(page));
    // Nothing is left waiting when the test ends.
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    EXPECT_TRUE(actionsVisibles(page));
}

TEST_F(DetailPage, RecordWithoutParentsNorObservations) {
    Json e = eleveJson("e1", "25-0042", "Diallo", "Awa");
    // Blank but not empty: the section must be left out for spaces too, which the missing
    // "Observations" heading checks below.
    e["observations"] = "   ";
    e["classeId"] = "c9"; // archived: not in the class list
    server.on("GET", "/eleves/e1", Reply::json(e));
    EleveDetailPage* page = ouvrirDetail("e1");
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    EXPECT_TRUE(actionsVisibles(page));
    // The class list loads apart from the student. Waiting for it makes "Non affecté" mean that c9
    // was looked up in a loaded list, not that the list was still on its way.
    ASSERT_TRUE(spinUntil([&] { return scope->read(classesProvider).isData(); }));
    drainEvents();
    const QStringList textes = page->textes();
    EXPECT_TRUE(textes.contains("Parents / Tuteurs (0)"));
    EXPECT_TRUE(textes.contains("Aucun parent renseigné"));
    EXPECT_FALSE(textes.contains("Observations"));
    EXPECT_TRUE(textes.contains("Non affecté"));
    EXPECT_TRUE(textes.contains("DIALLO"));
    EXPECT_TRUE(textes.contains("Awa DIALLO"));
    // The header colour depends on the student's sex: this record keeps the value eleveJson gives,
    // while the test that sets "M" expects another colour.
    EXPECT_EQ(page->enTete()->couleur(), QColor(0xB8, 0x91, 0x1F));
}

TEST_F(DetailPage, ParentTilesAndBoyHeader) {
    // The principal comes second here, and the two links differ: "autre" gives the bare name
    // "Moussa SANI", "pere" puts "M." in front, as in "M. Moussa DIALLO".
    Json p1 = parentJson("p1", "autre", false, "Sani");
    Json p2 = parentJson("p2", "pere", true, "Diallo");
    p2["email"] = "m.diallo@ecole.ne";
    p2["profession"] = "Commerçant";
    Json e = eleveJson("e1", "25-0042", "Diallo", "Issa", Json::array({p1, p2}));
    e["sexe"] = "M";
    e["observations"] = "Allergique";
    e["classeId"] = "c1";
    server.on("GET", "/eleves/e1", Reply::json(e));
    EleveDetailPage* page = ouvrirDetail("e1");
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    // The state "fiche" tells that the student is loaded, not yet the class name, which needs the
    // class list; hence a second wait.
    ASSERT_TRUE(spinUntil([&] { return page->textes().contains("6e A · 2025-2026"); }));
    const QStringList textes = page->textes();
    EXPECT_TRUE(textes.contains("Parents / Tuteurs (2)"));
    EXPECT_TRUE(textes.contains("Moussa SANI")) << textes.join('|').toStdString();
    EXPECT_TRUE(textes.contains("M. Moussa DIALLO"));
    EXPECT_TRUE(textes.contains("PRINCIPAL"));
    EXPECT_TRUE(textes.contains("m.diallo@ecole.ne"));
    EXPECT_TRUE(textes.contains("Profession : Commerçant"));
    EXPECT_TRUE(textes.contains("Observations"));
    EXPECT_TRUE(textes.contains("Allergique"));
    EXPECT_EQ(page->enTete()->couleur(), QColor(0x00, 0x6B, 0x3C));
}

TEST_F(DetailPage, RetryFetchesTheStudentAgain) {
    server.on("GET", "/eleves/e1", Reply::json(404, {{"message", "Élève introuvable."}}));
    EleveDetailPage* page = ouvrirDetail("e1");
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "erreur"; }));
    EXPECT_FALSE(actionsVisibles(page));
    EXPECT_FALSE(page->blocErreur()->message().isEmpty());
    // Replaces the 404 for the same route. It has to be in place before the click, since the retry
    // sends its request with whatever answer is set then.
    server.on("GET", "/eleves/e1", Reply::json(eleveJson("e1", "25-0042", "Diallo")));
    QTest::mouseClick(page->blocErreur()->reessayer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    // One request for the opening and one for the retry; a third would mean that the page fetches
    // by itself.
    EXPECT_EQ(server.count("GET", "/eleves/e1"), 2);
    EXPECT_TRUE(actionsVisibles(page));
}

// The record sheet names the establishment generically, so the loaded header prints whatever
// the user's establishment id looks like.
TEST_F(DetailPage, RecordSheetPrintsTheLoadedHeaderNeverTheRawId) {
    EnTeteEtablissement enTete;
    enTete.nom = QStringLiteral("Lycée X");
    // This header is static and so shared by the whole process. It is set before printing and
    // reset once the job has reached the sink, so that later tests do not inherit it.
    EnTeteEtablissement::courant = enTete;
    Json e = eleveJson("e1", "25-0042", "Diallo");
    e["etablissementId"] = "42";
    server.on("GET", "/eleves/e1", Reply::json(e));
    EleveDetailPage* page = ouvrirDetail("e1");
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    QTest::mouseClick(page->boutonImprimer(), Qt::LeftButton);
    ASSERT_TRUE(attendreImpression());
    EnTeteEtablissement::courant.reset();
    EXPECT_EQ(sink->printed[0].jobName, "Fiche 25-0042");
    const PdfReader pdf(sink->printed[0].pdf);
    QString tout;
    // The text of all pages is joined, so the checks hold wherever the header falls in the sheet.
    for (int i = 0; i < pdf.pageCount(); ++i)
        tout += pdf.text(i);
    EXPECT_TRUE(tout.contains("Lycée X")) << tout.toStdString();
    EXPECT_FALSE(tout.contains("Établissement 42"));
}

TEST_F(DetailPage, WalletPushesTheFeesAccountAndBackShowsTheRecordAsItWas) {
    server.on("GET", "/eleves/e1", Reply::json(eleveJson("e1", "25-0042", "Diallo")));
    creerScope();
    // The route builder below captures this raw pointer. The router and the view are locals,
    // destroyed before the fixture's scope, so it stays valid for as long as they can build a
    // page.
    state::ProviderScope* s = scope.get();
    // A label showing the location is enough for the routes whose real page does not matter here.
    const auto etiquette = [](const routing::RouteMatch& m) -> QWidget* { return new QLabel(m.location); };
    routing::Router router({.routes = {{"/inscriptions",
                                        etiquette,
                                        {{":id",
                                          [s](const routing::RouteMatch& m) -> QWidget* {
                                              return new EleveDetailPage(*s, m.pathParameters.value("id"));
                                          },
                                          {{"modifier", etiquette}}}}},
                                       {"/frais", etiquette, {{"dossier/:id", etiquette}}}}});
    routing::RouterView view(&router);
    view.resize(1280, 720);
    view.show();
    router.go("/inscriptions/e1");
    auto* page = qobject_cast<EleveDetailPage*>(view.currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "fiche"; }));
    QTest::mouseClick(page->boutonCompte(), Qt::LeftButton);
    EXPECT_EQ(router.location(), "/frais/dossier/e1");
    EXPECT_TRUE(router.pop());
    // The same pointer, not merely an equal page: the record stayed alive under the pushed page.
    // The single request counted below confirms that nothing was loaded again.
    EXPECT_EQ(view.currentPage(), page);
    EXPECT_EQ(page->etatCorps(), "fiche");
    EXPECT_EQ(server.count("GET", "/eleves/e1"), 1);

    QTest::mouseClick(page->boutonModifier(), Qt::LeftButton);
    EXPECT_EQ(router.location(), "/inscriptions/e1/modifier");
}

} // namespace
