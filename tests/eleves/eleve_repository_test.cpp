// The offline-first student repository over the stand-in web service, a store in a temporary
// folder, a switchable network and held answers.

#include "support/eleves_fixture.h"

#include "framework/sql/sql_exception.h"

#include <algorithm>
#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using EleveRepository_ = ElevesTest;

// Gives a valid student with no matricule, since the tests expect that to come from the service.
// Place of birth "Niamey" and status inscrit are the baseline that edits change and later checks
// compare against, so altering them here shifts expectations further down.
Eleve nouvelEleve(const char* id, std::vector<ParentEleve> parents = {}) {
    return Eleve{.id = QString::fromLatin1(id),
                 .matricule = QString(),
                 .nom = QStringLiteral("Diallo"),
                 .prenoms = QStringLiteral("Awa"),
                 .dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0)),
                 .sexe = Sexe::feminin,
                 .lieuNaissance = QStringLiteral("Niamey"),
                 .nationalite = QStringLiteral("Nigérienne"),
                 .etablissementId = QStringLiteral("etab_1"),
                 .statut = StatutEleve::inscrit,
                 .dateInscription = QDateTime(QDate(2025, 9, 15), QTime(8, 0)),
                 .parents = std::move(parents)};
}

// Builds a principal parent with a fixed name and telephone. The enrolment test spells out the
// queued JSON of such a parent character by character, so a value changed here must be changed
// there too.
ParentEleve parentEleve(const char* id, LienParente lien) {
    return ParentEleve{.id = QString::fromLatin1(id),
                       .nom = QStringLiteral("Diallo"),
                       .prenoms = QStringLiteral("Fanta"),
                       .lien = lien,
                       .telephone = QStringLiteral("96000001"),
                       .estPrincipal = true};
}

// Keeps the order of the list, so comparing its result checks the sort order of a search as well
// as its content.
std::vector<QString> ids(const std::vector<Eleve>& eleves) {
    std::vector<QString> out;
    for (const Eleve& e : eleves)
        out.push_back(e.id);
    return out;
}

// A local data source whose deletion of one student fails.
class DeletionFails final : public EleveLocalDataSourceImpl {
public:
    using EleveLocalDataSourceImpl::EleveLocalDataSourceImpl;
    // Id of the student whose deletion throws; other ids go through to the real deletion.
    QString refuse;
    // Being a coroutine, it hands the exception to whoever awaits the task, as a real store error
    // would arrive. It throws before the base class is reached, so the refused student's row is
    // left untouched.
    QCoro::Task<void> supprimer(QString id, SyncQueueDao::KeepLocal garder = {}) override {
        if (id == refuse)
            throw sql::SqlException(sql::SqlException::Kind::Other, QStringLiteral("disque plein"));
        // The garder condition is handed on, so that deletions which are not refused still obey
        // the same sparing rule as the real data source.
        co_await EleveLocalDataSourceImpl::supprimer(id, std::move(garder));
    }
};

TEST_F(EleveRepository_, OfflineSearchReadsTheStoreAndSendsNothing) {
    // The student must be in the store before the network goes off, because offline the search has
    // no other source.
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    source->setOnline(false);
    const auto result = run(repo().rechercher({}));
    ASSERT_FALSE(result.isFailure());
    EXPECT_EQ(ids(result.value()), std::vector<QString>{"e1"});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EleveRepository_, OnlineWithAnEmptyStoreTheCallerGetsTheServiceStudentsAfterCaching) {
    // The gate holds the service's answer until the test releases it, which makes "still waiting"
    // a state that can be checked rather than a matter of timing.
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves",
              Reply::json(Json::array({eleveJson("e1", "24-001", "Diallo", "Awa",
                                                 Json::array({parentJson("p1", "mere")})),
                                       eleveJson("e2", "24-002", "Bako")}))
                  .heldBy(gate));
    // Started rather than run to its end: the search cannot finish before the gate opens, and the
    // gate is opened further down in this same thread.
    auto recherche = start(repo(1ms).rechercher(FiltreEleves()));
    // The short wait does not apply: nothing local, so the whole refresh is awaited.
    ASSERT_TRUE(server.waitForRequests(1));
    // Lets pending events be handled first, so that a search ending too early would show in the
    // next check.
    drainEvents();
    EXPECT_FALSE(recherche.done());
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return recherche.done(); }));
    const auto& result = recherche.value();
    ASSERT_FALSE(result.isFailure());
    // The service sent e1 first, yet e2 leads: Bako sorts before Diallo. The list therefore comes
    // in the store's order, after the answer was cached, and not in the order of the answer.
    EXPECT_EQ(ids(result.value()), (std::vector<QString>{"e2", "e1"}));
    // Index 1 is e1, the student that was sent with a parent; the link has to survive the way
    // through the store.
    EXPECT_EQ(result.value()[1].parents.at(0).lien, LienParente::mere);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves"), "2");
}

TEST_F(EleveRepository_, WithLocalRowsTheSearchStopsWaitingAndTheRefreshGoesOn) {
    // One stored row is enough to switch the search to its short wait; with an empty store it
    // would wait for the held answer and this test would hang.
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    auto gate = std::make_shared<AnswerGate>();
    server.on(
        "GET", "/eleves",
        Reply::json(Json::array({eleveJson("e1", "24-001", "Diallo"), eleveJson("e2", "24-002", "Bako")}))
            .heldBy(gate));
    // With a 10 ms limit and the answer held, the search gives up waiting and returns what the
    // store has, e1 alone.
    const auto first = run(repo(10ms).rechercher({}));
    ASSERT_FALSE(first.isFailure());
    EXPECT_EQ(ids(first.value()), std::vector<QString>{"e1"});
    // The answer is still held: the list came back without it (the request may still be on its way).
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));

    gate->release();
    // The refresh now runs with no caller waiting for it, so its closing log line is how the test
    // learns that it has finished. Both records were stored: ok=2.
    ASSERT_TRUE(
        spinUntil([&] { return logged(QStringLiteral(">>>>> _refreshFromApi DONE : ok=2 erreurs=0")); }));
    // Offline, the second search can only read the store, so finding e2 there proves that the
    // refresh wrote it after the first search had returned.
    source->setOnline(false);
    const auto second = run(repository->rechercher({}));
    EXPECT_EQ(ids(second.value()), (std::vector<QString>{"e2", "e1"}));
}

