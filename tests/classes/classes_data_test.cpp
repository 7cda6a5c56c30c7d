// The class data sources and repository over the stand-in web service, a store in a temporary
// folder, a switchable network and held answers; with the rules that keep the store truthful
// when the service refuses or sends what the store cannot hold.

#include "support/classes_fixture.h"

#include "core/school_register/eleve_mappers.h"

#include "framework/http/http_error.h"
#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using ClasseDataSources = ClassesTest;
class ClasseRepository_ : public ClassesTest {
protected:
    // Classes c1 and c2 ("6e B") in the store, with the head counts the service gave.
    std::pair<Classe, Classe> deuxClasses(int effectifC1, int effectifC2) {
        Classe c1 = classe("c1");
        c1.effectifActuel = effectifC1;
        run(classeLocal->cacherClasse(c1));
        Classe c2 = classe("c2", "6e B");
        c2.effectifActuel = effectifC2;
        run(classeLocal->cacherClasse(c2));
        // These are copies of what was stored, for a test that edits one and sends it back.
        return {c1, c2};
    }
};

// The comparison is by prefix because the warnings end with the detail of the error, which a test
// cannot fix in advance. An entry logged at another level does not count, even with the same text.
bool warned(const log::ScopedLogCapture& log, const QString& prefix) {
    const auto entries = log.entries();
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
        return e.level == log::Level::Warning && e.message.startsWith(prefix);
    });
}

TEST_F(ClasseDataSources, SearchQueryKeysComeInOrderWithTheLevelAsItsCode) {
    struct Case {
        ClasseSearchQuery query;
        const char* sent;
    };
    // The first case shows that the text is sent as typed: two spaces become %20%20 and are not
    // trimmed away. The second leaves out an empty text, and the third sends no query at all when
    // no criterion is set. The expected strings also fix the order of the keys.
    const std::vector<Case> cases{
        {{.q = QStringLiteral("  "),
          .niveau = QStringLiteral("college_6e"),
          .anneeAcademique = QStringLiteral("2025-2026"),
          .actif = false},
         "q=%20%20&niveau=college_6e&anneeAcademique=2025-2026&actif=false"},
        {{.q = QString(), .actif = true}, "actif=true"},
        {{}, ""},
    };
    server.on("GET", "/classes", Reply::json(Json::array()));
    for (const Case& c : cases) {
        server.clearRequests();
        run(classeRemote->rechercher(c.query));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].query.toStdString(), c.sent);
    }
    // The repository sends the filter's level by its code.
    source->setOnline(true);
    // Drops the request of the last case, so that index 0 is the repository's own.
    server.clearRequests();
    run(classesRepo().rechercher(FiltreClasses{.niveau = NiveauScolaire::sixieme}));
    EXPECT_EQ(server.requests().at(0).queryItems.queryItemValue(QStringLiteral("niveau")),
              QStringLiteral("college_6e"));
}

TEST_F(ClasseDataSources, ArchivingSendsTheIdAsOnePathSegment) {
    // The slash inside the id has to travel as %2F. Sent as it is, "c/1" would make two segments
    // and name another resource.
    server.on("DELETE", "/classes/c%2F1", Reply::empty(204));
    run(classeRemote->supprimer(QStringLiteral("c/1"), false));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/classes/c%2F1"));
    EXPECT_EQ(server.requests()[0].query, QStringLiteral("forcer=false"));
}

// The assignment's request moves the students alone: their instalments are a request of their own,
// which the write path sends after it (or queues behind it).
TEST_F(ClasseDataSources, AnAssignmentMovesTheStudentsAloneAndTheInstalmentsAreARequestOfTheirOwn) {
    server.on("POST", "/classes/c1/affecter-eleves", Reply::json(200, {{"ok", true}}));
    server.on("POST", "/frais/echeanciers/generer", Reply::json(500, {{"message", "Panne"}}));
    run(classeRemote->affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1"), QStringLiteral("e2")}));
    // The answer to the assignment does not set off the instalments by itself. A caller that
    // forgets the second request leaves the students without them.
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
    // The data source throws on a 500. Turning errors into failures or deferred changes is the
    // work of the repository above it.
    EXPECT_THROW(run(classeRemote->genererEcheances({{"eleveIds", {"e1", "e2"}}})), http::HttpError);
    EXPECT_EQ(server.requestsTo("POST", "/frais/echeanciers/generer").at(0).json(),
              (Json{{"eleveIds", {"e1", "e2"}}}));
}

TEST_F(ClasseDataSources, LocalRostersComeWithoutParentsAndADeletedClassLeavesItsIdOnStudents) {
    // The stored student does have a parent, so the empty list checked below shows that the roster
    // leaves parents out, not that there were none.
    Json e = eleveJson("e1", "24-001", "Diallo", "Awa", Json::array({parentJson("p1", "mere", true)}));
    e["classeId"] = "c1";
    run(local->cacherEleve(EleveDto::fromJson(e)));
    eleveLocal("e2", std::nullopt);
    run(classeLocal->cacherClasse(classe("c1")));

    const auto deClasse = run(classeLocal->obtenirElevesDeClasse(QStringLiteral("c1")));
    ASSERT_EQ(idsOf(deClasse), std::vector<QString>{"e1"});
    EXPECT_TRUE(deClasse[0].parents.empty());
    EXPECT_EQ(idsOf(run(classeLocal->obtenirElevesSansClasse(QStringLiteral("etab_1")))),
              std::vector<QString>{"e2"});

    // The deletion takes the class alone. e1 keeps "c1", so a reader of students must expect a
    // class id that no longer matches a stored class.
    run(classeLocal->supprimerDefinitivement(QStringLiteral("c1")));
    EXPECT_EQ(classeDe("e1"), "c1");
}

TEST_F(ClasseDataSources, QuickClassCreationMakesItsOwnClockId) {
    server.on("POST", "/classes",
              Reply::json(201, {{"id", "cls_x"},
                                {"nom", "CP B"},
                                {"niveau", "primaire_cp"},
                                {"anneeAcademique", "2025-2026"},
                                {"etablissementId", "etab_1"}}));
    const ClasseDto classe =
        run(classeRemote->creerClasse(QStringLiteral("2025-2026"), QStringLiteral("etab_1"),
                                      QStringLiteral("primaire_cp"), QStringLiteral("CP B")));
    // The answer holds no capacity, so 60 is the value that reading the record fills in.
    EXPECT_EQ(classe.effectifMax, 60);
    const Json body = server.requestsTo("POST", "/classes").at(0).json();
    EXPECT_TRUE(QString::fromStdString(body["id"].get<std::string>()).startsWith(QStringLiteral("cls_")));
    // mid(4) cuts off "cls_" and leaves the number. It may run ahead of the clock but never behind
    // it, hence the comparison by "at least".
    EXPECT_GE(QString::fromStdString(body["id"].get<std::string>()).mid(4).toLongLong(),
              clock.epochMilliseconds());
    EXPECT_EQ(body["niveau"], "primaire_cp");
    EXPECT_EQ(body.size(), 5u);
}

TEST_F(ClasseDataSources, ClassListSkipsARecordTheStoreRefusesAndKeepsTheOthers) {
    const auto classe = [](const char* id, const std::string& nom) {
        return ClasseDto::fromJson({{"id", id},
                                    {"nom", nom},
                                    {"niveau", "college_6e"},
                                    {"anneeAcademique", "2025-2026"},
                                    {"etablissementId", "etab_1"}});
    };
    // c2's name has 51 characters, one more than the store takes. The records are written one by
    // one in effect: the refusal of the second must neither undo c1 nor stop c3.
    run(classeLocal->cacherClassesRecues(
        {classe("c1", "6e A"), classe("c2", std::string(51, 'x')), classe("c3", "6e B")}));
    EXPECT_EQ(column("SELECT id FROM classes ORDER BY id"), (std::vector<std::string>{"c1", "c3"}));
    const auto classes = run(classeLocal->obtenirClasses());
    ASSERT_EQ(classes.size(), 2u);
    // The level arrived as the code "college_6e" and must come out of the store as the matching
    // level.
    EXPECT_EQ(classes[0].niveau, NiveauScolaire::sixieme);
}

TEST_F(ClasseRepository_, WithNoLocalClassTheCallerWaitsForTheWholeRefresh) {
    auto gate = std::make_shared<AnswerGate>();
    // The gate keeps the answer back until release(), which lets the test look at the caller while
    // the refresh is still under way.
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})).heldBy(gate));
    auto recherche = start(classesRepo(1ms).rechercher({}));
    ASSERT_TRUE(server.waitForRequests(1));
    drainEvents();
    // The wait is just 1 ms, yet the caller gets no empty list when it ends: with nothing stored,
    // there is nothing useful to give before the service has answered.
    EXPECT_FALSE(recherche.done());
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return recherche.done(); }));
    EXPECT_EQ(idsOf(recherche.value().value()), std::vector<QString>{"c1"});
}

