// The one write path of a queued record, over a real store and the stand-in service: what is
// written before the request, what is sent, and what each answer leaves in the store and the queue.
#include "sync_fixture.h"

#include "core/database/daos/known_accounts_dao.h"
#include "core/sync/record_write.h"

#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

const FailureTable kEssai{
    {
        networkRow(),
        {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur.")},
    },
    QStringLiteral("Échec inattendu de l'essai"),
};

// The local records of the test: a value per record, as a feature's store would hold them.
using Locales = std::map<QString, int>;

QCoro::Task<Locales> ecrireLocalement(std::shared_ptr<AppDatabase> database, std::shared_ptr<Locales> locales,
                                      std::map<QString, int> valeurs, QueueEntries entrees) {
    Locales avant = *locales;
    auto ecriture = database->transaction([entrees](sql::Connection& c) {
        if (entrees)
            entrees(c);
    });
    co_await std::move(ecriture);
    for (const auto& [id, valeur] : valeurs)
        (*locales)[id] = valeur;
    co_return avant;
}

// POST "/essai" with the ids sent; the answer's "valeur" (the service's own).
QCoro::Task<int> envoyerEssai(std::shared_ptr<ApiClient> api, std::vector<QString> ids) {
    Json corps = Json::array();
    for (const QString& id : ids)
        corps.push_back(id.toStdString());
    auto envoi = api->client().post(QStringLiteral("/essai"), Json{{"ids", corps}});
    const http::Response reponse = co_await std::move(envoi);
    co_return reponse.data.at("valeur").get<int>();
}

// The settlement of the test's records: each refused record takes the service's value again
// (none: a creation leaves the store), unless its later change keeps it as it is.
QCoro::Task<> remettreEssai(std::shared_ptr<AppDatabase> database, std::shared_ptr<Locales> locales,
                            std::shared_ptr<Locales> service, std::vector<RefusedChange> refuses,
                            SyncQueueDao::KeepLocal garder) {
    for (const RefusedChange& refus : refuses) {
        auto lecture = database->run([garder, cle = refus.key()](sql::Connection& c) { return garder(c, cle); });
        const bool garde = co_await std::move(lecture);
        if (garde)
            continue;
        const auto tenu = service->find(refus.entityId);
        if (tenu == service->end())
            locales->erase(refus.entityId);
        else
            (*locales)[refus.entityId] = tenu->second;
    }
}

// The service's value for each record of the write that no later change keeps as it is.
QCoro::Task<> garderEssai(std::shared_ptr<AppDatabase> database, std::shared_ptr<Locales> locales,
                          std::vector<QString> ids, int recu, SyncQueueDao::KeepLocal garder) {
    for (const QString& id : ids) {
        auto lecture = database->run([garder, id](sql::Connection& c) {
            return garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), id));
        });
        const bool garde = co_await std::move(lecture);
        if (!garde)
            (*locales)[id] = recu;
    }
}

