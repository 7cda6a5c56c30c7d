// The grade entry page offscreen: over the grades repository, a store in a temporary folder and
// the stand-in service (offline), or over a repository held in memory where a read must be held
// back or fail.

#include "core/database/tables/eleves_tables.h"
#include "core/widgets/page_parts.h"
#include "faux_bulletins.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/stale_line.h"
#include "support/app_scope.h"
#include "support/classes_ordre_scolaire.h"
#include "support/session_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds a complete student row from the few values a test cares about. The matricule follows from
// the id, so "e1" gives "MAT-e1", and the class defaults to c1, the one choisir() picks when
// called without arguments.
ElevesTableCompanion eleveDe(const char* id, const char* nom, const char* prenoms, const char* classe = "c1",
                             const char* sexe = "M") {
    ElevesTableCompanion c;
    c.id = QString::fromUtf8(id);
    c.matricule = QStringLiteral("MAT-") + QString::fromUtf8(id);
    c.nom = QString::fromUtf8(nom);
    c.prenoms = QString::fromUtf8(prenoms);
    c.dateNaissance = QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC);
    c.sexe = QString::fromLatin1(sexe);
    c.lieuNaissance = QStringLiteral("Niamey");
    c.nationalite = QStringLiteral("Nigérienne");
    c.etablissementId = QStringLiteral("etab_1");
    c.classeId = QString::fromLatin1(classe);
    c.statut = QStringLiteral("inscrit");
    c.dateInscription = QDateTime(QDate(2024, 9, 1), QTime(0, 0), Qt::UTC);
    c.parentPrincipalId = std::optional<QString>();
    c.photoUrl = std::optional<QString>();
    c.observations = std::optional<QString>();
    c.derniereSynchronisation = QDateTime(QDate(2024, 9, 1), QTime(0, 0), Qt::UTC);
    return c;
}

// The end of the message of grades kept here for the next synchronisation.
const QString surCePoste =
    QStringLiteral(" enregistrée(s) sur ce poste. Le serveur ne les a pas reçues : elles "
                   "seront envoyées à la prochaine synchronisation.");

// Every grade made here belongs to period p1 and is signed "prof", while the tests sign in as u1.
// That difference lets a test tell a grade rewritten by the page from one left alone.
Note noteStockee(const char* id, const char* eleve, double valeur, QDateTime date, const char* affectation = "mc1") {
    Note n;
    n.id = QString::fromLatin1(id);
    n.eleveId = QString::fromLatin1(eleve);
    n.matiereClasseId = QString::fromLatin1(affectation);
    n.periodeId = QStringLiteral("p1");
    n.valeur = valeur;
    n.dateAttribution = json::PreciseDateTime(std::move(date));
    n.encodeePar = QStringLiteral("prof");
    return n;
}

