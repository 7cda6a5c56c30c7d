/*
 * Drives the online schedule page and its creation dialog against a scripted server, by clicks and
 * typed text, and checks what is shown, sent, stored and queued. PageGrilles registers default
 * answers, ouvrir shows the page for a given user, dialogue opens the creation dialog, and
 * dialoguePret also waits for its drop-downs. A test changes an answer by registering the route
 * again before the action that asks for it. Waits go through spinUntil because loading and saving
 * finish in the event loop, and a QPointer to the dialog tells when it has been destroyed.
 */
#include "grilles_online_fixture.h"

#include "core/database/daos/sync_queue_dao.h"
#include "features/frais/grilles/presentation/pages/grilles_tarifaires_page.h"
#include "features/frais/grilles/presentation/widgets/grille_form_dialog.h"
#include "framework/log/logger.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// U+202F, the narrow no-break space that groups thousands in the amounts shown, as in 150 000.
const QString nnbsp = QString(QChar(0x202F));

// Two establishments, so that filtering shows: g1 of etab-1 totals 50000 + 100000, its canteen
// line being optional, and g2 of etab_b has one line of 1000.
Json deuxGrilles() {
    return Json::array({grilleJson("g1", "c1", "etab-1",
                                   {ligneJson("l1", "inscription", "Inscription", 50000),
                                    ligneJson("l2", "cantine", "Cantine", 100000, {{"obligatoire", false}})}),
                        grilleJson("g2", "c9", "etab_b", {ligneJson("l3", "scolarite", "Tranche", 1000)})});
}

// Holds the page under test and the default server answers. No answer is set for POST
// /frais/grilles: the tests that create a schedule supply their own.
class PageGrilles : public GrillesFixture {
protected:
    PageGrilles() {
        server.on("GET", "/frais/grilles", Reply::json(deuxGrilles()));
        server.on("GET", "/classes",
                  Reply::json(Json::array({{{"id", "c1"}, {"nom", "6e A"}, {"anneeAcademique", "2025-2026"}},
                                           {{"id", "c2"}, {"nom", "5e A"}, {"anneeAcademique", "2025-2026"}}})));
        server.on("GET", "/annees-academiques",
                  Reply::json(Json::array({{{"id", "a1"},
                                            {"etablissementId", "etab-1"},
                                            {"libelle", "2025-2026"},
                                            {"dateDebut", "2025-09-01"},
                                            {"dateFin", "2026-07-31"}}})));
        server.on("GET", "/etablissements",
                  Reply::json(Json::array({{{"id", "etab-1"}, {"nom", "Lycée A"}, {"code", "A"}, {"region", "Niamey"}},
                                           {{"id", "etab_b"}, {"nom", "Collège B"}, {"code", "B"}, {"region", "Dosso"}}})));
        server.on("POST", "/frais/echeanciers/generer", Reply::json({{"echeances", 3}}));
    }
    // The page was built on the scope of the base fixture, so it goes first, and pending events
    // run while that scope still exists.
    ~PageGrilles() override {
        page.reset();
        drainEvents();
    }

    GrillesTarifairesPage* ouvrir(std::optional<User> user = utilisateur("u1")) {
        demarrer(std::move(user));
        page = std::make_unique<GrillesTarifairesPage>(*scope);
        page->resize(1000, 700);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() != "chargement"; }));
        return page.get();
    }
    GrilleFormDialog* dialogue() {
        QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
        GrilleFormDialog* d = nullptr;
        // The predicate also stores the dialog it finds. A dialog from an earlier creation must be
        // gone by then, or findChild could return that one.
        EXPECT_TRUE(spinUntil([&] { return (d = page->findChild<GrilleFormDialog*>()) && d->isVisible(); }));
        return d;
    }
    // A dialog whose drop-downs have loaded, class and year chosen unless told.
    GrilleFormDialog* dialoguePret(bool choisir = true) {
        GrilleFormDialog* d = dialogue();
        // Both accessors give null while there is no drop-down, so tests in which a list fails to
        // load use dialogue instead.
        EXPECT_TRUE(spinUntil([&] { return d->choixClasse() && d->choixAnnee(); }));
        if (choisir) {
            // Entry 1 is class c2, 5e A, and entry 0 the year 2025-2026; the tests below expect c2
            // in what is sent.
            activer(d->choixClasse(), 1);
            activer(d->choixAnnee(), 0);
        }
        return d;
    }
    static void activer(QComboBox* liste, int index) {
        liste->setCurrentIndex(index);
        emit liste->activated(index);
    }
    static QString snackBar(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        // An empty result covers both no snack bar and a hidden one, so comparing with "" means
        // nothing is shown to the user.
        return s && s->isVisible() ? s->text() : QString();
    }
    static void montant(GrilleFormDialog* d, std::size_t i, const QString& texte) {
        d->lignes()[i].montant->edit()->setText(texte);
    }

    std::unique_ptr<GrillesTarifairesPage> page;
};

} // namespace