class RecordWriteTest : public SyncFixture {
protected:
    // A write of `valeurs` (record id → value) as "eleve" updates.
    RecordWrite<int, Locales> ecriture(std::map<QString, int> valeurs) {
        RecordWrite<int, Locales> w;
        for (const auto& [id, valeur] : valeurs)
            w.changes.push_back({.entityType = QStringLiteral("eleve"),
                                 .entityId = id,
                                 .operation = QStringLiteral("update"),
                                 .payload = Json{{"valeur", valeur}}});
        w.writeLocal = [db = database, locales = locales, valeurs](QueueEntries entrees) {
            return ecrireLocalement(db, locales, valeurs, std::move(entrees));
        };
        w.send = [this, api = api, ids = idsDe(valeurs)](std::vector<std::size_t> envoyes) {
            std::vector<QString> noms;
            for (std::size_t i : envoyes)
                noms.push_back(ids[i]);
            envoyesParRequete.push_back(noms);
            return envoyerEssai(api, noms);
        };
        w.settlement = [db = database, locales = locales, service = service](std::vector<RefusedChange> refuses,
                                                                             PutBackRules regles) {
            return remettreEssai(db, locales, service, std::move(refuses), std::move(regles.keepLocal));
        };
        w.keep = [db = database, locales = locales, ids = idsDe(valeurs)](int recu, SyncQueueDao::KeepLocal garder) {
            return garderEssai(db, locales, ids, recu, std::move(garder));
        };
        w.subject = QStringLiteral("de l'essai");
        return w;
    }
    static std::vector<QString> idsDe(const std::map<QString, int>& valeurs) {
        std::vector<QString> ids;
        for (const auto& [id, valeur] : valeurs)
            ids.push_back(id);
        return ids;
    }
    Result<RecordWritten<int>> ecrire(std::map<QString, int> valeurs) {
        return run(writeRecords(kEssai, parts(), ecriture(std::move(valeurs))));
    }
    WriteParts parts() {
        return WriteParts{connectivityService, std::shared_ptr<SyncQueueDao>(&queue, [](SyncQueueDao*) {}),
                          FamilyAccess(nullptr, RecordFamily::eleves)};
    }
    std::vector<std::string> rangees() {
        std::vector<std::string> out;
        for (const StoredRow& r : stored())
            out.push_back(r.entityId + " " + r.status);
        return out;
    }

    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    std::shared_ptr<Locales> locales = std::make_shared<Locales>();
    // What the service holds, as a settlement reads it again.
    std::shared_ptr<Locales> service = std::make_shared<Locales>();
    std::vector<std::vector<QString>> envoyesParRequete;
};

} // namespace

// Offline: written with its entry, told as deferred, nothing asked. Online: sent, settled, the
// service's record kept. Refused: put back, settled, in the service's words. Unanswered: kept, its
// entry waiting for a run.
TEST_F(RecordWriteTest, EachAnswerLeavesTheStoreAndTheQueueAsItSays) {
    source->kinds = {ConnectivityKind::none};
    auto horsLigne = ecrire({{QStringLiteral("el_1"), 5}});
    ASSERT_TRUE(horsLigne.isSuccess());
    EXPECT_TRUE(horsLigne.value().isDeferred());
    EXPECT_EQ(rangees(), std::vector<std::string>{"el_1 pending"});
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 5);
    EXPECT_TRUE(server.requests().empty());
    run(database->execute(QStringLiteral("DELETE FROM sync_queue")));

    source->kinds = {ConnectivityKind::wifi};
    server.on("POST", "/essai", Reply::json(200, {{"valeur", 7}}));
    auto accepte = ecrire({{QStringLiteral("el_1"), 6}});
    ASSERT_TRUE(accepte.isSuccess());
    EXPECT_FALSE(accepte.value().isDeferred());
    EXPECT_TRUE(accepte.value().kept);
    EXPECT_EQ(accepte.value().answer, 7);
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 7) << "the service's record kept";
    EXPECT_TRUE(stored().empty());

    (*service)[QStringLiteral("el_1")] = 7;
    server.on("POST", "/essai", Reply::json(403, {{"message", "Réservé à la direction"}}));
    auto refuse = ecrire({{QStringLiteral("el_1"), 8}, {QStringLiteral("el_new"), 1}});
    ASSERT_TRUE(refuse.isFailure());
    EXPECT_EQ(refuse.failure()->message(), QStringLiteral("Réservé à la direction"));
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 7) << "the service's record again";
    EXPECT_EQ(locales->count(QStringLiteral("el_new")), 0u) << "a record the service does not hold leaves";
    EXPECT_TRUE(stored().empty());

    server.on("POST", "/essai", Reply::json(503, {{"message", "Maintenance"}}));
    auto sansReponse = ecrire({{QStringLiteral("el_1"), 9}});
    ASSERT_TRUE(sansReponse.isSuccess());
    EXPECT_TRUE(sansReponse.value().isDeferred());
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 9);
    EXPECT_EQ(rangees(), std::vector<std::string>{"el_1 failed"});
    EXPECT_EQ(stored()[0].unansweredSends, 0) << "answered as not taken: the service holds nothing of it";
    EXPECT_EQ(stored()[0].retryCount, 1);
    EXPECT_EQ(run(queue.findOwnPending()).size(), 1u) << "no longer held: a run sends it";
}

