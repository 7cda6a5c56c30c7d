// The class list page offscreen over the class repository and the stand-in service: count line,
// order and level-group headings, the filter bar, the card's states and menu, and archiving.

#include "classes_list_fixture.h"

#include "framework/ui/confirm_dialog.h"
#include "framework/ui/list_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

using ListeClasses = ClassesListTest;

// A failure, then an error the repository did not convert, then one class.
QCoro::Task<Result<std::vector<Classe>>> selonLAppel(int appel) {
    // The caller raises the count before passing it, so the first call sees 1. Each call from the
    // third on succeeds, so an extra reload cannot bring an error back.
    if (appel == 1)
        co_return fail(NetworkFailure::standard());
    // Thrown inside the coroutine, this leaves as an exception and not as a failed Result. The
    // page therefore meets it by another path than the NetworkFailure above, and words it
    // differently.
    if (appel == 2)
        throw std::runtime_error("panne");
    co_return Result<std::vector<Classe>>::success({classe("c1")});
}

// Searches the whole widget tree below w. isVisible() is false for a label whose parent is hidden,
// so texts of a body state that is not on screen are left out.
QStringList textesVisibles(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    return out;
}

// The three cases run on one page: the first opens it, the next two change the service's answer
// and make the list load again in place. This checks the passage from empty to filled as well as
// each state.
TEST_F(ListeClasses, CountLineHeadingAndEmptyView) {
    struct Cas {
        Json classes;
        const char* compte;
        const char* etat;
        QStringList lignes;
    };
    // Zero takes the singular, "0 classe", and gives no heading at all. The plural starts at 2,
    // both in the count line and in the group heading, which carries its own count.
    const std::vector<Cas> cas{
        {Json::array(), "0 classe trouvée", "vide", {}},
        {Json::array({classeJson("c1")}), "1 classe trouvée", "liste", {"Collège  ·  1 classe", "6e A"}},
        {Json::array({classeJson("c1"), classeJson("c2", "6e B")}),
         "2 classes trouvées",
         "liste",
         {"Collège  ·  2 classes", "6e A", "6e B"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.compte);
        // The new answer has to be in place before the provider is invalidated, or the reload
        // would fetch the previous case's classes.
        server.on("GET", "/classes", Reply::json(c.classes));
        // No view exists until the first case has opened the page. Later cases must not open it
        // again, since the point is that the same page follows the provider.
        if (!view)
            liste(c.classes);
        else
            scope->invalidate(classesFiltreesProvider);
        auto* p = page<ClassesListPage>();
        // The wait is on the count text and not on the body state: cases two and three are both
        // "liste", so a wait on the state could end on the old list.
        ASSERT_TRUE(spinUntil([&] { return p->compteur()->text() == QString::fromUtf8(c.compte); }))
            << p->compteur()->text().toStdString();
        EXPECT_TRUE(p->compteur()->isVisible());
        EXPECT_EQ(p->etatCorps(), c.etat);
        EXPECT_EQ(lignes(p), c.lignes);
        if (c.lignes.isEmpty()) {
            EXPECT_TRUE(textesVisibles(p).contains("Aucune classe trouvée"));
            EXPECT_TRUE(textesVisibles(p).contains("Modifiez les filtres ou créez une nouvelle classe."));
        }
    }
}

TEST_F(ListeClasses, LevelOrderThenLowerCaseNameThenYearUnderGroupHeadings) {
    // The input is deliberately out of order. Level decides first, so "5e A" comes after "6e B".
    // "6e a" and "6e A" are equal in lower case, so the year decides and 2024-2025 precedes
    // 2025-2026.
    const Json classes = Json::array({
        classeJson("m2", "M2 A", "superieur_m2"),
        classeJson("c3", "6e B"),
        classeJson("l1", "L1 Info", "superieur_l1"),
        classeJson("c4", "5e A", "college_5e"),
        classeJson("c1", "6e A", "college_6e", "2025-2026"),
        classeJson("el", "ELEM 1", "formation_elementaire"),
        classeJson("tc", "Tle C", "lycee_terminale"),
        classeJson("c2", "6e a", "college_6e", "2024-2025"),
        classeJson("ci", "CI A", "primaire_ci"),
        classeJson("m1", "M1 A", "superieur_m1"),
    });
    auto* p = liste(classes);
    ASSERT_EQ(p->etatCorps(), "liste");
    // The headings split what the level order puts in sequence: the two master's levels share one
    // heading with a count of 2, while "L1 Info" stands under its own.
    EXPECT_EQ(lignes(p),
              QStringList({"Primaire  ·  1 classe", "CI A", "Collège  ·  4 classes", "6e a", "6e A", "6e B",
                           "5e A", "Lycée  ·  1 classe", "Tle C", "Niveau élémentaire  ·  1 classe", "ELEM 1",
                           "Licence  ·  1 classe", "L1 Info", "Master  ·  2 classes", "M1 A", "M2 A"}));
    // The count line tells classes only. The model has more rows: 10 cards and 6 headings fill
    // rows 0 to 15, and the blank row brings the total to 17.
    EXPECT_EQ(p->compteur()->text(), "10 classes trouvées");
    // One blank row after the last card, clear of the floating button.
    EXPECT_EQ(p->modele()->rowCount(), 17);
    // Row 16 is neither a class nor a heading, so code walking the rows must allow for a null
    // class on a row that is not a heading either.
    EXPECT_EQ(p->modele()->classe(16), nullptr);
    EXPECT_FALSE(p->modele()->estEntete(16));
}

// A repository failure, then an error it did not convert, then the list: "Réessayer" asks again.
TEST_F(ListeClasses, FailureThenErrorThenRetry) {
    // Each time the list provider is built it raises this counter, so the answer depends only on
    // how often the page has asked.
    int appels = 0;
    // The scope is replaced whole, before the page opens. The service, store, connectivity, queue
    // and login overrides are therefore given again beside the scripted list.
    scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
        apiClientProvider.overrideWithValue(api), databaseProvider.overrideWithValue(db),
        connectivityServiceProvider.overrideWithValue(connectivity),
        syncQueueDaoProvider.overrideWithValue(queue), authRepositoryProvider.overrideWithValue(auth),
        classesFiltreesProvider.overrideWith([&appels](state::Ref&) { return selonLAppel(++appels); })});
    ouvrir(QStringLiteral("/classes"), directeur());
    auto* p = page<ClassesListPage>();
    // First answer: a failure carried in the Result. Its message is shown as it stands, with no
    // prefix.
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "erreur"; }));
    EXPECT_EQ(p->blocErreur()->message(), NetworkFailure::standard()->message());
    EXPECT_FALSE(p->compteur()->isVisible());
    // The filter bar stays usable during an error, while the count line is hidden because there is
    // no number to tell.
    EXPECT_TRUE(p->filtreBar()->isEnabled());

    QTest::mouseClick(p->blocErreur()->reessayer(), Qt::LeftButton);
    // The state is already "erreur" before this click, so waiting for it alone could succeed on
    // the first error. The prefix belongs to the second error and shows that the new answer has
    // arrived.
    ASSERT_TRUE(spinUntil([&] {
        return p->etatCorps() == "erreur" && p->blocErreur()->message().startsWith("Erreur de chargement : ");
    })) << p->blocErreur()->message().toStdString();
    // The exception's own text is kept in the message after the prefix.
    EXPECT_TRUE(p->blocErreur()->message().contains("panne"));
    EXPECT_FALSE(p->compteur()->isVisible());

    QTest::mouseClick(p->blocErreur()->reessayer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "liste"; }));
    EXPECT_EQ(p->compteur()->text(), "1 classe trouvée");
}

