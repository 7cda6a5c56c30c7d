// The class data sources and repository over the stand-in web service, a store in a temporary
// folder, a switchable network and held answers; with the rules that keep the store truthful
// when the service refuses or sends what the store cannot hold.

#include "support/classes_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using ClasseDataSources = ClassesTest;
using ClasseRepository_ = ClassesTest;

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
    server.clearRequests();
    run(classesRepo().rechercher(FiltreClasses{.niveau = NiveauScolaire::sixieme}));
    EXPECT_EQ(server.requests().at(0).queryItems.queryItemValue(QStringLiteral("niveau")),
              QStringLiteral("college_6e"));
}

TEST_F(ClasseDataSources, ArchivingSendsTheIdAsOnePathSegment) {
    server.on("DELETE", "/classes/c%2F1", Reply::empty(204));
    run(classeRemote->supprimer(QStringLiteral("c/1"), false));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/classes/c%2F1"));
    EXPECT_EQ(server.requests()[0].query, QStringLiteral("forcer=false"));
}

TEST_F(ClasseDataSources, AnAssignmentAsksForTheInstalmentsAfterwardsAndIgnoresTheirFailure) {
    server.on("POST", "/classes/c1/affecter-eleves", Reply::json(200, {{"ok", true}}));
    server.on("POST", "/frais/echeanciers/generer", Reply::json(500, {{"message", "Panne"}}));
    run(classeRemote->affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1"), QStringLiteral("e2")}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, QStringLiteral("/classes/c1/affecter-eleves"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/frais/echeanciers/generer"));
    EXPECT_EQ(requests[1].json(), (Json{{"eleveIds", {"e1", "e2"}}}));
}

TEST_F(ClasseDataSources, AFailedAssignmentSendsNoInstalmentRequest) {
    server.on("POST", "/classes/c1/affecter-eleves", Reply::json(422, {{"message", "Refusé"}}));
    EXPECT_THROW(run(classeRemote->affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1")})),
                 http::HttpError);
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
}

TEST_F(ClasseDataSources, LocalRostersComeWithoutParentsAndADeletedClassLeavesItsIdOnStudents) {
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
    EXPECT_EQ(classe.effectifMax, 60);
    const Json body = server.requestsTo("POST", "/classes").at(0).json();
    EXPECT_TRUE(QString::fromStdString(body["id"].get<std::string>()).startsWith(QStringLiteral("cls_")));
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
    run(classeLocal->cacherClassesRecues(
        {classe("c1", "6e A"), classe("c2", std::string(51, 'x')), classe("c3", "6e B")}));
    EXPECT_EQ(column("SELECT id FROM classes ORDER BY id"), (std::vector<std::string>{"c1", "c3"}));
    const auto classes = run(classeLocal->obtenirClasses());
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].niveau, NiveauScolaire::sixieme);
}

TEST_F(ClasseRepository_, WithNoLocalClassTheCallerWaitsForTheWholeRefresh) {
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})).heldBy(gate));
    auto recherche = start(classesRepo(1ms).rechercher({}));
    ASSERT_TRUE(server.waitForRequests(1));
    drainEvents();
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
    const auto first = run(classesRepo(10ms).rechercher({}));
    EXPECT_EQ(idsOf(first.value()), std::vector<QString>{"c1"});
    // The answer is still held: the list came back without it (the request may still be on its way).
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return run(classeLocal->rechercher({})).size() == 2; }));
}

TEST_F(ClasseRepository_, AListRefusedToThisUserGivesTheRefusalNotTheStoredClasses) {
    run(classeLocal->cacherClasse(classe("c1")));
    server.on("GET", "/classes", Reply::json(403, {{"message", "Refus"}}));
    const auto result = run(classesRepo().rechercher({}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->message(), "Refus");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "1");
}

TEST_F(ClasseRepository_, ARefreshPrunesOnlyUnderItsOwnCriteria) {
    run(classeLocal->cacherClasse(classe("c1")));
    run(classeLocal->cacherClasse(classe("c2", "6e B")));
    run(classeLocal->cacherClasse(classe("old", "5e A", NiveauScolaire::cinquieme, false)));

    // Archived classes only: the service returns none, and no active class goes.
    server.on("GET", "/classes", Reply::json(Json::array()));
    EXPECT_TRUE(run(classesRepo().rechercher(FiltreClasses{.actif = false})).value().empty());
    EXPECT_EQ(column("SELECT id FROM classes ORDER BY id"), (std::vector<std::string>{"c1", "c2"}));

    // Every class: c2 is no longer on the service.
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})));
    EXPECT_EQ(idsOf(run(classes->rechercher({})).value()), std::vector<QString>{"c1"});
}

TEST_F(ClasseRepository_, OneClassComesFromTheStoreAtOnceAndIsRefreshedBehind) {
    run(classeLocal->cacherClasse(classe("c1", "6e A")));
    server.on("GET", "/classes/c1", Reply::json(classeJson("c1", "6e A bis")));
    const auto first = run(classesRepo().obtenirParId(QStringLiteral("c1")));
    EXPECT_EQ(first.value().nom, QStringLiteral("6e A"));
    ASSERT_TRUE(spinUntil([&] {
        return run(classeLocal->obtenirParId(QStringLiteral("c1")))->nom == QStringLiteral("6e A bis");
    }));
    EXPECT_EQ(run(classes->obtenirParId(QStringLiteral("c1"))).value().nom, QStringLiteral("6e A bis"));

    source->setOnline(false);
    const auto absente = run(classes->obtenirParId(QStringLiteral("jamais")));
    ASSERT_TRUE(absente.isFailure());
    EXPECT_EQ(absente.failure()->kindName(), QStringLiteral("NotFoundFailure"));
    EXPECT_EQ(absente.failure()->message(), QStringLiteral("Classe introuvable hors ligne."));
}

