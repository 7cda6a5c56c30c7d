// The push of a run: the request's body, each result applied to its row, refusals classified,
// failures of the request, answers of the wrong shape and rows that cannot be sent.
#include "core/database/daos/frais_dao.h"
#include "framework/log/logger.h"

#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// The statuses published by one run, compared as whole lists: an extra, repeated or missing status
// fails the test as surely as a wrong last one.
const std::vector<SyncStatus> kCompleted{SyncStatus::syncing, SyncStatus::idle};
const std::vector<SyncStatus> kFailed{SyncStatus::syncing, SyncStatus::error};

// One entry of the service's answer, naming its row as the push does: result(7, "failed") gives
// {"localOpId": "queue_7", "status": "failed"}. Without an error text the key is left out
// altogether rather than sent as null.
Json result(qint64 id, const char* status, std::optional<std::string> error = std::nullopt) {
    Json r = {{"localOpId", "queue_" + std::to_string(id)}, {"status", status}};
    if (error)
        r["error"] = *error;
    return r;
}

// A payment as the store keeps it, under its receipt number.
PaiementsTableCompanion storedPayment(const QString& id, const QString& numeroRecu) {
    // Only the id and the receipt number vary; the other fields are fixed, so payments in a test
    // differ in nothing else.
    PaiementsTableCompanion p;
    p.id = id;
    p.numeroRecu = numeroRecu;
    p.eleveId = QStringLiteral("el-1");
    p.etablissementId = QStringLiteral("e1");
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.montantTotal = 5000;
    p.mode = QStringLiteral("especes");
    p.datePaiement = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
    p.encaissePar = QStringLiteral("u1");
    return p;
}

// A task that ends without doing any work, for settlement callbacks that must return one but have
// already done their recording by the time they return it.
QCoro::Task<> nothing() {
    co_return;
}

// What a settlement was given: a refused change, and whether its record was to stay as stored.
struct Settled {
    // The kept flag is the answer of the keep-local rule for this change's record, asked while the
    // settlement runs.
    QString id;
    QString operation;
    bool kept = false;
    bool operator==(const Settled&) const = default;
};

// The parameters are taken by value because a coroutine outlives the call that starts it: the
// copies live in its own frame, where references to the callback's arguments could dangle after
// the first suspension.
QCoro::Task<> recordSettled(std::shared_ptr<std::vector<Settled>> settled, std::shared_ptr<AppDatabase> db,
                            std::vector<RefusedChange> refused, SyncQueueDao::KeepLocal keep) {
    for (const RefusedChange& r : refused) {
        // The rule needs a connection, so it is asked inside a job of the store. The job gets its
        // own copies of the rule and of the key, and the loop waits for its answer before the next
        // change, which keeps the records in the order received.
        auto ask = db->run([keep, key = r.key()](sql::Connection& c) { return keep(c, key); });
        const bool kept = co_await std::move(ask);
        Settled s;
        s.id = r.entityId;
        s.operation = r.operation;
        s.kept = kept;
        settled->push_back(std::move(s));
    }
}

} // namespace

class EnginePush : public SyncFixture {};

