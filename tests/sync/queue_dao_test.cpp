// The queue's data-access object over a real database file.
#include "sync_fixture.h"
#include "core/sync/record_settlement.h"
#include "support/raw_sqlite.h"

#include <set>

using namespace korvane;
using namespace korvane::test;

class QueueDao : public SyncFixture {
protected:
    // What a row keeps as held before its change, read as JSON (null when none).
    nlohmann::ordered_json heldBeforeOf(qint64 id) {
        return run(database->run([id](sql::Connection& c) {
            nlohmann::ordered_json held;
            c.forEachRow(QStringLiteral("SELECT held_before FROM sync_queue WHERE id = ?"), {id},
                         [&](const sql::RowCursor& row) {
                             if (!row.isNull(0))
                                 held = nlohmann::ordered_json::parse(row.utf8(0), nullptr, false);
                         });
            return held;
        }));
    }
    // A change made through a form: the record as the form showed it.
    qint64 enqueueForm(const QString& entityId, const QString& payload,
                       const QString& type = QStringLiteral("eleve")) {
        return run(queue.enqueue({.entityId = entityId,
                                  .entityType = type,
                                  .operation = QStringLiteral("update"),
                                  .payload = payload,
                                  .fromForm = true}));
    }
};

TEST_F(QueueDao, EnqueueStampsTheClockInWholeMillisecondsAndTakesTheDefaults) {
    clock.advanceMicros(999); // rounded down, not to the nearest
    const qint64 first = enqueue(QStringLiteral("el-1"), QStringLiteral(R"({"nom":"Kaboré"})"));
    clock.advanceMs(5);
    const qint64 second =
        enqueue(QStringLiteral("p-9"), std::nullopt, QStringLiteral("paiement"), QStringLiteral("update"));

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_EQ(rows[1].id, second);
    const qint64 ms = QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30, 250), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(rows[0].timestamp, ms);
    EXPECT_EQ(rows[1].timestamp, ms + 5);
    EXPECT_EQ(rows[0].entityType, "eleve");
    EXPECT_EQ(rows[0].entityId, "el-1");
    EXPECT_EQ(rows[0].operation, "create");
    EXPECT_EQ(rows[0].payload, R"({"nom":"Kaboré"})");
    EXPECT_EQ(rows[1].entityType, "paiement");
    EXPECT_EQ(rows[1].operation, "update");
    EXPECT_EQ(rows[1].payload, "NULL");
    for (const auto& r : rows) {
        EXPECT_EQ(r.retryCount, 0);
        EXPECT_EQ(r.lastError, "NULL");
        EXPECT_EQ(r.status, "pending");
    }
}

TEST_F(QueueDao, FindPendingGivesTheWaitingRowsInTheOrderMadeWhateverTheClockUpToTheLimit) {
    EXPECT_TRUE(run(queue.findPending()).empty());

    // Each row is stamped a millisecond before the previous one: the clock was set back.
    for (int i = 0; i < 150; ++i) {
        enqueue(QStringLiteral("el-%1").arg(i));
        clock.advanceMs(-1);
    }
    const auto first = run(queue.findPending());
    ASSERT_EQ(first.size(), 100u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].id(), 1 + qint64(i)) << i;
    EXPECT_EQ(run(queue.findPending(1000)).size(), 150u);
}

TEST_F(QueueDao, OnlyPendingAndFailedRowsWaitAndEqualStampsKeepTheirQueueOrder) {
    std::vector<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(enqueue(QStringLiteral("el-%1").arg(i)));
    run(queue.markSyncing(ids[0]));
    run(queue.markConflict(ids[1], QStringLiteral("Doublon")));
    run(queue.markFailed(ids[2], QStringLiteral("Échec")));
    run(queue.markDone(ids[3]));

    std::vector<qint64> waiting;
    for (const auto& row : run(queue.findPending()))
        waiting.push_back(row.id());
    EXPECT_EQ(waiting, (std::vector<qint64>{ids[2], ids[4]}));
}

TEST_F(QueueDao, MarksCountEveryFailedSendConflictsTooAndIgnoreMissingRows) {
    const qint64 a = enqueue(QStringLiteral("a"));
    const qint64 b = enqueue(QStringLiteral("b"));
    const qint64 c = enqueue(QStringLiteral("c"));

    run(queue.markFailed(a, QStringLiteral("Erreur réseau")));
    run(queue.markFailed(a, QStringLiteral("Pas de résultat serveur")));
    run(queue.markFailed(b, QStringLiteral("Échec")));
    run(queue.markSyncing(b));
    run(queue.markConflict(b, QStringLiteral("Matricule existe déjà")));
    run(queue.markFailed(c, std::nullopt));
    run(queue.markSyncing(c));

    auto rows = storedById();
    EXPECT_EQ(rows[a].retryCount, 2);
    EXPECT_EQ(rows[a].lastError, "Pas de résultat serveur");
    EXPECT_EQ(rows[a].status, "failed");
    EXPECT_EQ(rows[b].retryCount, 2) << "a conflict is a send answered";
    EXPECT_EQ(rows[b].lastError, "Matricule existe déjà");
    EXPECT_EQ(rows[b].status, "refused");
    EXPECT_EQ(rows[c].retryCount, 1);
    EXPECT_EQ(rows[c].lastError, "NULL");
    EXPECT_EQ(rows[c].status, "syncing");

    // A deleted row is not brought back, and its id is never given again.
    run(queue.markDone(c));
    run(queue.markFailed(c, QStringLiteral("Échec")));
    run(queue.markConflict(c, QStringLiteral("Conflit")));
    run(queue.markSyncing(c));
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_GT(enqueue(QStringLiteral("d")), c);
}

