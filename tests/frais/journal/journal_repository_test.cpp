// Cancelling and validating a payment through the fees repository: the local row first, then the
// request online or the queue offline, and a refusal undone.

#include "support/frais_data_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the validation and cancellation of a payment through the repository, against a local
// store and a scripted server. A test seeds the store, decides what the server answers or whether
// the source is up, makes the call, and then compares the returned result with the traces left
// behind: the payment's row, the entries of the sync queue and the requests the server recorded.
// The order matters, because the row must be stored before the change and any snapshot of it taken
// in between. A change the service accepts leaves the queue empty, one it could not receive is
// queued as an update, and one it refuses puts the row back.
class JournalRepository : public FraisDataTest {
protected:
    // A payment of the store, recorded unless told.
    Paiement stocke(const char* id, StatutPaiement statut = StatutPaiement::enregistre) {
        // The receipt number follows from the id, so "p1" gives "R-p1". The byte array behind
        // constData() is a temporary that lives until the end of this statement; keeping the
        // pointer in a variable of its own would leave it dangling.
        Paiement p = paiement(id, (QStringLiteral("R-") + QString::fromLatin1(id)).toLatin1().constData());
        p.statut = statut;
        // A validated row needs its date and validator as well as its status, or a test of an
        // undone change could not tell whether they were restored. "u0" differs from the "u2" and
        // "u3" passed by the tests, so a leftover of the attempted change would show.
        if (statut == StatutPaiement::valide) {
            p.dateValidation = QDateTime::fromSecsSinceEpoch(kNow - 3600, Qt::UTC);
            p.validePar = QStringLiteral("u0");
        }
        // Writes the row without a request or a queue entry, which the tests rely on when they
        // count both afterwards.
        run(local->cacherPaiement(p));
        return p;
    }
    // Flattens the row into one string so that a before and after comparison covers five columns
    // at once. IFNULL is needed because joining a NULL with || makes the whole result NULL. The
    // status comes first, which lets tests check it by prefix.
    std::string etat(const char* id) {
        return scalar(
            "SELECT statut || '|' || IFNULL(date_validation, 'NULL') || '|' || IFNULL(valide_par, 'NULL') "
            "|| '|' || IFNULL(date_annulation, 'NULL') || '|' || IFNULL(motif_annulation, 'NULL') "
            "FROM paiements WHERE id = '" +
            std::string(id) + "'");
    }
    // Lists the queue in id order, with a semicolon after each entry, so one comparison checks the
    // number, the kind and the order of the entries. An empty queue gives an empty string.
    std::string entrees() {
        std::string out;
        for (const std::string& v : column("SELECT entity_id || '|' || entity_type || '|' || operation FROM "
                                           "sync_queue ORDER BY id"))
            out += v + ";";
        return out;
    }
    // Uses the same order as entrees(), so payload i belongs to entry i of that list.
    std::vector<Json> payloads() {
        std::vector<Json> out;
        for (const std::string& v : column("SELECT payload FROM sync_queue ORDER BY id"))
            out.push_back(Json::parse(v));
        return out;
    }
    // Keys come out in the object's own iteration order, so comparing the list also checks the
    // order of the fields. The expected lists start with "id" and are not alphabetical, which
    // holds only if Json keeps insertion order.
    static std::vector<std::string> cles(const Json& objet) {
        std::vector<std::string> out;
        for (const auto& [cle, valeur] : objet.items())
            out.push_back(cle);
        return out;
    }
    // The service answers every change of a payment with the payment as stored.
    void accepterTout() {
        server.handle([this](const RecordedRequest& r) -> std::optional<Reply> {
            if (!r.path.startsWith("/frais/paiements/"))
                return std::nullopt;
            Json p = paiementJson(paiement("p1", "R-p1"));
            return Reply::json(200, p);
        });
    }
};