TEST_F(EleveRepository_, ARefreshSkipsARecordTheStoreRefusesAndCountsIt) {
    // The middle record has a name of 101 characters, which the store refuses. It sits between two
    // good ones to show that the loop goes on after a failure instead of stopping or undoing e1.
    server.on("GET", "/eleves",
              Reply::json(Json::array({eleveJson("e1", "24-001", "Diallo"),
                                       eleveJson("e2", "24-002", std::string(101, 'x').c_str()),
                                       eleveJson("e3", "24-003", "Bako")})));
    // The store is empty, so the whole refresh is awaited and its log lines are complete when the
    // checks below run.
    const auto result = run(repo().rechercher({}));
    EXPECT_EQ(ids(result.value()), (std::vector<QString>{"e3", "e1"}));
    EXPECT_TRUE(logged(QStringLiteral(">>>>> _refreshFromApi START")));
    EXPECT_TRUE(logged(QStringLiteral(">>>>> _refreshFromApi : 3 eleves recus du serveur")));
    // Three records received, e2 refused: ok=2 and erreurs=1 add up to the 3 announced above.
    EXPECT_TRUE(logged(QStringLiteral(">>>>> _refreshFromApi DONE : ok=2 erreurs=1")));
}

TEST_F(EleveRepository_, ARefreshThatFailsIsLoggedAndTheLocalRowsStay) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    // A 500 is a breakdown, not a refusal, so the search still succeeds with the stored rows.
    // Compare the 401 and 403 of the next test, which make it fail.
    server.on("GET", "/eleves", Reply::json(500, {{"message", "Panne"}}));
    const auto result = run(repo().rechercher({}));
    EXPECT_EQ(ids(result.value()), std::vector<QString>{"e1"});
    const auto warnings = log.entries();
    // Matches on level and prefix alone, because what follows the colon is the reason of the
    // failure and may vary.
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const auto& e) {
        return e.level == log::Level::Warning &&
               e.message.startsWith(QStringLiteral("Refresh eleves echoue : "));
    }));
}

TEST_F(EleveRepository_, ARefreshRefusedToThisUserGivesTheRefusalNotTheStoredRows) {
    // A row is stored on purpose: with it the search could answer from the store, so a failure
    // shows that the refusal takes precedence over local data.
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    // A refusal in the service's own words; an expired session in the table's.
    for (const auto& [status, message] :
         {std::pair{403, QStringLiteral("Refus")}, std::pair{401, QStringLiteral("Votre session a pris fin : veuillez vous reconnecter.")}}) {
        // Both statuses send the same body, "Refus". For 403 that text reaches the user; for 401
        // it is replaced by the fixed session message. The second pass counts on the newer rule
        // for this path taking the place of the first.
        server.on("GET", "/eleves", Reply::json(status, {{"message", "Refus"}}));
        const auto result = run(repo().rechercher({}));
        ASSERT_TRUE(result.isFailure()) << status;
        EXPECT_EQ(result.failure()->message(), message);
    }
    // The store keeps its rows for whoever may read them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves"), "1");
}

TEST_F(EleveRepository_, PruningSparesWaitingQueueEntriesOnlyForTheEmptyFilter) {
    // Six students, each with its id as matricule so that the matricules differ too. The names
    // tell what each one stands for in the pruning below.
    for (const char* id : {"garde", "pending", "failed", "syncing", "conflict", "ailleurs"})
        run(local->cacherEleve(eleveDto(id, id, "Nom")));
    // Queues a change for a student, then forces the entry's status with SQL, which reaches states
    // such as syncing without having to send anything.
    const auto entree = [&](const char* id, const char* status) {
        const qint64 row = run(queue->enqueue({.entityId = QString::fromLatin1(id),
                                               .entityType = QStringLiteral("eleve"),
                                               .operation = QStringLiteral("create"),
                                               .payload = QStringLiteral("{}")}));
        run(db->execute(QStringLiteral("UPDATE sync_queue SET status = ? WHERE id = ?"),
                        {QString::fromLatin1(status), row}));
    };
    entree("pending", "pending");
    entree("failed", "failed");
    entree("syncing", "syncing");
    // The status "put_back" marks a refused change, that is a conflict; unlike the three above, it
    // does not protect its student.
    entree("conflict", "put_back");
    // A waiting entry of another kind spares nobody.
    run(queue->enqueue({.entityId = QStringLiteral("ailleurs"),
                        .entityType = QStringLiteral("classe"),
                        .operation = QStringLiteral("create")}));
    // The service knows garde alone, so the other five students are candidates for removal in the
    // searches that follow.
    server.on("GET", "/eleves", Reply::json(Json::array({eleveJson("garde", "garde", "Nom")})));

    // A criterion: nothing is removed.
    run(repo().rechercher({.statut = StatutEleve::inscrit}));
    // All six remain: an answer narrowed to one status says nothing about students outside it, so
    // their absence is no proof that they are gone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves"), "6");

    // Must be set before the next call of repo(), which takes this data source over the same
    // database in place of the usual one.
    auto failing = std::make_shared<DeletionFails>(db);
    failing->refuse = QStringLiteral("conflict");
    localOverride = failing;
    // A search text of blanks counts as no filter, so this refresh may prune. Garde is in the
    // answer; pending, failed and syncing are spared by their queue entries; ailleurs goes, its
    // entry being about a classe. Conflict would go too, and remains because its deletion throws.
    run(repo().rechercher({.recherche = QStringLiteral("  ")}));
    // A change being sent is on its way too; a refused one (a conflict) spares nothing.
    EXPECT_EQ(column("SELECT id FROM eleves ORDER BY id"),
              (std::vector<std::string>{"conflict", "failed", "garde", "pending", "syncing"}));
    // This line proves that the deletion of conflict was attempted and failed, which its presence
    // in the list above cannot show by itself. The failure is logged and the search goes on.
    EXPECT_TRUE(logged(QStringLiteral("Élève conflict absent du serveur, non retiré : disque plein")));
}