// A save kept here says what the server has of it: "not received" only when its request is known
// not to have reached the service (offline, a 503, turned away unsent during a silence); after a
// request left without an answer, which the service may have taken, that it did not answer and that
// the change will be sent again unless it arrived.
TEST_F(RecordWriteTest, AKeptSaveSaysNotReceivedOnlyWhenItsRequestDidNotReachTheService) {
    const QString nonRecu = QStringLiteral(
        "Statut modifié sur ce poste. Le serveur ne l'a pas reçu : il sera envoyé à la prochaine synchronisation.");
    const QString sansReponse =
        QStringLiteral("Statut modifié sur ce poste. Le serveur n'a pas répondu : la modification sera envoyée de "
                       "nouveau, à moins qu'elle ne lui soit déjà parvenue.");
    struct Cas {
        const char* nom;
        std::function<void()> preparer;
        const QString& texte;
    };
    const std::vector<Cas> cas{
        {"hors ligne", [&] { source->kinds = {ConnectivityKind::none}; }, nonRecu},
        {"503", [&] { server.on("POST", "/essai", Reply::json(503, {{"message", "Maintenance"}})); }, nonRecu},
        {"500", [&] { server.on("POST", "/essai", Reply::json(500, {{"message", "Panne"}})); }, sansReponse},
        {"réponse perdue", [&] { server.on("POST", "/essai", Reply::dropConnection()); }, sansReponse},
        {"passerelle sans réponse", [&] { server.on("POST", "/essai", Reply::json(504, Json::object())); },
         sansReponse},
        // The time-out above turns the next request away, unsent.
        {"non envoyée pendant le silence", [&] { server.on("POST", "/essai", Reply::json(200, {{"valeur", 1}})); },
         nonRecu},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        source->kinds = {ConnectivityKind::wifi};
        c.preparer();
        const auto ecrit = ecrire({{QStringLiteral("el_1"), 2}});
        ASSERT_TRUE(ecrit.isSuccess());
        ASSERT_TRUE(ecrit.value().isDeferred());
        EXPECT_EQ(keptHere(QStringLiteral("Statut modifié"), ecrit.value().deferral(), Agreement::masculine),
                  c.texte);
        run(database->execute(QStringLiteral("DELETE FROM sync_queue")));
    }
    EXPECT_EQ(keptHere(QStringLiteral("Modifications enregistrées"), Deferral(true, std::nullopt, false, true),
                       Agreement::femininePlural),
              QStringLiteral("Modifications enregistrées sur ce poste. Le serveur n'a pas répondu : les modifications "
                             "seront envoyées de nouveau, à moins qu'elles ne lui soient déjà parvenues."));
}