TEST_F(ClasseRepository_, WithLocalClassesTheListComesBackWhenTheWaitEnds) {
    run(classeLocal->cacherClasse(classe("c1")));
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/classes",
              Reply::json(Json::array({classeJson("c1"), classeJson("c2", "6e B")})).heldBy(gate));
    // Here the store has c1, so the 10 ms bound the wait and the stored list is returned. c2 is
    // absent because the answer that brings it is still held.
    const auto first = run(classesRepo(10ms).rechercher({}));
    EXPECT_EQ(idsOf(first.value()), std::vector<QString>{"c1"});
    // The answer is still held: the list came back without it (the request may still be on its way).
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    gate->release();
    // The refresh outlives the call that started it: once released, its answer is written to the
    // store although nobody is waiting for it.
    ASSERT_TRUE(spinUntil([&] { return run(classeLocal->rechercher({})).size() == 2; }));
}

TEST_F(ClasseRepository_, AListRefusedToThisUserGivesTheRefusalNotTheStoredClasses) {
    run(classeLocal->cacherClasse(classe("c1")));
    server.on("GET", "/classes", Reply::json(403, {{"message", "Refus"}}));
    // A 403 is an answer, not an absence of one. Falling back on the store here would show this
    // user a list the service has just denied.
    const auto result = run(classesRepo().rechercher({}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->message(), "Refus");
    // The refusal concerns the reader, not the records, so the stored class is not removed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "1");
}

TEST_F(ClasseRepository_, ARefreshPrunesOnlyUnderItsOwnCriteria) {
    run(classeLocal->cacherClasse(classe("c1")));
    run(classeLocal->cacherClasse(classe("c2", "6e B")));
    run(classeLocal->cacherClasse(classe("old", "5e A", NiveauScolaire::cinquieme, false)));

    // Archived classes only: the service returns none, and no active class goes.
    server.on("GET", "/classes", Reply::json(Json::array()));
    // "old" is the stored class that matches the criterion and is missing from the answer, so it
    // goes. c1 and c2 are active: an answer about archived classes says nothing of them.
    EXPECT_TRUE(run(classesRepo().rechercher(FiltreClasses{.actif = false})).value().empty());
    EXPECT_EQ(column("SELECT id FROM classes ORDER BY id"), (std::vector<std::string>{"c1", "c2"}));

    // Every class: c2 is no longer on the service.
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})));
    // With no criterion the same absence counts against c2, which is removed.
    EXPECT_EQ(idsOf(run(classes->rechercher({})).value()), std::vector<QString>{"c1"});
}

// The list's answer on its way, a class created, edited or archived online and taken by the
// service: the answer, which does not know of it, removes it not. "6e Z", in the store before the
// request left and untouched since, goes.
TEST_F(ClasseRepository_, ARefreshRemovesNothingWrittenAfterItsRequestLeft) {
    struct Cas {
        const char* quoi;
        std::function<bool(ClasseRepositoryImpl&)> pendant;
        std::vector<std::string> restent;
    };
    // Success alone is not enough. A deferred change would have a queue entry, and that entry
    // protects its class by another rule than the one tested here.
    const auto reussi = [](const auto& resultat) {
        return resultat.isSuccess() && !resultat.value().deferred;
    };
    // The service's list names c1 alone. On a creation, c2 is new and stays while the untouched c3
    // goes. On an edit or an archive, c3 itself was written meanwhile and stays. c9 is never
    // written again and goes in each case.
    const std::vector<Cas> cas{
        {"création",
         [&](ClasseRepositoryImpl& r) { return reussi(run(r.creer(classe("c2", "6e B")))); },
         {"c1", "c2"}},
        {"modification",
         [&](ClasseRepositoryImpl& r) { return reussi(run(r.modifier(classe("c3", "6e C bis"), false))); },
         {"c1", "c3"}},
        {"archivage",
         [&](ClasseRepositoryImpl& r) { return reussi(run(r.supprimer(QStringLiteral("c3"), false))); },
         {"c1", "c3"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM classes")));
        for (const Classe& avant : {classe("c1", "6e A"), classe("c3", "6e C"), classe("c9", "6e Z")})
            run(classeLocal->cacherClasse(avant));
        // The rules of the previous case go first, with the gate they hold, so that this case is
        // answered by its own.
        server.clearRules();
        auto gate = std::make_shared<AnswerGate>();
        server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})).heldBy(gate));
        server.on("POST", "/classes", Reply::json(201, classeJson("c2", "6e B")));
        server.on("PUT", "/classes/c3", Reply::json(200, classeJson("c3", "6e C bis")));
        server.on("DELETE", "/classes/c3", Reply::empty(204));

        // The list waits for the whole refresh, pruning included.
        auto& r = classesRepo(60s);
        // The 60 s are there so as not to run out: if the wait ended early, the list would be done
        // before the pruning and the check at the end would read the store too soon.
        auto liste = start(r.rechercher({}));
        // The change must fall after the request has left, so the test first waits until the
        // server is holding it.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        ASSERT_TRUE(c.pendant(r));
        // An empty queue confirms that no waiting entry shields the class. What keeps it is the
        // moment of its writing alone.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return liste.done(); }));
        EXPECT_EQ(column("SELECT id FROM classes ORDER BY id"), c.restent);
    }
}