// The list's answer on its way, a student enrolled, edited or given a status online, taken by the
// service: the answer, which does not know of it, removes it not. Only a student the store held
// before the request left, and that nothing touched since, goes.
TEST_F(EleveRepository_, ARefreshRemovesNothingWrittenAfterItsRequestLeft) {
    // Each case writes to the store while the list's answer is held (pendant), then names the ids
    // that must remain, in sorted order (restent).
    struct Cas {
        const char* quoi;
        std::function<bool(EleveRepositoryImpl&)> pendant;
        std::vector<std::string> restent;
    };
    // A deferred change would leave a queue entry, and that alone would spare the student.
    // Requiring a change taken at once makes sure that it is the time of the write which protects
    // it.
    const auto reussi = [](const auto& resultat) {
        return resultat.isSuccess() && !resultat.value().deferred;
    };
    Eleve change = nouvelEleve("e3");
    change.prenoms = QStringLiteral("Awa Mariama");
    // The answer lists e1 alone. In the first case e2 is written after the request left and
    // remains, while e3, stored before and untouched, goes: e1, e2. In the other two e3 itself is
    // touched, so it remains: e1, e3.
    const std::vector<Cas> cas{
        {"inscription",
         [&](EleveRepositoryImpl& r) { return reussi(run(r.inscrire(nouvelEleve("e2")))); },
         {"e1", "e2"}},
        {"modification",
         [&](EleveRepositoryImpl& r) { return reussi(run(r.modifier(change))); },
         {"e1", "e3"}},
        {"statut",
         [&](EleveRepositoryImpl& r) {
             return reussi(run(r.archiver(QStringLiteral("e3"), StatutEleve::abandon)));
         },
         {"e1", "e3"}},
    };
    // The log keeps the lines of earlier passes, so finished refreshes are counted and compared
    // with the count taken before the search, instead of looking for a line that may be an old
    // one.
    const auto termines = [&] {
        const QStringList messages = log.messages();
        return std::count_if(messages.begin(), messages.end(), [](const QString& m) {
            return m.startsWith(QStringLiteral(">>>>> _refreshFromApi DONE"));
        });
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Both students are put back before the request leaves; that is what makes an untouched e3
        // removable in the first case.
        run(db->execute(QStringLiteral("DELETE FROM eleves")));
        run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
        run(local->cacherEleve(eleveDto("e3", "24-003", "Sow")));
        server.clearRules();
        auto gate = std::make_shared<AnswerGate>();
        server.on("GET", "/eleves",
                  Reply::json(Json::array({eleveJson("e1", "24-001", "Diallo")})).heldBy(gate));
        server.on("POST", "/eleves", Reply::json(201, eleveJson("e2", "25-0002", "Diallo")));
        server.on("PUT", "/eleves/e3", Reply::json(200, eleveJson("e3", "24-003", "Sow")));
        const auto avant = termines();

        // With rows in the store and a wait of 1 ms, the search returns while its refresh stays
        // behind at the gate.
        auto& r = repo(1ms);
        ASSERT_TRUE(run(r.rechercher({})).isSuccess());
        // The request has to have left before the change is made: a write made earlier would count
        // as known to the answer, and the case would test something else.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        ASSERT_TRUE(c.pendant(r));
        // An empty queue rules out the other protection, that of waiting entries.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return termines() == avant + 1; }));
        drainEvents();
        EXPECT_EQ(column("SELECT id FROM eleves ORDER BY id"), c.restent);
    }
}

// Two situations in which a student's absence from the answer must not be read as a deletion.
TEST_F(EleveRepository_, AFullPageOrNoQueueRemovesNothing) {
    run(local->cacherEleve(eleveDto("local", "L-1", "Nom")));
    Json mille = Json::array();
    // A thousand records make a full page. The list may have been cut there, so "local", which is
    // not in it, could simply be further on and has to be kept.
    for (int i = 0; i < 1000; ++i)
        mille.push_back(
            eleveJson(("s" + std::to_string(i)).c_str(), ("M-" + std::to_string(i)).c_str(), "Nom"));
    server.on("GET", "/eleves", Reply::json(mille));
    run(repo().rechercher({}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves WHERE id = 'local'"), "1");

    // An empty, unfiltered answer would make each stored student removable. Without a queue the
    // repository cannot tell which ones have changes waiting, so it removes none.
    server.on("GET", "/eleves", Reply::json(Json::array()));
    run(repo(5000ms, false).rechercher({}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves WHERE id = 'local'"), "1");
}

TEST_F(EleveRepository_, OneStudentFallsBackOnTheStoreAndIsNotFoundOtherwise) {
    // Offline with nothing stored, there is neither service nor copy to read from, which gives the
    // not-found failure.
    source->setOnline(false);
    const auto inconnu = run(repo().obtenirParId(QStringLiteral("e1")));
    ASSERT_TRUE(inconnu.isFailure());
    EXPECT_TRUE(inconnu.failure()->is<NotFoundFailure>());
    EXPECT_EQ(inconnu.failure()->message(), QStringLiteral("Élève introuvable."));

    source->setOnline(true);
    server.on("GET", "/eleves/e1", Reply::json(eleveJson("e1", "24-001", "Diallo")));
    // The student read online is also written to the store; the last part of the test depends on
    // that copy.
    EXPECT_EQ(run(repository->obtenirParId(QStringLiteral("e1"))).value().matricule,
              QStringLiteral("24-001"));
    EXPECT_EQ(scalar("SELECT matricule FROM eleves WHERE id = 'e1'"), "24-001");

    // The port is closed while the source still says online, so the request is attempted and
    // fails. This is another path than the offline one above, and the log line checked below
    // belongs to it.
    server.close();
    const auto cache = run(repository->obtenirParId(QStringLiteral("e1")));
    ASSERT_FALSE(cache.isFailure());
    EXPECT_EQ(cache.value().nom, QStringLiteral("Diallo"));
    const QStringList messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("API élève KO, fallback cache : "));
    }));
}