// The text is built by a static function from the class alone, so no page is opened here.
TEST_F(ListeClasses, ArchiveDialogTextFollowsTheHeadCount) {
    // With 0 students the advice to reassign them is dropped, and the sentence keeps its closing
    // space. One student takes the singular "élève", two the plural, and both bring the advice.
    const std::pair<qint64, const char*> cas[] = {
        {0, "Effectif actuel : 0 élève. "},
        {1, "Effectif actuel : 1 élève. Pensez à les réaffecter ailleurs."},
        {2, "Effectif actuel : 2 élèves. Pensez à les réaffecter ailleurs."},
    };
    for (const auto& [n, fin] : cas) {
        Classe c = classe("c1");
        c.effectifActuel = n;
        EXPECT_EQ(ClassesListPage::texteArchivage(c),
                  QStringLiteral("La classe sera désactivée mais conservée dans l'historique.\n\n") +
                      QString::fromUtf8(fin));
    }
}

// Both ways out of the dialog are tried on the same class, cancelling first, so that the later
// count of exactly one DELETE also shows that the cancelled attempt sent none.
TEST_F(ListeClasses, CancelSendsNothingAndConfirmArchivesThenReloads) {
    auto* p = liste(Json::array({classeJson("c1", "6e A", "college_6e", "2025-2026", true, 0)}));
    server.on("DELETE", "/classes/c1", Reply::empty(204));

    // Actions take a row of the model, not a position among the classes. Row 0 is the heading, so
    // the only card is on row 1 and ligneDe finds it by id.
    p->actionCarte(ligneDe(p, "c1"), "delete");
    auto* d = visible<ui::ConfirmDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->text(), "Archiver la classe « 6e A » ?");
    EXPECT_EQ(d->textLabel()->text(),
              "La classe sera désactivée mais conservée dans l'historique.\n\nEffectif actuel : 0 élève. ");
    EXPECT_EQ(d->cancelButton()->text(), "Annuler");
    EXPECT_EQ(d->actionButton()->text(), "Archiver");
    EXPECT_EQ(d->actionButton()->property("variant").toString(), "warning");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // Gives a request sent by mistake the time to reach the service before its absence is checked.
    drainEvents();
    EXPECT_TRUE(server.requestsTo("DELETE", "/classes/c1").empty());

    // Opening the page has already fetched the list, so the reload is recognised by a count above
    // this one. The count must be taken before the confirmation.
    const int gets = server.count("GET", "/classes");
    // The next list is empty, so the body can turn to "vide" only if the page really loads again
    // after archiving.
    server.on("GET", "/classes", Reply::json(Json::array()));
    p->actionCarte(ligneDe(p, "c1"), "delete");
    // The cancelled dialog is no longer visible, so this finds the second one. The pointer is
    // taken again, as the old one belongs to a closed dialog.
    d = visible<ui::ConfirmDialog>();
    QTest::mouseClick(d->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack() == "Classe « 6e A » archivée"; })) << snack().toStdString();
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Default);
    const auto supprime = server.requestsTo("DELETE", "/classes/c1");
    ASSERT_EQ(supprime.size(), 1u);
    EXPECT_EQ(supprime[0].query, "forcer=false");
    // Two waits are needed: the count rises as soon as the service receives the request, but the
    // body changes only once the answer has been handled.
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/classes") > gets; }));
    EXPECT_TRUE(spinUntil([&] { return p->etatCorps() == "vide"; }));
}

