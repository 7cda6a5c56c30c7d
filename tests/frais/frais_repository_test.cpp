// The offline-first fees repository over the stand-in web service, a store in a temporary folder,
// a switchable network and a fixed clock.

#include "support/frais_data_fixture.h"

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using FraisRepo = FraisDataTest;

// Gives a query's result as one string, each value followed by a semicolon, so a single comparison
// checks the values, their number and their order. No row gives an empty string and one row gives
// "x;". Callers that want several columns join them with '|' in the SQL, and those that expect
// several rows add ORDER BY.
std::string rowsOf(FraisRepo& t, const std::string& sql) {
    std::string out;
    for (const std::string& v : t.column(sql))
        out += v + ";";
    return out;
}

// Setting source->up to false is how these tests go offline. The repository must then do alone
// what the service would have done: give an id and a receipt number, store the payment and leave
// an entry for later.
TEST_F(FraisRepo, AnOfflinePaymentGetsLocalNumbersAndOneQueueRowWithItsStoredJson) {
    source->up = false;
    const auto result = run(repo().enregistrerPaiement(paiement()));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().deferred);
    const Paiement p = result.value().value;
    EXPECT_TRUE(p.id.startsWith("pmt_"));
    EXPECT_TRUE(p.numeroRecu.startsWith("PROV-"));
    // The expected text ends after one semicolon, so a second queue row would fail the comparison
    // as surely as a wrong operation would.
    EXPECT_EQ(rowsOf(*this, "SELECT entity_id || '|' || entity_type || '|' || operation FROM sync_queue"),
              p.id.toStdString() + "|paiement|create;");
    const auto stockes = run(local->obtenirPaiementsEleve(QStringLiteral("e1"), QStringLiteral("2025-2026")));
    ASSERT_EQ(stockes.size(), 1u);
    // The payload is compared with the JSON of the payment returned to the caller, so it must
    // already carry the generated id and number. The count of 19 keys is checked apart, because a
    // field lost from paiementJson would be missing on both sides of the equality below.
    const Json payload = Json::parse(scalar("SELECT payload FROM sync_queue"));
    EXPECT_EQ(payload.size(), 19u);
    EXPECT_EQ(payload, paiementJson(p));
    EXPECT_EQ(stockes[0].numeroRecu, p.numeroRecu);
    // With the network off the request must not even be tried, so the server, which is up, has
    // seen nothing.
    EXPECT_TRUE(server.requests().empty());
}

// The prefixes pmt_ and PROV- belong to values made up for blank fields. A payment that arrives
// with p1 and R-7 must come out with both unchanged, even with the network off.
TEST_F(FraisRepo, APaymentWhoseIdIsSetKeepsItAndItsNumber) {
    source->up = false;
    const auto result = run(repo().enregistrerPaiement(paiement("p1", "R-7")));
    EXPECT_EQ(result.value().value.id, "p1");
    EXPECT_EQ(result.value().value.numeroRecu, "R-7");
}

// The clock gives the same time to both calls, so an id or a number drawn from the time alone
// would collide. The count of two rows shows that the second payment did not replace the first.
TEST_F(FraisRepo, PaymentsUnderAFrozenClockGetDistinctIdsAndNumbers) {
    source->up = false;
    const Paiement a = run(repo().enregistrerPaiement(paiement())).value().value;
    const Paiement b = run(repo().enregistrerPaiement(paiement())).value().value;
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.numeroRecu, b.numeroRecu);
    EXPECT_EQ(scalar("SELECT count(*) FROM paiements"), "2");
}

TEST_F(FraisRepo, OnlineTheServiceReceiptNumberIsStoredAndReturnedUnderOneRow) {
    // The handler sends the request's own body back with only the id and the receipt number
    // replaced, so what the test finds changed comes from the service. It declines other paths by
    // returning nullopt.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/frais/paiements")
            return std::nullopt;
        Json answer = r.json();
        answer["id"] = "srv-1";
        answer["numeroRecu"] = "REC-2025-0001";
        return Reply::json(201, answer);
    });
    const auto result = run(repo().enregistrerPaiement(paiement()));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.value().deferred);
    EXPECT_EQ(result.value().value.id, "srv-1");
    EXPECT_EQ(result.value().value.numeroRecu, "REC-2025-0001");
    // The store must hold the payment under the service's id only: a row left under a local id
    // would appear as a second entry. The allocations must follow to srv-1 too, or they would
    // point to a payment that is not there.
    EXPECT_EQ(rowsOf(*this, "SELECT id || '|' || numero_recu FROM paiements"), "srv-1|REC-2025-0001;");
    EXPECT_EQ(rowsOf(*this, "SELECT paiement_id FROM imputations_paiements"), "srv-1;");
    EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "0");
}

TEST_F(FraisRepo, AnAcceptedPaymentWithAnUnreadableAnswerKeepsItsProvisionalNumberUnqueued) {
    // The status 201 says the payment was taken, but the body cannot be read as a payment: its id
    // is a number and the other fields are absent. The result is a success that is not deferred,
    // since a queue entry would send an accepted payment a second time.
    server.on("POST", "/frais/paiements", Reply::json(201, {{"id", 12}}));
    const auto result = run(repo().enregistrerPaiement(paiement()));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.value().deferred);
    EXPECT_TRUE(result.value().value.numeroRecu.startsWith("PROV-"));
    EXPECT_EQ(rowsOf(*this, "SELECT numero_recu FROM paiements"),
              result.value().value.numeroRecu.toStdString() + ";");
    EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "0");
}

