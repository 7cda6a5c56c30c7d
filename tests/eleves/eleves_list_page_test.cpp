// The student list page offscreen over the real student repository and the stand-in service:
// count line, class labels, filter bar, status change and prints.

#include "eleves_pages_fixture.h"

#include "framework/ui/list_view.h"
#include "framework/ui/stale_line.h"

#include <QListView>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

using ListePage = ElevesPagesTest;

// No class, once `attente` has its answer.
QCoro::Task<Result<std::vector<Classe>>> aucuneClasseApres(QCoro::Task<http::Response> attente) {
    // The response is dropped whatever it says: only its arrival matters, since a provider waiting
    // on this task stays in its loading state until then.
    co_await std::move(attente);
    co_return Result<std::vector<Classe>>::success({});
}

// Looks a card up by id so that tests need not rely on the order of the rows. It gives -1 when the
// student is not there, so wait for the rows before passing the result to the model.
int ligneDe(ElevesListPage* page, const QString& id) {
    for (int r = 0; r < page->modele()->rowCount(); ++r)
        if (page->modele()->eleve(r).id == id)
            return r;
    return -1;
}

// Works on its own copy, so the caller has to put the result back into the list.
Json avecClasse(Json e, const char* classeId) {
    e["classeId"] = classeId;
    return e;
}

class Compte : public ElevesPagesTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

// Zero takes the singular, as French wants: "0 élève trouvé", and the plural is tested with 12. An
// empty list also changes the body to "vide" but leaves the count line visible.
TEST_P(Compte, CountLineFollowsTheNumberOfStudents) {
    const auto [n, texte] = GetParam();
    ElevesListPage* page = ouvrirListe(eleves(n));
    EXPECT_TRUE(spinUntil([&] { return page->compteur()->text() == QString::fromUtf8(texte); }))
        << page->compteur()->text().toStdString();
    EXPECT_TRUE(page->compteur()->isVisible());
    EXPECT_EQ(page->etatCorps(), n == 0 ? "vide" : "liste");
    EXPECT_EQ(page->modele()->rowCount(), n);
}

INSTANTIATE_TEST_SUITE_P(ElevesListPage, Compte,
                         ::testing::Values(std::pair{0, "0 élève trouvé"}, std::pair{1, "1 élève trouvé"},
                                           std::pair{12, "12 élèves trouvés"}));

// The store holds two students and the service is slow to answer: after the list's wait the page
// shows them from the store, the line under the bar saying so; the service's answer (three
// students) then replaces them and the line goes, nothing asked of the service again.
TEST_F(ListePage, AListShownFromTheStoreWhileTheServiceIsSlowSaysSoUntilItsAnswer) {
    attente = 50ms;
    ElevesListPage* page = ouvrirListe(eleves(2));
    // The first load has to be over before the service is slowed down, or there would be no rows
    // to fall back on and the hidden line would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return page->modele()->rowCount() == 2; }));
    auto* ligne = page->findChild<ui::StaleLine*>(QStringLiteral("ligneDonneesLocales"));
    ASSERT_TRUE(ligne);
    EXPECT_FALSE(ligne->isVisible());

    // The answer is held until release() is called, not for a set time, so the page is sure to
    // outlast its wait and the checks in between race against no timer.
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves", Reply::json(eleves(3)).heldBy(gate));
    scope->invalidate(elevesListeProvider);
    ASSERT_TRUE(spinUntil([&] { return ligne->isVisible(); }));
    EXPECT_EQ(page->etatCorps(), "liste");
    EXPECT_EQ(page->modele()->rowCount(), 2);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("texteDonneesLocales"))->text(),
              QStringLiteral("Données enregistrées sur ce poste : le service tarde à répondre."));

    // Counted while the held request is still pending. The same number at the end shows that the
    // late answer itself replaced the rows, with no second request.
    const int demandes = server.count("GET", "/eleves");
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return !ligne->isVisible() && page->modele()->rowCount() == 3; }));
    EXPECT_EQ(page->etatCorps(), "liste");
    EXPECT_EQ(server.count("GET", "/eleves"), demandes);
}