// Common ground of the page tests: a signed-in account, no connection, five students in the store,
// and helpers that act on the page and then wait for it to settle. Tests go through these helpers
// in order: ouvrir(), choisir(), edits on ligne(), then enregistrer().
class SaisieBase : public AppScopeFixture {
protected:
    using AppScopeFixture::AppScopeFixture;
    // The page is built on the scope, so it must go first. This body runs before the base class is
    // destroyed, and draining the events lets what the page left in the queue finish while the
    // scope still exists.
    ~SaisieBase() override {
        page.reset();
        drainEvents();
    }
    // The account signs in before the connection is cut, so each test starts offline with an open
    // session. Student x1 sits in c2 and must never show up among the lines of c1.
    void SetUp() override {
        signInAs(userJson("u1", "censeur@ecole.ne"));
        connectivity->setOnline(false);
        // Inserted out of order: the table sorts them.
        for (const auto& e : {eleveDe("e3", "Zongo", "Issa"), eleveDe("e1", "Abdou", "Mariama", "c1", "F"),
                              eleveDe("e4", "abdou", "Ali"), eleveDe("e2", "Abdou", "Issa"),
                              eleveDe("x1", "Autre", "Classe", "c2")})
            run(database()->upsert(e));
    }
    // The page is really shown, since isVisible() is false for any child of a hidden window and
    // the tests rely on it. The pointer returned is only borrowed: the fixture keeps ownership.
    SaisieNotesPage* ouvrir() {
        page = std::make_unique<SaisieNotesPage>(*scope);
        page->resize(1280, 720);
        page->show();
        drainEvents();
        return page.get();
    }
    // Makes the three choices, the subject last, then waits for the load to end. The result is
    // false only when the wait runs out: a load that fails also ends, so tests of failures use
    // this helper too. The wait counts on chargement() being true as soon as the last choice
    // returns.
    bool choisir(const char* classe = "c1", const char* affectation = "mc1", const char* periode = "p1") {
        page->choisirClasse(QString::fromLatin1(classe));
        page->choisirPeriode(QString::fromLatin1(periode));
        page->choisirAffectation(QString::fromLatin1(affectation));
        return spinUntil([&] { return !page->chargement(); });
    }
    // One text per line in display order, the student's id followed by the field's content. An
    // empty field leaves the trailing space, as in "e1 ".
    QStringList noms() const {
        QStringList out;
        for (const auto& l : page->lignes())
            out << l.eleve.id + QLatin1Char(' ') + l.champ->text();
        return out;
    }
    // The reference points into the page's own list, which a load fills again. Look the line up
    // anew after each load or save instead of keeping it.
    const SaisieNotesPage::LigneSaisie& ligne(const char* eleve) const {
        for (const auto& l : page->lignes())
            if (l.eleve.id == QLatin1String(eleve))
                return l;
        // An unknown id ends the test with an exception, as there is no line to return a reference
        // to.
        throw std::logic_error("pas de ligne");
    }
    // Gives an empty text both when there is no bar and when the bar is hidden, so an empty result
    // means that no message is on screen.
    QString snack() const {
        auto* s = ui::currentSnackBar(page.get());
        return s && s->isVisible() ? s->text() : QString();
    }
    // Waits for two things: the notifier back to idle, and the end of the load that follows a
    // save. When the page refuses to save, the state may never leave idle and this wait proves
    // nothing, which is why the tests of refusals call enregistrerTout() directly.
    bool enregistrer() {
        page->enregistrerTout();
        return spinUntil([&] {
            return std::holds_alternative<SaisieNotesIdle>(scope->read(saisieNotesNotifierProvider)) &&
                   !page->chargement();
        });
    }
    // Reads only the first column, as text. Queries that need several columns join them with ||
    // into one.
    QStringList colonne(const QString& sql) {
        QStringList out;
        for (const auto& row : run(database()->query(sql)))
            out << row.at(0).text();
        return out;
    }
    // The number of writes waiting to be sent. The id is cast to text because colonne() reads its
    // cells as text.
    int fileAttente() { return int(colonne(QStringLiteral("SELECT CAST(id AS TEXT) FROM sync_queue")).size()); }

    std::unique_ptr<SaisieNotesPage> page;
};

// Runs the page over the real repository, so that the tests can check the rows written to the
// notes table and to the queue.
class SaisieReelle : public SaisieBase {
protected:
    void SetUp() override {
        SaisieBase::SetUp();
        repository = read(bulletinsRepositoryProvider);
    }
    // Puts grades in the store through the repository, then empties the queue these offline writes
    // filled. What a test later finds in sync_queue therefore comes from the page alone. A failed
    // assertion here leaves this function only, not the test that called it.
    void stocker(std::vector<Note> notes) {
        ASSERT_TRUE(run(repository->enregistrerNotesEnLot(std::move(notes))).isSuccess());
        run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
    }
    std::shared_ptr<BulletinsRepository> repository;
};

} // namespace