TEST_F(PageGrilles, TheUsersEstablishmentFiltersTheListAndCardsUnfoldTheirLines) {
    auto* p = ouvrir();
    EXPECT_EQ(p->appBar()->title(), "Grilles tarifaires");
    // The default user belongs to etab-1, so g2 is left out and no establishment drop-down is
    // offered.
    EXPECT_FALSE(p->choixEtablissement());
    ASSERT_EQ(p->cartes().size(), 1u);
    GrilleTile* carte = p->cartes()[0];
    EXPECT_EQ(carte->titre(), "c1 — 2025-2026");
    // 50000 + 100000: the optional canteen line counts in this total too.
    EXPECT_EQ(carte->sousTitre(), "Total : 150" + nnbsp + "000 FCFA — 2 ligne(s)");
    EXPECT_FALSE(carte->deplie());
    carte->basculer();
    EXPECT_TRUE(carte->deplie());
    EXPECT_EQ(carte->lignes(), (QStringList{"Inscription | Type : inscription | 50" + nnbsp + "000 FCFA",
                                            "Cantine | Type : cantine | 100" + nnbsp + "000 FCFA"}));

    // The service now sends g2 alone, a schedule of another establishment. The page filters what
    // it receives, so the list is empty though the answer is not.
    server.on("GET", "/frais/grilles", Reply::json(Json::array({deuxGrilles()[1]})));
    QTest::mouseClick(p->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "vide"; }));
    EXPECT_EQ(p->texteVide(), "Aucune grille tarifaire definie.\nCliquez sur + pour en creer une.");

    server.on("GET", "/frais/grilles", Reply::json(500, Json::object()));
    QTest::mouseClick(p->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "erreur"; }));
    EXPECT_EQ(p->texteErreur(), "Impossible de charger les grilles");
}

TEST_F(PageGrilles, ASuperAdministratorSeesEveryScheduleUntilAnEstablishmentIsChosen) {
    auto* p = ouvrir(utilisateur("admin", UserRole::superAdmin, std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return p->choixEtablissement() && p->choixEtablissement()->count() == 2; }));
    // -1 means no entry is selected: nothing is preselected for the administrator, so both
    // schedules stay listed.
    EXPECT_EQ(p->choixEtablissement()->currentIndex(), -1);
    EXPECT_EQ(p->cartes().size(), 2u);
    QTest::mouseClick(p->boutonAjouter(), Qt::LeftButton);
    EXPECT_EQ(snackBar(p), "Choisir d'abord un etablissement");
    EXPECT_FALSE(p->findChild<GrilleFormDialog*>());

    // Entry 1 is etab_b. The cards are checked without waiting, so the choice has to filter the
    // schedules already loaded rather than wait for a reload.
    activer(p->choixEtablissement(), 1);
    ASSERT_EQ(p->cartes().size(), 1u);
    EXPECT_EQ(p->cartes()[0]->titre(), "c9 — 2025-2026");
    EXPECT_EQ(p->etablissementEffectif(), "etab_b");
    EXPECT_EQ(dialogue()->etablissementId(), "etab_b");
}

TEST_F(PageGrilles, ASuperAdministratorWithNothingListedIsAskedToChoose) {
    server.on("GET", "/frais/grilles", Reply::json(Json::array()));
    // The establishments fail on their own: the schedules still load, so the page reaches its
    // empty face and the failure shows as a text of its own.
    server.on("GET", "/etablissements", Reply::json(500, Json::object()));
    auto* p = ouvrir(utilisateur("admin", UserRole::superAdmin, std::nullopt));
    EXPECT_EQ(p->etatCorps(), "vide");
    EXPECT_EQ(p->texteVide(), "Choisir un etablissement ci-dessus.");
    ASSERT_TRUE(spinUntil([&] { return p->texteEtablissement() == "Liste indisponible"; }));
    EXPECT_FALSE(p->choixEtablissement());
}

