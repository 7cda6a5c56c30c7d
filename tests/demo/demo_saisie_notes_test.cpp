// The grade entry page over the demonstration service, signed in as the teacher: Tle C,
// mathematics, the second term, three grades typed and saved, then read back from the service;
// a grade saved while the service is stopped, queued, then sent by the next synchronisation run;
// a grade known by its student, subject and period whatever its id (a creation whose answer was
// lost, another computer's grade), reads that keep a waiting grade, and saves that send only what
// was typed or changed.

#include "demo_app_fixture.h"

#include "core/sync/sync_engine.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"

#include <QComboBox>

#include <algorithm>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoSaisieNotes : public DemoRoutedFixture {
protected:
    // The grade entry of Tle C, mathematics, `periode`, its lines loaded, for the teacher or
    // another account.
    SaisieNotesPage* ouvrirTleCMaths(const QString& periode, const char* compte = "enseignant@korvane.test") {
        ouvrir(compte, QStringLiteral("/bulletins/saisie-notes"));
        auto* page = this->page<SaisieNotesPage>();
        if (!page || !chooseOnceListed(page->choixClasse(), QStringLiteral("Tle C")) ||
            !spinUntil([&] { return page->choixMatiere(); }, 15000) ||
            !chooseOnceListed(page->choixMatiere(), QStringLiteral("Mathématiques (coef. ")) ||
            !chooseOnceListed(page->choixPeriode(), periode) ||
            !spinUntil([&] { return !page->chargement() && page->lignes().size() >= 3; }, 15000))
            return nullptr;
        return page;
    }
    // Saves the grid and waits for its message and its reload.
    bool enregistrer(SaisieNotesPage* page) {
        page->enregistrerTout();
        return spinUntil(
            [&] {
                return std::holds_alternative<SaisieNotesIdle>(scope->read(saisieNotesNotifierProvider)) &&
                       !page->chargement();
            },
            15000);
    }
    // The teacher's grid of the second term with 10 to 14 saved online for its first five students.
    SaisieNotesPage* cinqNotesAuDeuxiemeTrimestre() {
        auto* page = ouvrirTleCMaths(QStringLiteral("2ᵉ Trimestre"));
        if (!page || page->lignes().size() < 5)
            return nullptr;
        for (std::size_t i = 0; i < 5; ++i)
            page->lignes()[i].champ->setText(QString::number(10 + i));
        if (!enregistrer(page) || snackBar() != QStringLiteral("5 note(s) enregistrée(s)."))
            return nullptr;
        return page;
    }
    // The page's account leaves the program: its page and scope go, the store stays.
    void fermer() {
        view.reset();
        router.reset();
        state::settleWork(*scope, std::chrono::seconds(5));
        scope.reset();
        drainEvents();
    }
    // Reads the grid again and waits for the grade of the first line to be `valeur`.
    bool relire(SaisieNotesPage* page, double valeur) {
        page->choisirPeriode(page->choixPeriode()->currentData().toString());
        return spinUntil(
            [&] {
                return !page->chargement() && !page->lignes().empty() && page->lignes()[0].note &&
                       page->lignes()[0].note->valeur == valeur;
            },
            15000);
    }
    // Another computer sets the student's grade of the page's assignment and period on the
    // service, under the service's id.
    void noteSurLeService(SaisieNotesPage* page, const QString& eleve, double valeur) {
        const QString periode = page->choixPeriode()->currentData().toString();
        Json note{{"id", "note_lp_autre_poste_" + eleve.toStdString()},
                  {"eleveId", eleve.toStdString()},
                  {"matiereClasseId", page->choixMatiere()->currentData().toString().toStdString()},
                  {"periodeId", periode.toStdString()},
                  {"valeur", valeur},
                  {"dateAttribution", clock.nowUtc().toString(Qt::ISODateWithMs).toStdString()},
                  {"encodeePar", "usr_censeur"},
                  {"observation", nullptr},
                  {"absent", false}};
        for (const demo::DemoRecord& tenue : service().school().records(QStringLiteral("notes"))) {
            if (demo::textOf(tenue.data, "eleveId") == eleve && demo::textOf(tenue.data, "periodeId") == periode &&
                demo::textOf(tenue.data, "matiereClasseId") == page->choixMatiere()->currentData().toString())
                note["id"] = tenue.data["id"];
        }
        service().school().putRecord(QStringLiteral("notes"), std::move(note), clock.nowUtc());
    }
    // The grade the store holds for the student in the page's period.
    std::optional<double> noteStockee(SaisieNotesPage* page, const QString& eleve) {
        const auto lignes =
            run(db->query(QStringLiteral("SELECT valeur FROM notes WHERE eleve_id = ? AND matiere_classe_id = ? AND "
                                         "periode_id = ?"),
                          {eleve, page->choixMatiere()->currentData().toString(),
                           page->choixPeriode()->currentData().toString()}));
        if (lignes.size() != 1)
            return std::nullopt;
        return lignes[0].at(0).real();
    }
    // A synchronisation run of the account signed in last; the number of changes it sent.
    qint64 synchroniser() {
        SyncEngine engine(shared, connectivity, db, demo::DemoSchool::etablissementId, std::chrono::hours(1));
        const qint64 envoyes = run(engine.synchronize()).pushedCount;
        run(engine.dispose());
        return envoyes;
    }
    // The service's grades of the assignment and period chosen on `page`, by student.
    std::map<QString, double> notesDuService(SaisieNotesPage* page) {
        http::RequestParams params;
        params.query = {{QStringLiteral("matiereClasseId"), page->choixMatiere()->currentData().toString()},
                        {QStringLiteral("periodeId"), page->choixPeriode()->currentData().toString()}};
        const auto reponse = run(client().get(QStringLiteral("/notes"), std::move(params)));
        std::map<QString, double> parEleve;
        for (const auto& n : reponse.data)
            parEleve[QString::fromStdString(n["eleveId"].get<std::string>())] = n["valeur"].get<double>();
        return parEleve;
    }
};

} // namespace