// The one table of a row's moves, walked over every state and event in the store: an edge moves
// the row to its state (or takes it out), counts a send before it leaves (+1) and takes it back
// once answered (-1), counts a failed send and records its error; any other event leaves the row
// exactly as it was. The expected edges are the diagram's (SyncQueueDao::RowState).
TEST_F(QueueDao, EveryStateAndEventMovesARowByTheOneTable) {
    using S = SyncQueueDao::RowState;
    using E = SyncQueueDao::RowEvent;
    struct Edge {
        S from;
        E event;
        const char* to; // nullptr: the row goes
        int sends;
        bool failure;
    };
    const std::vector<Edge> diagram{
        {S::pending, E::take, "syncing", +1, false},
        {S::failed, E::take, "syncing", +1, false},
        {S::syncing, E::taken, nullptr, 0, false},
        {S::pending, E::taken, nullptr, 0, false},
        {S::pending, E::unanswered, "failed", 0, true},
        {S::syncing, E::unanswered, "failed", 0, true},
        {S::failed, E::unanswered, "failed", 0, true},
        {S::pending, E::notTaken, "failed", -1, true},
        {S::syncing, E::notTaken, "failed", -1, true},
        {S::syncing, E::refused, "refused", -1, true},
        {S::pending, E::refused, "refused", 0, false},
        {S::failed, E::refused, "refused", 0, false},
        {S::pending, E::refusedTold, "refused_seen", -1, true},
        {S::refused, E::putBackUnread, "guessed", 0, false},
        {S::refusedSeen, E::putBackUnread, "guessed_seen", 0, false},
        {S::refused, E::putBack, "put_back", 0, false},
        {S::guessed, E::putBack, "put_back", 0, false},
        {S::refusedSeen, E::putBack, nullptr, 0, false},
        {S::guessedSeen, E::putBack, nullptr, 0, false},
        {S::refused, E::seen, "refused_seen", 0, false},
        {S::guessed, E::seen, "guessed_seen", 0, false},
        {S::putBack, E::seen, nullptr, 0, false},
        {S::refusedSeen, E::toldAgain, "refused", 0, false},
        {S::guessedSeen, E::toldAgain, "guessed", 0, false},
        {S::refused, E::keptUnread, "kept_unread", 0, false},
        {S::refusedSeen, E::keptUnread, "kept_unread_seen", 0, false},
        {S::guessed, E::keptUnread, "kept_unread", 0, false},
        {S::guessedSeen, E::keptUnread, "kept_unread_seen", 0, false},
        {S::keptUnread, E::putBackUnread, "guessed", 0, false},
        {S::keptUnreadSeen, E::putBackUnread, "guessed_seen", 0, false},
        {S::keptUnread, E::putBack, "put_back", 0, false},
        {S::keptUnreadSeen, E::putBack, nullptr, 0, false},
        {S::keptUnread, E::seen, "kept_unread_seen", 0, false},
        {S::keptUnreadSeen, E::toldAgain, "kept_unread", 0, false},
    };
    const std::vector<S> states{S::pending,     S::failed,  S::syncing,     S::refused,    S::refusedSeen,
                                S::guessed,     S::guessedSeen, S::putBack, S::keptUnread, S::keptUnreadSeen};
    const std::vector<std::pair<E, const char*>> events{
        {E::take, "take"},         {E::taken, "taken"},           {E::unanswered, "unanswered"},
        {E::notTaken, "notTaken"}, {E::refused, "refused"},       {E::refusedTold, "refusedTold"},
        {E::putBack, "putBack"},   {E::putBackUnread, "putBackUnread"}, {E::seen, "seen"},
        {E::toldAgain, "toldAgain"}, {E::keptUnread, "keptUnread"}};
    // Which events write the last error: a failure or a refusal.
    const std::set<E> writeError{E::unanswered, E::notTaken, E::refused, E::refusedTold};
    int edges = 0;
    for (const S from : states)
        for (const auto& [event, eventName] : events) {
            const std::string state = SyncQueueDao::stateName(from).toStdString();
            SCOPED_TRACE(state + " on " + eventName);
            const qint64 id = enqueue(QStringLiteral("el-1"));
            run(database->execute(QStringLiteral("UPDATE sync_queue SET status = ?, unanswered_sends = 1, "
                                                 "retry_count = 2, last_error = 'avant' WHERE id = ?"),
                                  {SyncQueueDao::stateName(from), id}));
            const bool moved = run(database->transaction([id, event = event](sql::Connection& c) {
                return SyncQueueDao::move(c, id, event, QStringLiteral("après"));
            }));
            const auto edge = std::find_if(diagram.begin(), diagram.end(), [from, event = event](const Edge& e) {
                return e.from == from && e.event == event;
            });
            const auto rows = storedById();
            const bool gone = !rows.count(id);
            const std::string sends = rawScalar(filePath().toStdString(),
                                                "SELECT unanswered_sends FROM sync_queue WHERE id = " + std::to_string(id));
            if (edge == diagram.end()) {
                EXPECT_FALSE(moved);
                ASSERT_FALSE(gone);
                EXPECT_EQ(rows.at(id).status, state);
                EXPECT_EQ(sends, "1");
                EXPECT_EQ(rows.at(id).retryCount, 2);
                EXPECT_EQ(rows.at(id).lastError, "avant");
                EXPECT_FALSE(SyncQueueDao::next(from, event));
            } else {
                ++edges;
                EXPECT_TRUE(moved);
                if (!edge->to) {
                    EXPECT_TRUE(gone);
                } else {
                    ASSERT_FALSE(gone);
                    EXPECT_EQ(rows.at(id).status, edge->to);
                    EXPECT_EQ(sends, std::to_string(1 + edge->sends));
                    EXPECT_EQ(rows.at(id).retryCount, edge->failure ? 3 : 2);
                    EXPECT_EQ(rows.at(id).lastError, writeError.count(event) ? "après" : "avant");
                }
            }
            run(database->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {id}));
        }
    EXPECT_EQ(edges, static_cast<int>(diagram.size()));
}