TEST_F(EleveRepository_, TransportErrorsMapByTheirKind) {
    // One refusal of an edit: the status and body the service sends, then the failure's kind name
    // and the message the caller must get.
    struct Case {
        int status;
        Json body;
        const char* kind;
        QString message;
    };
    const std::vector<Case> cases{
        // A refusal is given in the service's own words.
        {403, {{"message", "Réservé à la direction"}}, "ForbiddenFailure", QStringLiteral("Réservé à la direction")},
        {404,
         {{"message", "Élève inconnu du service."}},
         "NotFoundFailure",
         QStringLiteral("Élève inconnu du service.")},
    };
    for (const Case& c : cases) {
        server.on("PUT", "/eleves/e1", Reply::json(c.status, c.body));
        const auto result = run(repo().modifier(nouvelEleve("e1")));
        ASSERT_TRUE(result.isFailure()) << c.status;
        EXPECT_EQ(result.failure()->kindName(), QString::fromLatin1(c.kind)) << c.status;
        EXPECT_EQ(result.failure()->message(), c.message) << c.status;
    }
    // A 422 also carries details per field. They must arrive as field errors under the same key,
    // "nom", so that a form can show each message at its place.
    server.on(
        "PUT", "/eleves/e1",
        Reply::json(422, {{"message", "Données invalides."}, {"details", {{"nom", "Le nom est requis."}}}}));
    const auto invalide = run(repo().modifier(nouvelEleve("e1")));
    // Asserted rather than expected, because the lines below use the failure as a
    // ValidationFailure and could not go on with another kind.
    ASSERT_TRUE(invalide.failure()->is<ValidationFailure>());
    const auto* validation = invalide.failure()->as<ValidationFailure>();
    ASSERT_TRUE(validation->fieldErrors());
    EXPECT_EQ(fieldError(*validation->fieldErrors(), QStringLiteral("nom")),
              QStringLiteral("Le nom est requis."));
    // None of the refused edits above may leave an entry: sending them again later would meet the
    // same refusal.
    EXPECT_TRUE(run(queue->findPending()).empty());
}