TEST_F(SaisieReelle, LinesComeSortedWithStoredGradesAndTypedValuesAreSavedOffline) {
    ouvrir();
    EXPECT_EQ(page->texteEtatVide(), "Sélectionnez une classe, une matière et une période.");
    stocker({noteStockee("srv-14", "e2", 14, clock.nowUtc().addDays(-3))});
    ASSERT_TRUE(choisir());
    // Character codes: family name then first names, "Zongo" before "abdou".
    EXPECT_EQ(noms(), (QStringList{"e2 14,00", "e1 ", "e3 ", "e4 "}));
    EXPECT_EQ(ligne("e1").tuile->findChild<QWidget*>("initiales")->property("couleur").value<QColor>(),
              QColor(0xB8, 0x91, 0x1F));
    // Initials and full name put the first name before the family name, although the lines are
    // sorted by family name first.
    EXPECT_EQ(ligne("e3").tuile->findChild<QWidget*>("initiales")->property("texte").toString(), "IZ");
    EXPECT_EQ(ligne("e3").tuile->findChild<QLabel*>("nomComplet")->text(), "Issa ZONGO");
    EXPECT_EQ(page->boutonEnregistrer()->text(), "Enregistrer tout");

    // Comma and point both work as decimal separator, and 20 itself is still allowed. Emptying
    // e2's field does not delete its grade: the line is left out of the save, hence three grades
    // counted, and 14 comes back after the reload.
    ligne("e4").champ->setText(QStringLiteral("12,5"));
    ligne("e1").champ->setText(QStringLiteral("12.5"));
    ligne("e3").champ->setText(QStringLiteral("20"));
    ligne("e2").champ->clear();
    ASSERT_TRUE(enregistrer());
    EXPECT_EQ(snack(), "3 note(s)" + surCePoste);
    EXPECT_EQ(fileAttente(), 3);
    EXPECT_EQ(colonne(QStringLiteral("SELECT eleve_id || ' ' || valeur FROM notes ORDER BY eleve_id")),
              (QStringList{"e1 12.5", "e2 14.0", "e3 20.0", "e4 12.5"}));
    // Reloaded from the store with the new ids.
    EXPECT_EQ(noms(), (QStringList{"e2 14,00", "e1 12,50", "e3 20,00", "e4 12,50"}));
    // A new grade gets an id made on this machine, starting with "n_", while a grade already
    // stored keeps the id it had.
    EXPECT_TRUE(ligne("e4").note && ligne("e4").note->id.startsWith("n_"));
    EXPECT_EQ(ligne("e2").note->id, "srv-14");
}

// One bad line blocks the whole batch: e4 holds a valid 15 each time, yet nothing reaches the
// table or the queue. The texts cover a separator without digits, two separators, and a readable
// number just above 20.
TEST_F(SaisieReelle, UnreadableOrOutOfRangeTextStopsTheWholeSave) {
    ouvrir();
    ASSERT_TRUE(choisir());
    for (const char* texte : {",", "1,2,3", "20,01"}) {
        SCOPED_TRACE(texte);
        ligne("e4").champ->setText(QStringLiteral("15"));
        ligne("e1").champ->setText(QString::fromLatin1(texte));
        // The message is read right after the call, without any wait: the check of the fields is
        // over before enregistrerTout() returns.
        page->enregistrerTout();
        EXPECT_EQ(snack(), "Note invalide pour Mariama ABDOU (doit être entre 0 et 20).");
    }
    EXPECT_EQ(fileAttente(), 0);
    EXPECT_TRUE(colonne(QStringLiteral("SELECT id FROM notes")).isEmpty());

    // Every field has to be emptied, e4's valid 15 included, or the next save would find something
    // to write.
    for (const auto& l : page->lignes())
        l.champ->clear();
    page->enregistrerTout();
    EXPECT_EQ(snack(), "Aucune note à enregistrer.");

    ligne("e3").champ->setText(QStringLiteral("9"));
    // Ticking the absence box clears the 9 already typed and locks the field. The line still
    // counts as filled in: it is stored with value 0 and the absent flag at 1.
    ligne("e3").absent->setChecked(true);
    EXPECT_TRUE(ligne("e3").champ->text().isEmpty());
    EXPECT_FALSE(ligne("e3").champ->isEnabled());
    ASSERT_TRUE(enregistrer());
    EXPECT_EQ(snack(), "1 note(s)" + surCePoste);
    EXPECT_EQ(colonne(QStringLiteral("SELECT valeur || ' ' || absent FROM notes")), QStringList{"0.0 1"});
}