TEST_F(QueueDao, InterruptedRowsFailExceptThoseALiveRunStillHolds) {
    const qint64 a = enqueue(QStringLiteral("a"));
    const qint64 b = enqueue(QStringLiteral("b"));
    const qint64 c = enqueue(QStringLiteral("c"));
    run(queue.markSyncing(a));
    run(queue.markSyncing(b));
    run(queue.markFailed(a, QStringLiteral("Échec"))); // as a previous run left it: retry 1
    setStatus(a, "syncing");

    // The run under way that holds b.
    const auto liveRun = queue.newHold();
    liveRun->add(b);
    const auto failed = run(queue.failInterrupted(QStringLiteral("Synchronisation interrompue")));
    EXPECT_EQ(failed, std::vector<qint64>{a});
    auto rows = storedById();
    EXPECT_EQ(rows[a].status, "failed");
    EXPECT_EQ(rows[a].retryCount, 2);
    EXPECT_EQ(rows[a].lastError, "Synchronisation interrompue");
    EXPECT_EQ(rows[b].status, "syncing");
    EXPECT_EQ(rows[b].retryCount, 0);
    EXPECT_EQ(rows[c].status, "pending");
}

// What a request of one account's run takes: its own rows and the allowed rows without an author,
// in the order made, one per record, but never a row behind an earlier change of its record that
// the run cannot send (another account's, one held by a request under way, one being sent). A
// refused change holds nothing back.
TEST_F(QueueDao, ARunTakesNoChangeBehindAnEarlierOneOfItsRecordThatItCannotSend) {
    const auto by = [this](const char* author, const char* type, const char* id, const char* op = "update") {
        SyncQueueDao dao(*database, author ? std::optional<QString>(QString::fromLatin1(author)) : std::nullopt);
        clock.advanceMs(1);
        return run(dao.enqueue({.entityId = QString::fromLatin1(id),
                                .entityType = QString::fromLatin1(type),
                                .operation = QString::fromLatin1(op),
                                .payload = QStringLiteral("{}")}));
    };
    const qint64 cashiersPayment = by("usr_caissier", "paiement", "pmt_1", "create");
    const qint64 validation = by("usr_comptable", "paiement", "pmt_1");
    const qint64 ownStudent = by("usr_comptable", "eleve", "el_1");
    by(nullptr, "note", "n_1");
    by("usr_comptable", "note", "n_1"); // behind a row without an author this run may not send
    const qint64 unownedClass = by(nullptr, "classe", "cls_1");
    const qint64 behindUnownedClass = by("usr_comptable", "classe", "cls_1");
    const qint64 heldGrade = by("usr_comptable", "note", "n_2");
    const qint64 behindHeld = by("usr_comptable", "note", "n_2");
    const qint64 sentNow = by("usr_comptable", "eleve", "el_2");
    by("usr_comptable", "eleve", "el_2"); // behind a row being sent
    const qint64 conflict = by("usr_caissier", "eleve", "el_3");
    const qint64 behindConflict = by("usr_comptable", "eleve", "el_3");
    setStatus(sentNow, "syncing");
    run(queue.markConflict(conflict, QStringLiteral("Doublon")));
    run(queue.markSettled({conflict}));
    const auto hold = queue.newHold();
    hold->add(heldGrade);

    SyncQueueDao accountant(*database, QStringLiteral("usr_comptable"));
    const auto ids = [](const std::vector<SyncQueueRow>& rows) {
        std::vector<qint64> out;
        for (const auto& r : rows)
            out.push_back(r.id());
        return out;
    };
    const auto key = [](const char* type, const char* id) {
        return SyncQueueDao::recordKey(QString::fromLatin1(type), QString::fromLatin1(id));
    };
    // Rows without an author go only where allowed: here the classes, not the grades.
    const auto classesOnly = [](const QString& type) { return type == QLatin1String("classe"); };
    const SyncQueueDao::Batch first = run(accountant.nextBatch(100, classesOnly));
    EXPECT_EQ(ids(first.rows), (std::vector<qint64>{ownStudent, unownedClass, behindConflict}));
    EXPECT_EQ(first.heldBack,
              (std::set<QString>{key("paiement", "pmt_1"), key("note", "n_1"), key("note", "n_2"),
                                 key("eleve", "el_2")}));
    // The class's second change waits for the next request.
    EXPECT_EQ(first.resumeAfter, behindUnownedClass - 1);
    EXPECT_EQ(ids(run(accountant.findOwnPending(2, classesOnly))), (std::vector<qint64>{ownStudent, unownedClass}));

    // The cashier's payment gone, the validation follows it; the hold gone, the grades go in order.
    run(queue.markDone(cashiersPayment));
    hold->release({heldGrade});
    const SyncQueueDao::Batch again = run(accountant.nextBatch(100, classesOnly));
    EXPECT_EQ(ids(again.rows), (std::vector<qint64>{validation, ownStudent, unownedClass, heldGrade, behindConflict}));
    for (const SyncQueueRow& row : again.rows)
        run(queue.markDone(row.id()));
    const SyncQueueDao::Batch next =
        run(accountant.nextBatch(100, classesOnly, again.heldBack, again.resumeAfter));
    EXPECT_EQ(ids(next.rows), (std::vector<qint64>{behindUnownedClass, behindHeld}));

    // Every account sees that a record still has a change on its way.
    EXPECT_TRUE(run(queue.hasWaitingChange(key("note", "n_1"))));
    EXPECT_TRUE(run(queue.hasWaitingChange(key("eleve", "el_2"))));
    EXPECT_FALSE(run(queue.hasWaitingChange(key("paiement", "pmt_9"))));
    EXPECT_FALSE(run(queue.hasWaitingChange(key("eleve", "el_3")))) << "a refused change waits no more";
}