// A refusal is given in the service's own words.
TEST_F(FraisRepo, ARefusedPaymentLeavesNoRowAndNoQueueEntry) {
    // A 400 is a final answer, unlike the statuses of the next test. The payment, its allocations
    // and its queue entry must therefore all be gone, while the message is passed on unchanged.
    server.on("POST", "/frais/paiements", Reply::json(400, {{"message", "Montant incohérent"}}));
    const auto result = run(repo().enregistrerPaiement(paiement()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure()->is<ServerFailure>());
    EXPECT_EQ(result.failure()->message(), "Montant incohérent");
    EXPECT_EQ(scalar("SELECT count(*) FROM paiements"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM imputations_paiements"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "0");
}

// These statuses, and a service that cannot be reached, do not settle the payment's fate. It is
// kept with a provisional number and one queue entry, and the caller is told of a deferred
// success.
TEST_F(FraisRepo, UnansweredOrRetryablePaymentsAreQueuedSuccesses) {
    for (const int status : {401, 429, 503}) {
        SCOPED_TRACE(status);
        // The rules are cleared so that each status is the only answer on offer. The store and the
        // queue are not emptied between rounds, which is why the count below filters on the
        // payment's id.
        server.clearRules();
        server.on("POST", "/frais/paiements", Reply::json(status, {{"message", "plus tard"}}));
        const auto result = run(repo().enregistrerPaiement(paiement()));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value().deferred);
        EXPECT_TRUE(result.value().value.numeroRecu.startsWith("PROV-"));
        EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue WHERE entity_id = '" +
                         result.value().value.id.toStdString() + "'"),
                  "1");
    }
    EXPECT_TRUE(logged(QStringLiteral("Enregistrement du paiement pmt_")));
    // The address is read before the server closes, then used again once nobody listens on it. The
    // network switch stays on, so this is a failed connection and not the offline path.
    const QString ferme = server.baseUrl();
    server.close();
    connect(10s, ferme);
    const auto result = run(repo().enregistrerPaiement(paiement()));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().deferred);
    // Three payments from the loop and one from the closed address make four in each table, so
    // none was lost or entered twice.
    EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "4");
    EXPECT_EQ(scalar("SELECT count(*) FROM paiements"), "4");
}

// A payment taken online and a validation sent online are in the queue, held from this process's
// runs, while their request is under way: accepted or refused the entry goes (a refused payment
// with its row, a refused validation put back), unanswered it stays once, for a run.
TEST_F(FraisRepo, APaymentOrItsValidationIsQueuedWhileItsRequestIsUnderWay) {
    // One outcome of the held request. enFile is text because it is compared directly with the
    // count read from the database; "1" also means that the result is deferred and that the entry
    // can be picked up afterwards.
    struct Cas {
        const char* quoi;
        int statut;
        bool echec;
        const char* enFile; // rows left
    };
    const std::vector<Cas> cas{
        {"accepté", 201, false, "0"}, {"refusé", 400, true, "0"}, {"503", 503, false, "1"}};
    // This predicate accepts whatever it is asked about. When findOwnPending returns nothing while
    // the request is held, the predicate cannot be the cause, so the entry itself must be
    // withheld.
    const SyncQueueDao::UnownedAllowed tout = [](const QString&) { return true; };
    for (const bool validation : {false, true}) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(validation ? "validation " : "paiement ") + c.quoi);
            // All six rounds use the same payment id p1 and count whole tables, so each must start
            // from empty ones. The allocations go before the payments they refer to.
            run(db->run([](sql::Connection& cx) {
                cx.execute(QStringLiteral("DELETE FROM sync_queue"));
                cx.execute(QStringLiteral("DELETE FROM imputations_paiements"));
                cx.execute(QStringLiteral("DELETE FROM paiements"));
            }));
            // A validation needs a payment to act on. It is written straight to the store, so it
            // brings no queue entry of its own and the one seen later can only be the
            // validation's.
            if (validation)
                run(local->cacherPaiement(paiement("p1", "R-1")));
            auto gate = std::make_shared<AnswerGate>();
            server.clearRules();
            const Json corps =
                c.statut < 300 ? paiementJson(paiement("p1", "R-1")) : Json{{"message", "Non"}};
            // The gate keeps the answer back until release(), which opens the window this test
            // looks into. The prefix rule serves both the creation and the validation, whose path
            // begins the same way.
            server.onPrefix("POST", "/frais/paiements", Reply::json(c.statut, corps).heldBy(gate));
            // What a refused validation reads again: the payment as the service holds it.
            server.onPrefix("GET", "/frais/paiements", Reply::json(200, Json::array({paiementJson(paiement("p1", "R-1"))})));

            // start() is used here because run() waits for the result, and the result needs an
            // answer that this same test releases further down.
            auto envoi = start(validation ? repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2"))
                                          : repo().enregistrerPaiement(paiement("p1", "PROV-1")));
            // The queue is looked at only once the request is held at the server. Earlier, the
            // checks below could pass or fail by timing alone.
            ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
            // The row reads as pending in the table, yet findOwnPending must not return it. The
            // hold therefore does not show in the status column, and a run started now would not
            // send the change twice.
            EXPECT_EQ(rowsOf(*this, "SELECT operation || '|' || status FROM sync_queue"),
                      validation ? "update|pending;" : "create|pending;");
            EXPECT_TRUE(run(queue->findOwnPending(100, tout)).empty());
            gate->release();
            ASSERT_TRUE(spinUntil([&] { return envoi.done(); }));
            EXPECT_EQ(envoi.value().isFailure(), c.echec);
            if (!c.echec)
                EXPECT_EQ(envoi.value().value().deferred, std::string(c.enFile) == "1");
            EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), c.enFile);
            // Once the answer is in, the hold must be lifted as well: after a 503 the entry is
            // offered to a run, while in the other two cases there is no entry left to offer.
            EXPECT_EQ(run(queue->findOwnPending(100, tout)).size(), std::string(c.enFile) == "1" ? 1u : 0u);
            // A refused validation goes back to "enregistre", while an accepted or unanswered one
            // stays "valide". For a new payment the same outcomes show in the row count: 0 when
            // refused, otherwise 1.
            if (validation)
                EXPECT_EQ(scalar("SELECT statut FROM paiements"), c.echec ? "enregistre" : "valide");
            else
                EXPECT_EQ(scalar("SELECT count(*) FROM paiements"), c.echec ? "0" : "1");
        }
    }
}