// Three stored grades, of which only srv-b is edited, from 8 to 9,5. It loses its remark, takes
// the current date and is signed by u1; srv-a and srv-c keep every column as it was.
TEST_F(SaisieReelle, AnUntouchedStoredGradeKeepsItsRemarkAndDateAChangedOneIsDatedNow) {
    Note ancienne = noteStockee("srv-a", "e1", 14, clock.nowUtc().addDays(-10));
    ancienne.observation = QStringLiteral("Bon travail");
    Note modifiee = noteStockee("srv-b", "e2", 8, clock.nowUtc().addDays(-10));
    modifiee.observation = QStringLiteral("Peut mieux faire");
    // Dated ahead of this machine's clock: it must not block the batch.
    const Note enAvance = noteStockee("srv-c", "e3", 11, clock.nowUtc().addSecs(600));
    stocker({ancienne, modifiee, enAvance});
    ouvrir();
    ASSERT_TRUE(choisir());
    ligne("e2").champ->setText(QStringLiteral("9,5"));
    ASSERT_TRUE(enregistrer());
    // Only the changed grade is written and waits to be sent: the two others are not written at all.
    EXPECT_EQ(snack(), "1 note(s)" + surCePoste);
    EXPECT_EQ(colonne(QStringLiteral("SELECT entity_id FROM sync_queue")), QStringList{"srv-b"});

    // Dates are compared as whole seconds since the epoch, the form in which the column holds
    // them.
    const QString maintenant = QString::number(clock.nowUtc().toSecsSinceEpoch());
    const QString avant = QString::number(clock.nowUtc().addDays(-10).toSecsSinceEpoch());
    const QString enAvanceDe = QString::number(clock.nowUtc().addSecs(600).toSecsSinceEpoch());
    // IFNULL is needed because joining a NULL with || makes the whole text NULL in SQLite, and a
    // row without a remark would then lose its other columns too.
    EXPECT_EQ(colonne(QStringLiteral("SELECT id || '|' || valeur || '|' || IFNULL(observation, '-') || '|' || "
                                     "date_attribution || '|' || encodee_par FROM notes ORDER BY id")),
              (QStringList{"srv-a|14.0|Bon travail|" + avant + "|prof", "srv-b|9.5|-|" + maintenant + "|u1",
                           "srv-c|11.0|-|" + enAvanceDe + "|prof"}));
}

TEST_F(SaisieReelle, AClassWithoutStudentsAndAFailingStudentSearchGiveAnEmptyTableWithoutMessage) {
    ouvrir();
    // No student of the fixture is in c9, so the search succeeds with nothing to show.
    ASSERT_TRUE(choisir("c9"));
    EXPECT_EQ(page->etatCorps(), "vide");
    EXPECT_EQ(page->texteEtatVide(), "Aucun élève actif dans cette classe.");
    EXPECT_FALSE(page->boutonEnregistrer()->isVisible());

    // Without its table the student search can only fail. The page then shows the same text as for
    // an empty class, and no message bar.
    run(database()->execute(QStringLiteral("DROP TABLE eleves")));
    ASSERT_TRUE(choisir("c1"));
    EXPECT_EQ(page->etatCorps(), "vide");
    EXPECT_EQ(page->texteEtatVide(), "Aucun élève actif dans cette classe.");
    EXPECT_TRUE(snack().isEmpty());
}

// Leaving the page while its table waits on the service's student list: the page's load ends
// with the page, its request aborted, before the scope ends.
TEST_F(SaisieReelle, ThePagesLoadEndsWithThePageWhileItWaitsOnTheService) {
    // The gate holds back the student list, so the load is still waiting for its answer when the
    // page is destroyed.
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves", Reply::json(Json::array()).heldBy(gate));
    connectivity->setOnline(true);
    ouvrir();
    // Tasks started by opening the page must be over before the count is taken, or they would be
    // mistaken for the load under test.
    settleTasks();
    const std::size_t avant = async::detachedTasks().running();
    page->choisirClasse(QStringLiteral("c1"));
    page->choisirPeriode(QStringLiteral("p1"));
    page->choisirAffectation(QStringLiteral("mc1"));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));

    page.reset();
    // The gate is still closed here, so the load cannot end by receiving its answer: the count
    // only falls back because the page's end stopped it.
    EXPECT_TRUE(spinUntil([&] { return async::detachedTasks().running() == avant; }, 3000))
        << async::detachedTasks().running() - avant << " task(s) still running";
    // A single request also shows that the aborted read was not tried again.
    EXPECT_EQ(server.requestsTo("GET", "/eleves").size(), 1u);
    // Opened only after the checks, to let go of the answer the server still holds.
    gate->release();
}