// A grade is one record whatever id each side gave it: its changes keep their order.
TEST_F(QueueDao, AGradesChangesAreOneRecordWhateverTheirIds) {
    const QString grade = SyncQueueDao::gradeKey(QStringLiteral("el_1"), QStringLiteral("mc_1"), QStringLiteral("per_1"));
    SyncQueueDao teacher(*database, QStringLiteral("usr_enseignant"));
    SyncQueueDao head(*database, QStringLiteral("usr_directeur"));
    run(teacher.enqueue({.entityId = QStringLiteral("n_client"), .entityType = QStringLiteral("note"),
                         .operation = QStringLiteral("create"), .payload = QStringLiteral("{}"), .recordKey = grade}));
    const qint64 later =
        run(head.enqueue({.entityId = QStringLiteral("n_service"), .entityType = QStringLiteral("note"),
                          .operation = QStringLiteral("create"), .payload = QStringLiteral("{}"), .recordKey = grade}));
    EXPECT_TRUE(run(queue.hasWaitingChange(grade)));
    EXPECT_TRUE(run(head.nextBatch()).rows.empty()) << "behind the teacher's earlier change";
    EXPECT_EQ(run(teacher.findOwnPending()).size(), 1u);
    EXPECT_EQ(run(head.nextBatch()).heldBack, std::set<QString>{grade});
    static_cast<void>(later);
}

// A change the service refused, once put back, holds back no later change of its record (until
// then, they wait, sent or saved now), is never sent again as it stands, and goes once a later
// change of its record is applied.
TEST_F(QueueDao, ARefusedChangeHoldsNothingBackAndGoesOnceALaterChangeHolds) {
    SyncQueueDao teacher(*database, QStringLiteral("usr_enseignant"));
    SyncQueueDao head(*database, QStringLiteral("usr_directeur"));
    const auto change = [](SyncQueueDao& dao, const char* id) {
        return run(dao.enqueue({.entityId = QString::fromLatin1(id), .entityType = QStringLiteral("eleve"),
                                .operation = QStringLiteral("update"), .payload = QStringLiteral("{}")}));
    };
    const qint64 refused = change(teacher, "el_1");
    run(teacher.markFailed(refused, QStringLiteral("Vous n'avez pas le droit de modifier les élèves."), true));
    EXPECT_TRUE(run(teacher.findOwnPending()).empty()) << "settled when refused: never sent again as it stands";

    const qint64 headsChange = change(head, "el_1");
    const QString key = SyncQueueDao::recordKey(QStringLiteral("eleve"), QStringLiteral("el_1"));
    EXPECT_TRUE(run(head.findOwnPending()).empty()) << "the store may still show what was refused";
    EXPECT_TRUE(run(head.hasWaitingChange(key)));
    run(teacher.markSettled({refused}));
    EXPECT_EQ(run(head.findOwnPending()).size(), 1u) << "the refusal holds nothing back";
    EXPECT_TRUE(run(teacher.findOwnPending()).empty()) << "never sent after a later change";
    EXPECT_EQ(run(teacher.ownState()).refused, 1) << "its author still sees it";
    EXPECT_EQ(run(head.countWaitingForOthers()), (SyncQueueDao::OthersWaiting{0, 0, 1}));
    EXPECT_EQ(run(teacher.countWaitingForOthers()), (SyncQueueDao::OthersWaiting{1, 1, 0}));

    run(head.markDone(headsChange));
    ASSERT_EQ(stored().size(), 1u) << "the later change applied, the refused one stays until its author sees it";
    EXPECT_EQ(stored().front().status, "put_back");
    EXPECT_EQ(run(teacher.ownRefusals()).size(), 1u);
    run(teacher.markRefusalsSeen({refused}));
    EXPECT_TRUE(stored().empty()) << "seen, it goes";

    // The same when the later change was sent online and answered, the refusal not put back yet:
    // it is never put back over the later change, and stays listed until seen.
    const qint64 refusedAgain = change(teacher, "el_2");
    run(teacher.markConflict(refusedAgain, QStringLiteral("Doublon")));
    const auto hold = head.newHold();
    run(database->transaction([&](sql::Connection& c) {
        head.enqueue(c, {.entityId = QStringLiteral("el_2"), .entityType = QStringLiteral("eleve"),
                         .operation = QStringLiteral("update"), .payload = QStringLiteral("{}")},
                     hold.get());
    }));
    run(head.settleHeld(hold));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().status, "put_back");
    EXPECT_TRUE(run(teacher.unsettled()).empty()) << "nothing left to put back";
    run(teacher.markRefusalsSeen({refusedAgain}));
    EXPECT_TRUE(stored().empty());

    // Seen before the later change holds, a refusal goes with it.
    const qint64 seenFirst = change(teacher, "el_3");
    run(teacher.markFailed(seenFirst, QStringLiteral("Refusé"), true));
    run(teacher.markRefusalsSeen({seenFirst}));
    run(head.markDone(change(head, "el_3")));
    EXPECT_TRUE(stored().empty());
}

