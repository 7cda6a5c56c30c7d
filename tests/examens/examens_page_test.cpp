/*
 * Drives the exams page and its planning form through clicks, keys and choices, then checks both
 * what the widgets show and what the server received. Replies arrive through the event loop, so a
 * test waits with spinUntil for a visible effect before it asserts on it. The moment a route is
 * scripted matters: set before the page opens it shapes the first load, set afterwards it is seen
 * only by a later read. Request counts show that a dismissed dialog sends nothing and that a
 * successful look-up is reused.
 */
#include "examens_page_fixture.h"
#include "framework/http/user_retry.h"

using namespace korvane;
using namespace korvane::test;

// Only the full dashed form is turned round, 2026-03-05 into 05/03/2026. Text of another shape
// passes through unchanged, and an absent date becomes a dash.
TEST(ExamDates, ReadableDates) {
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {"2026-03-05", "05/03/2026"}, {"20260305", "20260305"}, {std::nullopt, "—"}, {"2026-03", "2026-03"}};
    for (const auto& [date, attendu] : cases)
        EXPECT_EQ(examens::_dateLisible(date), attendu);
}

TEST_F(PageExamens, CardsShowTheirBadgeLinesAndOnlyTheActionsTheirStatusAllows) {
    auto* page = ouvrirPage();
    ASSERT_EQ(page->etatCorps(), "liste");
    EXPECT_EQ(page->appBar()->title(), "Examens");
    ASSERT_EQ(page->cartes().size(), 6u);
    struct Case {
        const char* id;
        const char* badge;
        QColor couleur;
        bool boutons;
        const char* convoquer;
        const char* ligne;
    };
    // Published and cancelled exams have no action buttons, while the other statuses keep all
    // three, including the unknown "reporte", which shows its raw text in amber. The convocation
    // line and the "Mettre à jour" wording depend on the count, not on the status: x2 has 0 and x3
    // has 2.
    const Case cases[] = {
        {"x1", "Publié", palette::lightGreen, false, "", "3 élève(s) convoqué(s) — voir la liste"},
        {"x2", "Planifié", palette::amber, true, "Convoquer les élèves", ""},
        {"x3", "Planifié", palette::amber, true, "Mettre à jour les convocations",
         "2 élève(s) convoqué(s) — voir la liste"},
        {"x4", "Annulé", palette::red, false, "", ""},
        {"x5", "En cours", palette::blue, true, "Convoquer les élèves", ""},
        {"x6", "reporte", palette::amber, true, "Convoquer les élèves", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* k = carte(page, c.id);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->badge()->texte(), QString::fromUtf8(c.badge));
        EXPECT_EQ(k->badge()->couleur(), c.couleur);
        // A withheld action has no button at all, so the accessor returns null. The text and
        // colour checks below are made only for rows that expect buttons, since they dereference
        // those pointers.
        EXPECT_EQ(k->boutonConvoquer() != nullptr, c.boutons);
        EXPECT_EQ(k->boutonPublier() != nullptr, c.boutons);
        EXPECT_EQ(k->boutonAnnuler() != nullptr, c.boutons);
        if (c.boutons) {
            EXPECT_EQ(k->boutonConvoquer()->text(), QString::fromUtf8(c.convoquer));
            EXPECT_EQ(k->boutonPublier()->couleur(), palette::lightGreen);
            EXPECT_EQ(k->boutonAnnuler()->couleur(), palette::red);
        }
        EXPECT_EQ(k->texteConvocations(), QString::fromUtf8(c.ligne));
        EXPECT_EQ(k->ligneType(), "Composition");
        EXPECT_EQ(k->ligneHoraire(), "05/03/2026 08:00 - 10:00");
    }
}