// A record with an earlier change on its way, whoever made it, waits behind it: the batch sends
// only the others, and the answer is not kept over a change made while the request lived.
TEST_F(RecordWriteTest, ARecordBehindAnEarlierChangeWaitsAndALaterChangeIsNotOverwritten) {
    SyncQueueDao autre(*database, QStringLiteral("usr_censeur"));
    run(autre.enqueue({.entityId = QStringLiteral("el_2"), .entityType = QStringLiteral("eleve"),
                       .operation = QStringLiteral("update"), .payload = QStringLiteral("{}")}));
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/essai", Reply::json(200, {{"valeur", 1}}).heldBy(gate));

    auto lot = start(writeRecords(kEssai, parts(), ecriture({{QStringLiteral("el_1"), 3}, {QStringLiteral("el_2"), 4}})));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    EXPECT_EQ(envoyesParRequete, (std::vector<std::vector<QString>>{{QStringLiteral("el_1")}}));
    // The entry sent counts its send from the write that queued it; the one behind, nothing.
    EXPECT_EQ(stored()[1].entityId, "el_1");
    EXPECT_EQ(stored()[1].unansweredSends, 1);
    EXPECT_EQ(stored()[2].unansweredSends, 0);
    // While the request lives, el_1 changes again: queued behind the held entry.
    source->kinds = {ConnectivityKind::none};
    ASSERT_TRUE(ecrire({{QStringLiteral("el_1"), 5}}).isSuccess());
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return lot.done(); }));
    ASSERT_TRUE(lot.value().isSuccess());
    EXPECT_EQ(lot.value().value().sent, std::vector<std::size_t>{0});
    EXPECT_EQ(lot.value().value().deferred, std::vector<std::size_t>{1});
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 5) << "the later change stays";
    EXPECT_EQ(rangees(), (std::vector<std::string>{"el_2 pending", "el_2 pending", "el_1 pending"}));
}

// Once a later change of a record holds, an earlier refused change of it is never put back over
// it: it counts as put back, listed for its author until seen.
TEST_F(RecordWriteTest, AnAcceptedChangeTakesTheEarlierRefusedOnesOfItsRecord) {
    SyncQueueDao enseignant(*database, QStringLiteral("usr_enseignant"));
    const qint64 refuse = run(enseignant.enqueue({.entityId = QStringLiteral("el_1"),
                                                  .entityType = QStringLiteral("eleve"),
                                                  .operation = QStringLiteral("update"),
                                                  .payload = QStringLiteral("{}")}));
    run(enseignant.markFailed(refuse, QStringLiteral("Vous n'avez pas le droit de modifier les élèves."), true));
    run(enseignant.markSettled({refuse}));
    run(enseignant.enqueue({.entityId = QStringLiteral("el_9"), .entityType = QStringLiteral("eleve"),
                            .operation = QStringLiteral("update"), .payload = QStringLiteral("{}")}));
    server.on("POST", "/essai", Reply::json(200, {{"valeur", 2}}));
    const auto ecrit = ecrire({{QStringLiteral("el_1"), 2}});
    ASSERT_TRUE(ecrit.isSuccess());
    EXPECT_FALSE(ecrit.value().isDeferred()) << "a refused change holds nothing back";
    EXPECT_EQ(rangees(), (std::vector<std::string>{"el_1 put_back", "el_9 pending"}));
    EXPECT_EQ(run(enseignant.ownRefusals()).size(), 1u) << "its author has not seen it yet";
}

// The service refuses a change while a later change of the same record waits behind it: the
// store keeps the later change, which alone still waits; the service's record comes once it is
// settled.
TEST_F(RecordWriteTest, ARefusalNeverUndoesALaterChangeThatWaits) {
    (*service)[QStringLiteral("el_1")] = 1; // "Diallo"
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/essai", Reply::json(422, {{"message", "Nom refusé."}}).heldBy(gate));
    auto bako = start(writeRecords(kEssai, parts(), ecriture({{QStringLiteral("el_1"), 2}})));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    const auto sow = ecrire({{QStringLiteral("el_1"), 3}});
    ASSERT_TRUE(sow.isSuccess());
    EXPECT_TRUE(sow.value().isDeferred()) << "behind the request under way";
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return bako.done(); }));
    ASSERT_TRUE(bako.value().isFailure());
    EXPECT_EQ(bako.value().failure()->message(), QStringLiteral("Nom refusé."));
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 3) << "the later change stays";
    EXPECT_EQ(rangees(), std::vector<std::string>{"el_1 pending"});
    EXPECT_EQ(run(queue.findOwnPending()).size(), 1u) << "the later change goes at the next run";
}