// A change sent now has its row held: no run takes it while the request is under way. The service
// answered: the row goes. No answer, or the hold dropped with its request: the row waits.
TEST_F(QueueDao, AHeldRowIsSettledByItsAnswerOrWaitsOnceItsHoldIsGone) {
    auto answered = queue.newHold();
    auto unanswered = queue.newHold();
    run(database->transaction([&](sql::Connection& c) {
        queue.enqueue(c, {.entityId = QStringLiteral("n_1"), .entityType = QStringLiteral("note"),
                          .operation = QStringLiteral("create"), .payload = QStringLiteral("{}")},
                      answered.get());
        queue.enqueue(c, {.entityId = QStringLiteral("n_2"), .entityType = QStringLiteral("note"),
                          .operation = QStringLiteral("create"), .payload = QStringLiteral("{}")},
                      unanswered.get());
    }));
    EXPECT_TRUE(run(queue.findOwnPending()).empty());
    EXPECT_TRUE(run(queue.failInterrupted(QStringLiteral("Synchronisation interrompue"))).empty());

    run(queue.settleHeld(answered));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].entityId, "n_2");
    unanswered.reset();
    const auto waiting = run(queue.findOwnPending());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].entityId(), QStringLiteral("n_2"));
}

// What an account is told of its own changes: those waiting (a failure without a refusal waits
// too), and those the service refused, with its words for the oldest refusal.
TEST_F(QueueDao, AnAccountsOwnStateCountsWaitingAndRefusedChangesApart) {
    SyncQueueDao teacher(*database, QStringLiteral("usr_enseignant"));
    const auto queued = [&](SyncQueueDao& dao, const char* id) {
        clock.advanceMs(1);
        return run(dao.enqueue({.entityId = QString::fromLatin1(id), .entityType = QStringLiteral("note"),
                                .operation = QStringLiteral("create"), .payload = QStringLiteral("{}")}));
    };
    const auto ownOnly = [](const QString&) { return false; };
    EXPECT_EQ(run(teacher.ownState(ownOnly)), SyncQueueDao::OwnState{});
    queued(teacher, "n_1");
    const qint64 unreached = queued(teacher, "n_2");
    const qint64 refused = queued(teacher, "n_3");
    const qint64 conflict = queued(teacher, "n_4");
    const qint64 refusedLater = queued(teacher, "n_5");
    queued(queue, "n_6"); // no author: the teacher's only where allowed
    SyncQueueDao cashier(*database, QStringLiteral("usr_caissier"));
    queued(cashier, "n_7");
    run(teacher.markFailed(unreached, QStringLiteral("Erreur réseau")));
    run(teacher.markFailed(refused, QStringLiteral("Vous n'avez pas le droit de modifier les élèves."), true));
    run(teacher.markConflict(conflict, QStringLiteral("Doublon")));
    run(teacher.markFailed(refusedLater, QStringLiteral("Note refusée"), true));

    EXPECT_EQ(run(teacher.ownState(ownOnly)),
              (SyncQueueDao::OwnState{2, 3, QStringLiteral("Vous n'avez pas le droit de modifier les élèves.")}));
    EXPECT_EQ(run(teacher.ownState()),
              (SyncQueueDao::OwnState{3, 3, QStringLiteral("Vous n'avez pas le droit de modifier les élèves.")}));
    // A refused row is never sent again as it stands: a send's failure leaves it refused.
    run(teacher.markFailed(refused, QStringLiteral("Erreur réseau")));
    run(teacher.markSyncing(refused));
    EXPECT_EQ(run(teacher.ownState(ownOnly)),
              (SyncQueueDao::OwnState{2, 3, QStringLiteral("Vous n'avez pas le droit de modifier les élèves.")}));
}