TEST_F(PageGrilles, AUserWithoutEstablishmentSeesEverythingButCannotCreate) {
    // No establishment, but not a super administrator: there is nothing to filter by and no
    // drop-down to choose from, so creation stays closed to this user.
    auto* p = ouvrir(utilisateur("u2", UserRole::comptable, std::nullopt));
    EXPECT_FALSE(p->choixEtablissement());
    EXPECT_EQ(p->cartes().size(), 2u);
    QTest::mouseClick(p->boutonAjouter(), Qt::LeftButton);
    EXPECT_EQ(snackBar(p), "Choisir d'abord un etablissement");
}

TEST_F(PageGrilles, TheDialogStartsWithThreeLinesAndChecksItsDropDowns) {
    ouvrir();
    GrilleFormDialog* d = dialoguePret(false);
    EXPECT_EQ(d->windowTitle(), "Nouvelle grille tarifaire");
    ASSERT_EQ(d->lignes().size(), 3u);
    const std::vector<std::pair<QString, QString>> attendues = {
        {"Frais d'inscription", "inscription"}, {"Frais de scolarite", "scolarite"}, {"Frais d'examen", "examen"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d->lignes()[i].libelle->text(), attendues[i].first);
        EXPECT_EQ(d->lignes()[i].code, attendues[i].second);
        EXPECT_EQ(d->lignes()[i].type->currentText(), attendues[i].second);
        EXPECT_EQ(d->lignes()[i].montant->text(), "");
    }
    // The fee kinds the schedules know, and nothing else: what is chosen is what is kept.
    EXPECT_EQ(d->lignes()[0].type->count(), 10);
    EXPECT_EQ(d->lignes()[0].type->itemText(4), "tenue");
    EXPECT_EQ(d->lignes()[0].type->itemText(9), "autre");
    EXPECT_EQ(d->texteTotal(), "Total : 0 FCFA");
    ASSERT_EQ(d->choixClasse()->count(), 2);
    EXPECT_EQ(d->choixClasse()->itemText(0), "6e A (2025-2026)");
    EXPECT_EQ(d->choixAnnee()->itemText(0), "2025-2026");

    // One valid amount is there, so what stops this click is the missing class and year, both
    // reported at once.
    montant(d, 0, "5000");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->erreurClasse(), "Choisir une classe");
    EXPECT_EQ(d->erreurAnnee(), "Choisir une annee");
    // Gives a request queued in the event loop the chance to reach the server before zero is
    // checked.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);

    // Without a positive amount nothing goes out.
    activer(d->choixClasse(), 0);
    activer(d->choixAnnee(), 0);
    montant(d, 0, "0");
    // 0 and -10 are readable numbers but not positive, and the third line is empty, so no line is
    // left to send.
    montant(d, 1, "-10");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(snackBar(d), "Au moins une ligne avec un montant > 0");
    EXPECT_FALSE(d->occupe());
    drainEvents();
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);

    // "Ajouter une ligne" appends an empty "autre" line; the last line can go too.
    QTest::mouseClick(d->boutonAjouterLigne(), Qt::LeftButton);
    ASSERT_EQ(d->lignes().size(), 4u);
    EXPECT_EQ(d->lignes()[3].code, "autre");
    EXPECT_EQ(d->lignes()[3].libelle->text(), "");
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(d->lignes()[0].supprimer, Qt::LeftButton);
    EXPECT_TRUE(d->lignes().empty());
    // A QPointer turns null when its object is destroyed, so the wait below checks that the
    // cancelled dialog is deleted and not just hidden.
    QPointer<GrilleFormDialog> garde(d);
    QTest::mouseClick(d->boutonAnnuler(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return !garde; }));
}

TEST_F(PageGrilles, WithoutAClassDropDownTheDialogAsksForTheClassAndYear) {
    server.on("GET", "/classes", Reply::json(500, Json::object()));
    ouvrir();
    GrilleFormDialog* d = dialogue();
    ASSERT_TRUE(spinUntil([&] { return d->texteClasses().startsWith("Erreur classes : "); }));
    EXPECT_FALSE(d->choixClasse());
    ASSERT_TRUE(spinUntil([&] { return d->choixAnnee(); }));
    activer(d->choixAnnee(), 0);
    montant(d, 0, "5000");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // Without a drop-down there is no field to carry the error, so erreurClasse stays empty and a
    // snack bar asks for the choice.
    EXPECT_EQ(snackBar(d), "Choisir la classe et l'annee");
    EXPECT_EQ(d->erreurClasse(), "");
    drainEvents();
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);
}