// A change behind another account's change of its record says whose, online or offline: only that
// account's runs send it, at its next sign-in here. The name is the one kept at that account's
// sign-in; one this computer never kept is told as unknown. An own earlier change, or another
// account's refused one, names nobody. The author's sync button counts them and names the first.
TEST_F(RecordWriteTest, AChangeBehindAnotherAccountsChangeNamesThatAccount) {
    run(database->transaction([](sql::Connection& c) {
        KnownAccountsDao::rememberOn(c, QStringLiteral("usr_censeur"), QStringLiteral("Zeinabou HAMANI"));
        KnownAccountsDao::rememberOn(c, QStringLiteral("usr_censeur"), QStringLiteral("Zeinabou HAMANI-SOW"));
    }));
    SyncQueueDao censeur(*database, QStringLiteral("usr_censeur"));
    SyncQueueDao parti(*database, QStringLiteral("usr_parti"));
    auto directeur = std::make_shared<SyncQueueDao>(*database, QStringLiteral("usr_directeur"));
    const auto changer = [&](SyncQueueDao& q, const char* id) {
        return run(q.enqueue({.entityId = QString::fromLatin1(id),
                              .entityType = QStringLiteral("eleve"),
                              .operation = QStringLiteral("update"),
                              .payload = QStringLiteral("{}")}));
    };
    changer(censeur, "el_1");
    changer(parti, "el_2");
    changer(*directeur, "el_3");
    const qint64 refuse = changer(censeur, "el_4");
    run(censeur.markFailed(refuse, QStringLiteral("Refusé"), true));
    run(censeur.markSettled({refuse}));
    server.on("POST", "/essai", Reply::json(200, {{"valeur", 1}}));
    const WriteParts parts{connectivityService, directeur, FamilyAccess(nullptr, RecordFamily::eleves)};

    struct Cas {
        const char* id;
        bool enLigne;
        bool differe;
        std::optional<QString> derriere;
    };
    const std::vector<Cas> cas{
        {"el_1", true, true, QStringLiteral("Zeinabou HAMANI-SOW")},
        {"el_1", false, true, QStringLiteral("Zeinabou HAMANI-SOW")},
        {"el_2", true, true, QString()},
        {"el_3", true, true, std::nullopt},
        {"el_4", true, false, std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.id) + (c.enLigne ? " en ligne" : " hors ligne"));
        source->kinds = {c.enLigne ? ConnectivityKind::wifi : ConnectivityKind::none};
        const auto ecrit = run(writeRecords(kEssai, parts, ecriture({{QString::fromLatin1(c.id), 2}})));
        ASSERT_TRUE(ecrit.isSuccess());
        EXPECT_EQ(ecrit.value().isDeferred(), c.differe);
        EXPECT_EQ(ecrit.value().behindAccount, c.derriere);
        EXPECT_EQ(ecrit.value().deferral(), Deferral(c.differe, c.derriere));
    }
    // Waiting: el_1 twice and el_2 behind other accounts, el_3 twice behind its own.
    const SyncQueueDao::OwnState etat = run(directeur->ownState());
    EXPECT_EQ(etat.waiting, 5);
    EXPECT_EQ(etat.heldBehindOthers, 3);
    EXPECT_EQ(etat.heldFor, QStringLiteral("Zeinabou HAMANI-SOW"));
    EXPECT_EQ(run(censeur.ownState()).heldBehindOthers, 0);
}