// The parents follow the student on the write path, under the student's record: sent once the
// service took the student, they wait in the queue when it does not answer (and the student's
// reads keep them in the store meanwhile), and a refusal is told in the service's words, nothing
// queued; either way the student stands with the service's matricule.
TEST_F(EleveRepository_, AnOnlineEnrolmentsParentsAreSentQueuedOrRefusedApartFromTheStudent) {
    struct Cas {
        const char* quoi;
        Reply reponse;
        std::vector<std::string> enFile; // the queue's rows
        const char* refus;               // the refusal told; none: nothing refused
    };
    // The parent's relation is grandMere, but the queued payload says grand_parent: the service's
    // word is coarser than the application's. Optional fields without a value are written as null,
    // not left out.
    const std::vector<Cas> cas{
        {"pris", Reply::json(200, Json::object()), {}, nullptr},
        {"sans réponse",
         Reply::json(500, {{"message", "Panne"}}),
         {R"(parent p1 update eleve:e1 {"id":"p1","nom":"Diallo","prenoms":"Fanta","telephone":"96000001",)"
          R"("email":null,"adresse":null,"profession":null,"eleveId":"e1","lien":"grand_parent","estPrincipal":true})"},
         nullptr},
        {"refusé", Reply::json(422, {{"message", "Le téléphone du parent est invalide."}}), {},
         "Le téléphone du parent est invalide."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // The queue is emptied first, since an entry waiting for e1 from the previous pass would
        // send the new enrolment into the queue instead of to the service.
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        run(db->execute(QStringLiteral("DELETE FROM eleves")));
        server.clearRules();
        server.clearRequests();
        Json answer = eleveJson("e1", "25-0001", "Diallo");
        // The service's student comes back without parents, so the link found in the store at the
        // end can only come from the student that was sent.
        answer["parents"] = Json::array();
        server.on("POST", "/eleves", Reply::json(201, answer));
        server.on("PUT", "/parents/p1", c.reponse);
        server.onPrefix("POST", "/parents/", Reply::json(201, Json::object()));
        const auto result = run(repo().inscrire(nouvelEleve("e1", {parentEleve("p1", LienParente::grandMere)})));
        ASSERT_FALSE(result.isFailure());
        // Deferred speaks of the student alone: it stays false even in the case where the parent's
        // change is left waiting.
        EXPECT_FALSE(result.value().deferred);
        EXPECT_EQ(result.value().value.matricule, QStringLiteral("25-0001"));
        if (c.refus) {
            // The refusal of the parent travels beside a successful result, so the caller can tell
            // the user about it without treating the enrolment as failed.
            ASSERT_TRUE(result.value().refusedPart);
            EXPECT_EQ(result.value().refusedPart->message(), c.refus);
        } else {
            EXPECT_FALSE(result.value().refusedPart);
        }
        // The record key joins its parts with character 31, which does not print; it is replaced
        // by a colon to make the expected text readable.
        EXPECT_EQ(column("SELECT entity_type || ' ' || entity_id || ' ' || operation || ' ' || "
                         "replace(record_key, char(31), ':') || ' ' || payload FROM sync_queue ORDER BY id"),
                  c.enFile);
        // Holds in all three cases, the refusal included. The store keeps the exact relation,
        // grandMere, which the service's grand_parent could not give back.
        EXPECT_EQ(column("SELECT lien FROM parents_eleves WHERE eleve_id = 'e1'"),
                  std::vector<std::string>{"grandMere"});
    }
    // A read of the student while its parents wait keeps them in the store.
    server.on("PUT", "/parents/p2", Reply::json(500, {{"message", "Panne"}}));
    ASSERT_FALSE(run(repo().inscrire(nouvelEleve("e2", {parentEleve("p2", LienParente::mere)}))).isFailure());
    // This answer does not mention p2. Taken as it is, it would wipe the parent whose change still
    // waits in the queue.
    server.on("GET", "/eleves/e2", Reply::json(eleveJson("e2", "25-0002", "Diallo")));
    const auto lu = run(repo().obtenirParId(QStringLiteral("e2")));
    ASSERT_FALSE(lu.isFailure());
    ASSERT_EQ(lu.value().parents.size(), 1u);
    EXPECT_EQ(column("SELECT parent_id FROM parents_eleves WHERE eleve_id = 'e2'"), std::vector<std::string>{"p2"});
}

TEST_F(EleveRepository_, AnAcceptedWriteWhoseAnswerCannotBeReadSucceedsWithTheSentStudent) {
    // Valid JSON but an array, not a student: the 201 says that the enrolment was taken, and only
    // the reading of the answer fails.
    server.on("POST", "/eleves", Reply::json(201, Json::array({1, 2})));
    const auto result = run(repo().inscrire(nouvelEleve("e1")));
    ASSERT_FALSE(result.isFailure());
    EXPECT_EQ(result.value().value.id, QStringLiteral("e1"));
    EXPECT_EQ(scalar("SELECT nom FROM eleves WHERE id = 'e1'"), "Diallo");
    // Nothing may stay queued here, or a later run would send an enrolment that the service has
    // already accepted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
    const auto entries = log.entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const auto& e) { return e.level == log::Level::Warning; }));
}

TEST_F(EleveRepository_, OfflineEnrolmentsAreStoredFoundAndQueuedWithTheirChanges) {
    source->setOnline(false);
    auto& r = repo();
    ASSERT_FALSE(run(r.inscrire(nouvelEleve("eleve_1", {parentEleve("p1", LienParente::mere)}))).isFailure());
    ASSERT_FALSE(run(r.inscrire(nouvelEleve("eleve_2"))).isFailure());
    // The edit repeats the parent, which is why a second "parent p1 update" appears at the end of
    // the queue below.
    Eleve change = nouvelEleve("eleve_1", {parentEleve("p1", LienParente::mere)});
    change.prenoms = QStringLiteral("Awa Mariama");
    ASSERT_FALSE(run(r.modifier(change)).isFailure());

    const auto found = run(r.rechercher({.recherche = QStringLiteral("Diallo")}));
    ASSERT_EQ(found.value().size(), 2u);
    for (const Eleve& e : found.value())
        EXPECT_EQ(e.matricule, QString());
    // The ids begin with "eleve" but the search finds nothing: it does not look at ids, and an
    // offline student's id is not shown as its matricule either.
    EXPECT_TRUE(run(r.rechercher({.recherche = QStringLiteral("eleve")})).value().empty());
    // Enrolling and then editing gives two queue entries but still a single row for the student.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves WHERE id = 'eleve_1'"), "1");

    // Each student's change carries its parents behind it, under the student's record.
    EXPECT_EQ(column("SELECT entity_type || ' ' || entity_id || ' ' || operation || ' ' || "
                     "replace(record_key, char(31), ':') FROM sync_queue ORDER BY id"),
              (std::vector<std::string>{"eleve eleve_1 create eleve:eleve_1", "parent p1 update eleve:eleve_1",
                                        "eleve eleve_2 create eleve:eleve_2", "eleve eleve_1 update eleve:eleve_1",
                                        "parent p1 update eleve:eleve_1"}));
    // Parents' entries are left out because their payload has other fields. Creations and edits of
    // a student both carry the full record of 16 fields, with an empty string for the matricule
    // not yet given.
    for (const std::string& payload : column("SELECT payload FROM sync_queue WHERE entity_type = 'eleve'")) {
        const Json json = Json::parse(payload);
        EXPECT_EQ(json["matricule"], "");
        EXPECT_EQ(json.size(), 16u);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EleveRepository_, AnEnrolmentWhoseQueueEntryFailsLeavesNothing) {
    source->setOnline(false);
    // With its table gone, the queue entry cannot be written, while the tables of students and
    // parents still work.
    run(db->execute(QStringLiteral("DROP TABLE sync_queue")));
    const auto result = run(repo().inscrire(nouvelEleve("eleve_1", {parentEleve("p1", LienParente::mere)})));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure()->is<CacheFailure>());
    // Student, parent and link are undone together with the failed entry. A student kept without
    // its entry would look saved but would never reach the service.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents_eleves"), "0");
}