// A status change never overtakes an earlier waiting change of the payment, its creation or an
// update: it goes into the queue behind it, unsent.
TEST_F(FraisRepo, AStatusChangeBehindAWaitingUpdateIsQueuedUnsent) {
    // The payment starts in the store without a queue entry, and the offline validation adds the
    // first one. Were the cancellation sent at once when the network returns, the older validation
    // would reach the service after it and leave the payment validated.
    run(local->cacherPaiement(paiement("p1", "R-1")));
    source->up = false;
    ASSERT_TRUE(run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2"))).isSuccess());
    source->up = true;
    // The payment id comes last here but first in validerPaiement. All the arguments are strings,
    // so swapping them would compile without a warning.
    const auto annule = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                                   QStringLiteral("p1")));
    ASSERT_TRUE(annule.isSuccess());
    EXPECT_TRUE(annule.value().deferred);
    EXPECT_EQ(annule.value().value.statut, StatutPaiement::annule);
    EXPECT_TRUE(server.requests().empty());
    // Ordering by the queue's id gives the order in which the changes were made, and each payload
    // holds the status of its own change: the second entry does not rewrite the first.
    EXPECT_EQ(rowsOf(*this, "SELECT json_extract(payload, '$.statut') FROM sync_queue ORDER BY id"),
              "valide;annule;");
}

// The schedule with a blank id is a creation and receives an id starting with grille_. The one
// named g9 is an update, accepted although the test has not put g9 in the store beforehand.
TEST_F(FraisRepo, OfflineSchedulesAreQueuedCreateOrUpdate) {
    source->up = false;
    const auto creee = run(repo().creerGrille(grille("", "c1")));
    ASSERT_TRUE(creee.isSuccess());
    EXPECT_TRUE(creee.value().deferred);
    EXPECT_TRUE(creee.value().value.id.startsWith("grille_"));
    const auto modifiee = run(repo().modifierGrille(grille("g9", "c1")));
    ASSERT_TRUE(modifiee.isSuccess());
    EXPECT_TRUE(modifiee.value().deferred);
    // Each followed by the generation of its class's instalments, under the schedule.
    const std::string id = creee.value().value.id.toStdString();
    EXPECT_EQ(
        rowsOf(*this,
               "SELECT entity_id || '|' || entity_type || '|' || operation FROM sync_queue ORDER BY id"),
        id + "|grille|create;" + id + "|echeancier|create;g9|grille|update;g9|echeancier|create;");
    // Four rows are expected, two per schedule, so index 2 is the update of g9 and index 3 the
    // generation that follows it. The generation's payload holds only the class, although its
    // entry is filed under the schedule's id.
    const auto payloads = column("SELECT payload FROM sync_queue ORDER BY id");
    EXPECT_EQ(Json::parse(payloads.at(2)), grilleJson(grille("g9", "c1")));
    EXPECT_EQ(Json::parse(payloads.at(3)), Json({{"classeId", "c1"}}));
    // The comparison gives 1 for a row whose key is 'grille', the separator character 31 and the
    // entity id. DISTINCT folds the four rows into a single "1;" if all agree, and one different
    // key would add "0;". The instalment entries thus share the key of their schedule.
    EXPECT_EQ(rowsOf(*this, "SELECT DISTINCT record_key = 'grille' || char(31) || entity_id FROM sync_queue"), "1;");
}

// A refusal gives the service's own words and undoes the local change; a request the service
// leaves unanswered keeps the schedule here with its entry, told as deferred, never as a failure.
TEST_F(FraisRepo, RefusedSchedulesGiveTheServicesWordsAndUnansweredOnesWait) {
    struct Case {
        Reply reply;
        const char* kind;
        const char* message;
    };
    // The kind follows the status: 422 gives SERVER_ERROR, 403 FORBIDDEN and 404 NOT_FOUND. The
    // second case has no message in its body, so the general text "Erreur serveur" takes its
    // place.
    const std::vector<Case> cases{
        {Reply::json(422, {{"message", "Une grille existe déjà pour cette classe."}}), "SERVER_ERROR",
         "Une grille existe déjà pour cette classe."},
        {Reply::json(422, Json::object()), "SERVER_ERROR", "Erreur serveur"},
        {Reply::json(403, {{"message", "Accès réservé à la comptabilité."}}), "FORBIDDEN",
         "Accès réservé à la comptabilité."},
        {Reply::json(404, {{"message", "Classe introuvable."}}), "NOT_FOUND", "Classe introuvable."},
    };
    // The short limit serves the last part of the test, where the service gives no answer and the
    // call has to give up by itself.
    connect(300ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        server.clearRules();
        server.on("POST", "/frais/grilles", c.reply);
        const auto result = run(repo().creerGrille(grille("", "c1")));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->code(), c.kind);
        EXPECT_EQ(result.failure()->message(), QString::fromUtf8(c.message));
    }
    // Counted after all four refusals, so a single schedule or entry left behind by any of them
    // would show.
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_tarifaires"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "0");

    server.clearRules();
    server.on("POST", "/frais/grilles", Reply::noAnswer());
    const auto attendue = run(repo().creerGrille(grille("", "c1")));
    // The message after << is evaluated only when the assertion fails, so failure() is not read on
    // a success. The same form is used in later tests.
    ASSERT_TRUE(attendue.isSuccess()) << attendue.failure()->message().toStdString();
    EXPECT_TRUE(attendue.value().deferred);
    const std::string id = attendue.value().value.id.toStdString();
    // The creation was tried and got no answer, so its entry is marked failed. The generation of
    // instalments depends on it and has not been tried, so it is still pending.
    EXPECT_EQ(rowsOf(*this, "SELECT entity_type || '|' || entity_id || '|' || operation || '|' || status FROM "
                            "sync_queue ORDER BY id"),
              "grille|" + id + "|create|failed;echeancier|" + id + "|create|pending;");
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_tarifaires"), "1");
}