// A refusal whose put-back could not read the service's copy holds the record's later changes until
// that read: each save of the record, online or not, waits and says why in its words, and the
// author's sync button counts them apart from those behind another account. Once the copy is read,
// a save goes at once again and is behind nothing.
TEST_F(RecordWriteTest, AChangeBehindARefusalStillToBeReadSaysWhy) {
    auto directeur = std::make_shared<SyncQueueDao>(*database, QStringLiteral("usr_directeur"));
    SyncQueueDao censeur(*database, QStringLiteral("usr_censeur"));
    const auto changer = [](SyncQueueDao& q, const char* id) {
        return run(q.enqueue({.entityId = QString::fromLatin1(id),
                              .entityType = QStringLiteral("eleve"),
                              .operation = QStringLiteral("update"),
                              .payload = QStringLiteral("{}")}));
    };
    // el_1: refused, its copy unread; el_2: refused, put back; el_3: behind the censeur's change and
    // a refusal unread of the censeur's: told as behind the account.
    const qint64 nonRelu = changer(*directeur, "el_1");
    run(directeur->markFailed(nonRelu, QStringLiteral("Refusé"), true));
    run(directeur->markSettled({}, {nonRelu}));
    const qint64 remis = changer(*directeur, "el_2");
    run(directeur->markFailed(remis, QStringLiteral("Refusé"), true));
    run(directeur->markSettled({remis}));
    const qint64 autreNonRelu = changer(censeur, "el_3");
    run(censeur.markFailed(autreNonRelu, QStringLiteral("Refusé"), true));
    run(censeur.markSettled({}, {autreNonRelu}));
    changer(censeur, "el_3");
    server.on("POST", "/essai", Reply::json(200, {{"valeur", 1}}));
    const WriteParts parts{connectivityService, directeur, FamilyAccess(nullptr, RecordFamily::eleves)};

    struct Cas {
        const char* id;
        bool enLigne;
        Deferral attendu;
    };
    const std::vector<Cas> cas{
        {"el_1", true, Deferral(true, std::nullopt, true)},
        {"el_1", false, Deferral(true, std::nullopt, true)},
        {"el_2", true, Deferral(false)},
        {"el_2", false, Deferral(true)},
        {"el_3", true, Deferral(true, QString(), true)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.id) + (c.enLigne ? " en ligne" : " hors ligne"));
        source->kinds = {c.enLigne ? ConnectivityKind::wifi : ConnectivityKind::none};
        const auto ecrit = run(writeRecords(kEssai, parts, ecriture({{QString::fromLatin1(c.id), 2}})));
        ASSERT_TRUE(ecrit.isSuccess());
        EXPECT_EQ(ecrit.value().deferral(), c.attendu);
    }
    EXPECT_EQ(keptHere(QStringLiteral("Statut modifié"), Deferral(true, std::nullopt, true), Agreement::masculine),
              QStringLiteral("Statut modifié sur ce poste. Le serveur ne l'a pas reçu : il partira quand le serveur "
                             "répondra de nouveau : une modification précédente du même enregistrement a été "
                             "refusée, et la version du serveur doit d'abord être relue."));
    // Waiting: el_1 twice behind its refusal, el_2 offline, el_3 behind the censeur.
    const SyncQueueDao::OwnState etat = run(directeur->ownState());
    EXPECT_EQ(etat.waiting, 4);
    EXPECT_EQ(etat.heldBehindRefusal, 2);
    EXPECT_EQ(etat.heldBehindOthers, 1);

    // The copy read at last: the refusal holds nothing back.
    run(directeur->markSettled({nonRelu}));
    EXPECT_EQ(run(directeur->ownState()).heldBehindRefusal, 0);
}