// A refusal must leave the page as it was: the service's own words are shown after "Erreur : ",
// and the class stays listed under its heading.
TEST_F(ListeClasses, RefusedArchiveShowsTheMessageInRedAndKeepsTheList) {
    auto* p = liste(Json::array({classeJson("c1", "6e A", "college_6e", "2025-2026", true, 3)}));
    server.on("DELETE", "/classes/c1",
              Reply::json(409, {{"message", "La classe a encore des élèves."}, {"code", "CONFLICT"}}));
    // What the refusal reads again: the class as the service holds it.
    server.on("GET", "/classes/c1", Reply::json(200, classeJson("c1", "6e A", "college_6e", "2025-2026", true, 3)));
    // The refusal and the answer for the class itself are both set up before the action, because
    // the page may ask for them as soon as the dialog is confirmed.
    p->actionCarte(ligneDe(p, "c1"), "delete");
    auto* d = visible<ui::ConfirmDialog>();
    EXPECT_TRUE(d->textLabel()->text().endsWith("3 élèves. Pensez à les réaffecter ailleurs."));
    QTest::mouseClick(d->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Erreur : "); }));
    EXPECT_EQ(snack(), "Erreur : La classe a encore des élèves.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Error);
    // Had the class been dropped from the list before the answer came, the heading would have gone
    // with it and this list would be empty.
    EXPECT_EQ(lignes(p), QStringList({"Collège  ·  1 classe", "6e A"}));
    // The store took the service's class back.
    EXPECT_TRUE(spinUntil([&] { return scalar("SELECT actif FROM classes WHERE id = 'c1'") == "1"; }));
}

// Archiving offline is kept here with its queue entry, and the page says it will be sent later.
TEST_F(ListeClasses, OfflineArchiveIsKeptQueuedAndToldAsWaiting) {
    // The page is loaded while online, so the class is already in the store when the connection
    // goes.
    auto* p = liste(Json::array({classeJson("c1")}));
    source->setOnline(false);
    // Lets the loss of connection reach its listeners before the class is archived.
    drainEvents();
    p->actionCarte(ligneDe(p, "c1"), "delete");
    QTest::mouseClick(visible<ui::ConfirmDialog>()->actionButton(), Qt::LeftButton);
    // Waits for any message and not for the expected one, so that a wrong text appears in the
    // comparison below and not as a bare timeout.
    ASSERT_TRUE(spinUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Classe « 6e A » archivée sur ce poste. Le serveur ne l'a pas reçu : l'archivage sera "
                       "envoyé à la prochaine synchronisation.");
    capture("liste_archivage_differe");
    EXPECT_TRUE(server.requestsTo("DELETE", "/classes/c1").empty());
    // Entity type and payload are joined into one string to compare both at once. The payload is
    // compared as text, so the order of its keys counts too.
    EXPECT_EQ(scalar("SELECT entity_type || ' ' || payload FROM sync_queue"),
              R"(classe {"id":"c1","actif":false,"forcer":false})");
    // The store already holds the class as inactive although the service has not been told. The
    // queue entry is what remains to be sent.
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), "0");
}