TEST_F(PageExamens, TheBodyFollowsTheListAndTheRefreshKeyReadsItAgain) {
    // Scripted before the page opens, so the very first load fails.
    server.on("GET", "/examens", Reply::json(500, Json::object()));
    auto* page = ouvrirPage();
    EXPECT_EQ(page->etatCorps(), "message");
    EXPECT_EQ(page->message()->texte(), "Erreur serveur. Veuillez réessayer.");
    EXPECT_EQ(page->message()->icone(), "warning");

    // Changes what the next read will get; the page keeps showing the error until the refresh key
    // asks again.
    server.on("GET", "/examens", Reply::json(Json::array()));
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // button takes the focus and receives F5.
    app->activateWindow();
    QApplication::setActiveWindow(app.get());
    page->boutonPlanifier()->setFocus();
    QTest::keyClick(page->boutonPlanifier(), Qt::Key_F5);
    // Errors and an empty list use the same message widget, so the wait is on the new text and the
    // icon tells the two apart.
    ASSERT_TRUE(spinUntil([&] { return page->message()->texte() == "Aucun examen planifié."; }));
    EXPECT_EQ(page->message()->icone(), "exam");
}

// The first round opens both dialogs and leaves them unconfirmed, the second confirms both.
// Publishing is scripted to succeed and cancelling to be refused, which covers both kinds of snack
// bar.
TEST_F(PageExamens, ConfirmationsSendNothingUnlessConfirmedAndOutcomesShowInSnackBars) {
    server.on("POST", "/examens/x2/publier-notes",
              Reply::json(examenJson("x2", "Devoir Français", "publie")));
    server.on("POST", "/examens/x2/statut", Reply::json(409, {{"message", "Conflit (déjà publié ?)."}}));
    auto* page = ouvrirPage();

    QTest::mouseClick(carte(page, "x2")->boutonPublier(), Qt::LeftButton);
    auto* d = visible<ui::ConfirmDialog>(page);
    EXPECT_EQ(d->titleLabel()->text(), "Publier les notes ?");
    EXPECT_EQ(d->textLabel()->text(),
              "Les notes de « Devoir Français » (saisies dans Bulletins → Notes) deviennent visibles. "
              "Action définitive.");
    EXPECT_EQ(d->cancelButton()->text(), "Retour");
    EXPECT_EQ(d->actionButton()->text(), "Publier");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);

    QTest::mouseClick(carte(page, "x2")->boutonAnnuler(), Qt::LeftButton);
    // The pointer is fetched again because the second action opens a dialog of its own.
    d = visible<ui::ConfirmDialog>(page);
    EXPECT_EQ(d->titleLabel()->text(), "Annuler l'examen ?");
    EXPECT_EQ(d->textLabel()->text(), "« Devoir Français » sera annulé et sa salle libérée.");
    EXPECT_EQ(d->actionButton()->text(), "Annuler l'examen");
    d->reject(); // closed in another way
    // Gives a request that was wrongly started the chance to go out; without this the zero counts
    // below could pass simply by being read too early.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/examens/x2/publier-notes"), 0);
    EXPECT_EQ(server.count("POST", "/examens/x2/statut"), 0);

    QTest::mouseClick(carte(page, "x2")->boutonPublier(), Qt::LeftButton);
    QTest::mouseClick(visible<ui::ConfirmDialog>(page)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Notes publiées."; }));
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Success);

    // The list route still serves x2 as "planifie", so its card keeps the cancel button even after
    // the publication went through.
    QTest::mouseClick(carte(page, "x2")->boutonAnnuler(), Qt::LeftButton);
    QTest::mouseClick(visible<ui::ConfirmDialog>(page)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Conflit (déjà publié ?)."; }));
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);
    EXPECT_EQ(server.requestsTo("POST", "/examens/x2/statut").front().json()["statut"], "annule");
    // The shared action state is idle again after the refusal, so the error does not linger in it
    // once the snack bar has reported it.
    EXPECT_TRUE(scope->read(examActionProvider).is<ExamIdle>());
}