TEST_F(DemoSaisieNotes, TheTeacherSavesThreeSecondTermGradesOfTleC) {
    auto* page = ouvrirTleCMaths(QStringLiteral("2ᵉ Trimestre"));
    ASSERT_TRUE(page);

    std::set<QString> saisis;
    const char* valeurs[] = {"12,5", "8", "17.25"};
    for (int i = 0; i < 3; ++i) {
        page->lignes()[std::size_t(i)].champ->setText(QString::fromLatin1(valeurs[i]));
        saisis.insert(page->lignes()[std::size_t(i)].eleve.id);
    }
    page->enregistrerTout();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == QStringLiteral("3 note(s) enregistrée(s)."); }, 15000))
        << snackBar().toStdString();

    std::map<QString, double> parEleve = notesDuService(page);
    ASSERT_EQ(parEleve.size(), 3u);
    std::set<QString> lus;
    for (const auto& [eleve, valeur] : parEleve)
        lus.insert(eleve);
    EXPECT_EQ(lus, saisis);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[0].eleve.id], 12.5);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[1].eleve.id], 8);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[2].eleve.id], 17.25);
}

// The service stops, the network stays up: the grade is kept on this computer and queued, and
// the teacher's next synchronisation run, the service back, sends it.
TEST_F(DemoSaisieNotes, AGradeTheStoppedServiceNeverGotIsQueuedThenSentByTheNextSynchronisation) {
    auto* page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    const quint16 port = service().port();
    service().stop();

    const QString eleve = page->lignes()[0].eleve.id;
    page->lignes()[0].champ->setText(QStringLiteral("13,5"));
    page->enregistrerTout();
    ASSERT_TRUE(spinUntil(
        [&] {
            return snackBar() ==
                   QStringLiteral("1 note(s) enregistrée(s) sur ce poste. Le serveur ne les a pas "
                                  "reçues : elles seront envoyées à la prochaine synchronisation.");
        },
        15000))
        << snackBar().toStdString();
    const auto enAttente = run(queue->findPending());
    ASSERT_EQ(enAttente.size(), 1u);
    EXPECT_EQ(enAttente[0].entityType(), QStringLiteral("note"));
    EXPECT_EQ(enAttente[0].operation(), QStringLiteral("create"));
    ASSERT_TRUE(spinUntil([&] { return !page->chargement(); }, 15000));
    ASSERT_TRUE(page->lignes()[0].note);
    EXPECT_EQ(page->lignes()[0].note->id, enAttente[0].entityId());

    ASSERT_EQ(service().listen(port), port);
    SyncEngine engine(shared, connectivity, db, demo::DemoSchool::etablissementId, std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    run(engine.dispose());
    EXPECT_TRUE(run(queue->findPending()).empty());
    const std::map<QString, double> parEleve = notesDuService(page);
    ASSERT_TRUE(parEleve.contains(eleve));
    EXPECT_DOUBLE_EQ(parEleve.at(eleve), 13.5);
}

namespace {

const QString plusTard =
    QStringLiteral(" note(s) enregistrée(s) sur ce poste. Le serveur ne les a pas reçues : "
                   "elles seront envoyées à la prochaine synchronisation.");

} // namespace

// A grade queued while the service was stopped, then changed again once it is back: the second
// save waits in the queue behind the first, and the run sends both in order. The service and the
// store end with the last grade.
TEST_F(DemoSaisieNotes, AGradeSavedOnlineBehindAQueuedOneWaitsItsTurn) {
    auto* page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    const quint16 port = service().port();
    const QString eleve = page->lignes()[0].eleve.id;
    service().stop();
    page->lignes()[0].champ->setText(QStringLiteral("5"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "1" + plusTard);

    ASSERT_EQ(service().listen(port), port);
    page->lignes()[0].champ->setText(QStringLiteral("6"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "1" + plusTard);
    EXPECT_EQ(run(queue->findPending()).size(), 2u);
    EXPECT_FALSE(notesDuService(page).contains(eleve));

    SyncEngine engine(shared, connectivity, db, demo::DemoSchool::etablissementId, std::chrono::hours(1));
    EXPECT_EQ(run(engine.synchronize()).pushedCount, 2);
    run(engine.dispose());
    EXPECT_TRUE(run(queue->findPending()).empty());
    EXPECT_DOUBLE_EQ(notesDuService(page).at(eleve), 6);
    const auto stockee =
        run(db->query(QStringLiteral("SELECT valeur FROM notes WHERE eleve_id = ? AND periode_id = ?"),
                      {eleve, page->choixPeriode()->currentData().toString()}));
    ASSERT_EQ(stockee.size(), 1u);
    EXPECT_DOUBLE_EQ(stockee[0].at(0).real(), 6);
}

// Five grades held by the service, three changed while it is stopped: only the three wait, and
// the head's grade set meanwhile on the service for a fourth student stands after the run.
TEST_F(DemoSaisieNotes, OnlyTheChangedGradesOfABatchAreQueued) {
    auto* page = cinqNotesAuDeuxiemeTrimestre();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->lignes()[4].note.has_value());

    const quint16 port = service().port();
    service().stop();
    for (std::size_t i = 0; i < 3; ++i)
        page->lignes()[i].champ->setText(QString::number(4 + i));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "3" + plusTard);
    std::set<QString> enFile;
    for (const SyncQueueRow& row : run(queue->findPending()))
        enFile.insert(row.entityId());
    std::set<QString> changees;
    for (std::size_t i = 0; i < 3; ++i)
        changees.insert(page->lignes()[i].note->id);
    EXPECT_EQ(enFile, changees);

    // The head of establishment sets the fourth student's grade on the service.
    const QString quatrieme = page->lignes()[3].eleve.id;
    noteSurLeService(page, quatrieme, 17);
    ASSERT_EQ(service().listen(port), port);
    SyncEngine engine(shared, connectivity, db, demo::DemoSchool::etablissementId, std::chrono::hours(1));
    EXPECT_EQ(run(engine.synchronize()).pushedCount, 3);
    run(engine.dispose());
    const std::map<QString, double> parEleve = notesDuService(page);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(parEleve.at(page->lignes()[i].eleve.id), 4 + double(i));
    EXPECT_DOUBLE_EQ(parEleve.at(quatrieme), 17);
    EXPECT_DOUBLE_EQ(parEleve.at(page->lignes()[4].eleve.id), 14);
}

// The service kept the teacher's first grade under its own id but its answer never came back:
// the grade waits here under the client's id. The grid read again keeps it; the teacher's later
// grade, saved online, waits behind it, and the run sends both in order: the service ends with
// the later one.
TEST_F(DemoSaisieNotes, AGradeWhoseCreationAnswerWasLostThenChangedOnlineEndsWithTheLaterValue) {
    auto* page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    const QString eleve = page->lignes()[0].eleve.id;
    const quint16 port = service().port();
    service().stop();
    page->lignes()[0].champ->setText(QStringLiteral("1"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "1" + plusTard);
    // What the service did with the request whose answer was lost.
    noteSurLeService(page, eleve, 1);
    ASSERT_EQ(service().listen(port), port);

    ASSERT_TRUE(relire(page, 1));
    ASSERT_TRUE(page->lignes()[0].note->id.startsWith(QStringLiteral("n_"))) << page->lignes()[0].note->id.toStdString();
    page->lignes()[0].champ->setText(QStringLiteral("1,25"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "1" + plusTard);
    EXPECT_EQ(run(queue->findPending()).size(), 2u);
    EXPECT_DOUBLE_EQ(notesDuService(page).at(eleve), 1);

    EXPECT_EQ(synchroniser(), 2);
    EXPECT_DOUBLE_EQ(notesDuService(page).at(eleve), 1.25);
    ASSERT_TRUE(relire(page, 1.25));
    EXPECT_EQ(page->lignes()[0].note->id, QStringLiteral("note_lp_autre_poste_") + eleve);
}

// The teacher's grade waits (the service was stopped) while another computer sets the same grade
// online: the grid shows the teacher's, and her next save, online, sends the other student's grade
// at once and queues this one behind her first: the run leaves her latest on the service.
TEST_F(DemoSaisieNotes, AGradeWaitingWhileAnotherComputerSetsItEndsWithTheTeachersLatest) {
    auto* page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    const QString eleve = page->lignes()[0].eleve.id;
    const QString autre = page->lignes()[1].eleve.id;
    const quint16 port = service().port();
    service().stop();
    page->lignes()[0].champ->setText(QStringLiteral("5"));
    ASSERT_TRUE(enregistrer(page));
    noteSurLeService(page, eleve, 12);
    ASSERT_EQ(service().listen(port), port);

    ASSERT_TRUE(relire(page, 5));
    page->lignes()[0].champ->setText(QStringLiteral("16"));
    page->lignes()[1].champ->setText(QStringLiteral("11"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), QStringLiteral("1 note(s) enregistrée(s). 1") + plusTard);
    std::map<QString, double> parEleve = notesDuService(page);
    EXPECT_DOUBLE_EQ(parEleve.at(eleve), 12);
    EXPECT_DOUBLE_EQ(parEleve.at(autre), 11);

    EXPECT_EQ(synchroniser(), 2);
    parEleve = notesDuService(page);
    EXPECT_DOUBLE_EQ(parEleve.at(eleve), 16);
    EXPECT_DOUBLE_EQ(parEleve.at(autre), 11);
    ASSERT_TRUE(relire(page, 16));
}

// The teacher's three grades wait; the censor, on the same computer, opens the grid online: the
// store keeps the teacher's grades, and the teacher's run then sends them.
TEST_F(DemoSaisieNotes, TheGridReadByAnotherAccountKeepsTheGradesThatWait) {
    auto* page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    ASSERT_GE(page->lignes().size(), 4u);
    std::vector<QString> eleves;
    const quint16 port = service().port();
    service().stop();
    for (std::size_t i = 0; i < 3; ++i) {
        eleves.push_back(page->lignes()[i].eleve.id);
        page->lignes()[i].champ->setText(QString::number(7 + i));
    }
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), "3" + plusTard);
    for (std::size_t i = 0; i < 3; ++i)
        noteSurLeService(page, eleves[i], std::vector<double>{6, 12, 10}[i]);
    // A fourth grade, which nothing here changed, shows the censor's read reached the store.
    const QString quatrieme = page->lignes()[3].eleve.id;
    noteSurLeService(page, quatrieme, 15);
    ASSERT_EQ(service().listen(port), port);
    fermer();

    page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"), "censeur@korvane.test");
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return noteStockee(page, quatrieme) == std::optional<double>(15); }, 15000));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(noteStockee(page, eleves[i]), std::optional<double>(7 + double(i)));
        const auto ligne = std::find_if(page->lignes().begin(), page->lignes().end(),
                                        [&](const auto& l) { return l.eleve.id == eleves[i]; });
        ASSERT_NE(ligne, page->lignes().end());
        ASSERT_TRUE(ligne->note);
        EXPECT_DOUBLE_EQ(ligne->note->valeur, 7 + double(i));
    }
    fermer();

    signIn("enseignant@korvane.test");
    EXPECT_EQ(synchroniser(), 3);
    page = ouvrirTleCMaths(QStringLiteral("3ᵉ Trimestre"));
    ASSERT_TRUE(page);
    const std::map<QString, double> parEleve = notesDuService(page);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(parEleve.at(eleves[i]), 7 + double(i));
}