namespace {

// Runs the page over the repository held in memory, whose answers, failures and delays each test
// sets through faux, and which records the batches it is given.
class SaisieFaux : public SaisieBase {
protected:
    // The base is built before the member faux exists, so the lambda captures this and looks faux
    // up when it is called. It must not be called before the constructor has ended.
    SaisieFaux()
        : SaisieBase({bulletinsRepositoryProvider.overrideWith(
              [this](state::Ref&) -> std::shared_ptr<BulletinsRepository> { return faux; })}) {}

    std::shared_ptr<FauxBulletins> faux = std::make_shared<FauxBulletins>();
};

} // namespace

TEST_F(SaisieFaux, ALateAnswerOfAnEarlierChoiceIsDroppedAndSavingWaitsForTheLoad) {
    faux->notesPar.insert("mcA", {noteStockee("nA", "e1", 5, clock.nowUtc().addDays(-1), "mcA")});
    faux->notesPar.insert("mcB", {noteStockee("nB", "e1", 16, clock.nowUtc().addDays(-1), "mcB")});
    // The gates are registered by address and live on the test's stack, so a read must not be left
    // waiting on one when the test ends.
    Gate<int> porteA;
    faux->portesNotes.insert("mcA", &porteA);
    ouvrir();
    page->choisirClasse("c1");
    page->choisirPeriode("p1");
    page->choisirAffectation("mcA");
    ASSERT_TRUE(spinUntil([&] { return porteA.waited(); }));
    EXPECT_TRUE(page->chargement());
    // The second choice is made while the read for mcA is still held. Its grade, 5, arrives once
    // mcB's 16 is on screen and must not replace it.
    page->choisirAffectation("mcB");
    ASSERT_TRUE(spinUntil([&] { return !page->chargement(); }));
    porteA.open(1);
    // Gives the late answer its chance to reach the page; without this the checks below could pass
    // before it was even delivered.
    drainEvents();
    EXPECT_EQ(ligne("e1").champ->text(), "16,00");
    EXPECT_EQ(ligne("e1").note->id, "nB");

    // While a load runs the button stays shown but refuses.
    Gate<int> porteB;
    faux->portesNotes.insert("mcB", &porteB);
    // Choosing the same period again is enough to start a new load, held this time by porteB.
    page->choisirPeriode("p1");
    ASSERT_TRUE(spinUntil([&] { return porteB.waited(); }));
    EXPECT_FALSE(page->boutonEnregistrer()->isEnabled());
    porteB.open(1);
    ASSERT_TRUE(spinUntil([&] { return !page->chargement(); }));
    EXPECT_TRUE(page->boutonEnregistrer()->isEnabled());

    // The load that follows the save reads the grades again and must not find a gate in its way.
    faux->portesNotes.clear();
    Gate<int> porteLot;
    faux->porteLot = &porteLot;
    page->enregistrerTout();
    // Checked without a wait: the batch reaches the repository before enregistrerTout() returns.
    // The button's text changes a little later, hence the wait that follows.
    ASSERT_TRUE(porteLot.waited());
    ASSERT_TRUE(spinUntil([&] { return page->boutonEnregistrer()->text() == "Enregistrement…"; }));
    EXPECT_FALSE(page->boutonEnregistrer()->isEnabled());
    porteLot.open(1);
    ASSERT_TRUE(spinUntil([&] {
        return std::holds_alternative<SaisieNotesIdle>(scope->read(saisieNotesNotifierProvider)) &&
               !page->chargement();
    }));
    EXPECT_EQ(page->boutonEnregistrer()->text(), "Enregistrer tout");
    // The one filled line, though untouched, is part of the batch with its stored id. The three
    // empty lines add nothing to it.
    ASSERT_EQ(faux->lots.size(), 1u);
    ASSERT_EQ(faux->lots[0].size(), 1u);
    EXPECT_EQ(faux->lots[0][0].matiereClasseId, "mcB");
    EXPECT_EQ(faux->lots[0][0].id, "nB");
}