// The list has 21 entries, "Tous niveaux" at index 0 and then the 20 levels. An entry's index is
// thus the rank of its level, and index 7 is the sixième used below.
TEST_F(ListeClasses, LevelChipOffersTwentyLevelsWithoutPreschool) {
    auto* p = liste(Json::array({classeJson("c1")}));
    QComboBox* niveaux = p->filtreBar()->niveauChip()->dropdown();
    ASSERT_EQ(niveaux->count(), 21);
    EXPECT_EQ(niveaux->itemText(0), "Tous niveaux");
    EXPECT_EQ(niveaux->itemText(1), "CI — Cours d'Initiation");
    EXPECT_EQ(niveaux->itemText(7), "6e — Sixième");
    EXPECT_EQ(niveaux->itemText(14), "Niveau élémentaire");
    EXPECT_EQ(niveaux->itemText(15), "Niveau moyen");
    EXPECT_EQ(niveaux->itemText(20), "M2 — Master 2");
    for (int i = 0; i < niveaux->count(); ++i)
        EXPECT_FALSE(niveaux->itemText(i).contains("Préscolaire"));

    niveaux->setCurrentIndex(7);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test emits it itself. Without this line the filter would not change.
    emit niveaux->activated(7);
    EXPECT_EQ(filtre().niveau, NiveauScolaire::sixieme);
    // The requests are checked for emptiness first, since back() on an empty list is undefined.
    // The last one counts, as the first was sent without a level.
    ASSERT_TRUE(spinUntil([&] {
        return !server.requestsTo("GET", "/classes").empty() &&
               server.requestsTo("GET", "/classes").back().query.contains("niveau=college_6e");
    }));
    drainEvents();
    EXPECT_TRUE(p->filtreBar()->niveauChip()->isSet());
    // Index 0 removes the level from the filter; it does not set some level that stands for all.
    niveaux->setCurrentIndex(0);
    emit niveaux->activated(0);
    EXPECT_EQ(filtre().niveau, std::nullopt);
}