TEST_F(ListePage, EmptyListShowsItsSentencesUnderTheCount) {
    ElevesListPage* page = ouvrirListe(eleves(0));
    // Only visible labels are collected, because findChildren also returns those of parts of the
    // page that are hidden at the time.
    QStringList textes;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisible())
            textes << l->text();
    EXPECT_TRUE(textes.contains("Aucun élève trouvé"));
    EXPECT_TRUE(textes.contains("Essayez de modifier les filtres ou d'inscrire un nouvel élève."));
}

// Three cases side by side: e1 has a track and no class, e2 has a track and a class the list does
// not hold, e3 has a listed class. For e2 the track must not stand in for the missing class.
TEST_F(ListePage, ClassLabelIsTheClassElseTheTrackOnlyWithoutClass) {
    parcours = {{"e1", "L2 · INFO · 2025-2026"}, {"e2", "M1 · GEST · 2025-2026"}};
    Json donnees = eleves(3);
    donnees[1] = avecClasse(donnees[1], "c9"); // archived: not in the class list
    donnees[2] = avecClasse(donnees[2], "c1");
    ElevesListPage* page = ouvrirListe(donnees);
    ASSERT_TRUE(spinUntil([&] { return page->modele()->rowCount() == 3; }));
    // Until the classes arrive e3 also reads "Classe non affectée". Waiting for it to change
    // proves the class list is in, so the same label on e2 is its final one and not an early
    // state.
    ASSERT_TRUE(
        spinUntil([&] { return page->modele()->classeLabel(ligneDe(page, "e3")) != "Classe non affectée"; }));
    EXPECT_EQ(page->modele()->classeLabel(ligneDe(page, "e1")), "L2 · INFO · 2025-2026");
    EXPECT_EQ(page->modele()->classeLabel(ligneDe(page, "e2")), "Classe non affectée");
    EXPECT_EQ(page->modele()->classeLabel(ligneDe(page, "e3")), "6e A · 2025-2026");
}

TEST_F(ListePage, ClassesChipFollowsTheClassListAndTheOtherChipsWorkThroughout) {
    struct Cas {
        const char* nom;
        std::function<QCoro::Task<Result<std::vector<Classe>>>()> classes;
        const char* puce;
    };
    // The class list can be in three states without classes to offer: still loading, answered with
    // a failure, or ended by an exception. A returned failure and a thrown one give different
    // chips, "offline" and "erreur".
    const std::vector<Cas> cas{
        {"chargement",
         [this] {
             // The delay keeps the provider loading long enough for the chip to be seen; the later
             // wait on classesProvider lets it run out before the next case.
             server.on("GET", "/classes-attente", Reply::json(Json::array()).after(300ms));
             return aucuneClasseApres(api->client().get(QStringLiteral("/classes-attente")));
         },
         "Classes…"},
        {"échec",
         []() -> QCoro::Task<Result<std::vector<Classe>>> { co_return fail(NetworkFailure::standard()); },
         "Classes (offline)"},
        {"erreur",
         []() -> QCoro::Task<Result<std::vector<Classe>>> {
             // The co_return after the throw is never reached, but it makes the lambda a
             // coroutine. Without it the exception would leave at the call itself instead of
             // through the task.
             throw std::runtime_error("panne");
             co_return fail(NetworkFailure::standard());
         },
         "Classes (erreur)"},
    };
    server.on("GET", "/eleves", Reply::json(eleves(2)));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The page goes before the scope it was built on. A new scope for each case also starts
        // with an empty filter, so the checks on status and sex cannot pass on values left by the
        // case before.
        liste.reset();
        scope.reset();
        creerScope({classesProvider.overrideWith([f = c.classes](state::Ref&) { return f(); })});
        liste = std::make_unique<ElevesListPage>(*scope);
        liste->show();
        FiltreElevesBar* barre = liste->filtreBar();
        ASSERT_TRUE(spinUntil([&] { return barre->loadingChip()->text() == QString::fromUtf8(c.puce); }))
            << barre->loadingChip()->text().toStdString();
        EXPECT_TRUE(barre->loadingChip()->isVisible());
        EXPECT_FALSE(barre->classeChip()->isVisible());

        QComboBox* statut = barre->statutChip()->dropdown();
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test emits it by hand. Both steps are needed: one moves the box, the other
        // reports the choice.
        statut->setCurrentIndex(4);
        emit statut->activated(4);
        QComboBox* sexe = barre->sexeChip()->dropdown();
        sexe->setCurrentIndex(2);
        emit sexe->activated(2);
        EXPECT_EQ(filtre().statut, StatutEleve::abandon);
        EXPECT_EQ(filtre().sexe, Sexe::feminin);
        ASSERT_TRUE(spinUntil([&] { return barre->statutChip()->isSet() && barre->sexeChip()->isSet(); }));
        EXPECT_TRUE(barre->effacerButton()->isVisible());
        // Nothing is left waiting when the case ends.
        ASSERT_TRUE(spinUntil([&] { return !scope->read(classesProvider).isLoading(); }));
        ASSERT_TRUE(spinUntil([&] { return liste->etatCorps() != "chargement"; }));
    }
}