TEST_F(ClasseRepository_, OneClassComesFromTheStoreAtOnceAndIsRefreshedBehind) {
    run(classeLocal->cacherClasse(classe("c1", "6e A")));
    server.on("GET", "/classes/c1", Reply::json(classeJson("c1", "6e A bis")));
    // The caller gets the stored name at once although the service already has another one. The
    // new name shows in the store a little later, and in the next read.
    const auto first = run(classesRepo().obtenirParId(QStringLiteral("c1")));
    EXPECT_EQ(first.value().nom, QStringLiteral("6e A"));
    ASSERT_TRUE(spinUntil([&] {
        return run(classeLocal->obtenirParId(QStringLiteral("c1")))->nom == QStringLiteral("6e A bis");
    }));
    EXPECT_EQ(run(classes->obtenirParId(QStringLiteral("c1"))).value().nom, QStringLiteral("6e A bis"));

    // Offline, a class that was never stored cannot be found anywhere, which gives a failure with
    // its own text instead of an empty class.
    source->setOnline(false);
    const auto absente = run(classes->obtenirParId(QStringLiteral("jamais")));
    ASSERT_TRUE(absente.isFailure());
    EXPECT_EQ(absente.failure()->kindName(), QStringLiteral("NotFoundFailure"));
    EXPECT_EQ(absente.failure()->message(), QStringLiteral("Classe introuvable hors ligne."));
}

TEST_F(ClasseRepository_, AnUnreachableServiceGivesTheLocalRosterWithAWarning) {
    eleveLocal("e1", QStringLiteral("c1"));
    // The network still counts as up, so the request is really tried and fails on the connection.
    // This is the path between being offline, where nothing is sent, and being refused, where the
    // stored roster must not be given.
    server.close();
    const auto result = run(classesRepo().obtenirElevesDeClasse(QStringLiteral("c1")));
    ASSERT_FALSE(result.isFailure());
    EXPECT_EQ(idsOf(result.value()), std::vector<QString>{"e1"});
    EXPECT_TRUE(warned(log, QStringLiteral("Élèves de la classe : serveur injoignable, cache utilisé (")));
}

// ---- what keeps the store truthful ----

TEST_F(ClasseRepository_, AClassCreatedOfflineSurvivesARefreshUntilItIsSent) {
    source->setOnline(false);
    ASSERT_FALSE(run(classesRepo().creer(classe("hors_ligne", "6e Z"))).isFailure());
    EXPECT_EQ(scalar("SELECT entity_type || ':' || operation FROM sync_queue"), "classe:create");
    // A student already belongs to the class. Pruning it would leave him pointing at a class the
    // store no longer has.
    eleveLocal("e1", QStringLiteral("hors_ligne"));

    source->setOnline(true);
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})));
    const auto list = run(classes->rechercher({}));
    // The service does not name "hors_ligne", since it has never received it. The waiting creation
    // in the queue is what spares it from the pruning.
    EXPECT_EQ(idsOf(list.value()), (std::vector<QString>{"c1", "hors_ligne"}));
}

// A creation or change the service did not take is kept with its queue entry, deferred; one it
// refused leaves nothing; a change behind a waiting one of the class is queued unsent.
TEST_F(ClasseRepository_, ACreationOrChangeTheServiceDidNotTakeIsKeptAndQueued) {
    struct Cas {
        const char* quoi;
        Reply reponse;
        bool differe;
    };
    // A 503 and a cut connection leave the change undecided, so it waits. A 422 is a decision, so
    // nothing of the change may remain.
    const std::vector<Cas> cas{
        {"503", Reply::json(503, {{"message", "Maintenance"}}), true},
        {"connexion coupée", Reply::dropConnection(), true},
        {"422", Reply::json(422, {{"message", "Nom déjà pris."}}), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM classes")));
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        server.clearRules();
        server.on("POST", "/classes", c.reponse);
        server.onPrefix("PUT", "/classes/", c.reponse);
        const auto cree = run(classesRepo().creer(classe("c1", "6e A")));
        Classe change = classe("c1", "6e A bis");
        // In the deferred cases the creation is still waiting at this point, so this edit has to
        // line up behind it: sent first, it would name a class the service does not know.
        const auto modifiee = run(classes->modifier(change, false));
        if (!c.differe) {
            ASSERT_TRUE(cree.isFailure());
            EXPECT_EQ(cree.failure()->message(), QStringLiteral("Nom déjà pris."));
            ASSERT_TRUE(modifiee.isFailure());
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "0");
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
            continue;
        }
        ASSERT_FALSE(cree.isFailure()) << cree.failure()->message().toStdString();
        EXPECT_TRUE(cree.value().deferred);
        ASSERT_FALSE(modifiee.isFailure());
        EXPECT_TRUE(modifiee.value().deferred);
        EXPECT_EQ(scalar("SELECT nom FROM classes WHERE id = 'c1'"), "6e A bis");
        // The two entries are not merged. The creation keeps the name it was made with, and the
        // edit carries the new one after it, in the order of their ids.
        EXPECT_EQ(
            column("SELECT operation || ' ' || json_extract(payload, '$.nom') FROM sync_queue ORDER BY id"),
            (std::vector<std::string>{"create 6e A", "update 6e A bis"}));
        // The second waited behind the first: only the creation was sent.
        EXPECT_EQ(server.count("PUT", "/classes/c1"), 0);
        server.clearRequests();
    }
}

// An edit archives a class or brings it back only when the user turned its switch: otherwise
// neither its queue entry nor its request carries "actif", and the store keeps its own flag; the
// head count is the store's in any case.
TEST_F(ClasseRepository_, AnEditCarriesNoActiveFlagUnlessTheUserChangedIt) {
    // The store and the edit disagree on purpose: the class is archived here with one student,
    // while the edit below comes as active. Whatever the edit says of the flag must be ignored
    // until the user has turned the switch.
    Classe archivee = classe("c1", "6e A", NiveauScolaire::sixieme, false);
    archivee.effectifActuel = 1;
    run(classeLocal->cacherClasse(archivee));
    eleveLocal("e1", QStringLiteral("c1"));
    server.onPrefix("PUT", "/classes/", Reply::json(503, {{"message", "Maintenance"}}));
    Classe change = classe("c1", "6e A bis"); // as a form that read it active
    // The second argument tells whether the user turned the switch. With false, the edit's own
    // flag is neither stored nor sent.
    const auto modifiee = run(classesRepo().modifier(change, false));
    ASSERT_FALSE(modifiee.isFailure());
    EXPECT_TRUE(modifiee.value().deferred);
    // Name, flag and head count in turn: the name has changed, the class is still archived (0) and
    // its one student still counts.
    EXPECT_EQ(scalar("SELECT nom || ' ' || actif || ' ' || effectif_actuel FROM classes"), "6e A bis 0 1");
    const Json corps = server.requestsTo("PUT", "/classes/c1").at(0).json();
    EXPECT_FALSE(corps.contains("actif"));
    EXPECT_EQ(corps["nom"], "6e A bis");
    // In SQLite json_type gives NULL for a path that does not exist but the text 'null' for a JSON
    // null. The query therefore shows that the key is absent, not merely empty.
    EXPECT_EQ(scalar("SELECT json_type(payload, '$.actif') IS NULL FROM sync_queue"), "1");
    EXPECT_EQ(scalar("SELECT json_extract(payload, '$.nom') FROM sync_queue"), "6e A bis");

    // The user brings it back: the flag goes with the change, behind the first.
    change.nom = QStringLiteral("6e A ter");
    ASSERT_TRUE(run(classes->modifier(change, true)).value().deferred);
    EXPECT_EQ(scalar("SELECT nom || ' ' || actif || ' ' || effectif_actuel FROM classes"), "6e A ter 1 1");
    // The dash marks the first entry, which has no flag, and the true of the second reads as 1.
    // The later change does not rewrite the earlier entry.
    EXPECT_EQ(column("SELECT IFNULL(json_extract(payload, '$.actif'), '-') FROM sync_queue ORDER BY id"),
              (std::vector<std::string>{"-", "1"}));
    // With an entry still waiting, the next edit would be queued unsent and there would be no
    // request to look at.
    run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
    server.clearRequests();
    change.actif = false;
    run(classes->modifier(change, true));
    EXPECT_EQ(server.requestsTo("PUT", "/classes/c1").at(0).json()["actif"], false);
}