TEST_F(ClasseRepository_, AnUnreachableServiceGivesTheLocalRosterWithAWarning) {
    eleveLocal("e1", QStringLiteral("c1"));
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
    eleveLocal("e1", QStringLiteral("hors_ligne"));

    source->setOnline(true);
    server.on("GET", "/classes", Reply::json(Json::array({classeJson("c1")})));
    const auto list = run(classes->rechercher({}));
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
        const auto modifiee = run(classes->modifier(change));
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
        EXPECT_EQ(
            column("SELECT operation || ' ' || json_extract(payload, '$.nom') FROM sync_queue ORDER BY id"),
            (std::vector<std::string>{"create 6e A", "update 6e A bis"}));
        // The second waited behind the first: only the creation was sent.
        EXPECT_EQ(server.count("PUT", "/classes/c1"), 0);
        server.clearRequests();
    }
}

TEST_F(ClasseRepository_, ARefusedAssignmentPutsEveryStudentBackAndTheHeadCountsWithThem) {
    run(classeLocal->cacherClasse(classe("A", "6e A")));
    run(classeLocal->cacherClasse(classe("B", "6e B")));
    eleveLocal("sans", std::nullopt);
    eleveLocal("deB", QStringLiteral("B"));
    eleveLocal("autreB", QStringLiteral("B"));
    run(classeLocal->affecterEleves(QStringLiteral("B"), {QStringLiteral("deB")})); // counts B
    ASSERT_EQ(effectif("B"), "2");

    server.on("POST", "/classes/A/affecter-eleves",
              Reply::json(409, {{"message", "Conflit"}, {"details", {{"eleveIds", "Classe complète."}}}}));
    const auto result = run(
        classesRepo().affecterEleves(QStringLiteral("A"), {QStringLiteral("sans"), QStringLiteral("deB")}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(classeDe("sans"), "-");
    EXPECT_EQ(classeDe("deB"), "B");
    EXPECT_EQ(effectif("B"), "2");
    EXPECT_EQ(effectif("A"), "0");
}

TEST_F(ClasseRepository_, ARefusedArchiveLeavesTheClassActiveWhileNoAnswerKeepsItArchived) {
    run(classeLocal->cacherClasse(classe("c1")));
    run(classeLocal->cacherClasse(classe("c2")));
    server.on("DELETE", "/classes/c1", Reply::json(500, {{"message", "Panne"}}));
    server.on("DELETE", "/classes/c2", Reply::dropConnection());
    EXPECT_TRUE(run(classesRepo().supprimer(QStringLiteral("c1"), false)).isFailure());
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), "1");
    EXPECT_TRUE(run(classes->supprimer(QStringLiteral("c2"), false)).isFailure());
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c2'"), "0");
}

TEST_F(ClasseRepository_, AnArchiveOrAssignmentAcceptedWithAnUnreadableAnswerStands) {
    run(classeLocal->cacherClasse(classe("c1")));
    eleveLocal("e1", std::nullopt);
    server.on("DELETE", "/classes/c1", Reply::malformedJson(200));
    server.on("POST", "/classes/c1/affecter-eleves", Reply::malformedJson(200));
    EXPECT_FALSE(run(classesRepo().affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1")})).isFailure());
    EXPECT_EQ(classeDe("e1"), "c1");
    EXPECT_FALSE(run(classes->supprimer(QStringLiteral("c1"), false)).isFailure());
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'c1'"), "0");
}

TEST_F(ClasseRepository_, AssigningOfflineChangesTheStoreOnlyAndQueuesNothing) {
    run(classeLocal->cacherClasse(classe("c1")));
    eleveLocal("e1", std::nullopt);
    source->setOnline(false);
    ASSERT_FALSE(run(classesRepo().affecterEleves(QStringLiteral("c1"), {QStringLiteral("e1")})).isFailure());
    ASSERT_FALSE(run(classes->supprimer(QStringLiteral("c1"), false)).isFailure());
    EXPECT_EQ(classeDe("e1"), "c1");
    EXPECT_EQ(effectif("c1"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClasseRepository_, AnAcceptedCreationWhoseAnswerCannotBeReadStillSucceeds) {
    server.on("POST", "/classes", Reply::malformedJson(201));
    const auto result = run(classesRepo().creer(classe("c1", "6e A")));
    ASSERT_FALSE(result.isFailure());
    EXPECT_EQ(result.value().value.nom, QStringLiteral("6e A"));
    EXPECT_TRUE(warned(log, QStringLiteral("Réponse illisible du service pour la classe c1")));
    EXPECT_EQ(scalar("SELECT nom FROM classes WHERE id = 'c1'"), "6e A");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

TEST_F(ClasseRepository_, ARefreshLeavesOutAClassTheStoreCannotHoldAndStillPrunes) {
    run(classeLocal->cacherClasse(classe("partie")));
    const std::string longName(51, 'x');
    server.on("GET", "/classes",
              Reply::json(Json::array(
                  {classeJson("c1"), classeJson("c2", longName.c_str()), classeJson("c3", "6e C")})));
    const auto list = run(classesRepo().rechercher({}));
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
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "1");

    server.on("POST", "/classes", Reply::json(403, {{"message", "Non"}}));
    const auto refus = run(this->classes->creerClasse(QStringLiteral("2025-2026"), QStringLiteral("etab_1"),
                                                      QStringLiteral("primaire_cp"), QStringLiteral("CP C")));
    EXPECT_TRUE(refus.failure()->is<ForbiddenFailure>());
}

} // namespace