// Both changes run on the same payment so that the cancellation meets a row already validated by
// "u2". The cancellation is signed "u3", which keeps the two agents apart in the final row.
TEST_F(JournalRepository, OnlineBothChangesGoOutAsOverriddenPatchesAndQueueNothing) {
    stocke("p1");
    accepterTout();
    const auto valide = run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2")));
    ASSERT_TRUE(valide.isSuccess());
    EXPECT_FALSE(valide.value().deferred);
    EXPECT_EQ(valide.value().value.statut, StatutPaiement::valide);
    EXPECT_EQ(valide.value().value.validePar, QStringLiteral("u2"));
    // The cancellation takes the agent, the motive and then the payment id, whereas the validation
    // takes the payment id first. The arguments are all strings, so a swapped pair would still
    // compile.
    const auto annule = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                                   QStringLiteral("p1")));
    ASSERT_TRUE(annule.isSuccess());
    EXPECT_FALSE(annule.value().deferred);
    EXPECT_EQ(annule.value().value.statut, StatutPaiement::annule);

    const auto requetes = server.requests();
    // Stops the test here if a request is missing, since the indexing below would otherwise read
    // past the end.
    ASSERT_EQ(requetes.size(), 2u);
    EXPECT_EQ(requetes[0].method, "POST");
    EXPECT_EQ(requetes[0].path, "/frais/paiements/p1/valider");
    EXPECT_EQ(requetes[0].header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
    // The body names the validator alone; the payment and the kind of change are carried by the
    // path.
    EXPECT_EQ(requetes[0].json(), Json({{"validePar", "u2"}}));
    EXPECT_EQ(requetes[1].path, "/frais/paiements/p1/annuler");
    EXPECT_EQ(requetes[1].header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
    EXPECT_EQ(requetes[1].json(), Json({{"motif", "Erreur de saisie"}, {"annulePar", "u3"}}));
    EXPECT_EQ(entrees(), "");
    // Cancelling keeps the validation.
    EXPECT_EQ(etat("p1").substr(0, 7), "annule|");
    // The bars on both sides make this match a whole column, so a longer id that merely contains
    // "u2" would not pass.
    EXPECT_NE(etat("p1").find("|u2|"), std::string::npos);
}

// The slash inside "p/1" has to travel as %2F. Left as it is, it would split the id into two path
// segments and address something else.
TEST_F(JournalRepository, AnIdGoesIntoThePathAsOneSegment) {
    stocke("p/1");
    server.handle([](const RecordedRequest&) -> std::optional<Reply> {
        return Reply::json(200, paiementJson(paiement("p/1", "R-1")));
    });
    ASSERT_TRUE(run(repo().validerPaiement(QStringLiteral("p/1"), QStringLiteral("u2"))).isSuccess());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/frais/paiements/p%2F1/valider");
}

// With the source down no request is attempted. The two changes stay separate entries, in the
// order they were made, and are not merged into one update.
TEST_F(JournalRepository, OfflineValidationThenCancellationQueueTwoUpdatesInOrder) {
    stocke("p1");
    source->up = false;
    ASSERT_TRUE(run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2"))).isSuccess());
    const auto annule = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                                   QStringLiteral("p1")));
    ASSERT_TRUE(annule.isSuccess());
    EXPECT_TRUE(annule.value().deferred);
    EXPECT_EQ(annule.value().value.statut, StatutPaiement::annule);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(entrees(), "p1|paiement|update;p1|paiement|update;");
    // Each payload holds the id and the fields of its own change, so the cancellation does not
    // repeat the validation's date or validator.
    const auto p = payloads();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(cles(p[0]), (std::vector<std::string>{"id", "statut", "dateValidation", "validePar"}));
    EXPECT_EQ(cles(p[1]),
              (std::vector<std::string>{"id", "statut", "dateAnnulation", "motifAnnulation", "annulePar"}));
    EXPECT_EQ(p[0]["statut"], "valide");
    EXPECT_EQ(p[0]["validePar"], "u2");
    EXPECT_EQ(p[1]["statut"], "annule");
    EXPECT_EQ(p[1]["motifAnnulation"], "Erreur de saisie");
    EXPECT_EQ(p[1]["annulePar"], "u3");
    // Local time with milliseconds and no zone.
    const QString date = QString::fromStdString(p[1]["dateAnnulation"].get<std::string>());
    // Equality to the millisecond requires the test clock to stand still between the cancellation
    // and this line.
    EXPECT_EQ(date, clock.nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    EXPECT_EQ(etat("p1").substr(0, 7), "annule|");
}

// These failures say nothing against the change itself, so it is kept locally and queued, and the
// caller gets a deferred success. The 403 and 409 answers in the tests below are refusals and lead
// to a failure instead.
TEST_F(JournalRepository, PassingErrorsQueueTheChangeWithTheirWarning) {
    struct Cas {
        const char* nom;
        std::optional<Reply> reponse; // nothing: a closed port
    };
    const std::vector<Cas> cas{{"401", Reply::json(401, {{"message", "Session expirée"}})},
                               {"503", Reply::json(503, {{"message", "Indisponible"}})},
                               {"429", Reply::json(429, {{"message", "Trop de requêtes"}})},
                               {"closed port", std::nullopt}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The rounds share one store. The queue is emptied because exactly one entry is expected
        // each time, and storing p1 again replaces the row cancelled by the round before.
        run(db->run([](sql::Connection& cx) { cx.execute(QStringLiteral("DELETE FROM sync_queue")); }));
        stocke("p1");
        // Without this, the error reply set by an earlier round would still be in place for the
        // next one.
        server.clearRules();
        if (c.reponse)
            server.onPrefix("POST", "/frais/paiements/", *c.reponse);
        else
            connect(10s, portFerme());
        const auto r = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                                  QStringLiteral("p1")));
        ASSERT_TRUE(r.isSuccess());
        EXPECT_TRUE(r.value().deferred);
        EXPECT_EQ(r.value().value.statut, StatutPaiement::annule);
        EXPECT_EQ(entrees(), "p1|paiement|update;");
        EXPECT_TRUE(logged(QStringLiteral("Enregistrement de l'annulation du paiement p1 non reçu par le "
                                          "service, mis en file d'attente : ")));
        connect(10s);
    }
    // The row is still cancelled from the last round. This part looks only at the deferral, the
    // queue and the warning, whose wording differs from that of a cancellation.
    run(db->run([](sql::Connection& cx) { cx.execute(QStringLiteral("DELETE FROM sync_queue")); }));
    connect(10s, portFerme());
    const auto valide = run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2")));
    ASSERT_TRUE(valide.isSuccess());
    EXPECT_TRUE(valide.value().deferred);
    EXPECT_TRUE(logged(QStringLiteral(
        "Enregistrement de la validation du paiement p1 non reçu par le service, mis en file d'attente : ")));
    EXPECT_EQ(entrees(), "p1|paiement|update;");
}