// Spaces alone are kept in the filter but do not count as a criterion for the Effacer button. The
// field's own clear icon goes by the text it holds, so it is enabled.
TEST_F(ListePage, SearchOfSpacesKeepsEffacerHiddenButTheClearIcon) {
    ElevesListPage* page = ouvrirListe(eleves(2));
    QLineEdit* champ = page->filtreBar()->searchField();
    QTest::keyClicks(champ, "   ");
    EXPECT_EQ(filtre().recherche, QStringLiteral("   ")); // as typed, untrimmed
    // Pending updates are run first; a check that something is hidden would otherwise pass just
    // because the bar had not reacted yet.
    drainEvents();
    EXPECT_FALSE(page->filtreBar()->effacerButton()->isVisible());
    // Qt gives its built-in clear action this internal object name and offers no public accessor
    // for it, so the lookup depends on the Qt version in use.
    auto* effacerChamp = champ->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    ASSERT_TRUE(effacerChamp);
    EXPECT_TRUE(effacerChamp->isEnabled());
    EXPECT_TRUE(champ->isClearButtonEnabled());
}

// The service gives the classes in mixed order, and sorting by name alone would put "1ère A" ahead
// of "CE1 A". Expected is primary, then 6e down to 3e, then 1ère and Tle, with "6e A" before "6e
// b" inside a level.
TEST_F(ListePage, TheClassFilterOffersTheClassesByLevelThenByName) {
    server.on("GET", "/classes",
              Reply::json(Json::array({classeJson("c1", "3e A", "college_3e"), classeJson("c2", "6e A"),
                                       classeJson("c3", "Tle C", "lycee_terminale"),
                                       classeJson("c4", "1ère A", "lycee_1ere"),
                                       classeJson("c5", "CE1 A", "primaire_ce1"), classeJson("c6", "6e b"),
                                       classeJson("c7", "4e A", "college_4e")})));
    ElevesListPage* page = ouvrirListe(eleves(1));
    QComboBox* classe = page->filtreBar()->classeChip()->dropdown();
    // Seven classes and the "Toutes les classes" entry make 8. That entry is at index 0, which is
    // why the loop starts at 1.
    ASSERT_TRUE(spinUntil([&] { return classe->count() == 8; }));
    QStringList noms;
    for (int i = 1; i < classe->count(); ++i)
        noms << classe->itemText(i).section(QStringLiteral(" · "), 0, 0);
    EXPECT_EQ(noms, (QStringList{"CE1 A", "6e A", "6e b", "4e A", "3e A", "1ère A", "Tle C"}));
}