// Grades answered from the store while the service is slow (the read's late part goes on): the
// line under the bar says so until that part has the service's answer; the grid then reads again
// what it brought, asking nothing anew, and the line goes. The grid stays where it is meanwhile,
// so that what is typed lands where it was aimed.
TEST_F(SaisieFaux, LinesShownFromTheStoreWhileTheServiceIsSlowSaySoUntilItsAnswer) {
    faux->notes = {noteStockee("n1", "e1", 12, clock.nowUtc().addDays(-1))};
    faux->tardive = true;
    ouvrir();
    auto* ligneLocale = page->findChild<ui::StaleLine*>(QStringLiteral("ligneDonneesLocales"));
    ASSERT_TRUE(ligneLocale);
    EXPECT_FALSE(ligneLocale->isVisible());
    ASSERT_TRUE(choisir());
    EXPECT_EQ(ligne("e1").champ->text(), "12,00");
    EXPECT_TRUE(ligneLocale->isVisible());
    ASSERT_EQ(faux->partiesTardives.size(), 1u);
    // Position of e1's field within the page, taken after the pending events so that the layout is
    // up to date.
    const auto placeDeLaGrille = [&] {
        drainEvents();
        return ligne("e1").champ->mapTo(page.get(), QPoint());
    };
    const QPoint avecLaLigne = placeDeLaGrille();

    // The new value is put in place before the late part is reported done, because that report is
    // what makes the grid read again.
    faux->notes = {noteStockee("n1", "e1", 15, clock.nowUtc().addDays(-1))};
    faux->partiesTardives[0](true);
    ASSERT_TRUE(spinUntil([&] { return !ligneLocale->isVisible() && !page->chargement(); }));
    EXPECT_EQ(ligne("e1").champ->text(), "15,00");
    EXPECT_EQ(placeDeLaGrille(), avecLaLigne);
    // The first read is an ordinary one and the second only picks up what the late part brought.
    // The count below stays at one, so that second read started no late part of its own.
    EXPECT_EQ(faux->relectures, (std::vector<bool>{false, true}));
    EXPECT_EQ(faux->partiesTardives.size(), 1u);
}

// The page names the stored grades it sends back untouched, and its message counts the grades the
// service took and those kept here for the next synchronisation.
TEST_F(SaisieFaux, TheMessageCountsTheGradesSentAndThoseKeptForLater) {
    faux->notes = {noteStockee("n1", "e1", 12, clock.nowUtc().addDays(-1)),
                   noteStockee("n2", "e2", 8, clock.nowUtc().addDays(-1)),
                   noteStockee("n3", "e3", 15, clock.nowUtc().addDays(-1))};
    ouvrir();
    ASSERT_TRUE(choisir());
    struct Cas {
        qsizetype envoyees;
        qsizetype differees;
        QString message;
    };
    // Covers grades all sent, all kept here, some of each, and none changed. With 3 sent and 1
    // kept, the message is made of both sentences in that order.
    const std::vector<Cas> cas{
        {4, 0, QStringLiteral("4 note(s) enregistrée(s).")},
        {0, 2, "2 note(s)" + surCePoste},
        {3, 1, "3 note(s) enregistrée(s). 1 note(s)" + surCePoste},
        {0, 0, QStringLiteral("Aucune note modifiée.")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message.toStdString());
        // The counts come from the case and not from the batch, since only the wording is under
        // test. The case is captured by copy because the repository keeps the function.
        faux->reponseLot = [c](const std::vector<Note>& lot) -> Result<LotNotesEnregistre> {
            return Result<LotNotesEnregistre>::success({lot, c.envoyees, c.differees});
        };
        ligne("e2").champ->setText(QStringLiteral("9"));
        ligne("e4").champ->setText(QStringLiteral("11"));
        ASSERT_TRUE(enregistrer());
        EXPECT_EQ(snack(), c.message);
    }
    ASSERT_EQ(faux->intactes.size(), cas.size());
    // n2 was retyped from 8 to 9 and e4's grade is new, which leaves n1 and n3 as untouched. All
    // four still travel in the batch.
    EXPECT_EQ(faux->intactes[0], (QSet<QString>{"n1", "n3"}));
    ASSERT_EQ(faux->lots[0].size(), 4u);
}