TEST_F(FraisRepo, ARefusedCreationLeavesNoScheduleAndARefusedChangeBringsThePreviousLinesBack) {
    // Both tables are checked, because lines that outlived their refused schedule would not show
    // in the count of schedules.
    server.on("POST", "/frais/grilles", Reply::json(409, {{"message", "existe"}}));
    ASSERT_TRUE(run(repo().creerGrille(grille("g1", "c1"))).isFailure());
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_tarifaires"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_lignes"), "0");

    // The stored schedule has three lines and the change asks for one. After the refusal all three
    // must be back, so the two lines dropped locally have to be restored along with the one that
    // was kept.
    run(local->cacherGrille(grille("g2", "c2", 3)));
    server.onPrefix("PUT", "/frais/grilles/", Reply::json(422, {{"message", "non"}}));
    // What a refused change reads again: the class's schedule as the service holds it.
    server.onPrefix("GET", "/frais/grilles/par-classe", Reply::json(200, grilleJson(grille("g2", "c2", 3))));
    ASSERT_TRUE(run(repo().modifierGrille(grille("g2", "c2", 1))).isFailure());
    const auto apres = run(local->obtenirGrille(QStringLiteral("g2")));
    ASSERT_TRUE(apres);
    EXPECT_EQ(apres->lignes, grille("g2", "c2", 3).lignes);
}

TEST_F(FraisRepo, AnOnlineScheduleIsCachedAsTheServiceAnswersIt) {
    // The answer bears an id the caller did not send, and a creation is followed by the generation
    // of instalments, so both requests are given an answer. The store must then list srv_g alone,
    // with no row left under a local id.
    server.on("POST", "/frais/grilles", Reply::json(201, grilleJson(grille("srv_g", "c1", 2))));
    server.on("POST", "/frais/echeanciers/generer", Reply::empty(204));
    const auto result = run(repo().creerGrille(grille("", "c1", 2)));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.value().deferred);
    EXPECT_EQ(result.value().value.id, "srv_g");
    EXPECT_EQ(rowsOf(*this, "SELECT id FROM grilles_tarifaires"), "srv_g;");
}

TEST_F(FraisRepo, ListingSchedulesOnlineAnswersFromTheStoreWhileTheServiceHoldsItsAnswer) {
    run(local->cacherGrille(grille("g1", "c1")));
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/frais/grilles",
              Reply::json(Json::array({grilleJson(grille("g2", "c2"))})).heldBy(gate));
    // The call finishes while the gate is still closed, which proves that a store with at least
    // one schedule answers without waiting. The request check below shows that the refresh did
    // leave in the background.
    const auto result = run(repo().listerGrilles(QStringLiteral("2025-2026")));
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value().size(), 1u);
    ASSERT_TRUE(server.waitForRequests(1));
    gate->release();
    // Nothing in the test awaits the background refresh, so its end is seen by polling: first the
    // count of lists cached, then the content of the table.
    ASSERT_TRUE(spinUntil([&] { return local->listesCachees == 1; }));
    // Once its answer came, the store holds the service's schedules: g1, which it no longer has and
    // no change touched, goes.
    EXPECT_TRUE(spinUntil([&] { return scalar("SELECT group_concat(id) FROM grilles_tarifaires") == "g2"; }));
}