TEST_F(PageGrilles, AnEmptyClassListSaysSo) {
    server.on("GET", "/classes", Reply::json(Json::array()));
    server.on("GET", "/annees-academiques", Reply::json(500, Json::object()));
    ouvrir();
    GrilleFormDialog* d = dialogue();
    // The loading flags are awaited, because here neither list produces a drop-down whose
    // appearance could be waited for.
    ASSERT_TRUE(spinUntil([&] { return !d->chargementClasses() && !d->chargementAnnees(); }));
    EXPECT_EQ(d->texteClasses(), "Aucune classe disponible pour cet etablissement.");
    EXPECT_EQ(d->texteAnnees(), "Annees indisponibles");
    EXPECT_FALSE(d->choixClasse());
    EXPECT_FALSE(d->choixAnnee());
}

namespace {

// The service's answer to a creation: the schedule as sent.
std::optional<Reply> echoCreation(const RecordedRequest& r) {
    // An empty optional leaves the request to the answers registered with on(), so the lists of
    // the page and the dialog still load.
    if (r.method != "POST" || r.path != "/frais/grilles")
        return std::nullopt;
    return Reply::json(201, r.json());
}

} // namespace

// The schedule goes through the fees' write path: the body is the schedule record the queue also
// carries, the lines keep their positions, and the schedule is in the store; its instalments,
// which the service did not generate, wait in the queue for a run.
TEST_F(PageGrilles, LinesWithAnAmountAreSentWithTheirPositionAndTheListReloads) {
    server.handle(echoCreation);
    // The schedule is accepted but generating its instalments fails, which leaves one entry in the
    // queue to look at.
    server.on("POST", "/frais/echeanciers/generer", Reply::json(500, {{"message", "Panne"}}));
    ouvrir();
    GrilleFormDialog* d = dialoguePret();
    montant(d, 0, " 5000 ");
    montant(d, 2, "7500");
    d->lignes()[2].libelle->edit()->setText("  Examen blanc ");
    activer(d->lignes()[2].type, 9);
    // 5000 + 7500 = 12500; the empty line adds nothing.
    EXPECT_EQ(d->texteTotal(), "Total : 12" + nnbsp + "500 FCFA");
    const int lectures = server.count("GET", "/frais/grilles");
    QPointer<GrilleFormDialog> garde(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/grilles") == lectures + 1; }));
    EXPECT_EQ(snackBar(page.get()), "");

    const Json envoye = server.requestsTo("POST", "/frais/grilles").front().json();
    EXPECT_EQ(envoye["classeId"], "c2");
    EXPECT_EQ(envoye["anneeAcademique"], "2025-2026");
    EXPECT_EQ(envoye["etablissementId"], "etab-1");
    ASSERT_EQ(envoye["lignes"].size(), 2u);
    // The clock is frozen, so the milliseconds used in the line ids can be computed here.
    const std::string ms = std::to_string(clock.nowUtc().toMSecsSinceEpoch());
    const std::string id = envoye["id"].get<std::string>();
    // Comparing the dumped text checks the order of the keys and the null due date as well as the
    // values.
    EXPECT_EQ(envoye["lignes"][0].dump(),
              R"({"id":"ln_)" + ms + R"(_0","grilleId":")" + id +
                  R"(","type":"inscription","libelle":"Frais d'inscription",)"
                  R"("montant":5000,"dateEcheance":null,"obligatoire":true,"ordre":1})");
    EXPECT_EQ(envoye["lignes"][1]["id"], "ln_" + ms + "_2");
    EXPECT_EQ(envoye["lignes"][1]["ordre"], 3);
    EXPECT_EQ(envoye["lignes"][1]["type"], "autre");
    EXPECT_EQ(envoye["lignes"][1]["libelle"], "Examen blanc");
    // Under the same frozen clock the schedule's id is another value of the generator.
    EXPECT_NE(envoye["id"], "grille_" + ms);
    EXPECT_EQ(server.requestsTo("POST", "/frais/echeanciers/generer").front().json().dump(), R"({"classeId":"c2"})");
    // Joins the class id and the number of stored lines into one text: c2|2 means that the empty
    // line was not stored either.
    const auto stockee = run(database()->query(
        QStringLiteral(
            "SELECT classe_id || '|' || (SELECT count(*) FROM grilles_lignes WHERE grille_id = g.id) "
            "FROM grilles_tarifaires g WHERE id = ?"),
        {QString::fromStdString(id)}));
    ASSERT_EQ(stockee.size(), 1u);
    EXPECT_EQ(stockee[0].at(0).text(), "c2|2");
    // One entry remains, for the instalments and not for the schedule, which the service took. Its
    // entity id is the schedule's, and its record key is that of the schedule record, which ties
    // the two together.
    const auto file = run(database()->query(
        QStringLiteral("SELECT entity_type || '|' || entity_id || '|' || payload || '|' || record_key FROM sync_queue")));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].at(0).text(), QString::fromStdString("echeancier|" + id + R"(|{"classeId":"c2"}|)") +
                                        SyncQueueDao::recordKey(QStringLiteral("grille"), QString::fromStdString(id)));
}

