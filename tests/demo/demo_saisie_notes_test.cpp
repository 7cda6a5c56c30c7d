// The grade entry page over the demonstration service, signed in as the teacher: Tle C,
// mathematics, the second term, three grades typed and saved, then read back from the service;
// a grade saved while the service is stopped, queued, then sent by the next synchronisation run.

#include "demo_app_fixture.h"

#include "core/sync/sync_engine.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"

#include <QComboBox>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoSaisieNotes : public DemoRoutedFixture {
protected:
    // The teacher's grade entry of Tle C, mathematics, `periode`, its lines loaded.
    SaisieNotesPage* ouvrirTleCMaths(const QString& periode) {
        ouvrir("enseignant@korvane.test", QStringLiteral("/bulletins/saisie-notes"));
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
    auto* page = ouvrirTleCMaths(QStringLiteral("2ᵉ Trimestre"));
    ASSERT_TRUE(page);
    ASSERT_GE(page->lignes().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        page->lignes()[i].champ->setText(QString::number(10 + i));
    ASSERT_TRUE(enregistrer(page));
    EXPECT_EQ(snackBar(), QStringLiteral("5 note(s) enregistrée(s)."));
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
    for (const demo::DemoRecord& note : service().school().records(QStringLiteral("notes"))) {
        if (demo::textOf(note.data, "eleveId") != quatrieme ||
            demo::textOf(note.data, "periodeId") != page->choixPeriode()->currentData().toString())
            continue;
        Json modifiee = note.data;
        modifiee["valeur"] = 17;
        service().school().putRecord(QStringLiteral("notes"), modifiee, clock.nowUtc());
        break;
    }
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