// Two saves of one record under way together, offline: the later keeps the earlier's change as
// what the record held before it, never the value both started from.
TEST_F(RecordWriteTest, OfTwoSavesUnderWayTogetherTheLaterKeepsTheEarliersChangeAsHeldBefore) {
    source->kinds = {ConnectivityKind::none};
    (*locales)[QStringLiteral("el_1")] = 1;
    const auto avecAvant = [this](int valeur) {
        RecordWrite<int, Locales> w = ecriture({{QStringLiteral("el_1"), valeur}});
        w.before = [](const Locales& avant, std::size_t) {
            return std::optional(Json{{"valeur", avant.at(QStringLiteral("el_1"))}});
        };
        return w;
    };
    auto premiere = start(writeRecords(kEssai, parts(), avecAvant(2)));
    auto seconde = start(writeRecords(kEssai, parts(), avecAvant(3)));
    ASSERT_TRUE(spinUntil([&] { return premiere.done() && seconde.done(); }));
    ASSERT_TRUE(premiere.value().isSuccess());
    ASSERT_TRUE(seconde.value().isSuccess());
    EXPECT_EQ((*locales)[QStringLiteral("el_1")], 3);
    const QStringList avant = run(database->run([](sql::Connection& c) {
        QStringList gardes;
        c.forEachRow(QStringLiteral("SELECT held_before FROM sync_queue ORDER BY id"), {},
                     [&gardes](const sql::RowCursor& r) { gardes << r.text(0); });
        return gardes;
    }));
    EXPECT_EQ(avant, (QStringList{QStringLiteral(R"({"valeur":1})"), QStringLiteral(R"({"valeur":2})")}));
}

// A save counts as under way from its start while its request waits for the service, and no longer
// once the service took it, refused it or left it to a run.
TEST_F(RecordWriteTest, ASaveIsUnderWayUntilItsVerdict) {
    const std::vector<std::pair<int, bool>> reponses{{200, true}, {403, false}, {503, true}};
    for (const auto& [statut, reussi] : reponses) {
        SCOPED_TRACE(statut);
        auto gate = std::make_shared<AnswerGate>();
        server.on("POST", "/essai", Reply::json(statut, {{"valeur", 1}, {"message", "Non"}}).heldBy(gate));
        ASSERT_EQ(savesUnderWay().count(), 0);
        auto lot = start(writeRecords(kEssai, parts(), ecriture({{QStringLiteral("el_1"), statut}})));
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        EXPECT_EQ(savesUnderWay().count(), 1);
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return lot.done(); }));
        EXPECT_EQ(lot.value().isSuccess(), reussi);
        EXPECT_EQ(savesUnderWay().count(), 0);
    }
}

// A change kept behind an online save's request goes as soon as the service answers that save,
// taken or refused and put back: the engine sends it then, not at its next tick (an hour away).
TEST_F(RecordWriteTest, AChangeKeptBehindAnOnlineSaveGoesOnceTheServiceAnswersIt) {
    applyEverything();
    storeSession(tokenFor("u1"));
    const auto acces = std::make_shared<RecordAccess>(
        RecordReader{.userId = QStringLiteral("u1"), .etablissementId = QStringLiteral("e1")}, database,
        SyncFixture::api, connectivityService);
    engines.push_back(std::make_shared<SyncEngine>(SyncFixture::api, connectivityService, database,
                                                   QStringLiteral("e1"), 1h, SyncEngine::defaultOperationsPerRequest,
                                                   acces, settlements));
    WriteParts u1 = parts();
    u1.queue = std::make_shared<SyncQueueDao>(*database, QStringLiteral("u1"));
    (*service)[QStringLiteral("el_1")] = 1;
    const std::vector<std::pair<int, bool>> reponses{{200, true}, {422, false}};
    for (const auto& [statut, prise] : reponses) {
        SCOPED_TRACE(statut);
        auto gate = std::make_shared<AnswerGate>();
        server.on("POST", "/essai", Reply::json(statut, {{"valeur", 2}, {"message", "Nom refusé."}}).heldBy(gate));
        const std::size_t poussees = pushes().size();
        auto premiere = start(writeRecords(kEssai, u1, ecriture({{QStringLiteral("el_1"), 2}})));
        ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
        const auto seconde = run(writeRecords(kEssai, u1, ecriture({{QStringLiteral("el_1"), 3}})));
        ASSERT_TRUE(seconde.isSuccess());
        ASSERT_TRUE(seconde.value().isDeferred()) << "behind the request under way";
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return premiere.done(); }));
        EXPECT_EQ(premiere.value().isSuccess(), prise);

        ASSERT_TRUE(spinUntil([&] { return pushes().size() == poussees + 1; })) << "still waiting for a tick";
        const Json envoi = pushes().back();
        ASSERT_EQ(envoi["operations"].size(), 1u);
        EXPECT_EQ(envoi["operations"][0]["entiteId"], "el_1");
        EXPECT_EQ(envoi["operations"][0]["payload"], (Json{{"valeur", 3}}));
        EXPECT_TRUE(spinUntil([&] { return stored().empty(); }));
        EXPECT_EQ((*locales)[QStringLiteral("el_1")], 3);
    }
}