// The list's answer on its way, a schedule created or changed online and taken by the service:
// the answer, which does not know of it, removes it not. g9, in the store before the request left
// and untouched since, goes (last, its class last).
TEST_F(FraisRepo, ARefreshRemovesNoScheduleWrittenAfterItsRequestLeft) {
    // pendant makes its change while the list's answer is held, and restent is what the store must
    // list once that answer has been applied.
    struct Cas {
        const char* quoi;
        std::function<bool(FraisRepositoryImpl&)> pendant;
        std::string restent;
    };
    // The change must be accepted by the service and not merely deferred. A deferred one would
    // leave a queue entry, and the entry could be what protects the schedule, which is not the
    // rule tested here.
    const auto reussi = [](const auto& resultat) {
        return resultat.isSuccess() && !resultat.value().deferred;
    };
    const std::vector<Cas> cas{
        {"création", [&](FraisRepositoryImpl& r) { return reussi(run(r.creerGrille(grille("g2", "c2")))); },
         "g1;g2;g3;"},
        {"modification",
         [&](FraisRepositoryImpl& r) { return reussi(run(r.modifierGrille(grille("g3", "c3", 3)))); },
         "g1;g3;"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(db->execute(QStringLiteral("DELETE FROM grilles_lignes")));
        run(db->execute(QStringLiteral("DELETE FROM grilles_tarifaires")));
        for (const GrilleTarifaire& avant : {grille("g1", "c1"), grille("g3", "c3"), grille("g9", "c9")})
            run(local->cacherGrille(avant));
        server.clearRules();
        auto gate = std::make_shared<AnswerGate>();
        // g3 is the service's too, unless the case changes it while the answer is on its way.
        Json recues = Json::array({grilleJson(grille("g1", "c1"))});
        // In the creation case the answer lists g1 and g3, so g2 is the one it does not know and
        // g1, g2 and g3 remain. In the modification case it lists g1 alone, so g3 survives only
        // because it was changed after the request left. g9 is in neither answer.
        if (std::string(c.quoi) == "création")
            recues.push_back(grilleJson(grille("g3", "c3")));
        server.on("GET", "/frais/grilles", Reply::json(recues).heldBy(gate));
        server.on("POST", "/frais/grilles", Reply::json(201, grilleJson(grille("g2", "c2"))));
        server.on("PUT", "/frais/grilles/g3", Reply::json(200, grilleJson(grille("g3", "c3", 3))));
        server.on("POST", "/frais/echeanciers/generer", Reply::empty(204));

        auto& r = repo();
        ASSERT_TRUE(run(r.listerGrilles(QStringLiteral("2025-2026"))).isSuccess());
        // The change must come after the list request has left. Without this wait it could be
        // written first, and a refresh would then be right to remove it.
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        ASSERT_TRUE(c.pendant(r));
        // An empty queue confirms that no waiting entry can explain why the schedule is kept.
        EXPECT_EQ(scalar("SELECT count(*) FROM sync_queue"), "0");
        gate->release();
        // g9 disappearing is the sign that the removal has been carried out. Checking the other
        // schedules before that would pass even if they were about to be removed.
        ASSERT_TRUE(spinUntil(
            [&] { return scalar("SELECT count(*) FROM grilles_tarifaires WHERE id = 'g9'") == "0"; }));
        drainEvents();
        EXPECT_EQ(rowsOf(*this, "SELECT id FROM grilles_tarifaires ORDER BY id"), c.restent);
    }
}

// With nothing in the store there is no quick answer to give, so the very same call must bring
// back g2, not a later one after a refresh.
TEST_F(FraisRepo, AnEmptyStoreWaitsForTheServiceBeforeAnswering) {
    server.on("GET", "/frais/grilles", Reply::json(Json::array({grilleJson(grille("g2", "c2"))})));
    const auto result = run(repo().listerGrilles(QStringLiteral("2025-2026")));
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].id, "g2");
}

TEST_F(FraisRepo, AFailedBackgroundRefreshIsLogged) {
    // The service sends an object where an array of schedules is expected. The reading fails, but
    // the caller still gets a success and the trouble is told only in the log.
    server.on("GET", "/frais/grilles", Reply::json({{"items", Json::array()}}));
    ASSERT_TRUE(run(repo().listerGrilles(QStringLiteral("2025-2026"))).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return logged(QStringLiteral("Refresh grilles API échoué: ")); }));
}

TEST_F(FraisRepo, AVirementSearchHasOneModeNoStatusNewestFirstWithInclusiveBounds) {
    const QDateTime debut(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC);
    const QDateTime fin(QDate(2025, 10, 5), QTime(23, 59, 59), Qt::UTC);
    // The id serves as the receipt number too, so the five payments differ in both.
    auto mk = [](const char* id, ModePaiement mode, StatutPaiement statut, QDateTime date) {
        Paiement p = paiement(id, id);
        p.mode = mode;
        p.statut = statut;
        p.datePaiement = date;
        return p;
    };
    // The bounds are tested to the second. "avant" falls on 30 September at 23:59:59 and "apres"
    // on 6 October at 00:00:00, both outside; "debut" and "fin" sit exactly on the bounds and are
    // found. "cheque" is within the dates but has another mode. "debut" is cancelled and still
    // listed, since the filter sets no status.
    run(local->cacherPaiement(
        mk("avant", ModePaiement::virement, StatutPaiement::enregistre, debut.addSecs(-1))));
    run(local->cacherPaiement(mk("debut", ModePaiement::virement, StatutPaiement::annule, debut)));
    run(local->cacherPaiement(mk("fin", ModePaiement::virement, StatutPaiement::valide, fin)));
    run(local->cacherPaiement(mk("cheque", ModePaiement::cheque, StatutPaiement::valide, fin.addSecs(-5))));
    run(local->cacherPaiement(mk("apres", ModePaiement::virement, StatutPaiement::valide, fin.addSecs(1))));
    FiltrePaiements filtre;
    filtre.mode = ModePaiement::virement;
    filtre.dateDebut = debut;
    filtre.dateFin = fin;
    const auto result = run(repo().rechercherPaiements(filtre));
    ASSERT_TRUE(result.isSuccess());
    std::vector<QString> ids;
    for (const Paiement& p : result.value())
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<QString>{"fin", "debut"}));
    for (const Paiement& p : result.value())
        EXPECT_EQ(p.allocations, paiement().allocations) << p.id.toStdString();
}

// ---- the financial file ----