TEST_F(SaisieFaux, AFailingGradeReadShowsItsMessageAndAFailedSaveGivesTheButtonBack) {
    faux->echecNotes = CacheFailure::make();
    ouvrir();
    ASSERT_TRUE(choisir());
    EXPECT_EQ(page->etatCorps(), "erreur");
    EXPECT_EQ(page->texteErreur(), "Erreur d'accès à la base de données locale.");
    EXPECT_TRUE(page->lignes().empty());

    // Lifting the failure changes nothing on screen by itself; the new choice starts the load that
    // brings the four students of c1 back.
    faux->echecNotes.reset();
    page->choisirAffectation("mc2");
    ASSERT_TRUE(spinUntil([&] { return !page->chargement(); }));
    EXPECT_EQ(page->etatCorps(), "lignes");
    EXPECT_EQ(page->lignes().size(), 4u);

    faux->reponseLot = [](const std::vector<Note>&) -> Result<LotNotesEnregistre> {
        return fail(NetworkFailure::make());
    };
    ligne("e1").champ->setText(QStringLiteral("11"));
    // The wait succeeds although the save fails, because the notifier returns to idle in both
    // cases. The failure shows in the message, and the button can be used again.
    ASSERT_TRUE(enregistrer());
    EXPECT_EQ(snack(), "Problème de connexion. Vérifiez votre réseau.");
    EXPECT_EQ(page->boutonEnregistrer()->text(), "Enregistrer tout");
    EXPECT_TRUE(page->boutonEnregistrer()->isEnabled());
}

TEST_F(SaisieFaux, PickersNameSubjectsAndStatesAndAClosedPeriodAcceptsASave) {
    faux->matieres = {Matiere{.id = "m1", .code = "MATH", .libelle = "Mathématiques", .etablissementId = "etab_1"}};
    // The second assignment points to a subject missing from the list. The picker keeps the entry
    // under a placeholder, without its coefficient, rather than dropping it.
    faux->affectations = {MatiereClasse{.id = "mc1", .matiereId = "m1", .classeId = "c1", .coefficient = 5},
                          MatiereClasse{.id = "mc2", .matiereId = "m_absente", .classeId = "c1", .coefficient = 2}};
    PeriodeEvaluation p;
    p.anneeAcademique = QStringLiteral("2024-2025");
    for (const auto& [id, libelle, statut] :
         {std::tuple{"p1", "1ᵉʳ Trimestre", StatutPeriode::ouverte},
          std::tuple{"p2", "2ᵉ Trimestre", StatutPeriode::cloturee},
          std::tuple{"p3", "3ᵉ Trimestre", StatutPeriode::verrouillee}}) {
        p.id = QString::fromLatin1(id);
        p.libelle = QString::fromUtf8(libelle);
        p.statut = statut;
        faux->periodes.push_back(p);
    }
    ouvrir();
    // The subject picker does not exist until a class is chosen, so this is a null pointer and not
    // an empty list.
    EXPECT_FALSE(page->choixMatiere());
    page->choisirClasse("c1");
    ASSERT_TRUE(spinUntil([&] { return page->choixMatiere() && page->choixMatiere()->count() == 2; }));
    EXPECT_EQ(page->choixMatiere()->itemText(0), "Mathématiques (coef. 5)");
    EXPECT_EQ(page->choixMatiere()->itemText(1), "— matière inconnue —");
    ASSERT_TRUE(spinUntil([&] { return page->choixPeriode()->count() == 3; }));
    EXPECT_EQ(page->choixPeriode()->itemText(0), "1ᵉʳ Trimestre");
    EXPECT_EQ(page->choixPeriode()->itemText(1), "2ᵉ Trimestre (Clôturée)");
    EXPECT_EQ(page->choixPeriode()->itemText(2), "3ᵉ Trimestre (Verrouillée)");

    // Class and period are set but no subject yet: the invitation stays until all three are
    // chosen.
    page->choisirPeriode("p2");
    EXPECT_EQ(page->texteEtatVide(), "Sélectionnez une classe, une matière et une période.");
    page->choisirAffectation("mc1");
    ASSERT_TRUE(spinUntil([&] { return !page->chargement(); }));
    ligne("e1").champ->setText(QStringLiteral("13"));
    ASSERT_TRUE(enregistrer());
    ASSERT_EQ(faux->lots.size(), 1u);
    EXPECT_EQ(faux->lots[0][0].periodeId, "p2");
    EXPECT_EQ(snack(), "1 note(s) enregistrée(s).");

    // Emptied before the class changes, so that c2 is found without any subject. A text then takes
    // the picker's place and the lines of the former class go away.
    faux->affectations.clear();
    page->choisirClasse("c2");
    ASSERT_TRUE(spinUntil([&] { return !page->texteSansMatiere().isEmpty(); }));
    EXPECT_EQ(page->texteSansMatiere(), "Aucune matière affectée à cette classe.");
    EXPECT_FALSE(page->choixMatiere());
    EXPECT_TRUE(page->lignes().empty());
}