// The sheet stays open while a run is started from elsewhere, and must pick up the new
// convocations without being reopened.
TEST_F(PageExamens, TheSheetListsTheConvocationsAndFollowsARunMadeWhileOpen) {
    // The second pupil has null for room and seat, which the sheet renders as a dash, "Sans place"
    // and red text.
    server.on("GET", "/examens/x3/convocations",
              Reply::json(Json::array({convocationJson("1", "Awa Diallo", "Salle 1", 1),
                                       convocationJson("2", "Ali Moussa", nullptr, nullptr)})));
    auto* page = ouvrirPage();
    // Calls the page's handler directly with the card's exam instead of clicking the convocation
    // line.
    page->_voirConvocations(carte(page, "x3")->examen());
    auto* feuille = visible<ConvocationsSheet>(page);
    ASSERT_TRUE(spinUntil([&] { return feuille->etat() == "liste"; }));
    EXPECT_EQ(feuille->titre(), "Convocations — Compo SVT");
    EXPECT_EQ(feuille->lignes(), (QList<QStringList>{{"1", "Awa Diallo", "6e A · M-1", "Salle 1"},
                                                     {"–", "Ali Moussa", "6e A · M-2", "Sans place"}}));
    EXPECT_EQ(feuille->couleurSalle(1), palette::red);
    EXPECT_DOUBLE_EQ(feuille->part(), 0.60);
    // The height is a whole number of pixels while 60% of the window may not be, hence the
    // tolerance of 2.
    EXPECT_NEAR(feuille->height(), app->height() * 0.60, 2);
    // A full-height request is capped: 1.0 becomes 0.95.
    feuille->setPart(1.0);
    EXPECT_DOUBLE_EQ(feuille->part(), 0.95);

    // Both routes are scripted before the run starts. The run's reply carries only counts, so the
    // third row can come only from reading the convocations again.
    server.on("POST", "/examens/x3/convocations",
              Reply::json({{"generees", 1}, {"sansPlace", 0}, {"total", 3}}));
    server.on("GET", "/examens/x3/convocations",
              Reply::json(Json::array({convocationJson("1", "Awa Diallo", "Salle 1", 1),
                                       convocationJson("2", "Ali Moussa", "Salle 1", 2),
                                       convocationJson("3", "Binta Sow", "Salle 1", 3)})));
    // The run is started through the shared notifier, not through the sheet, and is not awaited;
    // the waits below detect its effects.
    async::fireAndForget(scope->read(examActionProvider.notifier()).genererConvocations("x3"), "test");
    ASSERT_TRUE(spinUntil([&] { return feuille->lignes().size() == 3; }));
    EXPECT_EQ(feuille->lignes()[1], (QStringList{"2", "Ali Moussa", "6e A · M-2", "Salle 1"}));
    // With 0 pupils left without a place, the message ends after the total and carries no advice
    // about rooms.
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "1 élève(s) convoqué(s) (total 3)."; }));
}

// Unlike publishing and cancelling, convoking asks for no confirmation: the click on the card
// leads straight to the request.
TEST_F(PageExamens, ConvokingFromACardRunsAtOnceAndTheCardOffersTheUpdate) {
    server.on("POST", "/examens/x2/convocations",
              Reply::json({{"generees", 5}, {"sansPlace", 2}, {"total", 5}}));
    auto* page = ouvrirPage();
    // Scripted after the page has loaded its six exams, so only the read that follows the run gets
    // this list of one.
    server.on("GET", "/examens",
              Reply::json(Json::array({examenJson("x2", "Devoir Français", "planifie", 5)})));
    QTest::mouseClick(carte(page, "x2")->boutonConvoquer(), Qt::LeftButton);
    // The 2 pupils without a place add the second half of the message, which advises adding a
    // room.
    ASSERT_TRUE(spinUntil([&] {
        return snackBar(page) == "5 élève(s) convoqué(s) (total 5) — 2 sans place : ajoutez une salle.";
    }));
    // Going from six cards to one shows that the list was read again after the run, and the new
    // count of 5 switches the button to its update wording.
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 1; }));
    EXPECT_EQ(page->cartes()[0]->boutonConvoquer()->text(), "Mettre à jour les convocations");
    EXPECT_EQ(page->cartes()[0]->texteConvocations(), "5 élève(s) convoqué(s) — voir la liste");
}

