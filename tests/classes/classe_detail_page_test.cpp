// The class detail page offscreen through the route table: actions after a successful load, the
// occupancy card, the roster, the documents and where the page leads.

#include "classes_list_fixture.h"

#include "core/pdf/en_tete_etablissement.h"
#include "framework/ui/app_bar.h"
#include "support/pdf_reader.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Opens the class detail page through the router and checks its states, figures, roster, printing
// and navigation. classeLocale puts a class in the local store, detail opens it or moves an open
// view to it, and the server supplies the roster separately, so the body can be ready while the
// roster is still loading or has failed. Printed documents are collected in the sink and read back
// as text. The establishment header is a global, set aside for the length of a test.
class DetailClasse : public ClassesListTest {
protected:
    // Puts back the header saved in avant_, so that one set by a test does not reach the tests
    // that follow.
    ~DetailClasse() override { EnTeteEtablissement::courant = avant_; }

    // A class in the store, as the list would have left it.
    void classeLocale(const QString& id, qint64 effectif, qint64 max, const char* nom = "6e A") {
        Classe c = classe("x", nom);
        // The id is set on the record itself, so it can be one with a slash and a space, as the
        // address test needs.
        c.id = id;
        c.effectifActuel = effectif;
        c.effectifMax = max;
        run(classeLocal->cacherClasse(c));
    }
    ClasseDetailPage* detail(const QString& id, const User& user = directeur()) {
        // The first call opens the view; later ones navigate within it, which lets a test visit
        // several classes in turn.
        if (!view)
            ouvrir(AppRoutes::classeDetail(id), user);
        else
            router->go(AppRoutes::classeDetail(id));
        drainEvents();
        auto* p = page<ClasseDetailPage>();
        EXPECT_TRUE(p);
        if (p) {
            // Leaving "chargement" may mean a detail or an error, so callers check which one they
            // got.
            EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        }
        return p;
    }
    bool actionsVisibles(ClasseDetailPage* p) {
        // True when the three buttons show; false says no more than that one of them is hidden, so
        // a test of absence also looks at buttons singly.
        return p->boutonDocuments()->isVisible() && p->boutonModifier()->isVisible() &&
               p->boutonAffecter()->isVisible();
    }
    bool rosterCharge(ClasseDetailPage* p) {
        // The provider must hold data as well, so a roster that ended in an error does not count
        // as loaded.
        return p->etatRoster() != "chargement" && scope->read(elevesDeClasseProvider(p->classeId())).isData();
    }
    QString texteImprime(std::size_t i) {
        // at throws if fewer documents were printed, so wait for the print before calling this.
        // The text of the pages is joined into one string.
        const PdfReader pdf(sink->printed.at(i).pdf);
        QString tout;
        for (int k = 0; k < pdf.pageCount(); ++k)
            tout += pdf.text(k);
        return tout;
    }

private:
    // The exchange saves the current header and clears it while the fixture is being built, so a
    // test starts without one unless it sets its own.
    std::optional<EnTeteEtablissement> avant_ = std::exchange(EnTeteEtablissement::courant, std::nullopt);
};

TEST_F(DetailClasse, OccupancyThresholdsAndFreePlaces) {
    struct Cas {
        const char* id;
        qint64 effectif, max;
        QColor barre;
        const char* pourcentage;
        const char* libres;
        QColor couleurLibres;
        double valeur;
    };
    const QColor vert(0x15, 0x80, 0x3D);
    // The cases sit on both sides of the limits: the bar is green at 75, amber from 76 to 90 and
    // red at 91. With 32 pupils for 30 places, the rate stops at 100 % and free places at 0
    // instead of -2. A capacity of 0 must give 0 % without a division by zero, with a green bar
    // but free places in red.
    const Cas cas[] = {
        {"c75", 75, 100, vert, "75 % de remplissage", "25", vert, 0.75},
        {"c76", 76, 100, palette::amber, "76 % de remplissage", "24", vert, 0.76},
        {"c90", 90, 100, palette::amber, "90 % de remplissage", "10", vert, 0.90},
        {"c91", 91, 100, palette::red, "91 % de remplissage", "9", vert, 0.91},
        {"c32", 32, 30, palette::red, "100 % de remplissage", "0", palette::red, 1.0},
        {"c0", 0, 0, vert, "0 % de remplissage", "0", palette::red, 0.0},
    };
    server.on("GET", "/eleves", Reply::json(Json::array()));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id);
        // A separate id per case makes each turn open another class instead of staying on the
        // previous one.
        classeLocale(QString::fromLatin1(c.id), c.effectif, c.max);
        auto* p = detail(QString::fromLatin1(c.id));
        ASSERT_EQ(p->etatCorps(), "detail");
        CarteOccupation* o = p->occupation();
        EXPECT_EQ(o->effectifActuel()->text(), QString::number(c.effectif));
        EXPECT_EQ(o->effectifMax()->text(), QString::number(c.max));
        EXPECT_EQ(o->placesLibres()->text(), c.libres);
        EXPECT_EQ(o->couleurPlaces(), c.couleurLibres);
        EXPECT_EQ(o->barre()->couleur(), c.barre);
        EXPECT_DOUBLE_EQ(o->barre()->valeur(), c.valeur);
        EXPECT_EQ(o->pourcentage()->text(), QString::fromUtf8(c.pourcentage));
        // The figures are the record's, whatever the roster holds.
        ASSERT_TRUE(spinUntil([&] { return rosterCharge(p); }));
        // The roster is empty although the record may count 91 pupils, which shows that the
        // figures are not recomputed from the rows.
        EXPECT_EQ(p->etatRoster(), "vide");
    }
}