// Six rows go out in one request, and the answer treats each differently: two applied, one
// conflict, two refusals and one row left without a result. That gives 2 pushed, 1 conflict and 3
// failed, the missing result counting among the failures.
TEST_F(EnginePush, TheBodyNamesEachRowAndEveryResultIsAppliedToItsRow) {
    const qint64 applied = enqueue(QStringLiteral("el-1"), QStringLiteral(R"({"nom":"Kaboré","age":12})"));
    // The clock moves between the first three rows, so their clientUpdatedAt differ: .250 for this
    // one, .251 for the next. The last four rows share one instant and must still go out in the
    // order they were queued.
    clock.advanceMs(1);
    const qint64 conflict =
        enqueue(QStringLiteral("p-1"), std::nullopt, QStringLiteral("paiement"), QStringLiteral("update"));
    clock.advanceMs(1);
    const qint64 refused =
        enqueue(QStringLiteral("c-1"), QStringLiteral(R"({"nom":"6e A"})"), QStringLiteral("classe"));
    const qint64 noText = enqueue(QStringLiteral("g-1"), QStringLiteral("{}"), QStringLiteral("grille"));
    const qint64 noResult = enqueue(QStringLiteral("n-1"), QStringLiteral("{}"), QStringLiteral("note"));
    const qint64 appliedWithText = enqueue(QStringLiteral("el-2"));

    // Three entries match no row of the queue: an "op_" prefix, "queue_x" whose end is not a
    // number, and the unknown id 999. They must be passed over without failing the run. The
    // success that carries the text "existe déjà" is still a success: the status decides, and the
    // text counts only for a refusal.
    server.once("POST", "/sync/push",
                Reply::json(200, {{"results",
                                   {result(applied, "success"),
                                    result(conflict, "failed", "Matricule existe déjà"),
                                    result(refused, "success"), // a later result for the same id counts
                                    result(refused, "failed", "Montant invalide"),
                                    result(noText, "rejected"),
                                    result(appliedWithText, "success", "existe déjà"),
                                    {{"localOpId", "op_" + std::to_string(noResult)}, {"status", "success"}},
                                    {{"localOpId", "queue_x"}, {"status", "success"}},
                                    result(999, "success")}}}));
    // Created before the run, as it has to be in place when the run logs the size of its push.
    log::ScopedLogCapture logs;
    auto& e = engine();
    const SyncReport report = run(e.synchronize());

    const auto sent = pushes();
    ASSERT_EQ(sent.size(), 1u);
    // The whole operation is compared, so an added or missing key fails too. The second row was
    // queued without a payload, and its operation still has the key, with null.
    const Json expectedFirst = Json::parse(R"({"localOpId":"queue_)" + std::to_string(applied) +
                                           R"(","ressource":"eleve","operation":"create","entiteId":"el-1",)"
                                           R"("payload":{"nom":"Kaboré","age":12},)"
                                           R"("clientUpdatedAt":"2025-03-01T08:15:30.250Z"})");
    const Json expectedSecond =
        Json::parse(R"({"localOpId":"queue_)" + std::to_string(conflict) +
                    R"(","ressource":"paiement","operation":"update","entiteId":"p-1",)"
                    R"("payload":null,"clientUpdatedAt":"2025-03-01T08:15:30.251Z"})");
    // The body holds the operations and nothing beside them.
    ASSERT_EQ(sent[0].size(), 1u);
    ASSERT_EQ(sent[0]["operations"].size(), 6u);
    EXPECT_EQ(sent[0]["operations"][0].dump(), expectedFirst.dump());
    EXPECT_EQ(sent[0]["operations"][1].dump(), expectedSecond.dump());
    EXPECT_EQ(opIds(sent[0]),
              (std::vector<std::string>{
                  "queue_" + std::to_string(applied), "queue_" + std::to_string(conflict),
                  "queue_" + std::to_string(refused), "queue_" + std::to_string(noText),
                  "queue_" + std::to_string(noResult), "queue_" + std::to_string(appliedWithText)}));

    // Applied rows leave the store, 6 - 2 = 4. A refusal or a conflict ends as "put_back", which
    // is final, while the row without a result ends as "failed", which is sent again.
    auto rows = storedById();
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows.count(applied));
    EXPECT_FALSE(rows.count(appliedWithText));
    EXPECT_EQ(rows[conflict].status, "put_back");
    EXPECT_EQ(rows[conflict].lastError, "Matricule existe déjà");
    EXPECT_EQ(rows[conflict].retryCount, 1);
    EXPECT_EQ(rows[refused].status, "put_back");
    EXPECT_EQ(rows[refused].lastError, "Montant invalide");
    EXPECT_EQ(rows[refused].retryCount, 1);
    // Refused without any text, the row gets the default one.
    EXPECT_EQ(rows[noText].status, "put_back");
    EXPECT_EQ(rows[noText].lastError, "Échec");
    EXPECT_EQ(rows[noResult].status, "failed");
    EXPECT_EQ(rows[noResult].lastError, "Pas de résultat serveur");

    EXPECT_EQ(report.pushedCount, 2);
    EXPECT_EQ(report.failedCount, 3);
    EXPECT_EQ(report.conflictCount, 1);
    EXPECT_EQ(report.pulledCount, 0);
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Push : 6 opérations à pousser")));
    drainEvents();
    EXPECT_EQ(statusesOf(), kCompleted);
    EXPECT_EQ(run(metadata.findByScope(QStringLiteral("e1")))->successCount(), 1);

    // The row left without a result goes out again; the refused ones and the conflict never do.
    applyEverything();
    // Of the four rows left, one is taken, which shows that the status, and not mere presence in
    // the store, decides what a run sends.
    const SyncReport second = run(e.synchronize());
    EXPECT_EQ(opIds(pushes().at(1)), (std::vector<std::string>{"queue_" + std::to_string(noResult)}));
    EXPECT_EQ(second.pushedCount, 1);
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(stored()[0].id, conflict);
    EXPECT_EQ(stored()[1].id, refused);
    EXPECT_EQ(stored()[2].id, noText);
}

// The default request takes at most 100 operations, so one run makes two requests, rows 0 to 99
// and then 100 to 149, and its report adds them up to 150.
TEST_F(EnginePush, A150RowQueueDrainsInOneRunAsAHundredThenTheRest) {
    for (int i = 0; i < 150; ++i) {
        enqueue(QStringLiteral("el-%1").arg(i));
        clock.advanceMs(1);
    }
    applyEverything();
    auto& e = engine();
    EXPECT_EQ(run(e.synchronize()).pushedCount, 150);

    // The second run starts with an empty queue: it must report nothing, and the count of requests
    // below must still be two.
    EXPECT_EQ(run(e.synchronize()).pushedCount, 0);

    const auto sent = pushes();
    ASSERT_EQ(sent.size(), 2u); // an empty queue sends nothing
    ASSERT_EQ(sent[0]["operations"].size(), 100u);
    ASSERT_EQ(sent[1]["operations"].size(), 50u);
    EXPECT_EQ(sent[0]["operations"][0]["entiteId"], "el-0");
    EXPECT_EQ(sent[0]["operations"][99]["entiteId"], "el-99");
    EXPECT_EQ(sent[1]["operations"][0]["entiteId"], "el-100");
    EXPECT_TRUE(stored().empty());
}