// With a single establishment the form selects it by itself, so the note asking for a choice stays
// hidden and the other selectors can fill at once.
TEST_F(PageExamens, TheFormChoosesTheOnlyEstablishmentAndOffersWhatFitsIt) {
    auto* page = ouvrirPage();
    auto* d = ouvrirFormulaire(page);
    EXPECT_EQ(d->windowTitle(), "Planifier un examen");
    EXPECT_EQ(d->etablissementId(), "e1");
    EXPECT_FALSE(d->noteEtablissement()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    EXPECT_EQ(d->selecteur("classe")->libelle(), "Classe * (2025-2026)");
    EXPECT_EQ(offerts(d->selecteur("classe")), QStringList{"6e A"});
    // A subject without an establishment is offered, but a room without one is not: "Musique"
    // appears here while "Amphi" is missing from the rooms below.
    EXPECT_EQ(offerts(d->selecteur("matiere")), (QStringList{"Mathématiques", "Musique"}));
    EXPECT_EQ(offerts(d->selecteur("periode")), QStringList{"Trimestre 2"});
    EXPECT_EQ(offerts(d->selecteur("salle")), (QStringList{"Salle 1 (40 places)", "LABO"}));
    EXPECT_EQ(d->choixType()->currentText(), "Composition");
    EXPECT_EQ(d->boutonDebut()->text(), "08:00");
    EXPECT_EQ(d->boutonFin()->text(), "10:00");
}

TEST_F(PageExamens, ChangingTheEstablishmentClearsTheChoicesAndTheSameOneKeepsThem) {
    // Two establishments mean that none is preselected, so the note is visible and the test has to
    // choose.
    server.on("GET", "/etablissements",
              Reply::json(Json::array(
                  {{{"id", "e1"}, {"nom", "Les Palmiers"}}, {{"id", "e2"}, {"nom", "Les Baobabs"}}})));
    auto* page = ouvrirPage();
    auto* d = ouvrirFormulaire(page);
    EXPECT_TRUE(d->noteEtablissement()->isVisible());
    EXPECT_EQ(d->noteEtablissement()->text(), "Choisissez d'abord l'établissement.");
    choisir(d->selecteur("etablissement"), "Les Palmiers");
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    choisir(d->selecteur("classe"), "6e A");
    choisir(d->selecteur("matiere"), "Musique");
    choisir(d->selecteur("periode"), "Trimestre 2");
    choisir(d->selecteur("salle"), "Salle 1 (40 places)");

    // The signal is emitted by hand because choosing the current entry again in the combo box
    // would emit nothing. Reporting the same establishment must leave the dependent choices alone.
    emit d->selecteur("etablissement")->choisi("e1");
    drainEvents();
    EXPECT_EQ(d->classeId(), "c1");
    EXPECT_EQ(d->salleId(), "s1");
    EXPECT_EQ(d->selecteur("classe")->liste()->currentText(), "6e A");

    choisir(d->selecteur("etablissement"), "Les Baobabs");
    drainEvents();
    // All four choices are dropped together, since an id chosen under e1 may not belong to e2.
    EXPECT_FALSE(d->classeId() || d->matiereId() || d->periodeId() || d->salleId());
    EXPECT_EQ(offerts(d->selecteur("classe")), QStringList{"5e A"});
    // A single class is on offer, yet it is not selected: only the establishment is chosen
    // automatically.
    EXPECT_EQ(d->selecteur("classe")->liste()->currentIndex(), -1);
    EXPECT_EQ(offerts(d->selecteur("matiere")), (QStringList{"Musique", "Physique"}));
    // The four periods all belong to e1, so e2 is left with none and the selector says so in amber
    // instead of showing an empty list.
    EXPECT_EQ(d->selecteur("periode")->etat(), "vide");
    EXPECT_EQ(d->selecteur("periode")->texte(), "Période : aucune donnée");
    EXPECT_EQ(d->selecteur("periode")->couleurTexte(), palette::amber);
}

// Walks through the checks in the order the form makes them: the fields, then the date, then the
// hours. Each step repairs one problem and expects the next to be reported, so reordering the
// form's checks breaks this test.
TEST_F(PageExamens, TheChecksReportOneMissingChoiceAtATimeThenTheFormSendsThePayload) {
    server.on("GET", "/etablissements",
              Reply::json(Json::array(
                  {{{"id", "e1"}, {"nom", "Les Palmiers"}}, {{"id", "e2"}, {"nom", "Les Baobabs"}}})));
    server.on("POST", "/examens", Reply::json(201, examenJson("x9", "Compo Maths T1", "planifie")));
    auto* page = ouvrirPage();
    auto* d = ouvrirFormulaire(page);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->champLibelle()->errorText(), "Libellé requis");
    EXPECT_EQ(d->selecteur("etablissement")->erreur(), "Champ requis");

    // The surrounding spaces are there to be trimmed: the success message and the request body
    // below both carry the bare label.
    d->champLibelle()->edit()->setText("  Compo Maths T1 ");
    choisir(d->selecteur("etablissement"), "Les Palmiers");
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    // Reads the snack bar straight after the click without waiting, so it sees only what the form
    // reports immediately.
    const auto creer = [&] {
        QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
        return snackBar(d);
    };
    // The drop-downs' own checks come before the snack bars.
    EXPECT_EQ(creer(), "");
    EXPECT_EQ(d->selecteur("classe")->erreur(), "Champ requis");
    choisir(d->selecteur("classe"), "6e A");
    choisir(d->selecteur("matiere"), "Mathématiques");
    choisir(d->selecteur("periode"), "Trimestre 2");
    choisir(d->selecteur("salle"), "Salle 1 (40 places)");
    EXPECT_EQ(creer(), "Choisissez une date.");

    QTest::mouseClick(d->boutonDate(), Qt::LeftButton);
    auto* calendrier = visible<ui::DatePickerDialog>(d);
    // The picker starts on the day of the fixed clock, not on the real current date.
    EXPECT_EQ(calendrier->date(), QDate(2026, 3, 1));
    calendrier->calendar()->setSelectedDate(QDate(2026, 3, 5));
    QTest::mouseClick(calendrier->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->boutonDate()->text(), "05/03/2026");

    // Equal hours are refused, so the end must be strictly later. Moving the start back by one
    // minute, to 09:59 against 10:00, is enough to pass.
    d->setHeures(QTime(10, 0), QTime(10, 0));
    EXPECT_EQ(creer(), "L'heure de fin doit être après l'heure de début.");
    QTest::mouseClick(d->boutonDebut(), Qt::LeftButton);
    auto* heure = visible<ui::TimePickerDialog>(d);
    EXPECT_EQ(heure->time(), QTime(10, 0));
    heure->hours()->setValue(9);
    heure->minutes()->setValue(59);
    QTest::mouseClick(heure->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->boutonDebut()->text(), "09:59");
    QTest::mouseClick(d->boutonFin(), Qt::LeftButton);
    // Cancelling the picker must leave the end hour as it was, which the next line confirms.
    QTest::mouseClick(visible<ui::TimePickerDialog>(d)->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d->boutonFin()->text(), "10:00");

    // The dialog may be deleted when it closes. A QPointer turns null in that case, where the raw
    // pointer would dangle, so the check below accepts either a deleted or a hidden form.
    QPointer<ExamenFormDialog> ferme(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // The success message is looked for on the page, because the form that sent the request has
    // closed.
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Examen créé : Compo Maths T1"; }));
    EXPECT_TRUE(!ferme || !ferme->isVisible());
    const auto corps = server.requestsTo("POST", "/examens").front().json();
    EXPECT_EQ(corps["libelle"], "Compo Maths T1");
    EXPECT_EQ(corps["type"], "composition");
    // The form takes one class and one room, but the request carries each as an array with a
    // single element.
    EXPECT_EQ(corps["classesIds"], Json::array({"c1"}));
    EXPECT_EQ(corps["matiereId"], "m1");
    EXPECT_EQ(corps["periodeId"], "p2");
    EXPECT_EQ(corps["dateExamen"], "2026-03-05");
    EXPECT_EQ(corps["heureDebut"], "09:59");
    EXPECT_EQ(corps["heureFin"], "10:00");
    EXPECT_EQ(corps["sallesIds"], Json::array({"s1"}));
    EXPECT_EQ(corps["anneeAcademique"], "2025-2026");
    EXPECT_EQ(corps["etablissementId"], "e1");
}

// A refusal by the server must cost the user nothing: the form stays open with its entries and can
// be sent again.
TEST_F(PageExamens, AFailedCreationStaysOnTheRedBandWithEverythingEntered) {
    server.on("POST", "/examens", Reply::json(422, {{"message", "Salle déjà occupée."}}));
    auto* page = ouvrirPage();
    auto* d = ouvrirFormulaire(page);
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    d->champLibelle()->edit()->setText("Compo Maths T1");
    for (auto [nom, libelle] :
         {std::pair{"classe", "6e A"}, std::pair{"matiere", "Mathématiques"},
          std::pair{"periode", "Trimestre 2"}, std::pair{"salle", "Salle 1 (40 places)"}})
        choisir(d->selecteur(nom), QString::fromUtf8(libelle));
    QTest::mouseClick(d->boutonDate(), Qt::LeftButton);
    // Accepting the picker without touching the calendar takes the preset day, hence 01/03/2026
    // below.
    QTest::mouseClick(visible<ui::DatePickerDialog>(d)->okButton(), Qt::LeftButton);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->erreur() == "Salle déjà occupée."; }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->champLibelle()->text(), "Compo Maths T1");
    EXPECT_EQ(d->selecteur("salle")->liste()->currentText(), "Salle 1 (40 places)");
    EXPECT_EQ(d->boutonDate()->text(), "01/03/2026");
    // The refusal is shown inside the form alone: the shared action state stays idle and the page
    // shows no error snack bar, so the user does not see it twice.
    EXPECT_TRUE(scope->read(examActionProvider).is<ExamIdle>());
    auto* bar = ui::currentSnackBar(page);
    // No bar, a hidden bar and a bar of another kind all pass; only a visible error would fail.
    EXPECT_FALSE(bar && bar->isVisible() && bar->kind() == ui::SnackBarKind::Error);
    EXPECT_TRUE(d->boutonCreer()->isEnabled());
}