void serviceDossier(StandInServer& server, Json eleve) {
    // Answers the four reads behind a financial file: the student, the class's schedule, the
    // payments and the aids, the last two empty. A test that needs another answer calls server.on
    // for the same path afterwards. The student's rule is a prefix because the id is part of the
    // path.
    server.onPrefix("GET", "/eleves/", Reply::json(std::move(eleve)));
    server.on("GET", "/frais/grilles/par-classe", Reply::json(grilleJson(grille("g1", "c1"))));
    server.on("GET", "/frais/paiements", Reply::json(Json::array()));
    server.on("GET", "/frais/bourses-remises", Reply::json(Json::array()));
}

TEST_F(FraisRepo, OnlineAStudentWithoutClassHasNoFileEvenWithLocalData) {
    // The store holds a class for e1 and a schedule for that class, enough to build a file
    // offline. The service's null class must win over it.
    eleveLocal("e1", QStringLiteral("c1"));
    run(local->cacherGrille(grille("g1", "c1")));
    serviceDossier(server, {{"id", "e1"}, {"classeId", nullptr}});
    const auto result = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->code(), "NOT_FOUND");
    EXPECT_EQ(result.failure()->message(), "Cet élève n'est affecté à aucune classe.");
}

TEST_F(FraisRepo, OnlineAClassWithoutScheduleNamesTheYear) {
    serviceDossier(server, {{"id", "e1"}, {"classeId", "c1"}});
    // The service's own message is "?", so the text expected below can only have been made here,
    // from the year that was asked for.
    server.on("GET", "/frais/grilles/par-classe", Reply::json(404, {{"message", "?"}}));
    const auto result = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->message(), "Aucune grille tarifaire 2025-2026 pour la classe de cet élève.");
}

TEST_F(FraisRepo, OnlineInactiveAidsChangeNothing) {
    serviceDossier(server, {{"id", "e1"}, {"classeId", "c1"}});
    const Json inactive = {{"id", "b1"},
                           {"categorie", "bourse"},
                           {"type", "etat"},
                           {"eleveId", "e1"},
                           {"etablissementId", "etab_1"},
                           {"anneeAcademique", "2025-2026"},
                           {"montant", 5000},
                           {"actif", false}};
    // Both aids are worth 5000 and only the reduction is active. Net is therefore 30000 - 5000 =
    // 25000; counting the inactive scholarship as well would give 20000.
    Json active = inactive;
    active["id"] = "r1";
    active["categorie"] = "remise";
    active["type"] = "fratrie";
    active["actif"] = true;
    server.on("GET", "/frais/bourses-remises", Reply::json(Json::array({inactive, active})));
    const auto result = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().bourses().empty());
    EXPECT_EQ(result.value().remises().size(), 1u);
    EXPECT_EQ(result.value().totalBourses(), 0);
    EXPECT_EQ(result.value().montantNet(), 30000 - 5000);
}

TEST_F(FraisRepo, AnotherHttpErrorTakesTheLocalRoadOnTheStudentsOwnClass) {
    // The store has a schedule for c1 and one for c2, and the student belongs to c2. Taking the
    // first schedule at hand would give g1, so the expected g2 shows that the student's class was
    // used.
    eleveLocal("e1", QStringLiteral("c2"));
    run(local->cacherGrille(grille("g1", "c1")));
    run(local->cacherGrille(grille("g2", "c2", 3)));
    run(local->cacherPaiement(paiement("p1", "R-1")));
    server.onPrefix("GET", "/eleves/", Reply::json(500, {{"message", "panne"}}));
    const auto result = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().grille().id, "g2");
    EXPECT_EQ(result.value().paiements().size(), 1u);
    EXPECT_TRUE(logged(QStringLiteral("Dossier serveur indisponible, cache utilisé : ")));
}

// Offline the store cannot tell that a class has no schedule: it says the file was not kept here.
TEST_F(FraisRepo, OfflineNeverAnotherClassesSchedule) {
    source->up = false;
    // gA is in the store only to be wrongly picked: no student of this test is in class A. eB has
    // a class without a stored schedule, eSans is stored without a class, and "inconnu" is not
    // stored at all.
    run(local->cacherGrille(grille("gA", "A")));
    eleveLocal("eB", QStringLiteral("B"));
    eleveLocal("eSans", std::nullopt);
    const char* const nonGarde =
        "Ce dossier n'est pas disponible hors ligne : il n'a pas encore été ouvert en ligne sur ce poste.";
    struct Case {
        const char* eleve;
        const char* code;
        const char* message;
    };
    for (const Case& c : {Case{"eB", "OFFLINE", nonGarde},
                          Case{"eSans", "NOT_FOUND", "Cet élève n'est affecté à aucune classe."},
                          Case{"inconnu", "OFFLINE", nonGarde}}) {
        SCOPED_TRACE(c.eleve);
        const auto result =
            run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QString::fromLatin1(c.eleve)));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->code(), c.code);
        EXPECT_EQ(result.failure()->message(), QString::fromUtf8(c.message));
    }
}