TEST_F(EleveRepository_, WithoutAQueueOfflineChangesAreKeptButNotQueued) {
    source->setOnline(false);
    // The second argument, false, gives a repository without a queue; the sync_queue table still
    // exists, so the count below can be read.
    auto& r = repo(5000ms, false);
    ASSERT_FALSE(run(r.inscrire(nouvelEleve("eleve_1"))).isFailure());
    ASSERT_FALSE(run(r.archiver(QStringLiteral("eleve_1"), StatutEleve::abandon)).isFailure());
    EXPECT_EQ(scalar("SELECT statut FROM eleves"), "abandon");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

TEST_F(EleveRepository_, StatusChangesQueueOfflineAndRefusedOnesAreUndone) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    source->setOnline(false);
    const auto horsLigne = run(repo().archiver(QStringLiteral("e1"), StatutEleve::transfere));
    ASSERT_FALSE(horsLigne.isFailure());
    EXPECT_TRUE(horsLigne.value().deferred);
    EXPECT_EQ(scalar("SELECT statut FROM eleves"), "transfere");
    // A status change queues just the id and the new status, unlike an edit, which queues the
    // whole student. Other fields changed on the service in the meantime are thus not overwritten
    // by it.
    EXPECT_EQ(column("SELECT operation || ' ' || payload FROM sync_queue"),
              std::vector<std::string>{R"(update {"id":"e1","statut":"transfere"})"});
    // Without this the next change would line up behind the waiting one and the service would not
    // be asked, so there would be no refusal to test.
    run(db->execute(QStringLiteral("DELETE FROM sync_queue")));

    // Refused: the student as the service holds it comes back.
    source->setOnline(true);
    server.on("PUT", "/eleves/e1", Reply::json(422, {{"message", "Statut refusé."}}));
    // After a refusal the student is read again from the service, so that answer needs a status of
    // its own: transfere, which differs both from the refused abandon and from the inscrit that
    // the other tests start with.
    Json tenu = eleveJson("e1", "24-001", "Diallo");
    tenu["statut"] = "transfere";
    server.on("GET", "/eleves/e1", Reply::json(200, tenu));
    const auto refused = run(repository->archiver(QStringLiteral("e1"), StatutEleve::abandon));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_TRUE(refused.failure()->is<ValidationFailure>());
    EXPECT_EQ(scalar("SELECT statut FROM eleves"), "transfere");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

// The service stopped, the network up: the status is kept with its queue entry and the change is
// told as deferred, never as a failure; a later change of the student goes into the queue behind
// it without asking the service.
TEST_F(EleveRepository_, AStatusChangeTheServiceDidNotAnswerIsKeptQueuedAndFollowedInTheQueue) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    // The port is closed but the source stays online, so sending is tried and fails. The entry
    // below therefore has the status failed.
    server.close();
    const auto abandon = run(repo().archiver(QStringLiteral("e1"), StatutEleve::abandon));
    ASSERT_FALSE(abandon.isFailure()) << abandon.failure()->message().toStdString();
    EXPECT_TRUE(abandon.value().deferred);
    EXPECT_EQ(scalar("SELECT statut FROM eleves"), "abandon");
    EXPECT_EQ(column("SELECT status || ' ' || payload FROM sync_queue"),
              std::vector<std::string>{R"(failed {"id":"e1","statut":"abandon"})"});

    const auto transfere = run(repository->archiver(QStringLiteral("e1"), StatutEleve::transfere));
    ASSERT_FALSE(transfere.isFailure());
    EXPECT_TRUE(transfere.value().deferred);
    // Both changes are kept, in the order they were made; the later one does not replace or
    // overtake the earlier.
    EXPECT_EQ(column("SELECT json_extract(payload, '$.statut') FROM sync_queue ORDER BY id"),
              (std::vector<std::string>{"abandon", "transfere"}));
    EXPECT_TRUE(server.requests().empty());
}

// While the status change is sent its queue entry is already in the store, held from this
// process's runs: accepted or refused it goes, unanswered it stays for a run.
TEST_F(EleveRepository_, AStatusChangeUnderWayIsInTheQueueUntilTheServiceAnswers) {
    struct Cas {
        const char* quoi;
        Reply reponse;
        bool echec;
        const char* statut; // in the store afterwards
        const char* enFile; // the queue's rows afterwards
    };
    // An accepted change keeps abandon and loses its entry; a refused one returns to inscrit
    // through the new read and loses it too; a 503 settles nothing, so the new status and the
    // entry both stay.
    const std::vector<Cas> cas{
        {"accepté", Reply::json(200, eleveJson("e1", "24-001", "Diallo")), false, "abandon", "0"},
        {"refusé", Reply::json(403, {{"message", "Refusé"}}), true, "inscrit", "0"},
        {"503", Reply::json(503, {{"message", "Maintenance"}}), false, "abandon", "1"},
    };
    // Accepts entries without an owner as well, so when the list of sendable entries comes back
    // empty, this filter cannot be the cause.
    const SyncQueueDao::UnownedAllowed tout = [](const QString&) { return true; };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        // Caching the student again resets the status left by the previous pass to inscrit.
        run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
        auto gate = std::make_shared<AnswerGate>();
        server.clearRules();
        server.on("PUT", "/eleves/e1", c.reponse.heldBy(gate));
        // What a refusal reads again: the student as the service holds it.
        server.on("GET", "/eleves/e1", Reply::json(200, eleveJson("e1", "24-001", "Diallo")));

        auto changement = start(repo().archiver(QStringLiteral("e1"), StatutEleve::abandon));
        // From here the request has reached the service and is unanswered, the moment at which the
        // entry must already exist.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        EXPECT_EQ(scalar("SELECT status || ' ' || json_extract(payload, '$.statut') FROM sync_queue"),
                  "pending abandon");
        // The entry is pending, yet no run may take it: otherwise the same change could be sent
        // twice, once by this request and once by the run.
        EXPECT_TRUE(run(queue->findOwnPending(100, tout)).empty());
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return changement.done(); }));
        EXPECT_EQ(changement.value().isFailure(), c.echec);
        EXPECT_EQ(scalar("SELECT statut FROM eleves"), c.statut);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), c.enFile);
        // Once the request has ended, the hold is lifted: an unanswered change can be picked up by
        // a run, and in the other cases there is nothing left to pick up.
        EXPECT_EQ(run(queue->findOwnPending(100, tout)).size(), std::string(c.enFile) == "1" ? 1u : 0u);
    }
}