TEST_F(PageExamens, AFailedLookUpShowsItsMessageOffersRetryAndIsAskedAgainAtTheNextOpening) {
    server.on("GET", "/etablissements", Reply::json(500, Json::object()));
    auto* page = ouvrirPage();
    auto* d = ouvrirFormulaire(page);
    auto* etab = d->selecteur("etablissement");
    EXPECT_EQ(etab->etat(), "echec");
    EXPECT_EQ(etab->texte(), "Erreur serveur. Veuillez réessayer.");
    EXPECT_EQ(etab->couleurTexte(), ui::textColor({.tone = ui::Tone::Error}));
    EXPECT_TRUE(etab->boutonReessayer()->isVisible());
    d->champLibelle()->edit()->setText("Compo");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // A selector whose look-up failed has no list to mark as required, so the missing
    // establishment is reported by snack bar instead of "Champ requis".
    EXPECT_EQ(snackBar(d), "Sélectionnez un établissement.");
    EXPECT_EQ(server.count("GET", "/etablissements"), 1);

    // The retry is the user's: whoever keeps the service's reach hears of it.
    int reprises = 0;
    const auto ecoute = http::onUserRetry([&] { ++reprises; });
    QTest::mouseClick(etab->boutonReessayer(), Qt::LeftButton);
    // The listener has already been called when the click returns, and exactly once, before any
    // reply has come back.
    EXPECT_EQ(reprises, 1);
    // The selector is already in "echec" before the retry, so waiting on that state alone could
    // succeed at once. The count shows first that the second request reached the server.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/etablissements") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return etab->etat() == "echec"; }));

    // A successful look-up is kept, a failed one is asked again.
    server.on("GET", "/etablissements",
              Reply::json(Json::array({{{"id", "e1"}, {"nom", "Complexe scolaire Les Palmiers"}}})));
    d->reject();
    drainEvents();
    d = ouvrirFormulaire(page);
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    // One request at the first opening, one for the retry and one at this opening make 3.
    EXPECT_EQ(server.count("GET", "/etablissements"), 3);
    EXPECT_EQ(d->etablissementId(), "e1");
    d->reject();
    drainEvents();
    d = ouvrirFormulaire(page);
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    // Still 3 after another opening, because the look-up has now succeeded and its result is
    // reused.
    EXPECT_EQ(server.count("GET", "/etablissements"), 3);
    // The rooms were read successfully the first time, so reopening the form does not ask for them
    // again.
    EXPECT_EQ(server.count("GET", "/edt/salles"), 1);
}