// Two operations a request: the outcomes of each request are written as its answer comes back,
// so a process killed, or a request failing, after the first answer sends those rows no more.
TEST_F(EnginePush, EachRequestsOutcomesAreWrittenAsItsAnswerComesBack) {
    // The rows are kept under the names they have in a request, so that the expected lists below
    // can be written by position.
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back("queue_" + std::to_string(enqueue(QStringLiteral("el-%1").arg(i))));
        clock.advanceMs(1);
    }
    applyEverything();
    auto gate = std::make_shared<AnswerGate>();
    int posts = 0;
    // Added last, this rule is asked before the one that applies everything. The count comes last
    // in the condition, so it moves for pushes alone; the second push gets the held 503, and the
    // others fall through to the older rule.
    server.handle([&posts, gate](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push" || ++posts != 2)
            return std::nullopt;
        return Reply::json(503, {{"message", "Service indisponible"}}).heldBy(gate);
    });
    // The last argument caps a request at two operations: five rows would make requests of 2, 2
    // and 1.
    auto& e = engine(QStringLiteral("e1"), 1h, 2);

    // Started without waiting for its end, because the run cannot finish while the gate holds its
    // second answer, and the store has to be looked at in that very moment.
    auto first = start(e.synchronize());
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    std::vector<std::string> waiting;
    for (const StoredRow& row : stored())
        waiting.push_back("queue_" + std::to_string(row.id) + " " + row.status);
    // The first two rows are already gone, though the run is still under way. The next two are
    // marked as being sent, and the fifth has not been taken yet.
    EXPECT_EQ(waiting, (std::vector<std::string>{ids[2] + " syncing", ids[3] + " syncing", ids[4] + " pending"}));

    // The second request fails: its rows go back to the queue, and the run stops there.
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    // The fifth row counts neither as pushed nor as failed, since no request carried it.
    EXPECT_EQ(first.value().pushedCount, 2);
    EXPECT_EQ(first.value().failedCount, 2);
    waiting.clear();
    for (const StoredRow& row : stored())
        waiting.push_back("queue_" + std::to_string(row.id) + " " + row.status);
    // Had the run gone on after the failure, the fifth row would be gone from this list, as the
    // older rule would have applied it.
    EXPECT_EQ(waiting, (std::vector<std::string>{ids[2] + " failed", ids[3] + " failed", ids[4] + " pending"}));

    // The next run takes the two failed rows and the pending one: 3 pushed.
    EXPECT_EQ(run(e.synchronize()).pushedCount, 3);
    const auto sent = pushes();
    // Four requests in all, two from each run. Rows 2 and 3 appear twice because their first
    // answer was the 503; rows 0 and 1 appear once, their outcome having been written before that
    // failure.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(opIds(sent[0]), (std::vector<std::string>{ids[0], ids[1]}));
    EXPECT_EQ(opIds(sent[1]), (std::vector<std::string>{ids[2], ids[3]}));
    EXPECT_EQ(opIds(sent[2]), (std::vector<std::string>{ids[2], ids[3]}));
    EXPECT_EQ(opIds(sent[3]), (std::vector<std::string>{ids[4]}));
    EXPECT_TRUE(stored().empty());
}

// The table covers both apostrophes, upper and lower case, and a refusal with no text. Its last
// entry says both things, that a class is missing and that a number already exists, and counts as
// a conflict: the part about something missing does not hide the rest.
TEST_F(EnginePush, ARefusalIsAConflictOnlyWhenItsTextDoesNotJustSaySomethingIsMissing) {
    // Whether the refusal counts as a conflict.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {"Élève inexistant", false},
        {"La classe n'existe pas", false},
        {"La classe n’existe pas", false},
        {"Parent does NOT EXIST", false},
        {"unique constraint failed", false},
        {std::nullopt, false},
        {"Matricule existe déjà", true},
        {"Doublon détecté", true},
        {"Doublons", true},
        {"DUPLICATE entry", true},
        {"Violation de contrainte", true},
        {"Already Exists", true},
        {"Classe inexistante, matricule existe déjà", true},
    };
    Json results = Json::array();
    std::vector<qint64> ids;
    for (const auto& [text, expected] : cases) {
        // Each case gets a record of its own, el-0 to el-12. Changes of a single record would wait
        // for one another and could not share the one request this answer is written for.
        ids.push_back(enqueue(QStringLiteral("el-%1").arg(ids.size())));
        results.push_back(result(ids.back(), "failed", text));
    }
    server.on("POST", "/sync/push", Reply::json(200, {{"results", results}}));
    const SyncReport report = run(engine().synchronize());

    auto rows = storedById();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Every case ends as "put_back", conflict or not, with the service's text or the default
        // one. The classification shows in the report's two counts, not in the row.
        const auto& row = rows[ids[i]];
        EXPECT_EQ(row.status, "put_back") << cases[i].first.value_or("(none)");
        EXPECT_EQ(row.lastError, cases[i].first.value_or("Échec"));
        EXPECT_EQ(SyncEngine::isConflictError(cases[i].first ? std::optional(QString::fromStdString(*cases[i].first))
                                                              : std::nullopt),
                  cases[i].second)
            << cases[i].first.value_or("(none)");
    }
    // The 13 cases split into 6 plain refusals and 7 conflicts; a row counts in one of the two,
    // never in both.
    EXPECT_EQ(report.failedCount, 6);
    EXPECT_EQ(report.conflictCount, 7);
    // The bare word is enough for a conflict, which is why the phrases saying that something does
    // not exist need to be told apart from it.
    EXPECT_TRUE(SyncEngine::isConflictError(QStringLiteral("existe")));
    EXPECT_FALSE(SyncEngine::isConflictError(std::nullopt));
}