// An enrolment or an edit the service did not take (401 once the token cannot be refreshed, 408,
// 429, 5xx, no answer) is kept with its queue entry, deferred, never told as a failure.
TEST_F(EleveRepository_, AnEnrolmentOrEditTheServiceDidNotTakeIsKeptAndQueued) {
    std::vector<std::optional<Reply>> reponses; // none: the port is closed
    for (const int status : {401, 408, 429, 503})
        reponses.push_back(Reply::json(status, {{"message", "Plus tard"}}));
    // Comes last because the server is closed for it and not opened again.
    reponses.push_back(std::nullopt);
    int n = 0;
    for (const std::optional<Reply>& reponse : reponses) {
        // Each pass uses a fresh id, e1 to e5, since the students of earlier passes stay in the
        // store.
        const std::string id = "e" + std::to_string(++n);
        SCOPED_TRACE(id);
        server.clearRules();
        if (reponse) {
            server.on("POST", "/eleves", *reponse);
            server.onPrefix("PUT", "/eleves/", *reponse);
        } else {
            server.close();
        }
        const auto inscrit = run(repo().inscrire(nouvelEleve(id.c_str())));
        ASSERT_FALSE(inscrit.isFailure()) << inscrit.failure()->message().toStdString();
        EXPECT_TRUE(inscrit.value().deferred);
        EXPECT_EQ(column("SELECT entity_id || ' ' || operation FROM sync_queue"),
                  std::vector<std::string>{id + " create"});
        // Clears the creation so that the edit is really sent to the service; behind a waiting
        // entry it would be deferred without a request, and the status under test would play no
        // part.
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        Eleve change = nouvelEleve(id.c_str());
        change.lieuNaissance = QStringLiteral("Zinder");
        const auto modifie = run(repository->modifier(change));
        ASSERT_FALSE(modifie.isFailure()) << modifie.failure()->message().toStdString();
        EXPECT_TRUE(modifie.value().deferred);
        EXPECT_EQ(scalar("SELECT lieu_naissance FROM eleves WHERE id = '" + id + "'"), "Zinder");
        EXPECT_EQ(column("SELECT entity_id || ' ' || operation || ' ' || "
                         "json_extract(payload, '$.lieuNaissance') FROM sync_queue"),
                  std::vector<std::string>{id + " update Zinder"});
        // The queue queries above have no filter on the student, so the next pass needs an empty
        // queue.
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
    }
}

// An edit of a student whose earlier change still waits goes into the queue behind it, the
// service not asked.
TEST_F(EleveRepository_, AnEditBehindAWaitingChangeIsQueuedWithoutAskingTheService) {
    // The service would accept the edit if asked, so the deferral below can only be due to the
    // change already waiting.
    server.onPrefix("PUT", "/eleves/", Reply::json(200, eleveJson("e1", "24-001", "Diallo")));
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    source->setOnline(false);
    ASSERT_FALSE(run(repo().archiver(QStringLiteral("e1"), StatutEleve::abandon)).isFailure());
    source->setOnline(true);
    Eleve change = nouvelEleve("e1");
    change.lieuNaissance = QStringLiteral("Tahoua");
    const auto modifie = run(repository->modifier(change));
    ASSERT_FALSE(modifie.isFailure());
    EXPECT_TRUE(modifie.value().deferred);
    // The status entry has no place of birth, so IFNULL falls back on its status, abandon; the
    // edit gives Tahoua. One column thus identifies both entries and shows their order.
    EXPECT_EQ(
        column("SELECT IFNULL(json_extract(payload, '$.lieuNaissance'), json_extract(payload, '$.statut')) "
               "FROM sync_queue ORDER BY id"),
        (std::vector<std::string>{"abandon", "Tahoua"}));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EleveRepository_, AStatusChangeAcceptedWithAnUnreadableAnswerStands) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    // The 200 settles the change even though its body cannot be parsed; taking it for a failure
    // would undo a status that the service has recorded.
    server.on("PUT", "/eleves/e1", Reply::malformedJson(200));
    EXPECT_FALSE(run(repo().archiver(QStringLiteral("e1"), StatutEleve::abandon)).isFailure());
    EXPECT_EQ(scalar("SELECT statut FROM eleves"), "abandon");
}

} // namespace