// Going back to "Toutes les classes" clears the class and nothing else, whereas Effacer empties
// search, status, sex and class together.
TEST_F(ListePage, AllClassesKeepsTheOtherCriteriaAndEffacerEmptiesEverything) {
    ElevesListPage* page = ouvrirListe(eleves(2));
    FiltreElevesBar* barre = page->filtreBar();
    ASSERT_TRUE(spinUntil([&] { return barre->classeChip()->isVisible(); }));
    QComboBox* classe = barre->classeChip()->dropdown();
    ASSERT_EQ(classe->count(), 3);
    EXPECT_EQ(classe->itemText(0), "Toutes les classes");
    QTest::keyClicks(barre->searchField(), "Nom");
    // The method findText gives -1 for a missing entry, and 0 would be "Toutes les classes", so
    // anything above 0 is a real class.
    const int cinquieme = classe->findText("5e B · 2025-2026");
    ASSERT_GT(cinquieme, 0);
    classe->setCurrentIndex(cinquieme);
    emit classe->activated(cinquieme);
    barre->statutChip()->dropdown()->setCurrentIndex(2);
    emit barre->statutChip()->dropdown()->activated(2);
    EXPECT_EQ(filtre().classeId, QStringLiteral("c2"));
    drainEvents();
    EXPECT_TRUE(barre->classeChip()->isSet());

    classe->setCurrentIndex(0);
    emit classe->activated(0);
    EXPECT_EQ(filtre().classeId, std::nullopt);
    EXPECT_EQ(filtre().statut, StatutEleve::redoublant);
    EXPECT_EQ(filtre().recherche, QStringLiteral("Nom"));

    // Sex and class are set here on top of the search text and status still in place, so that
    // Effacer has all four criteria to empty.
    barre->sexeChip()->dropdown()->setCurrentIndex(1);
    emit barre->sexeChip()->dropdown()->activated(1);
    classe->setCurrentIndex(1);
    emit classe->activated(1);
    drainEvents();
    ASSERT_TRUE(barre->effacerButton()->isVisible());
    QTest::mouseClick(barre->effacerButton(), Qt::LeftButton);
    EXPECT_EQ(filtre(), FiltreEleves());
    // The field has to be emptied as well as the filter: it does not follow later changes of the
    // filter, as SearchFieldStartsFromTheFilterOnce shows.
    EXPECT_EQ(barre->searchField()->text(), "");
    drainEvents();
    EXPECT_FALSE(barre->effacerButton()->isVisible());
    EXPECT_FALSE(barre->classeChip()->isSet());
}

// The scope is created first so that the filter already holds "Issa" when the page is built. A
// later change made outside the field must leave its text alone.
TEST_F(ListePage, SearchFieldStartsFromTheFilterOnce) {
    creerScope();
    scope->read(filtreElevesProvider.notifier()).set(FiltreEleves{.recherche = QStringLiteral("Issa")});
    ElevesListPage* page = ouvrirListe(eleves(1));
    EXPECT_EQ(page->filtreBar()->searchField()->text(), "Issa");
    scope->read(filtreElevesProvider.notifier()).set(FiltreEleves{.recherche = QStringLiteral("autre")});
    drainEvents();
    EXPECT_EQ(page->filtreBar()->searchField()->text(), "Issa");
}