// The censor sets a grade on the service while the teacher's grid is open: the teacher's save of
// another grade sends that one alone, so the censor's grade stands; the message counts the one
// grade saved, and a save with nothing changed says so.
TEST_F(DemoSaisieNotes, AGradeChangedOnTheServiceWhileTheGridIsOpenIsNotPutBack) {
    auto* page = cinqNotesAuDeuxiemeTrimestre();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->lignes()[0].note.has_value());

    const QString eleve = page->lignes()[0].eleve.id;
    noteSurLeService(page, eleve, 17);
    page->lignes()[1].champ->setText(QStringLiteral("9"));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), QStringLiteral("1 note(s) enregistrée(s)."));
    const std::map<QString, double> parEleve = notesDuService(page);
    EXPECT_DOUBLE_EQ(parEleve.at(eleve), 17);
    EXPECT_DOUBLE_EQ(parEleve.at(page->lignes()[1].eleve.id), 9);
    EXPECT_DOUBLE_EQ(parEleve.at(page->lignes()[4].eleve.id), 14);
    ASSERT_TRUE(relire(page, 17));
    EXPECT_EQ(noteStockee(page, eleve), std::optional<double>(17));

    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), QStringLiteral("Aucune note modifiée."));
    EXPECT_TRUE(run(queue->findPending()).empty());
}