TEST_F(JournalRepository, ARefusedValidationPutsTheRowBackAndQueuesNothing) {
    // What a refusal reads again: the payment as the service holds it.
    server.onPrefix("GET", "/frais/paiements", Reply::json(200, Json::array({paiementJson(stocke("p1"))})));
    // The snapshot comes after stocke(), which ran inside the argument above, and before the
    // attempt, so it describes the row that the undo must restore.
    const std::string avant = etat("p1");
    server.on("POST", "/frais/paiements/p1/valider", Reply::json(403, {{"message", "Interdit"}}));
    const auto r = run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2")));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure()->message(), "Interdit");
    EXPECT_EQ(etat("p1"), avant);
    // Names the expected status outright, because the equality above would also hold if both
    // readings were wrong in the same way. "enregistre|" is 11 characters long.
    EXPECT_EQ(etat("p1").substr(0, 11), "enregistre|");
    EXPECT_EQ(entrees(), "");
}

// Undoing must bring back the state before the attempt, not a fixed one: this row starts validated
// by "u0" and has to keep that validator and its date, not fall back to a recorded payment.
TEST_F(JournalRepository, ARefusedCancellationOfAValidatedPaymentKeepsItValidated) {
    server.onPrefix("GET", "/frais/paiements",
                    Reply::json(200, Json::array({paiementJson(stocke("p1", StatutPaiement::valide))})));
    const std::string avant = etat("p1");
    ASSERT_EQ(avant.substr(0, 7), "valide|");
    server.on("POST", "/frais/paiements/p1/annuler", Reply::json(409, {{"message", "Déjà annulé"}}));
    const auto r = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                              QStringLiteral("p1")));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure()->message(), "Déjà annulé");
    EXPECT_EQ(etat("p1"), avant);
    EXPECT_EQ(entrees(), "");
}

// The service cannot cancel a payment it has not yet been told about. Even with the source up
// again, the change therefore sends no request and joins the queue after the creation.
TEST_F(JournalRepository, APaymentStillWaitingForItsCreationQueuesItsCancellationBehindIt) {
    source->up = false;
    const Paiement p = run(repo().enregistrerPaiement(paiement("p1", "R-1"))).value().value;
    source->up = true;
    const auto r =
        run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"), p.id));
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(r.value().deferred);
    EXPECT_EQ(r.value().value.statut, StatutPaiement::annule);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(entrees(), "p1|paiement|create;p1|paiement|update;");
}