// A file read online is kept whole (schedule, aids, payments), so the cash desk can open it offline
// with the same figures; a local change still waiting to be sent is not overwritten by the service's
// older copy.
TEST_F(FraisRepo, AFileReadOnlineOpensOfflineWithTheSameFigures) {
    eleveLocal("e1", QStringLiteral("c1"));
    // p2 is cancelled here and has an entry in the queue, while the service will still send it as
    // a valid payment of 5000. The entry's payload is empty, so the cancelled status can come only
    // from the stored row.
    Paiement annuleIci = paiement("p2", "R-2", 5000);
    annuleIci.statut = StatutPaiement::annule;
    run(local->cacherPaiement(annuleIci));
    run(queue->enqueue({.entityId = "p2", .entityType = "paiement", .operation = "update", .payload = "{}"}));
    serviceDossier(server, {{"id", "e1"}, {"classeId", "c1"}});
    const Json bourse = {{"id", "b1"},         {"categorie", "bourse"},        {"type", "etat"},
                         {"eleveId", "e1"},    {"etablissementId", "etab_1"}, {"anneeAcademique", "2025-2026"},
                         {"montant", 4000},    {"limitesAuxTypes", Json::array({"scolarite"})},
                         {"actif", true}};
    // The reduction copies the scholarship's 4000 but is inactive, so the totals expected offline
    // are 4000 for scholarships and 0 for reductions.
    Json remiseInactive = bourse;
    remiseInactive["id"] = "r1";
    remiseInactive["categorie"] = "remise";
    remiseInactive["type"] = "fratrie";
    remiseInactive["actif"] = false;
    server.on("GET", "/frais/bourses-remises", Reply::json(Json::array({bourse, remiseInactive})));
    server.on("GET", "/frais/paiements",
              Reply::json(Json::array({paiementJson(paiement("p1", "R-1", 10000)),
                                       paiementJson(paiement("p2", "R-2", 5000))})));
    const auto enLigne = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(enLigne.isSuccess());

    source->up = false;
    const auto horsLigne = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(horsLigne.isSuccess()) << horsLigne.failure()->message().toStdString();
    EXPECT_EQ(horsLigne.value().grille().id, "g1");
    // The gross total is compared with the online result and not with a fixed sum, so the test
    // holds the two ways of reading to the same figure.
    EXPECT_EQ(horsLigne.value().montantTotalBrut(), enLigne.value().montantTotalBrut());
    EXPECT_EQ(horsLigne.value().totalBourses(), 4000);
    EXPECT_EQ(horsLigne.value().totalRemises(), 0);
    EXPECT_EQ(horsLigne.value().paiements().size(), 2u);
    // The service still counts p2; here it is cancelled and its cancellation waits in the queue:
    // the online read shows it cancelled too.
    EXPECT_EQ(enLigne.value().montantPaye(), 10000);
    EXPECT_EQ(horsLigne.value().montantPaye(), 10000);
    EXPECT_EQ(scalar("SELECT statut FROM paiements WHERE id = 'p2'"), "annule");

    // A payment taken here and not sent yet counts online as it does offline, ahead of the others.
    const Paiement pris = run(repo().enregistrerPaiement(paiement("p3", "PROV-3", 2500))).value().value;
    source->up = true;
    const auto avecAttente =
        run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(avecAttente.isSuccess());
    // The service still sends p1 and p2, and p3 comes from the store because its creation is
    // waiting. The paid amount is 10000 + 2500 = 12500, with the cancelled p2 left out.
    ASSERT_EQ(avecAttente.value().paiements().size(), 3u);
    EXPECT_EQ(avecAttente.value().paiements()[0].id, pris.id);
    EXPECT_EQ(avecAttente.value().montantPaye(), 12500);

    // A reduction the service no longer holds goes at the next online read.
    source->up = true;
    server.on("GET", "/frais/bourses-remises", Reply::json(Json::array()));
    ASSERT_TRUE(run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1"))).isSuccess());
    // The whole table is counted, so the inactive reduction must be gone as well as the
    // scholarship.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bourses_remises"), "0");
}

// ---- schedules with a change on its way ----

// The schedule g1 of class c1 (lines g1_l0 and g1_l1 of 10 000 and 20 000), its first line at
// `montant`.
GrilleTarifaire grilleCantine(qint64 montant) {
    GrilleTarifaire g = grille("g1", "c1");
    g.lignes[0].montant = montant;
    return g;
}

// A schedule changed offline, then online: the online change is not sent ahead of the waiting
// one but queued behind it, and a refresh with the service's older copy keeps the later value.
TEST_F(FraisRepo, AScheduleChangedOfflineThenOnlineQueuesTheLaterChangeBehind) {
    // Each value marks its source: 25000 is the service's older copy, 26000 the offline change and
    // 27000 the online one. The PUT rule would accept a change sent too early, so the empty
    // request list below is what shows that none was.
    run(local->cacherGrille(grilleCantine(25000)));
    server.onPrefix("PUT", "/frais/grilles/", Reply::json(200, grilleJson(grilleCantine(27000))));
    source->up = false;
    const auto horsLigne = run(repo().modifierGrille(grilleCantine(26000)));
    ASSERT_TRUE(horsLigne.isSuccess());
    EXPECT_TRUE(horsLigne.value().deferred);
    source->up = true;
    const auto enLigne = run(repo().modifierGrille(grilleCantine(27000)));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    EXPECT_TRUE(enLigne.value().deferred);
    EXPECT_TRUE(server.requests().empty());
    // Schedule changes also queue a generation of instalments, hence the filter on the type. The
    // first entry keeps 26000: the later change is added behind it and not merged into it.
    EXPECT_EQ(rowsOf(*this, "SELECT entity_id || '|' || operation || '|' || "
                            "json_extract(payload, '$.lignes[0].montant') FROM sync_queue WHERE entity_type = "
                            "'grille' ORDER BY id"),
              "g1|update|26000;g1|update|27000;");
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes WHERE id = 'g1_l0'"), "27000");

    server.on("GET", "/frais/grilles", Reply::json(Json::array({grilleJson(grilleCantine(25000))})));
    ASSERT_TRUE(run(repo().listerGrilles(QStringLiteral("2025-2026"))).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return local->listesCachees == 1; }));
    drainEvents();
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes WHERE id = 'g1_l0'"), "27000");

    // Once the queue is empty, the service's schedule is the one kept.
    run(db->run([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM sync_queue")); }));
    ASSERT_TRUE(run(repo().listerGrilles(QStringLiteral("2025-2026"))).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return local->listesCachees == 2; }));
    drainEvents();
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes WHERE id = 'g1_l0'"), "25000");
}