// A row the client cannot read is refused at once in a sentence that says why, put back as a
// refusal of the service is, and holds back no later change of its record: that one goes out in
// the same run, and a read no longer keeps the store's copy for it.
TEST_F(EnginePush, ARowThatIsNotTheTextOfAnObjectIsRefusedAtOnceAndHoldsNothingBack) {
    // One entry for each change settled, in order. The flag tells whether the change arrived with
    // a payload: for a row that could not be read it is null.
    std::vector<std::pair<QString, bool>> settled; // id, payload read
    settlements->put(QStringLiteral("eleve"), [&settled](std::vector<RefusedChange> refused, PutBackRules) {
        for (const RefusedChange& r : refused)
            settled.emplace_back(r.entityId, !r.payload.is_null());
        return nothing();
    });
    const qint64 first = enqueue(QStringLiteral("el-1"));
    // Three ways of being unreadable: text that is not JSON, JSON that is a list, and the JSON
    // text null.
    const qint64 notJson = enqueue(QStringLiteral("el-2"), QStringLiteral("{nom: Kaboré"));
    const qint64 list = enqueue(QStringLiteral("el-3"), QStringLiteral("[1, 2]"));
    const qint64 nullText = enqueue(QStringLiteral("el-4"), QStringLiteral("null"));
    // No payload at all is not the same as the text "null": this row is valid and goes out in the
    // first request.
    const qint64 last = enqueue(QStringLiteral("el-5"), std::nullopt);
    // A second change of el-3, whose earlier row is the list above. It is readable, and it has to
    // wait for that row to be settled, hence the second request.
    const qint64 later = enqueue(QStringLiteral("el-3"), QStringLiteral(R"({"lieu":"Zinder"})"),
                                 QStringLiteral("eleve"), QStringLiteral("update"));
    applyEverything();

    const SyncReport report = run(engine().synchronize());
    ASSERT_EQ(pushes().size(), 2u);
    EXPECT_EQ(opIds(pushes()[0]),
              (std::vector<std::string>{"queue_" + std::to_string(first), "queue_" + std::to_string(last)}));
    EXPECT_EQ(opIds(pushes()[1]), (std::vector<std::string>{"queue_" + std::to_string(later)}))
        << "the later change of the unreadable row's record is not held back";
    auto rows = storedById();
    ASSERT_EQ(rows.size(), 3u);
    // The unreadable row stays in the store although the change made after it has been applied;
    // applying one does not clear the other.
    EXPECT_EQ(rows[list].status, "put_back") << "its record's later change applied: never put back over it, "
                                                 "listed until seen";
    for (qint64 id : {notJson, nullText}) {
        EXPECT_EQ(rows[id].status, "put_back");
        EXPECT_EQ(rows[id].lastError, "Modification illisible : son contenu enregistré sur ce poste n'est pas un "
                                      "objet JSON ; elle ne peut pas être envoyée au serveur.");
        EXPECT_EQ(rows[id].retryCount, 0) << "refused unsent: no send failed";
        EXPECT_EQ(rows[id].unansweredSends, 0);
    }
    EXPECT_EQ(run(queue.ownState()).refused, 3) << "its author is told of each";
    EXPECT_FALSE(run(queue.hasWaitingChange(SyncQueueDao::recordKey(QStringLiteral("eleve"), QStringLiteral("el-2")))))
        << "a read takes the service's copy";
    // The three refusals are settled first, in queue order. The fourth entry comes after el-3's
    // later change was applied, and this time there is a payload to read.
    EXPECT_EQ(settled, (std::vector<std::pair<QString, bool>>{{QStringLiteral("el-2"), false},
                                                             {QStringLiteral("el-3"), false},
                                                             {QStringLiteral("el-4"), false},
                                                             {QStringLiteral("el-3"), true}}))
        << "el-3's later change held over its refused row: its record is read again";
    // Pushed are el-1, el-5 and the later change of el-3; failed are the three unreadable rows,
    // although no request carried them.
    EXPECT_EQ(report.pushedCount, 3);
    EXPECT_EQ(report.failedCount, 3);

    run(engine().synchronize());
    EXPECT_EQ(pushes().size(), 2u) << "never sent, never marked again";
    EXPECT_EQ(storedById()[notJson].retryCount, 0);
    drainEvents();
    // Both runs end idle: refused rows do not make a run an error, whereas a push request that
    // fails does.
    EXPECT_EQ(statusesOf(), (std::vector<SyncStatus>{SyncStatus::syncing, SyncStatus::idle, SyncStatus::syncing,
                                                     SyncStatus::idle}));
}

// A change the service refuses in a run goes through the one settlement as an online refusal
// does: once, with the record's later change still waiting kept as the store holds it, and it is
// never sent again as it stands; a conflict is a refusal too.
TEST_F(EnginePush, ARefusedChangeIsSettledOnceKeepsALaterChangeAndIsNeverSentAgain) {
    // Shared, since each settlement is a coroutine that holds its own reference to the list while
    // it waits for the store.
    auto settled = std::make_shared<std::vector<Settled>>();
    settlements->put(QStringLiteral("eleve"),
                     [settled, db = database](std::vector<RefusedChange> refused, PutBackRules rules) {
                         return recordSettled(settled, db, std::move(refused), std::move(rules.keepLocal));
                     });
    // Three kinds of refusal in one request: a plain one, one whose record has a later change
    // waiting, and a conflict. The later change of el-2 is kept out of that request by the one
    // before it.
    const qint64 created = enqueue(QStringLiteral("el-1"));
    const qint64 edited = enqueue(QStringLiteral("el-2"), QStringLiteral(R"({"nom":"Bako"})"),
                                  QStringLiteral("eleve"), QStringLiteral("update"));
    const qint64 duplicate = enqueue(QStringLiteral("el-3"));
    const qint64 later = enqueue(QStringLiteral("el-2"), QStringLiteral(R"({"nom":"Sow"})"),
                                 QStringLiteral("eleve"), QStringLiteral("update"));
    // The answer is built from the operations received, so the same rule serves both requests of
    // the run: the first has three operations, the second only the later change.
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push")
            return std::nullopt;
        Json results = Json::array();
        const Json body = r.json();
        for (const auto& op : body["operations"]) {
            const std::string id = op["localOpId"].get<std::string>();
            // The later change alone succeeds. The duplicate gets a text that reads as a conflict,
            // and whatever else comes is refused in plain words.
            if (id == "queue_" + std::to_string(duplicate))
                results.push_back(result(duplicate, "error", "Matricule existe déjà"));
            else if (id == "queue_" + std::to_string(later))
                results.push_back({{"localOpId", id}, {"status", "success"}});
            else
                results.push_back({{"localOpId", id}, {"status", "error"}, {"error", "Données refusées."}});
        }
        return Reply::json(200, {{"results", results}});
    });

    const SyncReport first = run(engine().synchronize());
    // The creation of el-1 and the first edit of el-2 are the two failures; el-3 is counted as the
    // conflict.
    EXPECT_EQ(first.failedCount, 2);
    EXPECT_EQ(first.conflictCount, 1);
    // At least three, not exactly three: el-2 is settled once more after its later change is
    // applied, and that entry may already be in the list. The exact count is checked further down,
    // when all the runs are over.
    ASSERT_GE(settled->size(), 3u);
    EXPECT_EQ(std::vector<Settled>(settled->begin(), settled->begin() + 3),
              (std::vector<Settled>{{QStringLiteral("el-1"), QStringLiteral("create"), false},
                                    {QStringLiteral("el-2"), QStringLiteral("update"), true},
                                    {QStringLiteral("el-3"), QStringLiteral("create"), false}}))
        << "el-2's later change waits: its record stays as the store holds it";
    ASSERT_EQ(pushes().size(), 2u);
    EXPECT_EQ(opIds(pushes()[1]), (std::vector<std::string>{"queue_" + std::to_string(later)}))
        << "once the refusal is put back, only the later change goes, in the same run";

    // Two more runs, with nothing left that may be sent: they must add neither a request nor a
    // repeated settlement of the same refusals.
    run(engine().synchronize());
    run(engine().synchronize());
    EXPECT_EQ(pushes().size(), 2u);
    ASSERT_EQ(settled->size(), 4u) << "settled once, then read again once its later change held";
    EXPECT_EQ(settled->back().id, QStringLiteral("el-2"));
    EXPECT_EQ(settled->back().operation, QStringLiteral("update"));
    auto rows = storedById();
    EXPECT_EQ(rows[edited].status, "put_back") << "once the later change held, listed until seen";
    EXPECT_EQ(rows[created].status, "put_back");
    // One failed send is counted here, because the row did reach the service, unlike a row refused
    // before it was sent.
    EXPECT_EQ(rows[created].retryCount, 1);
    EXPECT_EQ(rows[duplicate].status, "put_back");
    EXPECT_EQ(run(queue.ownState()).firstRefusal, QStringLiteral("Données refusées.")) << "in the service's words";
}