TEST_F(ListeClasses, YearChipOffersTheYearsAroundTheCurrentOne) {
    // The clock is set before the years are worked out. 10 March 2026 falls in the school year
    // 2025-2026, so the choices are that year, the one before and the one after.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    EXPECT_EQ(FiltreClassesBar::anneesProposees(), QStringList({"2024-2025", "2025-2026", "2026-2027"}));
    auto* p = liste(Json::array({classeJson("c1")}));
    QComboBox* annees = p->filtreBar()->anneeChip()->dropdown();
    // Three years and "Toutes années" make four entries, so index 2 is the current school year.
    ASSERT_EQ(annees->count(), 4);
    EXPECT_EQ(annees->itemText(0), "Toutes années");
    EXPECT_EQ(annees->itemText(1), "2024-2025");
    EXPECT_EQ(annees->itemText(3), "2026-2027");
    annees->setCurrentIndex(2);
    emit annees->activated(2);
    EXPECT_EQ(filtre().anneeAcademique, QStringLiteral("2025-2026"));
    annees->setCurrentIndex(0);
    emit annees->activated(0);
    EXPECT_EQ(filtre().anneeAcademique, std::nullopt);
}

TEST_F(ListeClasses, IncludeArchivedListsOnlyArchivedClassesAndUnselectingListsAll) {
    // The service answers by the "actif" it is asked.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        // This handler has an answer for the class list only.
        if (r.method != "GET" || r.path != "/classes")
            return std::nullopt;
        const Json active = classeJson("c1", "6e A");
        const Json archivee = classeJson("c9", "6e Z", "college_6e", "2024-2025", false);
        // Three cases: without "actif" both classes are sent, with "false" only the archived one,
        // and with another value only the active one. The page's list therefore shows what it
        // asked for.
        if (r.queryItems.hasQueryItem("actif"))
            return Reply::json(r.queryItems.queryItemValue("actif") == "false" ? Json::array({archivee})
                                                                               : Json::array({active}));
        return Reply::json(Json::array({active, archivee}));
    });
    ouvrir(QStringLiteral("/classes"), directeur());
    auto* p = page<ClassesListPage>();
    // Three lines are one heading and two classes: with no choice made, active and archived
    // classes appear together.
    ASSERT_TRUE(spinUntil([&] { return lignes(p).size() == 3; }));
    _SelectChip* archivees = p->filtreBar()->archiveesChip();
    EXPECT_FALSE(archivees->isChecked());

    // The chip goes between unset and false. The second click returns to no condition on "actif",
    // and not to true, which would hide the archived classes.
    QTest::mouseClick(archivees, Qt::LeftButton);
    EXPECT_EQ(filtre().actif, false);
    // The whole list is compared because the heading's count has to fall to 1 along with the rows.
    ASSERT_TRUE(spinUntil([&] {
        return lignes(p) == QStringList({"Collège  ·  1 classe", "6e Z"});
    })) << lignes(p).join('|').toStdString();
    EXPECT_TRUE(server.requestsTo("GET", "/classes").back().query.contains("actif=false"));
    EXPECT_TRUE(archivees->isChecked());
    EXPECT_TRUE(p->filtreBar()->effacerButton()->isVisible());

    QTest::mouseClick(archivees, Qt::LeftButton);
    EXPECT_EQ(filtre().actif, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return lignes(p).size() == 3; })) << lignes(p).join('|').toStdString();
    // The request is read after the three lines have come back, so the last one recorded is the
    // one sent without the condition.
    EXPECT_FALSE(server.requestsTo("GET", "/classes").back().query.contains("actif"));
    EXPECT_FALSE(p->modele()->classe(ligneDe(p, "c9"))->actif);
    EXPECT_FALSE(archivees->isChecked());
}