TEST_F(ListePage, SameStatusSendsNothingAndAbandonIsSentThenReloads) {
    server.on("PUT", "/eleves/e1", Reply::json(eleveJson("e1", "25-1001", "NomA1")));
    ElevesListPage* page = ouvrirListe(eleves(1));
    ASSERT_EQ(page->modele()->rowCount(), 1);

    // Despite its name, the "archive" action opens the choice among all five statuses.
    page->actionCarte(0, "archive");
    ChoixDialog* d = dialogue();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titre(), "Changer le statut de Issa NOMA1");
    ASSERT_EQ(d->options().size(), 5u);
    EXPECT_EQ(d->options()[3]->text(), "Abandon");
    QTest::mouseClick(d->options()[0], Qt::LeftButton); // inscrit, the current one
    drainEvents();
    EXPECT_TRUE(server.requestsTo("PUT", "/eleves/e1").empty());

    // The request count and the new list are set up before the choice is made, since the page
    // loads the list again once the status is sent. The later GET must find the student already in
    // abandon.
    const int gets = server.count("GET", "/eleves");
    Json abandon = eleves(1);
    abandon[0]["statut"] = "abandon";
    server.on("GET", "/eleves", Reply::json(abandon));
    page->actionCarte(0, "archive");
    d = dialogue();
    QTest::mouseClick(d->options()[3], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !server.requestsTo("PUT", "/eleves/e1").empty(); }));
    const auto put = server.requestsTo("PUT", "/eleves/e1").front();
    EXPECT_EQ(put.json(), Json({{"statut", "abandon"}}));
    ASSERT_TRUE(spinUntil([&] { return snack(page) == "Statut modifié : Abandon"; }))
        << snack(page).toStdString();
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Default);
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/eleves") > gets; }));
    // The row count is tested first because the model may be empty while the list reloads, and
    // eleve(0) would then have no row to read.
    EXPECT_TRUE(spinUntil([&] {
        return page->modele()->rowCount() == 1 && page->modele()->eleve(0).statut == StatutEleve::abandon;
    }));
}

// The service answered 503: the status is kept here with its queue entry and told as sent later,
// never as an error.
TEST_F(ListePage, AStatusTheServiceDidNotTakeIsToldAsSentLater) {
    server.on("PUT", "/eleves/e1", Reply::json(503, {{"message", "Maintenance"}}));
    ElevesListPage* page = ouvrirListe(eleves(1));
    page->actionCarte(0, "archive");
    ChoixDialog* d = dialogue();
    QTest::mouseClick(d->options()[3], Qt::LeftButton);
    // Waits for the first word only, so that a wrong sentence fails at once in the comparison
    // below with both texts shown, instead of running out the wait.
    ASSERT_TRUE(spinUntil([&] { return snack(page).startsWith("Statut"); })) << snack(page).toStdString();
    EXPECT_EQ(snack(page),
              "Statut modifié sur ce poste : Abandon. Le serveur ne l'a pas reçu : le changement "
              "sera envoyé à la prochaine synchronisation.");
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Default);
}

// A 422 is a refusal, unlike the 503 of the test above: the message is an error, and the new
// status is not kept on this computer either.
TEST_F(ListePage, RefusedStatusShowsTheMessageInRedAndKeepsTheCard) {
    server.on(
        "PUT", "/eleves/e1",
        Reply::json(422, {{"message", "Statut refusé"}, {"details", {{"statut", "Transition interdite"}}}}));
    ElevesListPage* page = ouvrirListe(eleves(1));
    page->actionCarte(0, "archive");
    ChoixDialog* d = dialogue();
    QTest::mouseClick(d->options()[3], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack(page).startsWith("Erreur : "); }));
    // Checks only that some text follows the prefix, not which of the service's messages is shown.
    EXPECT_GT(snack(page).size(), QStringLiteral("Erreur : ").size());
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);
    // The list is loaded again so that the status read below comes from a fresh load and not from
    // a row nobody has touched.
    scope->invalidate(elevesListeProvider);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
    ASSERT_TRUE(spinUntil([&] { return page->modele()->rowCount() == 1; }));
    EXPECT_EQ(page->modele()->eleve(0).statut, StatutEleve::inscrit);
}

// The card is found by id because the expected job name carries the matricule of e2; a fixed row
// number would tie the test to the order of the list.
TEST_F(ListePage, RecordSheetFromACard) {
    ElevesListPage* page = ouvrirListe(eleves(2));
    page->actionCarte(ligneDe(page, "e2"), "print");
    ASSERT_TRUE(attendreImpression());
    EXPECT_EQ(sink->printed[0].jobName, "Fiche 25-1002");
}