// While its request is under way a change is already on disk with its queue entry, held from this
// process's runs: a program killed then leaves it pending for the next run. The service's answer
// settles it; none lets it wait.
TEST_F(ClasseRepository_, AChangeUnderWayIsOnDiskWithItsEntryHeld) {
    struct Cas {
        const char* quoi;
        const char* methode;
        const char* chemin;
        std::function<QCoro::Task<bool>(ClasseRepositoryImpl&)> ecrire; // true: failed
        const char* surDisque;                                          // what the store holds meanwhile
    };
    // The writes give results of different types, so this brings them down to one answer a table
    // can hold. The task is taken by value and moved into the await, which keeps it alive as long
    // as this coroutine runs.
    const auto echoue = [](auto tache) -> QCoro::Task<bool> {
        auto resultat = co_await std::move(tache);
        co_return resultat.isFailure();
    };
    const std::vector<Cas> cas{
        {"création", "POST", "/classes",
         [echoue](ClasseRepositoryImpl& r) { return echoue(r.creer(classe("c9", "6e Z"))); },
         "SELECT nom FROM classes WHERE id = 'c9'"},
        {"archivage", "DELETE", "/classes/c1",
         [echoue](ClasseRepositoryImpl& r) { return echoue(r.supprimer(QStringLiteral("c1"), false)); },
         "SELECT 'actif ' || actif FROM classes WHERE id = 'c1'"},
        {"affectation", "POST", "/classes/c1/affecter-eleves",
         [echoue](ClasseRepositoryImpl& r) {
             return echoue(r.affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1")}));
         },
         "SELECT classe_id FROM eleves WHERE id = 'e1'"},
    };
    // These go with the cases above by position, so a case added or moved there needs the same
    // here.
    const std::vector<std::string> attendus{"6e Z", "actif 0", "c1"};
    // Says yes to whatever it is asked, so that an entry missing from the result is missing
    // because it is held and not because of its owner.
    const SyncQueueDao::UnownedAllowed tout = [](const QString&) { return true; };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const Cas& c = cas[i];
        SCOPED_TRACE(c.quoi);
        // Each case starts without an entry, with c1 active again and e1 without a class. An entry
        // left by the previous case would send the new change behind it and the gate would never
        // be reached.
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        run(classeLocal->cacherClasse(classe("c1")));
        eleveLocal("e1", std::nullopt);
        auto gate = std::make_shared<AnswerGate>();
        server.clearRules();
        server.on(QString::fromLatin1(c.methode), QString::fromLatin1(c.chemin),
                  Reply::json(503, {{"message", "Maintenance"}}).heldBy(gate));
        auto ecriture = start(c.ecrire(classesRepo()));
        // From here to the release the request is with the service and unanswered, which is the
        // moment the checks are about.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        EXPECT_EQ(scalar(c.surDisque), attendus[i]);
        EXPECT_EQ(scalar("SELECT status FROM sync_queue"), "pending");
        // The status on disk is "pending", yet a run of this process does not get the entry.
        // Taking it now would send the same change twice.
        EXPECT_TRUE(run(queue->findOwnPending(100, tout)).empty());
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return ecriture.done(); }));
        // The 503 did not decide the change, so the write ends as a success. The store keeps what
        // it already showed and the entry becomes free for the next run.
        EXPECT_FALSE(ecriture.value());
        EXPECT_EQ(scalar(c.surDisque), attendus[i]);
        EXPECT_EQ(run(queue->findOwnPending(100, tout)).size(), 1u);
    }
}

// A change the service refused puts the store back as it was, drops its queue entries and gives
// the service's own words, whatever the change.
TEST_F(ClasseRepository_, ARefusalRestoresTheStoreAndGivesTheServicesWords) {
    struct Cas {
        const char* quoi;
        std::function<QCoro::Task<QString>(ClasseRepositoryImpl&)> ecrire; // the failure's text
    };
    // An accepted change gives "(accepté)", which cannot equal the expected reason, so a refusal
    // passed over in silence fails the comparison below instead of reading a failure that is not
    // there.
    const auto refus = [](auto tache) -> QCoro::Task<QString> {
        auto resultat = co_await std::move(tache);
        co_return resultat.isFailure() ? resultat.failure()->message() : QStringLiteral("(accepté)");
    };
    const std::vector<Cas> cas{
        {"création", [refus](ClasseRepositoryImpl& r) { return refus(r.creer(classe("c9", "6e Z"))); }},
        {"modification",
         [refus](ClasseRepositoryImpl& r) { return refus(r.modifier(classe("c1", "6e A bis"), false)); }},
        {"archivage",
         [refus](ClasseRepositoryImpl& r) { return refus(r.supprimer(QStringLiteral("c1"), false)); }},
        {"affectation",
         [refus](ClasseRepositoryImpl& r) {
             return refus(
                 r.affecterEleves(QStringLiteral("c2"), {QStringLiteral("e1"), QStringLiteral("e2")}));
         }},
        {"retrait",
         [refus](ClasseRepositoryImpl& r) {
             return refus(r.desaffecterEleves(QStringLiteral("c1"), {QStringLiteral("e2")}));
         }},
    };
    // Classes and students come as one sorted list of lines, with the head counts, so a single
    // comparison before and after covers whatever a change could have touched, including rows it
    // should not have.
    const auto etat = [this] {
        return column(
            "SELECT 'classe ' || id || ' ' || nom || ' ' || actif || ' ' || effectif_actuel FROM classes "
            "UNION ALL SELECT 'eleve ' || id || ' ' || IFNULL(classe_id, '-') FROM eleves ORDER BY 1");
    };
    const QString motif = QStringLiteral("Vous n'avez pas le droit de modifier les classes.");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM classes")));
        // The count of 1 stands for e2, the one student of c1. Had it started out of step with the
        // students, moving e2 away and back would be harder to tell from an error.
        Classe c1 = classe("c1");
        c1.effectifActuel = 1;
        run(classeLocal->cacherClasse(c1));
        run(classeLocal->cacherClasse(classe("c2", "6e B")));
        eleveLocal("e1", std::nullopt);
        eleveLocal("e2", QStringLiteral("c1"));
        const auto avant = etat();
        server.clearRules();
        // The prefix also covers the assignment and removal paths below /classes, so one loop
        // refuses the five kinds of change.
        for (const char* methode : {"POST", "PUT", "DELETE"})
            server.onPrefix(QString::fromLatin1(methode), QStringLiteral("/classes"),
                            Reply::json(403, {{"message", motif.toStdString()}}));
        // What a refusal reads again: the records as the service holds them.
        server.on("GET", "/classes/c1", Reply::json(200, classeJson("c1", "6e A", "college_6e", "2025-2026", true, 1)));
        // The records served here equal the ones stored at the start, so reading them again leads
        // to the same state as undoing the change.
        server.on("GET", "/classes/c2", Reply::json(200, classeJson("c2", "6e B")));
        eleveServi("e1", std::nullopt);
        eleveServi("e2", QStringLiteral("c1"));
        // The text must come through word for word: no general message takes the place of the
        // reason the service gave.
        EXPECT_EQ(run(c.ecrire(classesRepo())), motif);
        EXPECT_EQ(etat(), avant);
        // This includes the entries that go with an assignment, such as the instalments of its
        // students.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
    }
}