// A service that does not answer has not received the schedule: it is kept here with its queue
// entry, the dialog closes all the same and the page says it will be sent later; saving it again
// is not what the page asks for.
TEST_F(PageGrilles, AScheduleTheServiceDidNotReceiveIsKeptAndToldAsSentLater) {
    // 503 counts as not received, unlike the 422 of ARefusalKeepsTheDialogOpen, which leaves the
    // dialog open for a correction.
    server.on("POST", "/frais/grilles", Reply::json(503, {{"message", "Indisponible"}}));
    ouvrir();
    GrilleFormDialog* d = dialoguePret();
    montant(d, 1, "180000");
    QPointer<GrilleFormDialog> garde(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    ASSERT_TRUE(spinUntil([&] { return !snackBar(page.get()).isEmpty(); }));
    EXPECT_EQ(snackBar(page.get()),
              "Grille tarifaire enregistrée sur ce poste. Le serveur ne l'a pas reçue : "
              "elle sera envoyée à la prochaine synchronisation.");
    // The schedule, and the instalments of its class behind it.
    const auto file = run(database()->query(
        QStringLiteral("SELECT entity_type || '|' || operation || '|' || status FROM sync_queue ORDER BY id")));
    // Read in id order, the schedule comes before the instalments that depend on it. It was tried
    // and is marked failed; the instalments were not tried and are pending.
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].at(0).text(), "grille|create|failed");
    EXPECT_EQ(file[1].at(0).text(), "echeancier|create|pending");
    EXPECT_EQ(
        run(database()->query(QStringLiteral("SELECT id FROM grilles_tarifaires WHERE classe_id = 'c2'")))
            .size(),
        1u);
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
}

TEST_F(PageGrilles, UnreadableAmountsAreRefusedAndGroupedOnesRead) {
    server.on("POST", "/frais/grilles", Reply::json(201, grilleJson("grille_1", "c2", "etab-1", Json::array())));
    ouvrir();
    GrilleFormDialog* d = dialoguePret();
    montant(d, 0, "12,5");
    montant(d, 1, "1" + nnbsp + "000");
    EXPECT_EQ(d->texteTotal(), "Total : 0 FCFA");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->lignes()[0].montant->errorText(), "Montant invalide");
    EXPECT_EQ(d->lignes()[1].montant->errorText(), "Montant invalide");
    EXPECT_EQ(d->lignes()[2].montant->errorText(), ""); // empty: left out, not refused
    drainEvents();
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);

    // An ordinary space and the no-break space U+00A0 are read as grouping: 1000 + 2000 = 3000,
    // shown with nnbsp.
    montant(d, 0, "1 000");
    montant(d, 1, "2" + QString(QChar(0x00A0)) + "000");
    EXPECT_EQ(d->texteTotal(), "Total : 3" + nnbsp + "000 FCFA");
    QPointer<GrilleFormDialog> garde(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    const Json lignes = server.requestsTo("POST", "/frais/grilles").front().json()["lignes"];
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0]["montant"], 1000);
    EXPECT_EQ(lignes[1]["montant"], 2000);
}

TEST_F(PageGrilles, ARefusalKeepsTheDialogOpen) {
    server.on("POST", "/frais/grilles", Reply::json(422, {{"message", "Une grille existe déjà pour cette classe."}}));
    ouvrir();
    GrilleFormDialog* d = dialoguePret();
    // A line without a label is refused before anything is sent.
    montant(d, 0, "5000");
    d->lignes()[0].libelle->edit()->setText("  ");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !d->occupe() && !snackBar(d).isEmpty(); }));
    EXPECT_EQ(snackBar(d),
              "Erreur : La grille tarifaire contient des erreurs.\n• Le libellé est obligatoire.");
    // Stopped by the check of the schedule itself: a label made of spaces counts as none.
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);

    d->lignes()[0].libelle->edit()->setText("Inscription");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // The end of the work is awaited and not a message, because the snack bar of the first refusal
    // may still be up.
    ASSERT_TRUE(spinUntil([&] { return !d->occupe(); }));
    EXPECT_TRUE(d->isVisible());
    auto* s = ui::currentSnackBar(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(), "Erreur : Une grille existe déjà pour cette classe.");
    EXPECT_EQ(s->kind(), ui::SnackBarKind::Error);
    EXPECT_EQ(d->lignes()[0].montant->text(), "5000");
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
}