// The filter decides what is printed: without a class, the global list; with a known class, a list
// under its label; with a class missing from the class list, a message and no print.
TEST_F(ListePage, DisplayedListPrintsByTheFilter) {
    ElevesListPage* page = ouvrirListe(eleves(3));
    ASSERT_TRUE(spinUntil([&] { return scope->read(classesProvider).isData(); }));
    page->imprimer("affichee");
    ASSERT_TRUE(attendreImpression(1));
    EXPECT_EQ(sink->printed[0].jobName, "Liste globale des élèves");

    Json enClasse = eleves(1);
    enClasse[0] = avecClasse(enClasse[0], "c1");
    // The answer is changed before the filter, because the filter change is what makes the page
    // ask again.
    server.on("GET", "/eleves", Reply::json(enClasse));
    scope->read(filtreElevesProvider.notifier()).set(FiltreEleves{.classeId = QStringLiteral("c1")});
    ASSERT_TRUE(
        spinUntil([&] { return page->etatCorps() == "liste" && scope->read(elevesListeProvider).isData(); }));
    page->imprimer("affichee");
    ASSERT_TRUE(attendreImpression(2));
    EXPECT_EQ(sink->printed[1].jobName, "Liste 6e A · 2025-2026");

    Json archivee = eleves(1);
    archivee[0] = avecClasse(archivee[0], "c7"); // a class the class list does not hold
    server.on("GET", "/eleves", Reply::json(archivee));
    scope->read(filtreElevesProvider.notifier()).set(FiltreEleves{.classeId = QStringLiteral("c7")});
    // The previous list also had one row and the same body state, so the wait looks at the class
    // of the row itself. Otherwise the print could start from the list of c1.
    ASSERT_TRUE(spinUntil([&] {
        return scope->read(elevesListeProvider).isData() && page->modele()->rowCount() == 1 &&
               page->modele()->eleve(0).classeId == QStringLiteral("c7");
    }));
    page->imprimer("affichee");
    EXPECT_EQ(snack(page), "Classe introuvable");
    // Still the two prints made earlier: the refusal added none.
    EXPECT_EQ(sink->printed.size(), 2u);
}

TEST_F(ListePage, GlobalListPrintsEvenWhenTheClassListFailed) {
    ElevesListPage* page = ouvrirListe(
        eleves(2), {classesProvider.overrideWith([](state::Ref&) -> QCoro::Task<Result<std::vector<Classe>>> {
            co_return fail(NetworkFailure::standard());
        })});
    // A failure that is returned counts as data for the provider, since it sits inside the Result;
    // only an exception would give the error state. The global list needs no class, so it prints
    // all the same.
    ASSERT_TRUE(spinUntil([&] { return scope->read(classesProvider).isData(); }));
    page->imprimer("affichee");
    ASSERT_TRUE(attendreImpression());
    EXPECT_EQ(sink->printed[0].jobName, "Liste globale des élèves");
}

TEST_F(ListePage, DisplayedListWaitsForTheStudents) {
    // The delay leaves time to ask for a print before the first student is there. The page must
    // then answer with a message instead of printing an empty list, and must show no count yet.
    server.on("GET", "/eleves", Reply::json(eleves(1)).after(300ms));
    creerScope();
    liste = std::make_unique<ElevesListPage>(*scope);
    liste->show();
    drainEvents();
    EXPECT_EQ(liste->etatCorps(), "chargement");
    EXPECT_FALSE(liste->compteur()->isVisible());
    liste->imprimer("affichee");
    EXPECT_EQ(snack(liste.get()), "Données indisponibles");
    EXPECT_TRUE(sink->printed.empty());
    // Lets the delayed answer arrive before the test ends, so that nothing is pending when the
    // page is destroyed.
    ASSERT_TRUE(spinUntil([&] { return liste->etatCorps() == "liste"; }));
}