// A class with a change on its way keeps the store's copy through every read of the service: the
// list, one class, the form's classes. Once its change is settled, the next read brings the
// service's record.
TEST_F(ClasseRepository_, AClassRefreshKeepsAClassWithAWaitingChange) {
    run(classeLocal->cacherClasse(classe("c1", "6e A")));
    source->setOnline(false);
    // The edit is made offline so that it stays in the queue. The three reads that follow are then
    // answered with the old name.
    ASSERT_TRUE(run(classesRepo().modifier(classe("c1", "6e A bis"), false)).value().deferred);
    source->setOnline(true);
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1", "6e A")})));
    server.on("GET", "/classes/c1", Reply::json(classeJson("c1", "6e A")));
    const auto nom = [this] { return scalar("SELECT nom FROM classes WHERE id = 'c1'"); };

    // The answer says "6e A", but taking it would hide the user's edit until it is sent, and then
    // bring it back.
    EXPECT_EQ(run(classes->rechercher({})).value().at(0).nom, QStringLiteral("6e A bis"));
    EXPECT_EQ(run(classes->obtenirClasses()).value().at(0).nom, QStringLiteral("6e A bis"));
    EXPECT_EQ(run(classes->obtenirParId(QStringLiteral("c1"))).value().nom, QStringLiteral("6e A bis"));
    // The single class is refreshed behind the call, so the test waits for that request before it
    // counts the next one.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/classes/c1") == 1; }));
    // An account the service has not granted the classes in this sign-in reads the class from the
    // service: the store's copy is given all the same.
    ClasseRepositoryImpl lecteur(
        classeRemote, classeLocal, connectivity, queue, 5000ms,
        std::make_shared<RecordAccess>(RecordReader{.userId = QStringLiteral("u1"),
                                                    .etablissementId = QStringLiteral("etab_1"),
                                                    .signIn = 1},
                                       db, api, connectivity));
    EXPECT_EQ(run(lecteur.obtenirParId(QStringLiteral("c1"))).value().nom, QStringLiteral("6e A bis"));
    // No waiting is needed this time: this reader asks the service before it answers, so the
    // second request is already recorded when the call returns.
    EXPECT_EQ(server.count("GET", "/classes/c1"), 2);
    EXPECT_EQ(nom(), "6e A bis");

    // Removing the entry stands for a settled change. With nothing waiting, the same answer that
    // was held off above is now written.
    run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
    run(classes->rechercher({}));
    EXPECT_EQ(nom(), "6e A");
}