// An enrolment or an edit under way is on disk with its queue entry, held from this process's runs
// while the request lives, whatever ends it: accepted, the entry goes and the service's student is
// kept; refused, the store is put back, the entry goes and the service's words are given; not
// answered, the entry waits for a run.
TEST_F(EleveRepository_, AnEnrolmentOrEditUnderWayIsOnDiskUntilTheServiceAnswers) {
    struct Cas {
        const char* quoi;
        bool creation;
        Reply reponse;
        const char* message;  // the failure's, empty for a success
        const char* stocke;   // the student's place of birth in the store afterwards, "" for none
        const char* enFile;   // the queue's rows afterwards
    };
    Json accepte = eleveJson("e1", "26-0042", "Diallo");
    accepte["lieuNaissance"] = "Zinder";
    // Zinder is the place of birth sent and Niamey the one held before. A refused enrolment leaves
    // no student, a refused edit goes back to Niamey, and an enrolment without an answer keeps
    // Zinder and its entry.
    const std::vector<Cas> cas{
        {"inscription acceptée", true, Reply::json(201, accepte), "", "Zinder", "0"},
        {"inscription refusée", true, Reply::json(403, {{"message", "Réservé à la direction"}}),
         "Réservé à la direction", "", "0"},
        {"inscription sans réponse", true, Reply::json(503, {{"message", "Maintenance"}}), "", "Zinder", "1"},
        {"modification refusée", false, Reply::json(409, {{"message", "Ce matricule existe déjà."}}),
         "Ce matricule existe déjà.", "Niamey", "0"},
    };
    const SyncQueueDao::UnownedAllowed tout = [](const QString&) { return true; };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        run(db->execute(QStringLiteral("DELETE FROM eleves")));
        // An edit needs a student to go back to when it is refused; an enrolment has to start with
        // none, so that its refusal can be seen to remove the row.
        if (!c.creation)
            run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
        auto gate = std::make_shared<AnswerGate>();
        server.clearRules();
        server.on(c.creation ? "POST" : "PUT", c.creation ? "/eleves" : "/eleves/e1", c.reponse.heldBy(gate));
        // What a refused edit reads again: the student as the service holds it.
        server.on("GET", "/eleves/e1", Reply::json(200, eleveJson("e1", "24-001", "Diallo")));

        Eleve eleve = nouvelEleve("e1");
        eleve.lieuNaissance = QStringLiteral("Zinder");
        auto ecriture = start(c.creation ? repo().inscrire(eleve) : repo().modifier(eleve));
        // The checks that follow look at the state in the middle of the request, which holds still
        // as long as the gate is closed.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        // What a program killed now would leave: the student and its entry, pending.
        EXPECT_EQ(scalar("SELECT lieu_naissance FROM eleves WHERE id = 'e1'"), "Zinder");
        EXPECT_EQ(column("SELECT operation || ' ' || status FROM sync_queue"),
                  std::vector<std::string>{c.creation ? "create pending" : "update pending"});
        EXPECT_TRUE(run(queue->findOwnPending(100, tout)).empty()) << "held while the request lives";
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return ecriture.done(); }));
        const auto resultat = ecriture.value();
        // An empty message stands for success, so testing its first character chooses between the
        // two outcomes.
        if (*c.message) {
            ASSERT_TRUE(resultat.isFailure());
            EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.message));
        } else {
            ASSERT_FALSE(resultat.isFailure()) << resultat.failure()->message().toStdString();
        }
        // The inner query gives no row for a student that is gone; IFNULL turns that into an empty
        // string, which can be compared like the other expected values.
        EXPECT_EQ(scalar("SELECT IFNULL((SELECT lieu_naissance FROM eleves WHERE id = 'e1'), '')"), c.stocke);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), c.enFile);
        EXPECT_EQ(run(queue->findOwnPending(100, tout)).size(), std::string(c.enFile) == "1" ? 1u : 0u);
        // Sent without a matricule, the student must end up with the one the service gave, which
        // shows that its answer replaced the local copy.
        if (std::string(c.quoi) == "inscription acceptée")
            EXPECT_EQ(scalar("SELECT matricule FROM eleves WHERE id = 'e1'"), "26-0042");
    }
}

// A read from the service never replaces a student whose change waits: the page shows the store's
// copy, the change included, until the change is settled; the next read then brings the service's.
TEST_F(EleveRepository_, AReadFromTheServiceNeverHidesAWaitingChange) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo")));
    source->setOnline(false);
    ASSERT_FALSE(run(repo().archiver(QStringLiteral("e1"), StatutEleve::transfere)).isFailure());
    source->setOnline(true);
    Json auService = eleveJson("e1", "24-001", "Diallo");
    // Dosso marks the service's copy: wherever it appears, the service's student was used, and
    // Niamey means the store's.
    auService["lieuNaissance"] = "Dosso";
    server.on("GET", "/eleves/e1", Reply::json(200, auService));
    server.on("GET", "/eleves", Reply::json(Json::array({auService})));

    const auto lu = run(repository->obtenirParId(QStringLiteral("e1")));
    ASSERT_FALSE(lu.isFailure());
    // The stored student is returned whole: its waiting status is kept and the service's place of
    // birth is not mixed in.
    EXPECT_EQ(lu.value().statut, StatutEleve::transfere);
    EXPECT_EQ(lu.value().lieuNaissance, QStringLiteral("Niamey"));
    const auto liste = run(repository->rechercher({}));
    ASSERT_FALSE(liste.isFailure());
    // The list may come back from the store before its refresh has asked the service, so the test
    // waits for the request and then lets events run before looking at the store.
    ASSERT_TRUE(spinUntil([&] { return server.requestsTo("GET", "/eleves").size() == 1; }));
    drainEvents();
    EXPECT_EQ(scalar("SELECT statut || ' ' || lieu_naissance FROM eleves"), "transfere Niamey");

    // The change settled, the service's student comes back.
    run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
    const auto apres = run(repository->obtenirParId(QStringLiteral("e1")));
    ASSERT_FALSE(apres.isFailure());
    EXPECT_EQ(apres.value().lieuNaissance, QStringLiteral("Dosso"));
    // With nothing waiting, the service's student replaces the stored one in full: transfere gives
    // way to inscrit and Niamey to Dosso.
    EXPECT_EQ(scalar("SELECT statut || ' ' || lieu_naissance FROM eleves"), "inscrit Dosso");
}