TEST_F(PageGrilles, AnAcceptedCreationClosesTheDialogWhateverItsAnswer) {
    ouvrir();
    // Three 201 answers that carry no readable schedule: no body, an object without the schedule's
    // fields, and broken JSON. The status alone decides that the schedule was received.
    for (const Reply& reponse :
         {Reply::empty(201), Reply::json(201, {{"statut", "ok"}}), Reply::malformedJson(201)}) {
        server.on("POST", "/frais/grilles", reponse);
        GrilleFormDialog* d = dialoguePret();
        montant(d, 0, "5000");
        const int lectures = server.count("GET", "/frais/grilles");
        // Made anew in each round, so that a warning from an earlier one cannot satisfy the check.
        log::ScopedLogCapture journal;
        QPointer<GrilleFormDialog> garde(d);
        QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
        // The dialog must be destroyed before the next round, where dialogue would otherwise find
        // it again.
        ASSERT_TRUE(spinUntil([&] { return !garde; }));
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/grilles") == lectures + 1; }));
        bool averti = false;
        for (const auto& e : journal.entries())
            averti =
                averti ||
                (e.level == log::Level::Warning &&
                 e.message.startsWith("Réponse illisible du service pour l'enregistrement de la grille"));
        EXPECT_TRUE(averti);
        EXPECT_EQ(snackBar(page.get()), "");
    }
    // Nothing waits: the service holds each one. The clock stands still, yet each got its own id.
    const auto requetes = server.requestsTo("POST", "/frais/grilles");
    ASSERT_EQ(requetes.size(), 3u);
    EXPECT_EQ(
        (std::set<std::string>{requetes[0].json()["id"], requetes[1].json()["id"], requetes[2].json()["id"]})
            .size(),
        3u);
    EXPECT_TRUE(run(database()->query(QStringLiteral("SELECT id FROM sync_queue"))).empty());
}

TEST_F(PageGrilles, LinesReleaseTheirInputsWhenRemovedAndWhenTheDialogCloses) {
    ouvrir();
    GrilleFormDialog* d = dialoguePret(false);
    QPointer<ui::TextField> retiree(d->lignes()[1].montant);
    QPointer<QComboBox> type(d->lignes()[1].type);
    QTest::mouseClick(d->lignes()[1].supprimer, Qt::LeftButton);
    ASSERT_EQ(d->lignes().size(), 2u);
    EXPECT_EQ(d->lignes()[1].libelle->text(), "Frais d'examen");
    // Deletion may be deferred to the event loop, so it runs before the pointers are checked.
    drainEvents();
    EXPECT_FALSE(retiree);
    EXPECT_FALSE(type);

    QPointer<ui::TextField> restante(d->lignes()[0].libelle);
    QPointer<GrilleFormDialog> garde(d);
    // No creation is running, so Escape closes the dialog, and the inputs of the remaining lines
    // go with it.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    EXPECT_FALSE(restante);
}

TEST_F(PageGrilles, WhileACreationRunsTheDialogCannotBeLeft) {
    // The gate holds back the server's answer, which keeps the creation in progress for as long as
    // the checks need.
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/frais/grilles",
              Reply::json(201, grilleJson("grille_1", "c2", "etab-1", Json::array())).heldBy(gate));
    ouvrir();
    GrilleFormDialog* d = dialoguePret();
    montant(d, 0, "5000");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    EXPECT_TRUE(d->occupe());
    EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
    EXPECT_FALSE(d->boutonCreer()->isEnabled());
    // Same key as in the test above, ignored this time: closing now would leave the outcome of the
    // request without a dialog to report it.
    QTest::keyClick(d, Qt::Key_Escape);
    drainEvents();
    EXPECT_TRUE(d->isVisible());

    const int lectures = server.count("GET", "/frais/grilles");
    QPointer<GrilleFormDialog> garde(d);
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/grilles") == lectures + 1; }));
    // One request in all: the ignored Escape and the disabled button started no second one.
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 1);
}