// An assignment sends now the students whose earlier change does not wait, in one request; a
// student with a change on its way gets its entry behind it, unsent, and the assignment is told
// as waiting here.
TEST_F(ClasseRepository_, AnAssignmentSendsNowOnlyTheStudentsWithNoChangeWaiting) {
    run(classeLocal->cacherClasse(classe("c1")));
    eleveLocal("e1", std::nullopt);
    eleveLocal("e2", std::nullopt);
    // e1 already has a change on its way that has nothing to do with classes. The order is kept
    // for each student whatever the change is about, so this is enough to hold his assignment
    // back.
    run(queue->enqueue({.entityId = QStringLiteral("e1"),
                        .entityType = QStringLiteral("eleve"),
                        .operation = QStringLiteral("update"),
                        .payload = QStringLiteral(R"({"id":"e1","statut":"abandon"})")}));
    server.on("POST", "/classes/c1/affecter-eleves", Reply::json(200, {{"nombre", 1}}));
    server.on("POST", "/frais/echeanciers/generer", Reply::json(200, Json::object()));
    const auto affectation =
        run(classesRepo().affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1"), QStringLiteral("e2")}));
    ASSERT_FALSE(affectation.isFailure());
    // One waiting student is enough for the whole assignment to be told as deferred, although e2's
    // part has been taken by the service.
    EXPECT_TRUE(affectation.value().deferred);
    EXPECT_EQ(server.requestsTo("POST", "/classes/c1/affecter-eleves").at(0).json(),
              (Json{{"eleveIds", {"e2"}}}));
    // Each student's instalments follow its assignment: e2's are asked now, e1's wait behind it.
    EXPECT_EQ(server.requestsTo("POST", "/frais/echeanciers/generer").at(0).json(),
              (Json{{"eleveIds", {"e2"}}}));
    // The order matters: e1's older change, then his class, then his instalments. e2 left no
    // entry, since both of his requests were accepted.
    EXPECT_EQ(column("SELECT entity_type || ' ' || entity_id || ' ' || payload FROM sync_queue ORDER BY id"),
              (std::vector<std::string>{R"(eleve e1 {"id":"e1","statut":"abandon"})",
                                        R"(eleve e1 {"id":"e1","classeId":"c1"})",
                                        R"(echeancier e1 {"eleveIds":["e1"]})"}));
    // In the store the two students are alike: the move shows at once, whether it was sent or is
    // waiting.
    EXPECT_EQ(column("SELECT id || ' ' || classe_id FROM eleves ORDER BY id"),
              (std::vector<std::string>{"e1 c1", "e2 c1"}));
}

TEST_F(ClasseRepository_, ARefusedAssignmentPutsEveryStudentBackAndTheHeadCountsWithThem) {
    run(classeLocal->cacherClasse(classe("A", "6e A")));
    Classe b = classe("B", "6e B");
    // The count of 2 stands for deB and autreB. The second never moves, so B would drop to 1
    // during the assignment and has to be back at 2 after the refusal, while A goes from 0 to 2
    // and back.
    b.effectifActuel = 2;
    run(classeLocal->cacherClasse(b));
    eleveLocal("sans", std::nullopt);
    eleveLocal("deB", QStringLiteral("B"));
    eleveLocal("autreB", QStringLiteral("B"));

    // The refusal is for the assignment as a whole, so both students go back, each to his own
    // place: one to no class, the other to B.
    server.on("POST", "/classes/A/affecter-eleves",
              Reply::json(409, {{"message", "Conflit"}, {"details", {{"eleveIds", "Classe complète."}}}}));
    eleveServi("sans", std::nullopt);
    eleveServi("deB", QStringLiteral("B"));
    const auto result = run(
        classesRepo().affecterEleves(QStringLiteral("A"), {QStringLiteral("sans"), QStringLiteral("deB")}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(classeDe("sans"), "-");
    EXPECT_EQ(classeDe("deB"), "B");
    EXPECT_EQ(effectif("B"), "2");
    EXPECT_EQ(effectif("A"), "0");
    // The instalments that followed the refused assignment go with it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
}

// Offline moves change each class's head count by the students they move; a read of the service's
// counts, which do not hold those moves yet, keeps them while they wait: the list, one class, the
// form's classes. Once they are gone from the queue, the service's count stands as it comes.
TEST_F(ClasseRepository_, AHeadCountReadFromTheServiceKeepsTheMovesStillWaiting) {
    deuxClasses(3, 1);
    eleveLocal("e1", QStringLiteral("c1"));
    eleveLocal("e2", QStringLiteral("c1"));
    eleveLocal("e3", std::nullopt);
    source->setOnline(false);
    // c1 starts at 3 and c2 at 1. Moving e1 out of c1 gives 2 and 2, and adding e3, who had no
    // class, brings c2 to 3. The removal of e2 below then takes c1 to 1, hence "1 3".
    ASSERT_TRUE(
        run(classesRepo().affecterEleves(QStringLiteral("c2"), {QStringLiteral("e1"), QStringLiteral("e3")}))
            .value()
            .deferred);
    ASSERT_TRUE(
        run(classes->desaffecterEleves(QStringLiteral("c1"), {QStringLiteral("e2")})).value().deferred);
    const auto effectifs = [this] { return effectif("c1") + " " + effectif("c2"); };
    ASSERT_EQ(effectifs(), "1 3");

    source->setOnline(true);
    // Old rules are cleared first so that the list and the single class answer with the same
    // counts.
    const auto serviceCompte = [this](qint64 n1, qint64 n2) {
        server.clearRules();
        server.on("GET", "/classes",
                  Reply::json(Json::array({classeJson("c1", "6e A", "college_6e", "2025-2026", true, n1),
                                           classeJson("c2", "6e B", "college_6e", "2025-2026", true, n2)})));
        server.on("GET", "/classes/c2",
                  Reply::json(classeJson("c2", "6e B", "college_6e", "2025-2026", true, n2)));
    };
    // The service still counts 3 and 1. Applying the waiting moves, two out of c1 and two into c2,
    // must give 1 and 3 again. Taking the answer as it stands would bring back the students just
    // moved.
    serviceCompte(3, 1);
    ASSERT_FALSE(run(classes->rechercher({})).isFailure());
    EXPECT_EQ(effectifs(), "1 3") << "the list";
    ASSERT_FALSE(run(classes->obtenirClasses()).isFailure());
    EXPECT_EQ(effectifs(), "1 3") << "the form's classes";
    ASSERT_FALSE(run(classes->obtenirParId(QStringLiteral("c2"))).isFailure());
    // The single class is written behind the call. The test waits for its request and then lets
    // the answer reach the store, or the count would be read before it could have changed.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/classes/c2") == 1; }));
    drainEvents();
    EXPECT_EQ(effectifs(), "1 3") << "one class";

    // Sent and taken: the service counts them, and another computer's student too.
    run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
    // Here c2 goes from 3 to 4 through a student moved elsewhere. Had the moves been applied once
    // more, the result would be -1 and 6.
    serviceCompte(1, 4);
    ASSERT_FALSE(run(classes->rechercher({})).isFailure());
    EXPECT_EQ(effectifs(), "1 4");
}

// The student's own form moving him offline, and an offline enrolment into a class, count at once
// in the class they put him in and leave the one he left, as an assignment does; a read of the
// service's counts, which do not hold them yet, keeps them while they wait.
TEST_F(ClasseRepository_, AFormsMoveOrAnEnrolmentOfflineCountsAtOnceInItsClass) {
    // Builds the student as his form would send him, with an empty number and the class he is to
    // be in.
    const auto eleveEn = [](const char* id, const char* classeId) {
        Json e = eleveJson(id, "", "Nom");
        e["classeId"] = classeId;
        return EleveDtoMapper::toEntity(EleveDto::fromJson(e));
    };
    struct Cas {
        const char* quoi;
        std::function<void()> ecrire; // offline, from the form
        const char* effectifs;        // c1 then c2, the service counting 3 and 1
    };
    // Both cases start from 3 and 1. The edit takes e1 out of c1 and puts him in c2, giving 2 and
    // 2. The enrolment adds a new student to c2 and leaves c1 alone, giving 3 and 2.
    const std::vector<Cas> cas{
        {"modification",
         [&] {
             eleveLocal("e1", QStringLiteral("c1"));
             EXPECT_TRUE(run(repo().modifier(eleveEn("e1", "c2"))).value().deferred);
         },
         "2 2"},
        {"inscription", [&] { EXPECT_TRUE(run(repo().inscrire(eleveEn("e9", "c2"))).value().deferred); }, "3 2"},
    };
    const auto effectifs = [this] { return effectif("c1") + " " + effectif("c2"); };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // The student of the first case and his waiting move must both go, or the second case
        // would count them as well.
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        run(db->execute(QStringLiteral("DELETE FROM eleves")));
        deuxClasses(3, 1);
        source->setOnline(false);
        c.ecrire();
        EXPECT_EQ(effectifs(), c.effectifs);

        source->setOnline(true);
        server.clearRules();
        server.on("GET", "/classes",
                  Reply::json(Json::array({classeJson("c1", "6e A", "college_6e", "2025-2026", true, 3),
                                           classeJson("c2", "6e B", "college_6e", "2025-2026", true, 1)})));
        // The changes were made through the students' repository and are read here through the
        // classes' one. What links them is the store and the queue they share.
        ASSERT_FALSE(run(classesRepo().rechercher({})).isFailure());
        EXPECT_EQ(effectifs(), c.effectifs) << "read from the service";
    }
}

// An enrolment the service refuses takes the student out of the store and of his class's count.
TEST_F(ClasseRepository_, ARefusedEnrolmentLeavesItsClassCountAsItWas) {
    deuxClasses(3, 1);
    Json e = eleveJson("e9", "", "Nom");
    e["classeId"] = "c2";
    server.on("POST", "/eleves", Reply::json(409, {{"message", "Classe complète."}}));
    // After the refusal the student is looked up at the service, which does not know him: there is
    // no record to put back, so he leaves the store.
    server.on("GET", "/eleves/e9", Reply::json(404, {{"message", "Élève introuvable."}}));
    const auto inscription = run(repo().inscrire(EleveDtoMapper::toEntity(EleveDto::fromJson(e))));
    ASSERT_TRUE(inscription.isFailure());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves WHERE id = 'e9'"), "0");
    // The enrolment had brought the count from 1 to 2. The refusal must take that one student off
    // again.
    EXPECT_EQ(effectif("c2"), "1");
}

// A class's change refused while a move into the class, made before or after it, waits: the class
// goes back to its fields with the head count the move left, whether the service's copy (which
// does not count the move yet) was read, its read refused, or left unanswered.
TEST_F(ClasseRepository_, ARefusedClassChangeKeepsTheHeadCountOfAWaitingMove) {
    struct Cas {
        const char* quoi;
        // How the read made while putting the class back turns out. The service's copy has the old
        // count of 1, so even a good read cannot be stored as it comes.
        Reply lecture; // of the class, by the put-back
    };
    const std::vector<Cas> cas{
        {"copie lue", Reply::json(200, classeJson("c2", "6e B", "college_6e", "2025-2026", true, 1))},
        {"lecture refusée", Reply::json(403, {{"message", "Lecture refusée"}})},
        {"sans réponse", Reply::dropConnection()},
    };
    // Each of the three outcomes is run with the move after the rename and then before it. In one
    // order the store counted 1 at the moment of the rename, in the other already 2, and both must
    // end at 2.
    for (const auto& [c, deplacerAvant] : {std::pair{cas[0], false},
                                           {cas[1], false},
                                           {cas[2], false},
                                           {cas[0], true},
                                           {cas[1], true},
                                           {cas[2], true}}) {
        SCOPED_TRACE(std::string(c.quoi) + (deplacerAvant ? ", affectation avant" : ", affectation après"));
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        const Classe c2 = deuxClasses(2, 1).second;
        eleveLocal("e1", QStringLiteral("c1"));
        server.clearRules();
        server.on("GET", "/classes/c2", c.lecture);

        source->setOnline(false);
        const auto deplacer = [this] {
            ASSERT_TRUE(run(classesRepo().affecterEleves(QStringLiteral("c2"), {QStringLiteral("e1")}))
                            .value()
                            .deferred);
        };
        if (deplacerAvant)
            deplacer();
        // This copy was taken before any move, so it still counts 1. When the move came first,
        // saving the new name must not bring the old count back.
        Classe renommee = c2;
        renommee.nom = QStringLiteral("6e B bis");
        ASSERT_TRUE(run(classesRepo().modifier(renommee, false)).value().deferred);
        if (!deplacerAvant)
            deplacer();
        source->setOnline(true);

        // The filter leaves out the rows of the student and his instalments, which have other
        // types, so the rename is the single row found.
        const std::vector<SyncQueueRow> rows = run(db->select(
            db->syncQueueTable(), sql::eq(QStringLiteral("entity_type"), QStringLiteral("classe"))));
        ASSERT_EQ(rows.size(), 1u);
        // The refusal is made by hand from the queued row instead of being sent. That way the
        // rename is settled while the move stays in the queue, whatever a real run would have sent
        // along with it.
        RefusedChange refusee;
        refusee.entityType = rows[0].entityType();
        refusee.entityId = rows[0].entityId();
        refusee.operation = rows[0].operation();
        refusee.payload = nlohmann::ordered_json::parse(rows[0].payload()->toStdString());
        refusee.fromForm = true;
        refusee.rowId = rows[0].id();
        // What the store held before the change was saved with its entry. It is what the class can
        // be put back from when the service's copy cannot be read.
        refusee.before = nlohmann::ordered_json::parse(rows[0].heldBefore()->toStdString());
        run(classeSettlement(classeRemote, classeLocal)({refusee}, PutBackRules{}));

        EXPECT_EQ(scalar("SELECT nom FROM classes WHERE id = 'c2'"), "6e B");
        // c2 has its own student and e1, and c1 has lost one of its two. The counts follow the
        // waiting move although the name has gone back.
        EXPECT_EQ(effectif("c2") + " " + effectif("c1"), "2 1");
    }
}

// An archive the service refused puts the class back active, in the service's words; one it did
// not answer stays archived with its queue entry, told as deferred.
TEST_F(ClasseRepository_, ARefusedArchiveLeavesTheClassActiveWhileNoAnswerKeepsItArchivedAndQueued) {
    struct Cas {
        const char* quoi;
        Reply reponse;
        const char* refus; // the failure's text; none: deferred
        const char* actif;
        const char* enFile;
    };
    // A 409 is a decision: the class is active again (1) and the queue empty. A 500 is treated
    // like a cut connection: the class stays archived (0) and one entry waits.
    const std::vector<Cas> cas{
        {"409", Reply::json(409, {{"message", "La classe a encore des élèves."}}),
         "La classe a encore des élèves.", "1", "0"},
        {"500", Reply::json(500, {{"message", "Panne"}}), nullptr, "0", "1"},
        {"connexion coupée", Reply::dropConnection(), nullptr, "0", "1"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM sync_queue")));
        run(classeLocal->cacherClasse(classe("c1")));
        server.clearRules();
        server.on("DELETE", "/classes/c1", c.reponse);
        // After a refusal the class is read again, and the service still has it active.
        server.on("GET", "/classes/c1", Reply::json(200, classeJson("c1")));
        const auto archive = run(classesRepo().supprimer(QStringLiteral("c1"), false));
        if (c.refus) {
            ASSERT_TRUE(archive.isFailure());
            EXPECT_EQ(archive.failure()->message(), QString::fromUtf8(c.refus));
        } else {
            ASSERT_FALSE(archive.isFailure()) << archive.failure()->message().toStdString();
            EXPECT_TRUE(archive.value().deferred);
        }
        EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), c.actif);
        // An attempt that got no answer may leave its entry under either status. Both mean that
        // the change is still to be sent.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE status IN ('pending', 'failed')"), c.enFile);
    }
}

TEST_F(ClasseRepository_, AnArchiveOrAssignmentAcceptedWithAnUnreadableAnswerStands) {
    run(classeLocal->cacherClasse(classe("c1")));
    eleveLocal("e1", std::nullopt);
    // The status says that the change was taken, and the body cannot be parsed. Neither change
    // needs anything from the body, so the status decides.
    server.on("DELETE", "/classes/c1", Reply::malformedJson(200));
    server.on("POST", "/classes/c1/affecter-eleves", Reply::malformedJson(200));
    EXPECT_FALSE(run(classesRepo().affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1")})).isFailure());
    EXPECT_EQ(classeDe("e1"), "c1");
    EXPECT_FALSE(run(classes->supprimer(QStringLiteral("c1"), false)).isFailure());
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), "0");
    // Queuing the changes again would send the service something it has already done.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

// Archiving, assigning and removing offline are queued, each student's change under the student,
// and no refresh undoes them while they wait: not the class list, the class, the form's classes,
// the students' list, nor the rosters read from the service.
TEST_F(ClasseRepository_, ArchivingAndAssigningOfflineAreQueuedAndSurviveARefresh) {
    run(classeLocal->cacherClasse(classe("c1")));
    run(classeLocal->cacherClasse(classe("c2", "6e B")));
    eleveLocal("e1", std::nullopt);
    eleveLocal("e2", QStringLiteral("c1"));
    eleveLocal("e3", QStringLiteral("c1"));
    source->setOnline(false);
    // The archive is made first, so the moves that follow take students out of a class that is
    // itself waiting to be sent as archived.
    const auto archive = run(classesRepo().supprimer(QStringLiteral("c1"), false));
    ASSERT_FALSE(archive.isFailure());
    EXPECT_TRUE(archive.value().deferred);
    const auto affectation =
        run(classes->affecterEleves(QStringLiteral("c2"), {QStringLiteral("e1"), QStringLiteral("e2")}));
    ASSERT_FALSE(affectation.isFailure());
    EXPECT_TRUE(affectation.value().deferred);
    const auto retrait = run(classes->desaffecterEleves(QStringLiteral("c1"), {QStringLiteral("e3")}));
    ASSERT_FALSE(retrait.isFailure());
    EXPECT_TRUE(retrait.value().deferred);
    // The archive is queued as an update of the class with its flag off, not as a deletion. An
    // assignment gives an entry for each student and then one for his instalments. A removal sends
    // a null class and asks for no instalments.
    EXPECT_EQ(
        column("SELECT entity_type || ' ' || entity_id || ' ' || operation || ' ' || status || ' ' || "
               "payload FROM sync_queue ORDER BY id"),
        (std::vector<std::string>{R"(classe c1 update pending {"id":"c1","actif":false,"forcer":false})",
                                  R"(eleve e1 update pending {"id":"e1","classeId":"c2"})",
                                  R"(eleve e2 update pending {"id":"e2","classeId":"c2"})",
                                  R"(echeancier e1 create pending {"eleveIds":["e1"]})",
                                  R"(echeancier e2 create pending {"eleveIds":["e2"]})",
                                  R"(eleve e3 update pending {"id":"e3","classeId":null})"}));
    EXPECT_EQ(effectif("c2"), "2");
    // c1 was stored with a count of 0, and both e2 and e3 leave it. The count stops at 0 and does
    // not go down to -2.
    EXPECT_EQ(effectif("c1"), "0");
    EXPECT_TRUE(server.requests().empty());

    // Online, the service still has c1 active and the students where they were.
    source->setOnline(true);
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1"), classeJson("c2", "6e B")})));
    server.on("GET", "/classes/c1", Reply::json(classeJson("c1")));
    const auto eleveAvant = [](const char* id, const char* classeId) {
        Json e = eleveJson(id, id, "Nom");
        e["classeId"] = classeId ? Json(classeId) : Json(nullptr);
        return e;
    };
    // The service answers as if nothing had been moved, by the criterion in the query: e2 and e3
    // in c1, nobody in c2, e1 without a class, and the three of them when no class is asked for.
    server.handle([eleveAvant](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "GET" || r.path != "/eleves")
            return std::nullopt;
        const QString classeId = r.queryItems.queryItemValue(QStringLiteral("classeId"));
        if (classeId == QStringLiteral("c1"))
            return Reply::json(Json::array({eleveAvant("e2", "c1"), eleveAvant("e3", "c1")}));
        if (classeId == QStringLiteral("c2"))
            return Reply::json(Json::array());
        if (r.queryItems.hasQueryItem(QStringLiteral("sansClasse")))
            return Reply::json(Json::array({eleveAvant("e1", nullptr)}));
        return Reply::json(
            Json::array({eleveAvant("e1", nullptr), eleveAvant("e2", "c1"), eleveAvant("e3", "c1")}));
    });
    ASSERT_FALSE(run(classes->rechercher({})).isFailure());
    ASSERT_FALSE(run(classes->obtenirClasses()).isFailure());
    EXPECT_FALSE(run(classes->obtenirParId(QStringLiteral("c1"))).value().actif);
    // This read is the one that goes on behind its call, so the test waits for it before looking
    // at what the reads left in the store.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/classes/c1") == 1; }));
    ASSERT_FALSE(run(repo().rechercher({})).isFailure());
    drainEvents();
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), "0");
    EXPECT_EQ(column("SELECT id || ' ' || IFNULL(classe_id, '-') FROM eleves ORDER BY id"),
              (std::vector<std::string>{"e1 c2", "e2 c2", "e3 -"}));

    // The answers are corrected by the waiting moves in both directions. c2 comes back empty from
    // the service and yet gives e1 and e2, while c1 comes back with two students and gives none.
    EXPECT_EQ(idsOf(run(classes->obtenirElevesDeClasse(QStringLiteral("c2"))).value()),
              (std::vector<QString>{"e1", "e2"}));
    EXPECT_TRUE(run(classes->obtenirElevesDeClasse(QStringLiteral("c1"))).value().empty());
    // The service names e1 here, who has since been assigned. e3, removed from his class offline,
    // takes his place.
    EXPECT_EQ(idsOf(run(classes->obtenirElevesSansClasse(QStringLiteral("etab_1"))).value()),
              std::vector<QString>{"e3"});
    // Reading must not settle anything: the six changes are still to be sent.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "6");
}