TEST_F(JournalRepository, OnlyAPendingOrFailedCreationHoldsAChangeBack) {
    // The payload can stay an empty object because hasWaiting() is asked by type, id and
    // operation.
    run(queue->enqueue({.entityId = QStringLiteral("p1"),
                        .entityType = QStringLiteral("paiement"),
                        .operation = QStringLiteral("create"),
                        .payload = QStringLiteral("{}")}));
    // The single entry is moved through the four statuses in turn, so the UPDATE needs no WHERE
    // clause. The answer must be true for "pending" and "failed" and false for "syncing" and
    // "refused".
    for (const char* statut : {"pending", "failed", "syncing", "refused"}) {
        run(db->run([statut](sql::Connection& c) {
            c.execute(QStringLiteral("UPDATE sync_queue SET status = ?"),
                      {sql::SqlValue(QString::fromLatin1(statut))});
        }));
        const bool attend = std::string(statut) == "pending" || std::string(statut) == "failed";
        EXPECT_EQ(run(queue->hasWaiting(QStringLiteral("paiement"), QStringLiteral("p1"),
                                        QStringLiteral("create"))),
                  attend)
            << statut;
    }
    EXPECT_FALSE(
        run(queue->hasWaiting(QStringLiteral("paiement"), QStringLiteral("p1"), QStringLiteral("update"))));
    EXPECT_FALSE(
        run(queue->hasWaiting(QStringLiteral("paiement"), QStringLiteral("p2"), QStringLiteral("create"))));
    EXPECT_FALSE(
        run(queue->hasWaiting(QStringLiteral("eleve"), QStringLiteral("p1"), QStringLiteral("create"))));
}

TEST_F(JournalRepository, AnAcceptedChangeWithAnUnreadableAnswerIsASuccess) {
    stocke("p1");
    // A number as id, with no other field, is not a readable payment. The 200 alone settles the
    // success, so the cancelled status checked below has to come from elsewhere than this body.
    server.on("POST", "/frais/paiements/p1/annuler", Reply::json(200, {{"id", 12}}));
    const auto r = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                              QStringLiteral("p1")));
    ASSERT_TRUE(r.isSuccess());
    EXPECT_FALSE(r.value().deferred);
    EXPECT_EQ(r.value().value.statut, StatutPaiement::annule);
    EXPECT_EQ(entrees(), "");
}

// No row matches "px", so the failure appears when the payment is looked up after the change. The
// source is down so that both changes remain in the queue, where they can be counted.
TEST_F(JournalRepository, APaymentMissingFromTheStoreIsNotFoundAfterTheChange) {
    source->up = false;
    const auto annule = run(repo().annulerPaiement(QStringLiteral("u3"), QStringLiteral("Erreur de saisie"),
                                                   QStringLiteral("px")));
    ASSERT_TRUE(annule.isFailure());
    EXPECT_TRUE(annule.failure()->is<NotFoundFailure>());
    EXPECT_EQ(annule.failure()->message(), "Paiement introuvable après annulation.");
    const auto valide = run(repo().validerPaiement(QStringLiteral("px"), QStringLiteral("u2")));
    ASSERT_TRUE(valide.isFailure());
    EXPECT_EQ(valide.failure()->message(), "Paiement introuvable après validation.");
    // The changes still go out.
    EXPECT_EQ(entrees(), "px|paiement|update;px|paiement|update;");
}

TEST_F(JournalRepository, AStoreErrorIsACacheFailure) {
    stocke("p1");
    source->up = false;
    // Dropped after the payment is stored and with the source down, so the error comes from the
    // queue and leaves the payments table readable for the last check.
    run(db->run([](sql::Connection& cx) { cx.execute(QStringLiteral("DROP TABLE sync_queue")); }));
    const auto r = run(repo().validerPaiement(QStringLiteral("p1"), QStringLiteral("u2")));
    ASSERT_TRUE(r.isFailure());
    EXPECT_TRUE(r.failure()->is<CacheFailure>());
    EXPECT_EQ(r.failure()->message(), "Erreur d'accès à la base de données locale.");
    // The row and its queue entry are one transaction.
    EXPECT_EQ(etat("p1").substr(0, 11), "enregistre|");
}

} // namespace