// A row's state through what befalls it: a refusal leaves the queue once put back and seen, in
// either order; put back without the service's copy, it stays to be read again, seen or not; a row
// whose sending got no answer waits again.
TEST_F(QueueDao, ARowsStateFollowsItsEventsAndARefusalPutBackAndSeenLeavesTheQueue) {
    enum class E { take, unanswered, refused, putBack, putBackUnread, seen };
    struct Case {
        const char* name;
        std::vector<E> events;
        const char* state; // "gone": the row left the queue
        bool listed;       // among its author's refusals to see
        bool unsettled;    // to be put back (again)
    };
    const std::vector<Case> cases{
        {"put back, then seen", {E::refused, E::putBack, E::seen}, "gone", false, false},
        {"seen, then put back", {E::refused, E::seen, E::putBack}, "gone", false, false},
        {"put back, unseen", {E::refused, E::putBack}, "put_back", true, false},
        {"put back unread", {E::refused, E::putBackUnread}, "guessed", true, true},
        {"put back unread, seen", {E::refused, E::putBackUnread, E::seen}, "guessed_seen", false, true},
        {"put back unread, seen, read", {E::refused, E::putBackUnread, E::seen, E::putBack}, "gone", false, false},
        {"refused, never taken", {E::take, E::refused, E::take}, "refused", true, true},
        {"unanswered", {E::take, E::unanswered}, "failed", false, false},
        {"unanswered, taken again", {E::take, E::unanswered, E::take}, "syncing", false, false},
        {"seen while waiting", {E::seen}, "pending", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(database->execute(QStringLiteral("DELETE FROM sync_queue")));
        const qint64 id = enqueue(QStringLiteral("el_1"));
        for (const E event : c.events) {
            switch (event) {
            case E::take:
                run(queue.markSyncing(id));
                break;
            case E::unanswered:
                run(queue.markFailed(id, QStringLiteral("Erreur réseau")));
                break;
            case E::refused:
                run(queue.markFailed(id, QStringLiteral("Refusé"), true));
                break;
            case E::putBack:
                run(queue.markSettled({id}));
                break;
            case E::putBackUnread:
                run(queue.markSettled({}, {id}));
                break;
            case E::seen:
                run(queue.markRefusalsSeen({id}));
                break;
            }
        }
        const auto rows = storedById();
        EXPECT_EQ(rows.count(id) ? rows.at(id).status : std::string("gone"), c.state);
        EXPECT_EQ(run(queue.ownRefusals()).size(), c.listed ? 1u : 0u);
        EXPECT_EQ(run(queue.unsettled()).size(), c.unsettled ? 1u : 0u);
    }
}

// After a refused change, a put-back lays the changes still waiting over the service's record, in
// the order made; a field a later form carried from the refused change takes the service's value,
// in the queue too, unless an earlier waiting change set that value itself; a change of a few
// fields sets them on purpose. Each waiting change then holds as before it the record laid so far.
TEST_F(QueueDao, APutBackLaysTheWaitingChangesOverTheServicesRecordWithoutWhatWasRefused) {
    using Json = nlohmann::ordered_json;
    const Json service = Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"redoublant","nom":"Sow"})");
    const auto laid = [&](const Json& refused, bool* others = nullptr) {
        return run(database->transaction([&](sql::Connection& c) {
            return underWaitingChanges(c, QStringLiteral("eleve"), QStringLiteral("el_1"), service,
                                                     refused, others);
        }));
    };
    const auto payloadOf = [&](qint64 id) { return Json::parse(storedById()[id].payload); };

    EXPECT_EQ(laid(Json()), service) << "nothing waits: the service's record";

    // The censor's status change waits; the head's place of birth was refused.
    const qint64 status = enqueue(QStringLiteral("el_1"), QStringLiteral(R"({"id":"el_1","statut":"inscrit"})"),
                                  QStringLiteral("eleve"), QStringLiteral("update"));
    const Json lieuRefuse = Json::parse(R"({"id":"el_1","lieu":"Niamey b","statut":"redoublant","nom":"Sow"})");
    EXPECT_EQ(laid(lieuRefuse), Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"inscrit","nom":"Sow"})"));
    EXPECT_EQ(heldBeforeOf(status), service) << "refused in turn, it goes back to the service's place, not the refused one";

    // A form saved after that status change carries it: the status is its own to send.
    const qint64 form = enqueueForm(QStringLiteral("el_1"),
                                    QStringLiteral(R"({"id":"el_1","lieu":"Agadez","statut":"inscrit","nom":"Sow"})"));
    EXPECT_EQ(laid(lieuRefuse)->at("statut"), "inscrit");
    EXPECT_EQ(payloadOf(form).at("statut"), "inscrit");
    EXPECT_EQ(heldBeforeOf(form), Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"inscrit","nom":"Sow"})"))
        << "the record with the changes before it";

    // The status change itself refused (its row gone): the form carried the refused status.
    run(database->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {form - 1}));
    const Json statutRefuse = Json::parse(R"({"id":"el_1","statut":"inscrit"})");
    EXPECT_EQ(laid(statutRefuse), Json::parse(R"({"id":"el_1","lieu":"Agadez","statut":"redoublant","nom":"Sow"})"));
    EXPECT_EQ(payloadOf(form), Json::parse(R"({"id":"el_1","lieu":"Agadez","statut":"redoublant","nom":"Sow"})"))
        << "the queue no longer sends what was refused";

    // The same status set again on purpose after the refused one: it stands, in the queue too.
    const qint64 again = enqueue(QStringLiteral("el_1"), QStringLiteral(R"({"id":"el_1","statut":"inscrit"})"),
                                 QStringLiteral("eleve"), QStringLiteral("update"));
    EXPECT_EQ(laid(statutRefuse)->at("statut"), "inscrit");
    EXPECT_EQ(payloadOf(again).at("statut"), "inscrit");
    run(database->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {again}));

    // The parents behind a form are not laid over the student, but said to wait.
    enqueue(QStringLiteral("par_1"), QStringLiteral(R"({"id":"par_1","eleveId":"el_1"})"), QStringLiteral("parent"),
            QStringLiteral("update"));
    run(database->execute(QStringLiteral("UPDATE sync_queue SET record_key = ? WHERE entity_type = 'parent'"),
                          {SyncQueueDao::recordKey(QStringLiteral("eleve"), QStringLiteral("el_1"))}));
    bool others = false;
    EXPECT_EQ(laid(Json(), &others)->at("lieu"), "Agadez");
    EXPECT_TRUE(others);

    // A waiting change that is not a set of fields: the store keeps its own copy.
    enqueue(QStringLiteral("el_1"), QStringLiteral(R"(["illisible"])"), QStringLiteral("eleve"),
            QStringLiteral("update"));
    EXPECT_FALSE(laid(Json()).has_value());
}