TEST_F(ClasseRepository_, AnAcceptedCreationWhoseAnswerCannotBeReadStillSucceeds) {
    server.on("POST", "/classes", Reply::malformedJson(201));
    const auto result = run(classesRepo().creer(classe("c1", "6e A")));
    ASSERT_FALSE(result.isFailure());
    // Since the answer gives no class, the result is the one that was sent. Treating this as a
    // failure would invite the user to create the class a second time.
    EXPECT_EQ(result.value().value.nom, QStringLiteral("6e A"));
    EXPECT_TRUE(
        warned(log, QStringLiteral("Réponse illisible du service pour l'enregistrement de la classe c1")));
    EXPECT_EQ(scalar("SELECT nom FROM classes WHERE id = 'c1'"), "6e A");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

TEST_F(ClasseRepository_, ARefreshLeavesOutAClassTheStoreCannotHoldAndStillPrunes) {
    // "partie" is in the store but not in the answer. A refused record could have stopped the
    // refresh before the pruning, and this class would then still be listed.
    run(classeLocal->cacherClasse(classe("partie")));
    const std::string longName(51, 'x');
    server.on("GET", "/classes",
              Reply::json(Json::array(
                  {classeJson("c1"), classeJson("c2", longName.c_str()), classeJson("c3", "6e C")})));
    const auto list = run(classesRepo().rechercher({}));
    // c2 is named by the service and missing from the list, since its name is one character too
    // long. Its neighbours are kept and the log tells what was left out.
    EXPECT_EQ(idsOf(list.value()), (std::vector<QString>{"c1", "c3"}));
    EXPECT_TRUE(warned(log, QStringLiteral("Classe c2 refusée par la base locale : ")));
}

TEST_F(ClasseRepository_, ClassesForTheFormRefreshWithinTheWaitAndQuickClassesAreNotCached) {
    server.on("GET", "/classes",
              Reply::json(Json::array({{{"id", "c1"},
                                        {"nom", "6e A"},
                                        {"niveau", "college_6e"},
                                        {"anneeAcademique", "2025-2026"},
                                        {"etablissementId", "etab_1"}}})));
    // This local name hides the fixture's repository, which is why the calls below go through
    // this->classes.
    const auto classes = run(classesRepo().obtenirClasses());
    ASSERT_EQ(classes.value().size(), 1u);
    EXPECT_EQ(classes.value()[0].niveau, NiveauScolaire::sixieme);

    server.on("POST", "/classes",
              Reply::json(201, {{"id", "cls_1"},
                                {"nom", "CP B"},
                                {"niveau", "primaire_cp"},
                                {"anneeAcademique", "2025-2026"},
                                {"etablissementId", "etab_1"}}));
    const auto cree = run(this->classes->creerClasse(QStringLiteral("2025-2026"), QStringLiteral("etab_1"),
                                                     QStringLiteral("primaire_cp"), QStringLiteral("CP B")));
    EXPECT_EQ(cree.value().niveau, NiveauScolaire::cp);
    // The one row is c1, read for the form. The quick class was given to the caller but not
    // written to the store.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "1");

    server.on("POST", "/classes", Reply::json(403, {{"message", "Non"}}));
    const auto refus = run(this->classes->creerClasse(QStringLiteral("2025-2026"), QStringLiteral("etab_1"),
                                                      QStringLiteral("primaire_cp"), QStringLiteral("CP C")));
    // The failure's type tells the caller that the right is missing, which no new attempt would
    // change.
    EXPECT_TRUE(refus.failure()->is<ForbiddenFailure>());
}

} // namespace