TEST_F(DetailClasse, HeaderShowsLevelStreamYearAndArchived) {
    // The last argument makes the class inactive, which must add the "ARCHIVÉE" label.
    Classe c = classe("tc", "Tle C", NiveauScolaire::terminale, false);
    c.filiere = FiliereClasse::scientifique;
    run(classeLocal->cacherClasse(c));
    server.on("GET", "/eleves", Reply::json(Json::array()));
    auto* p = detail(QStringLiteral("tc"));
    EXPECT_EQ(p->enTete()->textes(),
              QStringList({"Tle", "Tle C", "Terminale", "Scientifique (C/D)", "2025-2026", "ARCHIVÉE"}));
    EXPECT_EQ(p->enTete()->couleur(), palette::amber);

    classeLocale(QStringLiteral("c1"), 3, 45);
    p = detail(QStringLiteral("c1"));
    // An active class without a stream has four texts instead of six: neither the stream nor the
    // archive label leaves an empty entry.
    EXPECT_EQ(p->enTete()->textes(), QStringList({"6e", "6e A", "Sixième", "2025-2026"}));
    EXPECT_EQ(p->enTete()->couleur(), palette::blue);
}

TEST_F(DetailClasse, ActionsOnlyAfterASuccessfulLoad) {
    // The delay keeps the page loading long enough to be observed. For the same reason the test
    // calls ouvrir directly, since detail would wait for the loading to end.
    server.on("GET", "/classes/c1", Reply::json(classeJson("c1")).after(300ms));
    server.on("GET", "/eleves", Reply::json(Json::array()));
    ouvrir(AppRoutes::classeDetail(QStringLiteral("c1")), directeur());
    auto* p = page<ClasseDetailPage>();
    EXPECT_EQ(p->etatCorps(), "chargement");
    EXPECT_FALSE(p->boutonDocuments()->isVisible());
    EXPECT_FALSE(p->boutonAffecter()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "detail"; }));
    EXPECT_TRUE(actionsVisibles(p));
    EXPECT_EQ(p->boutonDocuments()->toolTip(), "Documents PDF");
    EXPECT_EQ(p->boutonModifier()->toolTip(), "Modifier");
    EXPECT_EQ(p->boutonAffecter()->text(), "Affecter des élèves");

    // This class is not put in the local store, so the page has the 404 to go by and must show the
    // server's own message.
    server.on("GET", "/classes/c404",
              Reply::json(404, {{"message", "Classe introuvable."}, {"code", "NOT_FOUND"}}));
    p = detail(QStringLiteral("c404"));
    ASSERT_EQ(p->etatCorps(), "erreur");
    EXPECT_EQ(p->texteErreur(), "Classe introuvable.");
    EXPECT_FALSE(actionsVisibles(p));
    EXPECT_FALSE(p->boutonDocuments()->isVisible());
    EXPECT_FALSE(p->boutonAffecter()->isVisible());
}