namespace {

// The session as the entry point installs it: the store's rows are shown only as the service
// grants them to the signed-in account.
class SaisieSession : public SaisieBase {
protected:
    SaisieSession()
        : SaisieBase(sessionReader()) {
        server.on("POST", "/auth/logout", Reply::empty(204));
    }
    // Skips the sign-in and the students of the base: the test below signs in once per account and
    // adds the one student it needs.
    void SetUp() override {}
};

} // namespace

// Classes and periods the account may not read are not empty lists: the reason replaces the
// pickers, though the store holds the students.
TEST_F(SaisieSession, ARefusedOrNeverOpenedAccountSeesWhyInPlaceOfThePickers) {
    run(database()->upsert(eleveDe("e1", "Abdou", "Mariama")));
    // The parent is turned away because of the role. The censeur has a role that may read, but has
    // not yet opened these data online with this account.
    const struct {
        const char* id;
        const char* role;
        const char* texte;
        const char* icone;
    } cas[] = {
        {"usr_parent", "parent", "Accès réservé au personnel de l'établissement.", "lock"},
        {"usr_censeur", "censeur", "Ces données n'ont pas encore été ouvertes en ligne avec ce compte.",
         "cloud_off"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.role);
        Json user = userJson(c.id, "compte@ecole.ne");
        user["role"] = c.role;
        // Signing in needs the connection; it is cut again before the page opens, so the page
        // cannot fetch anything for this account.
        connectivity->setOnline(true);
        ASSERT_NO_FATAL_FAILURE(signInAs(user));
        connectivity->setOnline(false);
        ouvrir();
        ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "refus"; }))
            << page->etatCorps().toStdString();
        EXPECT_EQ(page->refus()->texte(), QString::fromUtf8(c.texte));
        EXPECT_EQ(page->refus()->icone(), QString::fromLatin1(c.icone));
        EXPECT_FALSE(page->selecteursVisibles());
        EXPECT_FALSE(page->boutonEnregistrer()->isVisible());
        // The page goes before the connection returns, so it cannot react to that or to the
        // logout. The logout itself is answered by the route set in the constructor, and the next
        // account starts from a closed session.
        page.reset();
        connectivity->setOnline(true);
        run(read(authNotifierProvider.notifier()).logout());
        drainEvents();
    }
}

// Here only the grades are refused, so the pickers stay and another choice remains possible. A
// forbidden read gives the "refus" state with the failure's own text, where a store failure gives
// "erreur".
TEST_F(SaisieFaux, AGradeReadTheAccountMayNotMakeSaysWhyUnderThePickers) {
    faux->echecNotes =
        ForbiddenFailure::make(QStringLiteral("Accès réservé aux enseignants et à la direction."));
    ouvrir();
    ASSERT_TRUE(choisir());
    EXPECT_EQ(page->etatCorps(), "refus");
    EXPECT_EQ(page->refus()->texte(), "Accès réservé aux enseignants et à la direction.");
    EXPECT_TRUE(page->selecteursVisibles());
    EXPECT_TRUE(page->lignes().empty());
    EXPECT_FALSE(page->boutonEnregistrer()->isVisible());
}

// The store lists classes by their level's stored name; the picker offers them in school order.
// The class list page's search narrows that page only, not this picker.
TEST_F(SaisieReelle, TheClassPickerOffersEveryClassInSchoolOrderWhateverTheClassListsSearch) {
    stockerClassesHorsOrdre(database(), QStringLiteral("2025-2026"));
    // Set before the page opens. A picker that followed this search would offer fewer than the
    // five classes, and the wait below would run out.
    scope->read(filtreClassesProvider.notifier()).set(FiltreClasses{.recherche = QStringLiteral("CM1")});
    ouvrir();
    auto* liste = page->findChild<QComboBox*>(QStringLiteral("choixClasse"));
    ASSERT_TRUE(liste);
    ASSERT_TRUE(spinUntil([&] { return classesOffertes(liste).size() == 5; }));
    EXPECT_EQ(classesOffertes(liste), kClassesEnOrdreScolaire);
}