// The network up, the service stopped: a schedule changed and one created are kept here with their
// entries and told as deferred. The service back, before any run: a refresh keeps both (the new
// one is not pruned), the cash desk reckons with both, and saving the new one again changes it
// behind its creation instead of making a second schedule.
TEST_F(FraisRepo, SchedulesSavedWhileTheServiceIsStoppedWaitAndHold) {
    eleveLocal("e1", QStringLiteral("c1"));
    run(local->cacherGrille(grilleCantine(25000)));
    // The network switch stays on and the address is one where nobody listens, so the requests are
    // tried and fail instead of being skipped as offline.
    connect(10s, portFerme());
    const auto change = run(repo().modifierGrille(grilleCantine(30000)));
    ASSERT_TRUE(change.isSuccess()) << change.failure()->message().toStdString();
    EXPECT_TRUE(change.value().deferred);
    GrilleTarifaire tleC = grille("tlc", "c2");
    // Without an id the schedule is a plain creation. Its class c2 is one for which the service
    // has no schedule, which matters for the last reads of this test.
    tleC.id.clear();
    const auto creation = run(repo().creerGrille(tleC));
    ASSERT_TRUE(creation.isSuccess()) << creation.failure()->message().toStdString();
    EXPECT_TRUE(creation.value().deferred);
    const GrilleTarifaire creee = creation.value().value;
    EXPECT_EQ(rowsOf(*this, "SELECT entity_id || '|' || operation FROM sync_queue WHERE entity_type = 'grille' "
                            "ORDER BY id"),
              "g1|update;" + creee.id.toStdString() + "|create;");
    const auto silencieux =
        run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(silencieux.isSuccess()) << silencieux.failure()->message().toStdString();
    // The first line was raised from 25000 to 30000 while the service was stopped, and the second
    // is 20000. The file is built from the store and must already count the new amount.
    EXPECT_EQ(silencieux.value().montantTotalBrut(), 30000 + 20000);

    connect(10s);
    server.on("GET", "/frais/grilles", Reply::json(Json::array({grilleJson(grilleCantine(25000))})));
    ASSERT_TRUE(run(repo().listerGrilles(QStringLiteral("2025-2026"))).isSuccess());
    ASSERT_TRUE(spinUntil([&] { return local->listesCachees == 1; }));
    drainEvents();
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes WHERE id = 'g1_l0'"), "30000");
    EXPECT_EQ(rowsOf(*this, "SELECT id FROM grilles_tarifaires ORDER BY id"),
              "g1;" + creee.id.toStdString() + ";");

    // The service still holds 25 000 and no schedule for c2.
    serviceDossier(server, {{"id", "e1"}, {"classeId", "c1"}});
    server.on("GET", "/frais/grilles/par-classe", Reply::json(grilleJson(grilleCantine(25000))));
    const auto enLigne = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    // The service's copy would give 25000 + 20000 = 45000. The waiting change prevails, so the
    // online file shows 50000 and the stored line keeps 30000.
    EXPECT_EQ(enLigne.value().montantTotalBrut(), 30000 + 20000);
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes WHERE id = 'g1_l0'"), "30000");
    // e2 is not in the store, so its class c2 comes from the service, which then answers 404 for
    // the schedule. That would normally end in a failure, but the creation waiting here supplies
    // the schedule, for 10000 + 20000.
    server.onPrefix("GET", "/eleves/", Reply::json({{"id", "e2"}, {"classeId", "c2"}}));
    server.on("GET", "/frais/grilles/par-classe", Reply::json(404, {{"message", "Aucune grille."}}));
    const auto nouvelle = run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e2")));
    ASSERT_TRUE(nouvelle.isSuccess()) << nouvelle.failure()->message().toStdString();
    EXPECT_EQ(nouvelle.value().grille().id, creee.id);
    EXPECT_EQ(nouvelle.value().montantTotalBrut(), 10000 + 20000);

    // The copy keeps the id given at creation, so saving it is an update of the same schedule,
    // with its second line going from 20000 to 25000.
    GrilleTarifaire encore = creee;
    encore.lignes[1].montant = 25000;
    const auto resauvee = run(repo().modifierGrille(encore));
    ASSERT_TRUE(resauvee.isSuccess());
    EXPECT_TRUE(resauvee.value().deferred);
    // The service can be reached again, yet the update must not set off the creation: both wait
    // for a run, and the queue below lists the creation ahead of its update.
    EXPECT_EQ(server.count("POST", "/frais/grilles"), 0);
    EXPECT_EQ(rowsOf(*this, "SELECT entity_id || '|' || operation FROM sync_queue WHERE entity_type = 'grille' "
                            "ORDER BY id"),
              "g1|update;" + creee.id.toStdString() + "|create;" + creee.id.toStdString() + "|update;");
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_tarifaires"), "2");
}

TEST_F(FraisRepo, AMalformedOnlineAnswerEndsTheRead) {
    serviceDossier(server, {{"id", "e1"}, {"classeId", "c1"}});
    // An object comes where an array of payments is expected. Unlike the 500 of the earlier test,
    // this does not lead to the local copy or to a failure result: the exception reaches the
    // caller.
    server.on("GET", "/frais/paiements", Reply::json({{"items", Json::array()}}));
    EXPECT_ANY_THROW(run(repo().obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1"))));
}

} // namespace