TEST_F(DetailClasse, RosterRowsNumberedWithMatriculeAndAgeAndOpenTheStudent) {
    classeLocale(QStringLiteral("c1"), 2, 45);
    // An empty matricule must not drop the row: its second line keeps the separator and starts
    // with it.
    Json sansMatricule = eleveJson("e2", "", "Zakari", "Ali");
    sansMatricule["sexe"] = "M";
    server.on("GET", "/eleves",
              Reply::json(Json::array({eleveJson("e1", "25-0001", "Abdou"), sansMatricule})));
    auto* p = detail(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return p->etatRoster() == "liste"; }));
    ASSERT_EQ(p->roster()->rowCount(), 2);
    // Born 29 February 2012, on 10 March 2025.
    EXPECT_EQ(p->roster()->ligneSecondaire(0), "25-0001 · 13 ans");
    EXPECT_EQ(p->roster()->ligneSecondaire(1), " · 13 ans");
    EXPECT_EQ(p->roster()->data(p->roster()->index(1)).toString(), "Ali ZAKARI");
    // Looks at the latest list request, to confirm that the roster is asked for this class alone.
    EXPECT_EQ(server.requestsTo("GET", "/eleves").back().queryItems.queryItemValue("classeId"), "c1");
    // The roster is as tall as its rows: the page scrolls, not the list.
    EXPECT_EQ(p->vueRoster()->height(), 2 * _RosterTile::hauteur);

    QListView* vue = p->vueRoster();
    // Item views receive mouse events on their viewport, so the click goes there, at the centre of
    // the second row.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(p->roster()->index(1)).center());
    EXPECT_EQ(router->location(), AppRoutes::inscriptionsDetail(QStringLiteral("e2")));
}

TEST_F(DetailClasse, RosterFailureStaysInTheRosterAndRefusesToPrint) {
    // Overrides are given when the scope is built, so it is replaced before the page opens. The
    // fixture's own services are passed again, to keep the page on the same client, database and
    // queue, and the roster provider is made to fail.
    scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
        apiClientProvider.overrideWithValue(api), databaseProvider.overrideWithValue(db),
        connectivityServiceProvider.overrideWithValue(connectivity),
        syncQueueDaoProvider.overrideWithValue(queue), authRepositoryProvider.overrideWithValue(auth),
        elevesDeClasseProvider.overrideWith(
            [](state::Ref&, const QString&) -> QCoro::Task<Result<std::vector<Eleve>>> {
                co_return fail(
                    ForbiddenFailure::make(QStringLiteral("Vous n'avez pas les permissions nécessaires.")));
            })});
    classeLocale(QStringLiteral("c1"), 2, 45);
    auto* p = detail(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return p->etatRoster() == "erreur"; }));
    EXPECT_EQ(p->texteErreurRoster(), "Vous n'avez pas les permissions nécessaires.");
    // The failure stays within the roster: the body and its actions remain, since the class itself
    // did load.
    EXPECT_EQ(p->etatCorps(), "detail");
    EXPECT_TRUE(actionsVisibles(p));
    // Printing needs the pupils, so it must end in a message and leave the sink empty.
    p->imprimer("liste");
    EXPECT_EQ(snack(), "Liste des élèves indisponible");
    EXPECT_TRUE(sink->printed.empty());
}

TEST_F(DetailClasse, DocumentsBeforeTheRosterAreRefusedThenPrintUnderTheirJobNames) {
    classeLocale(QStringLiteral("c1"), 2, 45);
    // The class comes from the local store while the roster takes 400 ms, which opens a window
    // where the page is ready but has no pupils to print.
    server.on(
        "GET", "/eleves",
        Reply::json(Json::array({eleveJson("e1", "25-0001", "Abdou"), eleveJson("e2", "25-0002", "Garba")}))
            .after(400ms));
    auto* p = detail(QStringLiteral("c1"));
    ASSERT_EQ(p->etatRoster(), "chargement");
    p->imprimer("presence");
    EXPECT_EQ(snack(), "Liste des élèves indisponible");
    EXPECT_TRUE(sink->printed.empty());

    ASSERT_TRUE(spinUntil([&] { return p->etatRoster() == "liste"; }));
    // Through the documents sheet, as a user would.
    QTest::mouseClick(p->boutonDocuments(), Qt::LeftButton);
    // The sheet is looked up anew after each opening, so a pointer to a closed one is not used
    // again.
    auto* feuille = visible<FeuilleDocuments>();
    ASSERT_TRUE(feuille);
    ASSERT_EQ(feuille->entrees().size(), 2u);
    QStringList textes;
    // Labels without text are skipped, which leaves the titles and descriptions in the order they
    // were found.
    for (QLabel* l : feuille->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            textes << l->text();
    EXPECT_EQ(textes, QStringList({"Liste de classe", "Tableau des élèves avec parents principaux",
                                   "Feuille de présence", "Appel papier vierge (4 séances)"}));
    QTest::mouseClick(feuille->entrees()[0], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }));
    EXPECT_EQ(sink->printed[0].jobName, "Liste de classe 6e A");
    EXPECT_TRUE(texteImprime(0).contains("ABDOU"));

    QTest::mouseClick(p->boutonDocuments(), Qt::LeftButton);
    feuille = visible<FeuilleDocuments>();
    QTest::mouseClick(feuille->entrees()[1], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 2; }));
    EXPECT_EQ(sink->printed[1].jobName, "Feuille de présence 6e A");

    // Dismissed, the sheet prints nothing.
    QTest::mouseClick(p->boutonDocuments(), Qt::LeftButton);
    // Two documents are already in the sink, so an unchanged count of 2 shows that closing the
    // sheet sent nothing.
    visible<FeuilleDocuments>()->reject();
    drainEvents();
    EXPECT_EQ(sink->printed.size(), 2u);
}