// A class's name refused, then its capacity changed on the form, which leaves out the active flag:
// the form still carried the refused name it showed, and takes the service's; the same fields
// set by a change that is no form stand.
TEST_F(QueueDao, AFormLeavingFieldsOutTakesTheServicesValueOfARefusedField) {
    using Json = nlohmann::ordered_json;
    const Json service = Json::parse(R"({"id":"cl_1","nom":"6e A","effectifMax":40,"actif":true})");
    const Json refused = Json::parse(R"({"id":"cl_1","nom":"6e Z","effectifMax":40})");
    const auto laid = [&] {
        return run(database->transaction([&](sql::Connection& c) {
            return underWaitingChanges(c, QStringLiteral("classe"), QStringLiteral("cl_1"), service,
                                                     refused);
        }));
    };
    const qint64 form =
        enqueueForm(QStringLiteral("cl_1"), QStringLiteral(R"({"id":"cl_1","nom":"6e Z","effectifMax":45})"),
                    QStringLiteral("classe"));
    EXPECT_EQ(laid(), Json::parse(R"({"id":"cl_1","nom":"6e A","effectifMax":45,"actif":true})"));
    EXPECT_EQ(Json::parse(storedById()[form].payload), Json::parse(R"({"id":"cl_1","nom":"6e A","effectifMax":45})"))
        << "the next run sends the service's name";

    run(database->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {form}));
    const qint64 renamed = enqueue(QStringLiteral("cl_1"), QStringLiteral(R"({"id":"cl_1","nom":"6e Z","effectifMax":45})"),
                                   QStringLiteral("classe"), QStringLiteral("update"));
    EXPECT_EQ(laid()->at("nom"), "6e Z") << "set again on purpose";
    EXPECT_EQ(Json::parse(storedById()[renamed].payload).at("nom"), "6e Z");
}

// A student's changes and the parents that followed each, under the student's record. A refused
// parent takes nothing with it; a refused change of the student takes only the parents that
// followed it, never its next change, and what it takes is told to its author once, then gone.
TEST_F(QueueDao, ARefusedChangeTakesOnlyTheChangesThatFollowedIt) {
    const QString cle = SyncQueueDao::recordKey(QStringLiteral("eleve"), QStringLiteral("el_1"));
    const auto change = [&](const QString& type, const QString& id) {
        return run(queue.enqueue({.entityId = id,
                                  .entityType = type,
                                  .operation = QStringLiteral("update"),
                                  .payload = QStringLiteral("{}"),
                                  .recordKey = cle}));
    };
    const QString eleve = QStringLiteral("eleve");
    const QString parent = QStringLiteral("parent");
    const qint64 edit1 = change(eleve, QStringLiteral("el_1"));
    const qint64 parent1 = change(parent, QStringLiteral("par_1"));
    const qint64 edit2 = change(eleve, QStringLiteral("el_1"));
    const qint64 parent2 = change(parent, QStringLiteral("par_1"));
    const qint64 edit3 = change(eleve, QStringLiteral("el_1"));

    run(queue.markFailed(parent2, QStringLiteral("Refusé"), true));
    EXPECT_EQ(storedById()[edit3].status, "pending") << "the student's next edit does not follow the parent";

    run(queue.markFailed(edit1, QStringLiteral("Refusé"), true));
    auto rows = storedById();
    EXPECT_EQ(rows[parent1].status, "put_back") << "refused with it, nothing of its own to put back";
    EXPECT_EQ(rows[parent1].lastError, SyncQueueDao::followedRefusedText().toStdString());
    EXPECT_EQ(rows[edit2].status, "pending");
    std::vector<qint64> told;
    for (const SyncQueueDao::Refusal& r : run(queue.ownRefusals()))
        told.push_back(r.id);
    EXPECT_EQ(told, (std::vector<qint64>{edit1, parent1, parent2}));
    std::vector<qint64> toSend;
    for (const SyncQueueRow& row : run(queue.findPending(100)))
        toSend.push_back(row.id());
    EXPECT_EQ(toSend, (std::vector<qint64>{edit2, edit3}));

    run(queue.markRefusalsSeen(told));
    rows = storedById();
    EXPECT_EQ(rows.count(parent1), 0u) << "seen, it has nothing left to say";
    EXPECT_EQ(rows[edit1].status, "refused_seen") << "it waits for its put-back";
}