TEST_F(ListeClasses, SearchOfSpacesHidesEffacerWhichOtherwiseEmptiesEverything) {
    auto* p = liste(Json::array({classeJson("c1")}));
    FiltreClassesBar* barre = p->filtreBar();
    // The filter keeps the spaces exactly as typed, but they do not count as a filter to clear, so
    // the button stays hidden.
    QTest::keyClicks(barre->searchField(), "   ");
    EXPECT_EQ(filtre().recherche, QStringLiteral("   "));
    // The filter changes at once with the keys, while the bar is given a turn of the event loop
    // before its button is looked at.
    drainEvents();
    EXPECT_FALSE(barre->effacerButton()->isVisible());

    // These keys are added after the spaces, so the search now has real text. A level is set too,
    // so that clearing has more than one thing to undo.
    QTest::keyClicks(barre->searchField(), "6e");
    QComboBox* niveaux = barre->niveauChip()->dropdown();
    niveaux->setCurrentIndex(8);
    emit niveaux->activated(8);
    drainEvents();
    ASSERT_TRUE(barre->effacerButton()->isVisible());
    QTest::mouseClick(barre->effacerButton(), Qt::LeftButton);
    // Comparing with a default filter covers all its fields at once. The search field and the
    // level chip are checked apart, as they hold their own display state.
    EXPECT_EQ(filtre(), FiltreClasses());
    EXPECT_EQ(barre->searchField()->text(), "");
    drainEvents();
    EXPECT_FALSE(barre->effacerButton()->isVisible());
    EXPECT_FALSE(barre->niveauChip()->isSet());
}

TEST_F(ListeClasses, SearchFieldIsFilledFromTheFilterOnce) {
    server.on("GET", "/classes", Reply::json(Json::array()));
    // Starting on the dashboard means the class page does not exist yet when the filter is set, so
    // it has to take its text from the filter when it is built.
    ouvrir(QStringLiteral("/dashboard"), directeur());
    scope->read(filtreClassesProvider.notifier()).set(FiltreClasses{.recherche = QStringLiteral("Tle")});
    router->go(QStringLiteral("/classes"));
    drainEvents();
    auto* p = page<ClassesListPage>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->filtreBar()->searchField()->text(), "Tle");
    // A later change from outside does not rewrite the field, which still shows "Tle" while the
    // filter holds "autre". Once the page is built, the text goes from the field to the filter
    // only.
    scope->read(filtreClassesProvider.notifier()).set(FiltreClasses{.recherche = QStringLiteral("autre")});
    drainEvents();
    EXPECT_EQ(p->filtreBar()->searchField()->text(), "Tle");
}

TEST_F(ListeClasses, CardStatesByOccupancy) {
    struct Cas {
        qint64 effectif, max;
        EtatOccupation etat;
        QColor barre;
    };
    const QColor vert(0x15, 0x80, 0x3D);
    // 27 of 30 is 90 % and still normal; 28 of 30, about 93 %, is nearly full. Reaching or passing
    // the maximum is full, and so is 0 of 0, where no place is left, although no student is there.
    const Cas cas[] = {
        {30, 30, EtatOccupation::plein, palette::red}, {0, 0, EtatOccupation::plein, palette::red},
        {27, 30, EtatOccupation::normal, vert},        {28, 30, EtatOccupation::presquePlein, palette::amber},
        {33, 30, EtatOccupation::plein, palette::red}, {0, 30, EtatOccupation::normal, vert},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.effectif) + "/" + std::to_string(c.max));
        Classe k = classe("c1");
        k.effectifActuel = c.effectif;
        k.effectifMax = c.max;
        EXPECT_EQ(etatOccupation(k), c.etat);
        EXPECT_EQ(couleurBarreCarte(c.etat), c.barre);
        // In the normal state the bar is green but the figure keeps the ordinary text colour. In
        // the other states both take the same colour.
        EXPECT_EQ(couleurEffectif(c.etat), c.etat == EtatOccupation::normal ? ui::textColor({}) : c.barre);
    }
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::cm2), vert);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::troisieme), palette::blue);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::elementaire), palette::blue);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::moyen), palette::amber);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::terminale), palette::amber);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::prescolaire), palette::green);
    EXPECT_EQ(_couleurNiveau(NiveauScolaire::licence1), palette::green);
}