// The school year changes between 31 August and 1 September: the first day still offers 2024-2025
// on top, the next one 2025-2026. Three years are offered, newest first, and in the dialog the top
// one is marked "(en cours)".
TEST_F(ListePage, AlphabeticalYearsTurnOnTheFirstOfSeptember) {
    clock.set(QDateTime(QDate(2025, 8, 31), QTime(12, 0)));
    EXPECT_EQ(ElevesListPage::anneesProposees(), QStringList({"2024-2025", "2023-2024", "2022-2023"}));
    clock.set(QDateTime(QDate(2025, 9, 1), QTime(12, 0)));
    EXPECT_EQ(ElevesListPage::anneesProposees(), QStringList({"2025-2026", "2024-2025", "2023-2024"}));

    ElevesListPage* page = ouvrirListe(eleves(1));
    page->imprimer("alpha");
    ChoixDialog* d = dialogue();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titre(), "Liste alphabétique — année");
    ASSERT_EQ(d->options().size(), 3u);
    EXPECT_EQ(d->options()[0]->text(), "2025-2026 (en cours)");
    EXPECT_EQ(d->options()[1]->text(), "2024-2025");
}

// Each answer of the service has its own outcome: an empty list is plain information, a refusal
// shows the service's message as it is, a dropped connection gives a local sentence, and a list
// with a group is printed.
TEST_F(ListePage, AlphabeticalListAnswers) {
    clock.set(QDateTime(QDate(2025, 9, 1), QTime(12, 0)));
    const Json groupe = {{"classe", "6e A"},
                         {"eleves", Json::array({{{"nomComplet", "ABDOU Issa"}, {"matricule", "25-1"}}})}};
    struct Cas {
        const char* nom;
        Reply reponse;
        QString snack;
        ui::SnackBarKind kind;
        bool imprime;
    };
    // The printing case has to stay last, because the others check that nothing has been printed
    // so far.
    const std::vector<Cas> cas{
        {"vide", Reply::json({{"anneeAcademique", "2025-2026"}, {"groupes", Json::array()}}),
         "Aucun élève inscrit en 2025-2026.", ui::SnackBarKind::Default, false},
        {"refus", Reply::json(403, {{"message", "Accès refusé"}}), "Accès refusé", ui::SnackBarKind::Error,
         false},
        {"connexion", Reply::dropConnection(), "Impossible de charger la liste (connexion ?).",
         ui::SnackBarKind::Error, false},
        {"liste",
         Reply::json({{"anneeAcademique", "2025-2026"}, {"groupes", Json::array({groupe})}}),
         {},
         ui::SnackBarKind::Default,
         true},
    };
    ElevesListPage* page = ouvrirListe(eleves(1));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Clears the message of the previous case, which could otherwise be taken for this one's.
        ui::hideSnackBar(page);
        server.on("GET", "/eleves/liste-alphabetique", c.reponse);
        const auto avant = server.count("GET", "/eleves/liste-alphabetique");
        page->imprimer("alpha");
        QTest::mouseClick(dialogue()->options()[0], Qt::LeftButton);
        // Read straight after the click, without waiting: the notice must be up before the service
        // has answered.
        EXPECT_EQ(snack(page), "Préparation de la liste…");
        if (c.imprime) {
            ASSERT_TRUE(attendreImpression());
            EXPECT_EQ(sink->printed[0].jobName, "Liste alphabétique des élèves 2025-2026");
            // A successful print has no final message to compare, so the checks on the snack bar
            // are skipped.
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return snack(page) == c.snack; })) << snack(page).toStdString();
        EXPECT_EQ(ui::currentSnackBar(page)->kind(), c.kind);
        EXPECT_GT(server.count("GET", "/eleves/liste-alphabetique"), avant);
        EXPECT_TRUE(sink->printed.empty());
    }
    // The year chosen in the dialog is sent without its "(en cours)" mark.
    const auto requete = server.requestsTo("GET", "/eleves/liste-alphabetique").back();
    EXPECT_TRUE(requete.query.contains("anneeAcademique=2025-2026")) << requete.query.toStdString();
}

} // namespace