// A status change refused while the service could not be read: the store went back to what it
// held before, and a form saved then carries that guess. Read at last, the service holds the
// change (taken from a send whose answer was lost): the form takes the service's status, not the
// guess; what the form set itself stays. A guess the service does hold stays too.
TEST_F(QueueDao, AFormSavedOverAnUnreadPutBackTakesTheServicesValueOfTheGuessedField) {
    using Json = nlohmann::ordered_json;
    RefusedChange change;
    change.payload = Json::parse(R"({"id":"el_1","statut":"abandon"})");
    change.before = Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"redoublant","nom":"Sow"})");
    EXPECT_EQ(change.refusedFields(), change.payload);
    change.guessed = true;
    const Json refused = change.refusedFields();
    EXPECT_EQ(refused, Json::parse(R"({"id":"el_1","statut":"redoublant"})")) << "what the store went back to";
    const qint64 form = enqueueForm(QStringLiteral("el_1"),
                                    QStringLiteral(R"({"id":"el_1","lieu":"Agadez","statut":"redoublant","nom":"Sow"})"));
    const auto laid = [&](const Json& service) {
        return run(database->transaction([&](sql::Connection& c) {
            return underWaitingChanges(c, QStringLiteral("eleve"), QStringLiteral("el_1"), service,
                                                     refused);
        }));
    };
    const Json kept = Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"redoublant","nom":"Sow"})");
    EXPECT_EQ(laid(kept)->at("statut"), "redoublant");
    EXPECT_EQ(Json::parse(storedById()[form].payload).at("statut"), "redoublant");

    const Json taken = Json::parse(R"({"id":"el_1","lieu":"Tahoua","statut":"abandon","nom":"Sow"})");
    EXPECT_EQ(laid(taken), Json::parse(R"({"id":"el_1","lieu":"Agadez","statut":"abandon","nom":"Sow"})"));
    EXPECT_EQ(Json::parse(storedById()[form].payload),
              Json::parse(R"({"id":"el_1","lieu":"Agadez","statut":"abandon","nom":"Sow"})"));
}

// A change kept while an earlier change of its record is refused and not yet put back (the store
// still holds the refused value) keeps that change's "before" as its own; once the refusal is put
// back, what the store held.
TEST_F(QueueDao, AChangeKeptBehindARefusalNotYetPutBackTakesItsBefore) {
    using Json = nlohmann::ordered_json;
    const auto change = [&](const char* lieu, const char* before) {
        const qint64 id = enqueue(QStringLiteral("el_1"), QString::fromUtf8(Json{{"lieu", lieu}}.dump()),
                                  QStringLiteral("eleve"), QStringLiteral("update"));
        run(queue.keepBefore({{id, QString::fromUtf8(Json{{"lieu", before}}.dump())}}));
        return id;
    };
    const qint64 refused = change("Zinder a", "Maradi");
    run(queue.markFailed(refused, QStringLiteral("Refusée"), true));
    const qint64 later = change("Zinder b", "Zinder a");
    EXPECT_EQ(heldBeforeOf(later), (Json{{"lieu", "Maradi"}})) << "never the refused value";

    run(queue.markSettled({refused}));
    const qint64 afterPutBack = change("Agadez", "Tahoua");
    EXPECT_EQ(heldBeforeOf(afterPutBack), (Json{{"lieu", "Tahoua"}}));
}

// A record the put-back removes takes its waiting changes with it, whoever made them: each stays
// its author's refused change in the words given, what only followed them is dropped; a change
// under way keeps the record. A refused row waits to be settled until its put-back is noted.
TEST_F(QueueDao, ARemovedRecordTakesItsWaitingChangesAndARefusalWaitsForItsPutBack) {
    SyncQueueDao cashier(*database, QStringLiteral("usr_caissier"));
    SyncQueueDao accountant(*database, QStringLiteral("usr_comptable"));
    const auto change = [](SyncQueueDao& dao, const char* type, const char* id, const char* op) {
        return run(dao.enqueue({.entityId = QString::fromLatin1(id), .entityType = QString::fromLatin1(type),
                                .operation = QString::fromLatin1(op), .payload = QStringLiteral("{}"),
                                .recordKey = SyncQueueDao::recordKey(QStringLiteral("paiement"),
                                                                     QStringLiteral("pmt_1"))}));
    };
    const qint64 created = change(cashier, "paiement", "pmt_1", "create");
    const qint64 cancelled = change(cashier, "paiement", "pmt_1", "update");
    const qint64 followUp = change(cashier, "echeancier", "pmt_1", "update");
    const qint64 validated = change(accountant, "paiement", "pmt_1", "update");
    run(cashier.markFailed(created, QStringLiteral("Refusé"), true));
    EXPECT_EQ(run(cashier.unsettled()).size(), 1u) << "refused, not yet put back";

    const QString key = SyncQueueDao::recordKey(QStringLiteral("paiement"), QStringLiteral("pmt_1"));
    const auto removing = refusingWaiting(cashier, [](const QString&) { return QStringLiteral("Création refusée"); });
    // Under way (held by a request), a change keeps the record.
    auto hold = cashier.newHold();
    hold->add(cancelled);
    EXPECT_TRUE(run(database->run([&](sql::Connection& c) { return removing(c, key); })));
    hold.reset();
    EXPECT_FALSE(run(database->run([&](sql::Connection& c) { return removing(c, key); })));

    auto rows = storedById();
    EXPECT_EQ(rows[followUp].status, "put_back") << "what only followed goes, told as such";
    EXPECT_EQ(rows[followUp].lastError, SyncQueueDao::followedRefusedText().toStdString());
    for (const qint64 id : {cancelled, validated}) {
        EXPECT_EQ(rows[id].status, "put_back");
        EXPECT_EQ(rows[id].lastError, "Création refusée");
    }
    EXPECT_EQ(run(accountant.ownState()), (SyncQueueDao::OwnState{0, 1, QStringLiteral("Création refusée"), 0, {}}));
    EXPECT_TRUE(run(accountant.findOwnPending()).empty()) << "never sent";
    const std::vector<SyncQueueRow> unsettled = run(cashier.unsettled());
    ASSERT_EQ(unsettled.size(), 1u) << "the changes taken with it have nothing of their own to put back";
    EXPECT_EQ(unsettled[0].id(), created);
    run(cashier.markSettled({created}));
    EXPECT_TRUE(run(cashier.unsettled()).empty());
}