// The menu is reached by clicking the card's "Actions" button, as a user would.
TEST_F(ListeClasses, ArchivedCardStillOffersTheThreeEntriesAndCardsNavigate) {
    // The class is archived from the start: the menu must offer the same entries, "Désactiver"
    // included, as for an active one.
    auto* p = liste(Json::array({classeJson("c9", "6e Z", "college_6e", "2024-2025", false)}));
    QListView* vue = p->liste()->view();
    const int row = ligneDe(p, "c9");
    // visualRect gives the row in the viewport's coordinates, which is also where the click is
    // sent. zoneActions then finds the button inside that rectangle, so drawing and clicking have
    // to agree on the place.
    const QRect carte = vue->visualRect(p->modele()->index(row));
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, ClasseCard::zoneActions(carte).center());
    auto* menu = visible<QMenu>();
    ASSERT_TRUE(menu);
    QStringList entrees;
    for (QAction* a : menu->actions())
        entrees << a->text();
    EXPECT_EQ(entrees, QStringList({"Modifier", "Affecter des élèves", "Désactiver"}));
    // Entry 2 is "Désactiver". trigger() runs the action without closing the menu as a click
    // would, hence the close() that follows.
    menu->actions()[2]->trigger();
    menu->close();
    auto* d = visible<ui::ConfirmDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->text(), "Archiver la classe « 6e Z » ?");
    // The dialog is closed before the page is left, so that no modal window stands in the way of
    // the clicks below.
    d->reject();
    drainEvents();

    const std::pair<const char*, QString> cas[] = {
        {"edit", AppRoutes::classeModifier(QStringLiteral("c9"))},
        {"affecter", AppRoutes::classeAffectation(QStringLiteral("c9"))},
        {"open", AppRoutes::classeDetail(QStringLiteral("c9"))},
    };
    for (const auto& [action, location] : cas) {
        SCOPED_TRACE(action);
        // Each case leaves the list, so each starts by going back to it. The page and its view are
        // fetched again, because the earlier pointers may refer to a page that has gone.
        router->go(QStringLiteral("/classes"));
        drainEvents();
        p = page<ClassesListPage>();
        ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "liste"; }));
        if (QString::fromLatin1(action) == "open") {
            // The centre of the card lies outside the "Actions" area, so this click opens the
            // class and not the menu.
            vue = p->liste()->view();
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {},
                              vue->visualRect(p->modele()->index(ligneDe(p, "c9"))).center());
        } else {
            p->actionCarte(ligneDe(p, "c9"), QString::fromLatin1(action));
        }
        EXPECT_EQ(router->location(), location);
    }
}

TEST_F(ListeClasses, FrameGoesToItsFixedPlaces) {
    auto* p = liste(Json::array({classeJson("c1")}));
    EXPECT_EQ(p->boutonRafraichir()->toolTip(), "Rafraîchir");
    // Taken after the first load, so only a request caused by the refresh button can pass it.
    const int gets = server.count("GET", "/classes");
    QTest::mouseClick(p->boutonRafraichir(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/classes") > gets; }));
    QTest::mouseClick(p->boutonNouvelleClasse(), Qt::LeftButton);
    EXPECT_EQ(router->location(), "/classes/creer");
    router->go(QStringLiteral("/classes"));
    drainEvents();
    // The page left just before was /classes/creer, yet the back button leads to /dashboard: its
    // target is fixed and does not come from the history.
    QTest::mouseClick(page<ClassesListPage>()->boutonRetour(), Qt::LeftButton);
    EXPECT_EQ(router->location(), "/dashboard");
}

} // namespace