// A push request that fails is not a success: the rows fail with the answer's message or
// "Erreur réseau", the pull still runs, and the run ends in error with that text recorded. The
// send counts as one the service may hold unless its answer says it was not taken (503) or its
// connection was refused (nothing of it left).
struct TransportFault {
    const char* name;
    // Applied to the server once the rows are queued and before the run starts.
    std::function<void(StandInServer&)> script;
    const char* text;
    // False when the server is closed: the pull then has nobody to record it, and its count is not
    // checked.
    bool pullAnswered;
    // The expected count of unanswered sends for each row, 1 when true and 0 when false.
    bool mayHold;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name; without
// it a failure would show the raw bytes of the structure.
void PrintTo(const TransportFault& f, std::ostream* os) {
    *os << f.name;
}

class EnginePushFailure : public SyncFixture, public ::testing::WithParamInterface<TransportFault> {};

TEST_P(EnginePushFailure, EndsTheRunInErrorWithEveryRowFailed) {
    // A success recorded beforehand, to check that the failed run leaves both its count and its
    // date as they were.
    const QDateTime earlier(QDate(2025, 2, 28), QTime(17, 0), Qt::UTC);
    run(metadata.recordSuccess(QStringLiteral("e1"), earlier));
    const qint64 a = enqueue(QStringLiteral("el-1"));
    const qint64 b = enqueue(QStringLiteral("el-2"));
    // This row starts with one failure behind it. Its retry count therefore goes from 1 to 2 while
    // the other's goes from 0 to 1, and the new text has to replace the old one.
    run(queue.markFailed(b, QStringLiteral("Échec")));
    GetParam().script(server);

    log::ScopedLogCapture logs;
    SyncEngine& e = engine();
    const SyncReport report = run(e.synchronize());

    auto rows = storedById();
    EXPECT_EQ(rows[a].status, "failed");
    EXPECT_EQ(rows[a].lastError, GetParam().text);
    // The 500 gives 1, as the service may have acted before it failed. The 503 and the closed port
    // give 0. The failure marked by hand on the second row adds nothing to this count, so both
    // rows expect the same number.
    const int sent = GetParam().mayHold ? 1 : 0;
    EXPECT_EQ(rows[a].retryCount, 1) << "a failed send";
    EXPECT_EQ(rows[a].unansweredSends, sent);
    EXPECT_EQ(rows[b].status, "failed");
    EXPECT_EQ(rows[b].lastError, GetParam().text);
    EXPECT_EQ(rows[b].retryCount, 2);
    EXPECT_EQ(rows[b].unansweredSends, sent);
    EXPECT_EQ(report.failedCount, 2);
    EXPECT_EQ(report.pushedCount, 0);
    if (GetParam().pullAnswered) {
        EXPECT_EQ(server.count("GET", "/sync/changes"), 1);
    }
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Push bulk échoué : ") + GetParam().text));

    const auto meta = run(metadata.findByScope(QStringLiteral("e1")));
    // The push and the pull belong to one run, so one failure is recorded, even in the case where
    // the server is closed.
    EXPECT_EQ(meta->failureCount(), 1);
    EXPECT_EQ(meta->lastError(), std::optional<QString>(QString::fromUtf8(GetParam().text)));
    // A failed run adds to the failures alone: the date of the last success stays, so the next one
    // does not start from a moment that was never reached.
    EXPECT_EQ(meta->successCount(), 1);
    EXPECT_EQ(*meta->lastSyncAt(), earlier);
    drainEvents();
    EXPECT_EQ(statusesOf(), kFailed);
    // Where the engine stands for a page that listens only now, and why.
    EXPECT_EQ(e.lastStatus(), SyncStatus::error);
    EXPECT_EQ(e.lastFailure(), std::optional<QString>(QString::fromUtf8(GetParam().text)));
}

// The 500 answers with plain text that holds no message, so its text falls back to "Erreur
// réseau", as for a connection that is never made. The last argument names each test after its
// case; GoogleTest needs these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, EnginePushFailure,
    ::testing::Values(
        TransportFault{
            "ErrorStatusWithMessage",
            [](StandInServer& s) {
                s.on("POST", "/sync/push", Reply::json(503, {{"message", "Service en maintenance"}}));
            },
            "Service en maintenance", true, false},
        TransportFault{"ErrorStatusWithoutMessage",
                       [](StandInServer& s) { s.on("POST", "/sync/push", Reply::text(500, "oops")); },
                       "Erreur réseau", true, true},
        TransportFault{"NoServiceListening", [](StandInServer& s) { s.close(); }, "Erreur réseau", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A run while the service leaves requests unanswered ends at once in error with that reason,
// nothing sent, its rows failed and sent again by a later run.
TEST_F(EnginePush, ARunWhileTheServiceIsOutOfReachEndsAtOnceWithItsReason) {
    // The server is up and would record any request, so the two zero counts below show that the
    // run was stopped on the client's side, by what the reach object had been told, for the push
    // as well as for the pull.
    const qint64 a = enqueue(QStringLiteral("el-1"));
    api->reach()->noteUnanswered();
    SyncEngine& e = engine();
    const SyncReport report = run(e.synchronize(), 5000);
    EXPECT_EQ(server.count("POST", "/sync/push"), 0);
    EXPECT_EQ(server.count("GET", "/sync/changes"), 0);
    EXPECT_EQ(report.pushedCount, 0);
    // The row is failed with the reason itself, not with the general network text, and the engine
    // gives the same sentence as its last failure.
    EXPECT_EQ(storedById()[a].lastError, "Le service ne répond pas.");
    drainEvents();
    EXPECT_EQ(e.lastStatus(), SyncStatus::error);
    EXPECT_EQ(e.lastFailure(), std::optional<QString>(QStringLiteral("Le service ne répond pas.")));
}

// An answer of the wrong shape ends the run in error; the rows it left "syncing" go out again.
struct WrongShape {
    const char* name;
    Json answer;
    // The end of the message: the test puts the fixed opening about /sync/push before it.
    const char* text;
};

void PrintTo(const WrongShape& w, std::ostream* os) {
    *os << w.name;
}

class EngineWrongShape : public SyncFixture, public ::testing::WithParamInterface<WrongShape> {};

TEST_P(EngineWrongShape, EndsTheRunInErrorAndTheNextRunSendsTheRowsAgain) {
    const qint64 a = enqueue(QStringLiteral("el-1"));
    const qint64 b = enqueue(QStringLiteral("el-2"));
    // Used for one request only, so that the second run meets the answer scripted for it further
    // down.
    server.once("POST", "/sync/push", Reply::json(200, GetParam().answer));
    auto& e = engine();
    run(e.synchronize());

    const QString expected =
        QStringLiteral("Réponse invalide de /sync/push : ") + QString::fromUtf8(GetParam().text);
    const auto meta = run(metadata.findByScope(QStringLiteral("e1")));
    // ASSERT here, because the lines that follow read through the optional.
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->lastError(), std::optional<QString>(expected));
    EXPECT_EQ(meta->failureCount(), 1);
    EXPECT_EQ(meta->successCount(), 0);
    drainEvents();
    EXPECT_EQ(statusesOf(), kFailed);
    EXPECT_EQ(e.lastFailure(), std::optional<QString>(expected));
    // When the run returns, no row is left "syncing": results read before the fault are dropped
    // with the answer, and every row taken is failed with the error's text.
    auto taken = storedById();
    ASSERT_EQ(taken.size(), 2u);
    // This holds even for the cases that grant queue_1 a success before the faulty entry: an
    // answer is taken whole or not at all, so both rows are still in the store and both go out
    // again.
    for (qint64 id : {a, b}) {
        EXPECT_EQ(taken[id].status, "failed");
        EXPECT_EQ(taken[id].lastError, expected.toStdString());
        EXPECT_EQ(taken[id].retryCount, 1);
    }

    // The next run sends them again (retry 1); the answer lists nothing (retry 2).
    server.once("POST", "/sync/push", Reply::json(200, {{"results", Json::array()}}));
    run(e.synchronize());
    ASSERT_EQ(pushes().size(), 2u);
    // The same rows in the same order, including one the faulty answer may have called a success.
    EXPECT_EQ(opIds(pushes()[1]), opIds(pushes()[0]));
    auto rows = storedById();
    for (qint64 id : {a, b}) {
        EXPECT_EQ(rows[id].status, "failed");
        EXPECT_EQ(rows[id].lastError, "Pas de résultat serveur");
        EXPECT_EQ(rows[id].retryCount, 2);
    }
    // A run that completed leaves no failure to tell.
    EXPECT_EQ(e.lastStatus(), SyncStatus::idle);
    EXPECT_EQ(e.lastFailure(), std::nullopt);
}

// The ids queue_1 and queue_2 stand for the two rows the test queues. Mind the braces: nlohmann
// turns a list made up of pairs that begin with a text into an object, so {{"queue_1", "success"}}
// is an object, while {"queue_1"} is a list of one text. Where two entries are faulty, as with the
// empty text followed by a status that is an object, the first one met gives the message.
INSTANTIATE_TEST_SUITE_P(
    Answers, EngineWrongShape,
    ::testing::Values(
        WrongShape{
            "ResultsNotAList", {{"results", {{"queue_1", "success"}}}}, "« results » n'est pas une liste"},
        WrongShape{"ResultNotAnObject", {{"results", {"queue_1"}}}, "un résultat n'est pas un objet"},
        WrongShape{
            "NoLocalOpId", {{"results", {{{"status", "success"}}}}}, "« localOpId » absent ou pas un texte"},
        WrongShape{"StatusNotText",
                   {{"results", {{{"localOpId", "queue_1"}, {"status", 1}}}}},
                   "« status » absent ou pas un texte"},
        WrongShape{"ErrorNotText",
                   {{"results", {{{"localOpId", "queue_2"}, {"status", "failed"}, {"error", 42}}}}},
                   "« error » n'est pas un texte"},
        WrongShape{"SuccessThenAnEntryNotAnObject",
                   {{"results",
                     {{{"localOpId", "queue_1"}, {"status", "success"}},
                      "",
                      {{"localOpId", "queue_2"}, {"status", Json::object()}}}}},
                   "un résultat n'est pas un objet"},
        WrongShape{"SuccessThenAStatusNotText",
                   {{"results",
                     {{{"localOpId", "queue_1"}, {"status", "success"}},
                      {{"localOpId", "queue_2"}, {"status", Json::object()}}}}},
                   "« status » absent ou pas un texte"},
        WrongShape{"NotAnObject", Json::array({1}), "la réponse n'est pas un objet"}),
    [](const auto& info) { return std::string(info.param.name); });

// The service numbers the receipts of payments created offline. A number the store cannot give
// its payment (another local payment holds it, or the store refuses it) leaves that payment with
// its provisional number; every applied row is settled and the run goes on to its pull, now and
// in the runs after.
TEST_F(EnginePush, AReceiptNumberThatCannotBeWrittenLeavesOnlyItsPaymentProvisional) {
    const FraisDao frais(*database);
    // "REC-2026-" has 9 characters, and with 22 digits the number is 31 long, one more than the 30
    // the store accepts.
    const QString tooLong = QStringLiteral("REC-2026-") + QString(22, QLatin1Char('9'));
    struct OfflinePayment {
        QString id;
        QString provisional;
        QString final;
        QString kept; // the number the payment holds after the run
    };
    // Failing and passing payments alternate, so each number that cannot be written is followed or
    // preceded by one that must be written all the same.
    const std::vector<OfflinePayment> payments{
        {"pmt_a", "PROV-1", "REC-2026-00803", "REC-2026-00803"},
        {"pmt_b", "PROV-2", "REC-2026-00804", "PROV-2"}, // held by a payment read from a file
        {"pmt_c", "PROV-3", "REC-2026-00805", "REC-2026-00805"},
        {"pmt_d", "PROV-4", tooLong, "PROV-4"}, // longer than the store takes
    };
    // Takes the number first, before the service gives the same one to pmt_b. This payment is not
    // queued, so it has no part in the push and must come out of the run unchanged.
    run(frais.enregistrerPaiementComplet(storedPayment("pmt_cache", "REC-2026-00804"), {}));
    Json results = Json::array();
    for (const OfflinePayment& p : payments) {
        run(frais.enregistrerPaiementComplet(storedPayment(p.id, p.provisional), {}));
        // The payment exists in the store before its change is queued; the result then carries
        // both the final number and the provisional one it replaces.
        Json r = result(enqueue(p.id, QStringLiteral("{}"), QStringLiteral("paiement")), "success");
        r["numeroRecu"] = p.final.toStdString();
        r["numeroProvisoire"] = p.provisional.toStdString();
        results.push_back(r);
    }
    server.once("POST", "/sync/push", Reply::json(200, {{"results", results}}));

    log::ScopedLogCapture logs;
    auto& e = engine();
    const SyncReport report = run(e.synchronize());

    // All four rows are gone: the service did apply the payments, and keeping a row because of its
    // receipt number would send a payment a second time.
    EXPECT_TRUE(stored().empty());
    for (const OfflinePayment& p : payments)
        EXPECT_EQ(run(frais.findPaiementById(p.id))->numeroRecu(), p.kept) << p.id.toStdString();
    EXPECT_EQ(run(frais.findPaiementById(QStringLiteral("pmt_cache")))->numeroRecu(), "REC-2026-00804");
    // A number that could not be written is not a failed push: it shows in the log and nowhere in
    // the report.
    EXPECT_EQ(report.pushedCount, 4);
    EXPECT_EQ(report.failedCount, 0);
    EXPECT_EQ(server.count("GET", "/sync/changes"), 1);
    drainEvents();
    EXPECT_EQ(statusesOf(), kCompleted);
    const auto meta = run(metadata.findByScope(QStringLiteral("e1")));
    EXPECT_EQ(meta->successCount(), 1);
    EXPECT_EQ(meta->failureCount(), 0);

    // The run also logs messages of other levels, so the warnings are sorted out first. They come
    // in the order of the results: pmt_b, then pmt_d.
    std::vector<log::ScopedLogCapture::Entry> warnings;
    for (const auto& entry : logs.entries())
        if (entry.level == log::Level::Warning)
            warnings.push_back(entry);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message,
              "Paiement pmt_b : le numéro de reçu REC-2026-00804 donné par le service est déjà porté par "
              "un autre paiement local ; il garde son numéro provisoire PROV-2");
    EXPECT_EQ(warnings[1].message, "Paiement pmt_d : le numéro de reçu " + tooLong +
                                       " donné par le service n'a pas pu être enregistré ; il garde son "
                                       "numéro provisoire PROV-4");
    // The message names the payment and its number; the store's own reason travels in the entry's
    // error field.
    EXPECT_TRUE(warnings[1].error.contains(QStringLiteral("plus long que le maximum de 30")))
        << warnings[1].error.toStdString();

    // Nothing is left to push; the next run still pulls and records its success.
    run(e.synchronize());
    EXPECT_EQ(pushes().size(), 1u);
    EXPECT_EQ(server.count("GET", "/sync/changes"), 2);
    EXPECT_EQ(run(metadata.findByScope(QStringLiteral("e1")))->successCount(), 2);
    drainEvents();
    EXPECT_EQ(statusesOf(), (std::vector<SyncStatus>{SyncStatus::syncing, SyncStatus::idle,
                                                     SyncStatus::syncing, SyncStatus::idle}));
}

// The changes of one record reach the service one after the other: a later one goes only once the
// service answered the one before it, in the same run when it applied it, and also when it refused
// it once the refusal's put-back has read the service's copy; a put-back left without the copy
// holds it for a later run. A refused change is then never applied after the later one.
TEST_F(EnginePush, AChangeOfARecordGoesOnlyAfterTheServiceAnsweredTheOneBeforeIt) {
    struct Case {
        const char* name;
        // Whether the settlement managed to read the service's copy of the refused record; this
        // decides if the later change may leave in the same run.
        bool copyRead;
    };
    // Gives each case its own student, el-1 then el-2, so the second does not depend on what the
    // first left for that record.
    int n = 0;
    for (const Case c : {Case{"the put-back read the service's copy", true}, Case{"the copy unread", false}}) {
        SCOPED_TRACE(c.name);
        const QString student = QStringLiteral("el-%1").arg(++n);
        // Calling guessed tells the put-back that the record was restored without the service's
        // copy. The flag is captured by value, as the callback stays registered after this round
        // of the loop has ended.
        settlements->put(QStringLiteral("eleve"), [copyRead = c.copyRead](std::vector<RefusedChange> refused,
                                                                          PutBackRules rules) {
            if (!copyRead)
                for (const RefusedChange& change : refused)
                    rules.guessed(change);
            return nothing();
        });
        // Queue order: the creation, another student, then two edits of the first student. The
        // other student's row may share the first request with the creation; the two edits may
        // not, since each waits for the answer to the change before it.
        const qint64 created = enqueue(student);
        clock.advanceMs(1);
        const qint64 other = enqueue(student + QStringLiteral("-autre"));
        clock.advanceMs(1);
        const qint64 firstChange = enqueue(student, QStringLiteral(R"({"lieu":"Zinder"})"), QStringLiteral("eleve"),
                                           QStringLiteral("update"));
        clock.advanceMs(1);
        const qint64 secondChange = enqueue(student, QStringLiteral(R"({"lieu":"Tahoua"})"),
                                            QStringLiteral("eleve"), QStringLiteral("update"));
        // The service refuses the first change once, then applies everything.
        server.handle([refusedOnce = std::make_shared<bool>(false), firstChange](
                          const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method != "POST" || r.path != "/sync/push")
                return std::nullopt;
            Json results = Json::array();
            const Json body = r.json();
            for (const auto& op : body["operations"]) {
                // The flag sits behind a shared pointer, so it stays set from one request to the
                // next: the first edit is refused once and would be applied if it were ever sent
                // again. That makes a wrong resend visible as a missing row.
                const bool refuse = !*refusedOnce && op["localOpId"] == "queue_" + std::to_string(firstChange);
                *refusedOnce = *refusedOnce || refuse;
                results.push_back(refuse ? result(firstChange, "error", "Service occupé")
                                         : Json{{"localOpId", op["localOpId"]}, {"status", "success"}});
            }
            return Reply::json(200, {{"results", results}});
        });
        const auto queueIds = [](std::initializer_list<qint64> ids) {
            std::vector<std::string> out;
            for (qint64 id : ids)
                out.push_back("queue_" + std::to_string(id));
            return out;
        };
        // The requests of both cases pile up in the same server. The first case makes three, so
        // the second one starts counting at 3.
        const std::size_t before = pushes().size();
        SyncEngine& e = engine();

        const SyncReport first = run(e.synchronize());
        // With the copy read, the creation, the other student and the second edit are applied.
        // Without it the second edit stays behind, and 2 remain.
        EXPECT_EQ(first.pushedCount, c.copyRead ? 3 : 2);
        EXPECT_EQ(first.failedCount, 1);
        auto sent = pushes();
        ASSERT_EQ(sent.size(), before + (c.copyRead ? 3 : 2));
        EXPECT_EQ(opIds(sent[before]), queueIds({created, other}));
        EXPECT_EQ(opIds(sent[before + 1]), queueIds({firstChange}));
        auto rows = storedById();
        if (c.copyRead) {
            EXPECT_EQ(opIds(sent[before + 2]), queueIds({secondChange}));
            EXPECT_EQ(rows.count(secondChange), 0u) << "applied in the run that settled the refusal";
            EXPECT_EQ(rows[firstChange].status, "put_back") << "the refused one stays listed until seen";
        } else {
            // As long as the refused change is "guessed", it blocks the later change of its
            // record.
            EXPECT_EQ(rows[firstChange].status, "guessed");
            EXPECT_EQ(rows[secondChange].status, "pending"); // never taken, never counted
            EXPECT_EQ(rows[secondChange].retryCount, 0);
            // The copy read at last, the later change goes.
            settlements->put(QStringLiteral("eleve"),
                             [](std::vector<RefusedChange>, PutBackRules) { return nothing(); });
            // The new callback does not call guessed, so this run settles the refusal for good and
            // then sends the second edit, one request more than before.
            const SyncReport second = run(e.synchronize());
            EXPECT_EQ(second.pushedCount, 1);
            sent = pushes();
            ASSERT_EQ(sent.size(), before + 3);
            EXPECT_EQ(opIds(sent[before + 2]), queueIds({secondChange}));
            EXPECT_EQ(storedById().count(secondChange), 0u);
        }
        // A put-back row stays until it is marked as seen. Marking it here empties the store for
        // the next case and shows that nothing else was left behind.
        run(queue.markRefusalsSeen({firstChange}));
        EXPECT_TRUE(stored().empty());
    }
}

// The computer's clock set back between two changes of one student: they go out in the order they
// were made, the earlier first.
TEST_F(EnginePush, ARecordsChangesGoOutInTheOrderMadeWhenTheClockWasSetBack) {
    const qint64 first = enqueue(QStringLiteral("el-1"), QStringLiteral(R"({"lieuNaissance":"Zinder"})"),
                                 QStringLiteral("eleve"), QStringLiteral("update"));
    // One hour back, so the second change carries an earlier time than the first. Ordered by that
    // time, "Tahoua" would be sent first and then overwritten by the older "Zinder".
    clock.advanceMs(-3600 * 1000);
    const qint64 second = enqueue(QStringLiteral("el-1"), QStringLiteral(R"({"lieuNaissance":"Tahoua"})"),
                                  QStringLiteral("eleve"), QStringLiteral("update"));
    applyEverything();
    EXPECT_EQ(run(engine().synchronize()).pushedCount, 2);
    const auto sent = pushes();
    // Two requests rather than one, because both changes are of the same record.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(opIds(sent[0]), std::vector<std::string>{"queue_" + std::to_string(first)});
    EXPECT_EQ(opIds(sent[1]), std::vector<std::string>{"queue_" + std::to_string(second)});
}