// A put-back reads the service's copy of records, some of which a save changes meanwhile: the
// service may answer the read before it applies that change, so a record whose change was on its
// way when the put-back began, or was made after, keeps what the store holds once the save is
// taken; an untouched record takes the copy read.
TEST_F(RecordWriteTest, APutBacksReadNeverUndoesAChangeTakenWhileItWasUnderWay) {
    for (const bool dejaEnRoute : {true, false}) {
        SCOPED_TRACE(dejaEnRoute ? "on its way when the put-back began" : "made after it began");
        *locales = {{QStringLiteral("el_1"), 1}, {QStringLiteral("el_2"), 1}, {QStringLiteral("el_3"), 1}};
        auto lue = std::make_shared<AnswerGate>();
        server.on("GET", "/lecture", Reply::json(200, {{"valeur", 7}}).heldBy(lue));
        auto prise = std::make_shared<AnswerGate>();
        server.on("POST", "/essai", Reply::json(200, {{"valeur", 5}}).heldBy(prise));

        // The copy read, written over each record of the read that the store does not keep.
        RecordSettlement relire = [this](std::vector<RefusedChange>, PutBackRules regles) -> QCoro::Task<> {
            auto lecture = api->client().get(QStringLiteral("/lecture"));
            const int valeur = (co_await std::move(lecture)).data.at("valeur").get<int>();
            for (const QString id : {QStringLiteral("el_1"), QStringLiteral("el_2"), QStringLiteral("el_3")}) {
                auto garde = database->run([garder = regles.keepLocal, id](sql::Connection& c) {
                    return garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), id));
                });
                if (!co_await std::move(garde))
                    (*locales)[id] = valeur;
            }
        };
        RefusedChange refus;
        refus.entityType = QStringLiteral("eleve");
        refus.entityId = QStringLiteral("el_1");
        refus.operation = QStringLiteral("update");
        refus.payload = Json{{"valeur", 9}};

        std::optional<Started<Result<RecordWritten<int>>>> sauvegarde;
        if (dejaEnRoute) {
            sauvegarde = start(writeRecords(kEssai, parts(), ecriture({{QStringLiteral("el_2"), 5}})));
            ASSERT_TRUE(spinUntil([&] { return prise->waiting() == 1; }));
        }
        auto remise = start(settleRefused(nullptr, queue, {refus}, relire));
        ASSERT_TRUE(spinUntil([&] { return lue->waiting() == 1; }));
        if (!dejaEnRoute) {
            sauvegarde = start(writeRecords(kEssai, parts(), ecriture({{QStringLiteral("el_2"), 5}})));
            ASSERT_TRUE(spinUntil([&] { return prise->waiting() == 1; }));
        }
        prise->release();
        ASSERT_TRUE(spinUntil([&] { return sauvegarde->done(); }));
        ASSERT_TRUE(sauvegarde->value().isSuccess());
        ASSERT_TRUE(rangees().empty()) << "taken: its row is gone";
        lue->release();
        ASSERT_TRUE(spinUntil([&] { return remise.done(); }));

        EXPECT_EQ((*locales)[QStringLiteral("el_2")], 5) << "the change the service took stays";
        EXPECT_EQ((*locales)[QStringLiteral("el_1")], 7);
        EXPECT_EQ((*locales)[QStringLiteral("el_3")], 7);
    }
}