// The documents name the establishment generically: the loaded header prints whatever the form of
// the user's establishment id, and without one the generic name itself.
TEST_F(DetailClasse, DocumentsPrintTheLoadedHeaderNeverTheRawEstablishmentId) {
    classeLocale(QStringLiteral("c1"), 1, 45);
    server.on("GET", "/eleves", Reply::json(Json::array({eleveJson("e1", "25-0001", "Abdou")})));
    EnTeteEtablissement enTete;
    enTete.nom = QStringLiteral("Lycée X");
    // Set after the fixture has cleared the global and before the page opens, so the documents
    // find a header.
    EnTeteEtablissement::courant = enTete;
    // With "42" as establishment id, a document built from the raw id would read "Établissement
    // 42", the text ruled out below.
    auto* p = detail(QStringLiteral("c1"), directeur(QStringLiteral("42")));
    ASSERT_TRUE(spinUntil([&] { return p->etatRoster() == "liste"; }));
    p->imprimer("liste");
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }));
    EXPECT_TRUE(texteImprime(0).contains("Lycée X")) << texteImprime(0).toStdString();
    EXPECT_FALSE(texteImprime(0).contains("Établissement 42"));
    p->imprimer("presence");
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 2; }));
    EXPECT_TRUE(texteImprime(1).contains("Lycée X"));
    EXPECT_FALSE(texteImprime(1).contains("Établissement 42"));
}

TEST_F(DetailClasse, SuperAdministratorWithoutEstablishmentPrintsTheGenericName) {
    classeLocale(QStringLiteral("c1"), 1, 45);
    server.on("GET", "/eleves", Reply::json(Json::array({eleveJson("e1", "25-0001", "Abdou")})));
    // No header is set here and the user has no establishment, so the documents have only the
    // generic name left to print.
    auto* p = detail(QStringLiteral("c1"), superAdmin());
    ASSERT_TRUE(spinUntil([&] { return p->etatRoster() == "liste"; }));
    p->imprimer("presence");
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }));
    EXPECT_EQ(sink->printed[0].jobName, "Feuille de présence 6e A");
    EXPECT_TRUE(texteImprime(0).contains("Établissement Scolaire")) << texteImprime(0).toStdString();
}

TEST_F(DetailClasse, ActionsGoToTheClassAddressesWithTheIdAsOneSegment) {
    // The id holds a slash and a space on purpose. They must become %2F and %20 in the address: a
    // bare slash would split the id into two segments and the route would no longer match.
    const QString id = QStringLiteral("cls/1 a");
    classeLocale(id, 1, 45);
    server.on("GET", "/eleves", Reply::json(Json::array()));
    const std::pair<const char*, QString> cas[] = {
        {"affecter", QStringLiteral("/classes/cls%2F1%20a/affectation")},
        {"modifier", QStringLiteral("/classes/cls%2F1%20a/modifier")},
        {"retour", QStringLiteral("/classes")},
    };
    for (const auto& [action, location] : cas) {
        SCOPED_TRACE(action);
        // The previous action has left the page, so it is opened again at each turn.
        auto* p = detail(id);
        ASSERT_EQ(p->etatCorps(), "detail");
        // The page must get the id back in its decoded form, while the address keeps the encoded
        // one.
        EXPECT_EQ(p->classeId(), id);
        const QString a = QString::fromLatin1(action);
        if (a == "affecter")
            QTest::mouseClick(p->boutonAffecter(), Qt::LeftButton);
        else if (a == "modifier")
            QTest::mouseClick(p->boutonModifier(), Qt::LeftButton);
        else
            QTest::mouseClick(p->boutonRetour(), Qt::LeftButton);
        EXPECT_EQ(router->location(), location);
    }
}

} // namespace
