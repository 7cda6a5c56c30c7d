// The grades repository over the stand-in service and a store in a temporary folder: reads
// answer the store whatever the service does, lists of the wrong shape, the store's errors as
// failures, writes and their failures, the offline batch and its queue entries, the online batch
// the service did not take (queued or undone), and the service's ids taking over client-made ones.

#include "core/database/daos/bulletins_dao.h"
#include "core/sync/sync_engine.h"
#include "features/bulletins/data/models/bulletins_mappers.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/log/logger.h"
#include "support/app_scope.h"

#include <QRegularExpression>
#include <QSet>

using namespace korvane;
using namespace korvane::test;

namespace {

// Matches a whole id made on the client: one of three prefixes, an underscore, then digits alone.
// "n_17" passes, while "srv-1" and "mat_lp_1" do not, so a service id can't be taken for a local
// one.
const QRegularExpression idClient(QStringLiteral("^(n|mat|per)_\\d+$"));

// An empty id asks the repository to make one, which is how the tests enter a newly typed grade.
// Student, assignment and period form the grade's natural key, so two calls with the same three
// name the same grade even under different ids. The date is fixed, which leaves the arguments as
// the sole difference between two grades.
Note noteDe(const char* id, const char* eleve, double valeur, const char* periode = "p1",
            const char* affectation = "mc1") {
    return Note{.id = QString::fromLatin1(id),
                .eleveId = QString::fromLatin1(eleve),
                .matiereClasseId = QString::fromLatin1(affectation),
                .periodeId = QString::fromLatin1(periode),
                .valeur = valeur,
                .dateAttribution = json::PreciseDateTime{QDateTime(QDate(2025, 2, 20), QTime(9, 0), Qt::UTC)},
                .encodeePar = QStringLiteral("u1")};
}

Json noteJsonBulletinsRepository(const char* id, const char* eleve, double valeur, const char* periode = "p1") {
    return NoteEntityMapper::toDto(noteDe(id, eleve, valeur, periode)).toJson();
}

// The establishment is fixed, so two subjects built with the same code share a natural key
// whatever their ids. A test that needs the same code elsewhere must change etablissementId
// itself.
Matiere matiereDe(const char* id, const char* code) {
    return Matiere{.id = QString::fromLatin1(id),
                   .code = QString::fromLatin1(code),
                   .libelle = QStringLiteral("Mathématiques"),
                   .etablissementId = QStringLiteral("etab_1")};
}

// Everything but the id is constant, so two results with different ids are the same period to the
// store. The tests use this both to let a service id replace a local one and to provoke a
// duplicate.
PeriodeEvaluation trimestre1(const char* id) {
    return PeriodeEvaluation{.id = QString::fromLatin1(id),
                             .type = TypePeriode::trimestre,
                             .ordre = 1,
                             .libelle = QStringLiteral("1ᵉʳ Trimestre"),
                             .dateDebut = json::PreciseDateTime{QDateTime(QDate(2024, 10, 1), QTime(0, 0))},
                             .dateFin = json::PreciseDateTime{QDateTime(QDate(2024, 12, 20), QTime(0, 0))},
                             .anneeAcademique = QStringLiteral("2024-2025"),
                             .etablissementId = QStringLiteral("etab_1")};
}

// Sorted, so a comparison doesn't depend on the order of the answer. A test about order has to
// read the elements directly, as the listing of assignments does.
QStringList idsDe(const std::vector<Note>& notes) {
    QStringList ids;
    for (const Note& n : notes)
        ids << n.id;
    ids.sort();
    return ids;
}

} // namespace

class BulletinsRepositoryTest : public AppScopeFixture {
protected:
    void SetUp() override {
        signInAs(userJson("u1", "censeur@ecole.ne"));
        // Drops whatever signing in sent, so that a test's request counts start at zero.
        server.clearRequests();
        repository = read(bulletinsRepositoryProvider);
    }

    // Gives the first column alone, as text. A query that needs several values joins them with ||,
    // where SQLite writes a REAL 12 as "12.0", hence the expected values with a decimal. A NULL
    // operand would make the whole joined text NULL.
    QStringList colonne(const QString& sql) {
        QStringList out;
        for (const auto& row : run(database()->query(sql)))
            out << row.at(0).text();
        return out;
    }
    // Two grades of p1 kept locally.
    void deuxNotesLocales() {
        connectivity->setOnline(false);
        ASSERT_TRUE(run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 12), noteDe("n_2", "e2", 15.5)}))
                        .isSuccess());
        // Without this the two grades would count as changes still waiting, and a later read would
        // keep them against the service's values. Emptying the queue makes them look settled.
        run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
        connectivity->setOnline(true);
    }
    // Asks for the assignment and period that noteDe() uses by default, so grades built without
    // those arguments are the ones found here.
    Result<std::vector<Note>> notesP1() { return run(repository->listerNotesParAffectation("mc1", "p1")); }

    std::shared_ptr<BulletinsRepository> repository;
};

TEST_F(BulletinsRepositoryTest, ReadsAnswerTheStoreWhenOfflineOrWhenTheServiceFails) {
    deuxNotesLocales();
    server.on("GET", "/notes", Reply::json(500, {{"message", "panne"}}));

    struct Cas {
        const char* quoi;
        bool enLigne;
        bool portFerme;
        int requetes;
    };
    // The closed port comes last because nothing opens the server again within the loop. It
    // expects 0 requests although the device is online, since a call to a closed port never
    // reaches the recorder; the 500 case does reach it and expects 1.
    for (const Cas& cas : {Cas{"hors ligne", false, false, 0}, Cas{"service en erreur 500", true, false, 1},
                           Cas{"port fermé", true, true, 0}}) {
        SCOPED_TRACE(cas.quoi);
        // The count below is per case: without this the request of the 500 case would still be
        // there when the closed port expects 0.
        server.clearRequests();
        connectivity->setOnline(cas.enLigne);
        if (cas.portFerme)
            server.close();
        const auto lues = notesP1();
        ASSERT_TRUE(lues.isSuccess()) << lues.failure()->message().toStdString();
        EXPECT_EQ(idsDe(lues.value()), (QStringList{"n_1", "n_2"}));
        EXPECT_EQ(server.count("GET", "/notes"), cas.requetes);
    }
}

// An answer that arrives but can't be read is a failure, even though the store has grades to show.
// That differs from a 500 or a closed port, where the same read falls back to the store.
TEST_F(BulletinsRepositoryTest, AListAnswerMustBeAnArrayOfObjects) {
    deuxNotesLocales();
    struct Cas {
        const char* quoi;
        Reply reponse;
        bool echec;
    };
    // The second case holds one valid grade before the stray 4: one bad element fails the whole
    // list. An empty body and an empty array both mean no rows, and neither removes the two local
    // grades.
    const std::vector<Cas> cas{
        {"objet items", Reply::json(Json{{"items", Json::array()}}), true},
        {"élément non objet", Reply::json(Json::array({noteJsonBulletinsRepository("srv-1", "e3", 9), 4})), true},
        {"clé manquante", Reply::json(Json::array({Json{{"id", "srv-1"}}})), true},
        {"corps vide", Reply::empty(200), false},
        {"tableau vide", Reply::json(Json::array()), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Each case must be answered by its own rule alone, not by the one left from the case
        // before.
        server.clearRules();
        server.on("GET", "/notes", c.reponse);
        const auto lues = notesP1();
        if (c.echec) {
            ASSERT_TRUE(lues.isFailure());
            EXPECT_TRUE(lues.failure()->is<UnknownFailure>());
            EXPECT_EQ(lues.failure()->message(), QStringLiteral("Une erreur inattendue est survenue."));
        } else {
            ASSERT_TRUE(lues.isSuccess());
            EXPECT_EQ(idsDe(lues.value()), (QStringList{"n_1", "n_2"}));
        }
    }
}

TEST_F(BulletinsRepositoryTest, AFailingStoreGivesCacheFailureAndNoException) {
    // Removing the table makes every later statement on grades fail, while the queue's table stays
    // usable. That is what lets the check on the queue below mean something.
    run(database()->execute(QStringLiteral("DROP TABLE notes")));
    connectivity->setOnline(false);
    const auto lues = notesP1();
    ASSERT_TRUE(lues.isFailure());
    EXPECT_TRUE(lues.failure()->is<CacheFailure>());
    EXPECT_EQ(lues.failure()->message(), QStringLiteral("Erreur d'accès à la base de données locale."));

    // The batch and its queue entries stand or fall together. The queue could still take an entry
    // here, so finding none shows that no change is left waiting for a grade that was never
    // stored.
    const auto lot = run(repository->enregistrerNotesEnLot({noteDe("", "e1", 10)}));
    ASSERT_TRUE(lot.isFailure());
    EXPECT_TRUE(lot.failure()->is<CacheFailure>());
    EXPECT_TRUE(colonne(QStringLiteral("SELECT id FROM sync_queue")).isEmpty());

    // Online, the refresh's writes fail the same way, after the service answered.
    connectivity->setOnline(true);
    // The answer is well formed, so the failure can't be put down to its shape: it has to come
    // from writing srv-1 to the missing table, and it is a CacheFailure rather than an
    // UnknownFailure.
    server.on("GET", "/notes", Reply::json(Json::array({noteJsonBulletinsRepository("srv-1", "e1", 9)})));
    const auto enLigne = notesP1();
    ASSERT_TRUE(enLigne.isFailure());
    EXPECT_TRUE(enLigne.failure()->is<CacheFailure>());
}

TEST_F(BulletinsRepositoryTest, ARefreshSkipsOnlyTheRowTheStoreRefusesWithAWarning) {
    // The capture has to exist before the read, since the warning is logged while the refresh
    // writes its rows.
    log::ScopedLogCapture journal;
    server.on("GET", "/matieres",
              Reply::json(Json::array({MatiereEntityMapper::toDto(matiereDe("m1", "MATH")).toJson(),
                                       MatiereEntityMapper::toDto(matiereDe("m2", "CODE_TROP_LONG")).toJson(),
                                       MatiereEntityMapper::toDto(matiereDe("m3", "FR")).toJson()})));
    const auto lues = run(repository->listerMatieres());
    ASSERT_TRUE(lues.isSuccess());
    // The refused row stands between two good ones, so m1 must survive the refusal that follows it
    // and m3 must still be written after it.
    ASSERT_EQ(lues.value().size(), 2u);
    // Filtering on the message's beginning leaves out other log lines, so the count covers skipped
    // rows alone.
    const QStringList avertissements = journal.messages().filter(QStringLiteral("Bulletins : ligne "));
    ASSERT_EQ(avertissements.size(), 1);
    EXPECT_TRUE(avertissements[0].startsWith(QStringLiteral("Bulletins : ligne m2 ignorée dans le cache local (")))
        << avertissements[0].toStdString();
    // The reason between the parentheses is left open: only its place in the message is checked,
    // not the store's wording.
    EXPECT_TRUE(avertissements[0].endsWith(QLatin1Char(')')));
}

TEST_F(BulletinsRepositoryTest, AGradesRefreshKeepsEveryGradeButTheOneTheStoreRefuses) {
    // Grades are written in one block; a refused one sends the block back to row by row.
    run(database()->execute(QStringLiteral("CREATE TRIGGER refus_note BEFORE INSERT ON notes WHEN NEW.id = 'srv-2' "
                                           "BEGIN SELECT RAISE(ABORT, 'note refusée'); END")));
    log::ScopedLogCapture journal;
    server.on("GET", "/notes",
              Reply::json(Json::array({noteJsonBulletinsRepository("srv-1", "e1", 9), noteJsonBulletinsRepository("srv-2", "e2", 11),
                                       noteJsonBulletinsRepository("srv-3", "e3", 15)})));
    // The trigger fires on one id, so the block fails as a whole at srv-2. The row-by-row pass
    // then has to write srv-1 again as well as srv-3, and the read still succeeds.
    const auto lues = notesP1();
    ASSERT_TRUE(lues.isSuccess());
    EXPECT_EQ(idsDe(lues.value()), (QStringList{"srv-1", "srv-3"}));
    const QStringList avertissements = journal.messages().filter(QStringLiteral("Bulletins : ligne "));
    // One warning for three rows: the failed attempt at the whole block must not be reported as a
    // skipped row of its own.
    ASSERT_EQ(avertissements.size(), 1);
    EXPECT_TRUE(avertissements[0].startsWith(QStringLiteral("Bulletins : ligne srv-2 ignorée dans le cache local (")))
        << avertissements[0].toStdString();
}

TEST_F(BulletinsRepositoryTest, TheServicesIdsTakeOverClientMadeOnes) {
    // A grade typed offline, then the service's grade of the same student, assignment and period.
    deuxNotesLocales();
    server.on("GET", "/notes", Reply::json(Json::array({noteJsonBulletinsRepository("srv-n1", "e1", 13)})));
    const auto lues = notesP1();
    ASSERT_TRUE(lues.isSuccess());
    // srv-n1 has the key of n_1 (e1, mc1, p1), so it takes its place. n_2 is not in the service's
    // answer and stays: a refresh adds and replaces but doesn't delete what the service leaves
    // out.
    EXPECT_EQ(idsDe(lues.value()), (QStringList{"n_2", "srv-n1"}));

    // A subject created online comes back under the service's id.
    server.on("POST", "/matieres",
              Reply::json(201, MatiereEntityMapper::toDto(matiereDe("srv-1", "SVT")).toJson()));
    const auto creee = run(repository->creerMatiere(matiereDe("", "SVT")));
    ASSERT_TRUE(creee.isSuccess());
    EXPECT_EQ(creee.value().value.id, QStringLiteral("srv-1"));
    // The request left under a client-made id although the caller gave none. The answer then
    // carried srv-1, so the local row had to change its id instead of gaining a second one beside
    // it.
    EXPECT_TRUE(idClient.match(QString::fromStdString(
                                   server.requestsTo("POST", "/matieres").at(0).json()["id"].get<std::string>()))
                    .hasMatch());
    EXPECT_EQ(colonne(QStringLiteral("SELECT id FROM matieres")), QStringList{"srv-1"});

    // A period made offline with two grades; the refresh brings the same period as srv-p1.
    connectivity->setOnline(false);
    const auto periode = run(repository->creerPeriode(trimestre1("")));
    ASSERT_TRUE(periode.isSuccess());
    // The grades below must point at the id the repository made, which isn't known before this
    // call. The expected prefix is that of a period, not just any client-made one.
    const QString local = periode.value().value.id;
    EXPECT_TRUE(local.startsWith(QStringLiteral("per_")) && idClient.match(local).hasMatch()) << local.toStdString();
    // The period is left empty here and filled in by the loop, once the local id is known.
    // Assignment mc2 keeps these two apart from the grades of mc1 stored earlier in the test.
    std::vector<Note> deux{noteDe("", "e1", 8, "", "mc2"), noteDe("", "e2", 11, "", "mc2")};
    for (Note& n : deux)
        n.periodeId = local;
    ASSERT_TRUE(run(repository->enregistrerNotesEnLot(deux)).isSuccess());
    connectivity->setOnline(true);
    server.on("GET", "/periodes-evaluation",
              Reply::json(Json::array({PeriodeEntityMapper::toDto(trimestre1("srv-p1")).toJson()})));
    const auto periodes = run(repository->listerPeriodes(QStringLiteral("2024-2025")));
    ASSERT_TRUE(periodes.isSuccess());
    ASSERT_EQ(periodes.value().size(), 1u);
    EXPECT_EQ(periodes.value()[0].id, QStringLiteral("srv-p1"));
    // Offline, the read answers from the store alone. Online it would ask /notes, whose rule still
    // returns the grade from the beginning of the test. Finding two grades under srv-p1 shows that
    // they moved with their period.
    connectivity->setOnline(false);
    const auto notes = run(repository->listerNotesParAffectation("mc2", "srv-p1"));
    ASSERT_TRUE(notes.isSuccess());
    EXPECT_EQ(notes.value().size(), 2u);
    // A period made offline waits in the queue like its grades.
    EXPECT_EQ(colonne(QStringLiteral("SELECT DISTINCT entity_type FROM sync_queue")), (QStringList{"periode", "note"}));
}

TEST_F(BulletinsRepositoryTest, AnOfflineBatchIsStoredAndQueuedOneEntryPerGrade) {
    connectivity->setOnline(false);
    // The grade of 0 is a real one: it must be stored and queued like 12.5 and 7, not taken for a
    // missing value.
    const auto lot = run(repository->enregistrerNotesEnLot(
        {noteDe("", "e1", 12.5), noteDe("", "e2", 7), noteDe("", "e3", 0)}));
    ASSERT_TRUE(lot.isSuccess());
    const QStringList ids = idsDe(lot.value().notes);
    ASSERT_EQ(ids.size(), 3);
    for (const QString& id : ids)
        EXPECT_TRUE(id.startsWith(QStringLiteral("n_")) && idClient.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    EXPECT_TRUE(server.requests().empty());

    // Sorted again after reading, because idsDe() sorts the returned ids while the queue gives its
    // entries in the order they were made.
    QStringList file = colonne(QStringLiteral("SELECT entity_id FROM sync_queue ORDER BY id"));
    file.sort();
    EXPECT_EQ(file, ids);
    EXPECT_EQ(colonne(QStringLiteral("SELECT DISTINCT entity_type || ' ' || operation FROM sync_queue")),
              QStringList{"note create"});
    // An absent observation is sent as an explicit null rather than left out. The first key being
    // "id" shows that the payload keeps the order it was written in: sorted by name, "eleveId"
    // would come before it.
    for (const QString& payload : colonne(QStringLiteral("SELECT payload FROM sync_queue"))) {
        const Json corps = Json::parse(payload.toStdString());
        EXPECT_TRUE(corps.contains("observation") && corps["observation"].is_null()) << payload.toStdString();
        EXPECT_EQ(corps.begin().key(), "id");
    }
    EXPECT_EQ(colonne(QStringLiteral("SELECT CAST(COUNT(*) AS TEXT) FROM notes")), QStringList{"3"});
}

// Ids made within the same instant must still differ. If two of them met, one grade would
// overwrite another and the batch would lose a row without any error.
TEST_F(BulletinsRepositoryTest, ABatchBuiltInOneLoopUnderAFrozenClockKeepsEveryGrade) {
    connectivity->setOnline(false);
    std::vector<Note> lot;
    // Sixty different students give sixty natural keys, so a missing row can only mean a clash of
    // ids. The values repeat every 21 students, from 0 to 20: e20 gets 20 and e21 gets 0 again.
    for (int i = 0; i < 60; ++i)
        lot.push_back(noteDe("", QStringLiteral("e%1").arg(i).toLatin1().constData(), i % 21));
    const auto ecrit = run(repository->enregistrerNotesEnLot(std::move(lot)));
    ASSERT_TRUE(ecrit.isSuccess());
    const QStringList ids = idsDe(ecrit.value().notes);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 60);
    EXPECT_EQ(colonne(QStringLiteral("SELECT CAST(COUNT(DISTINCT id) AS TEXT) FROM notes")), QStringList{"60"});
    EXPECT_EQ(colonne(QStringLiteral("SELECT CAST(COUNT(*) AS TEXT) FROM sync_queue")), QStringList{"60"});
}

TEST_F(BulletinsRepositoryTest, AnOnlineBatchComesBackUnderTheServicesIds) {
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/notes/lot")
            return std::nullopt;
        Json stockees = r.json();
        int n = 0;
        for (Json& note : stockees)
            note["id"] = "srv-" + std::to_string(++n);
        return Reply::json(stockees);
    });
    const auto lot = run(repository->enregistrerNotesEnLot({noteDe("", "e1", 12), noteDe("", "e2", 14)}));
    ASSERT_TRUE(lot.isSuccess());
    EXPECT_EQ(idsDe(lot.value().notes), (QStringList{"srv-1", "srv-2"}));
    EXPECT_EQ(server.requestsTo("POST", "/notes/lot").at(0).json().size(), 2u);
    EXPECT_EQ(colonne(QStringLiteral("SELECT id FROM notes ORDER BY id")), (QStringList{"srv-1", "srv-2"}));
    // A batch is put in the queue before the service answers, so an empty queue here means that
    // the answer settled those entries, even though it came back under other ids.
    EXPECT_TRUE(colonne(QStringLiteral("SELECT id FROM sync_queue")).isEmpty());
}

// Online, a batch the service never took waits in the queue as an offline one does; one it
// refused leaves the grid, whose grades are then the service's again; one it took with an
// unreadable answer is saved as sent.
TEST_F(BulletinsRepositoryTest, AnOnlineBatchTheServiceDidNotTakeIsQueuedOrUndone) {
    struct Cas {
        const char* quoi;
        Reply reponse;
        bool differe;     // saved and queued
        const char* code; // failed with this code; nullptr: saved
        const char* message;
    };
    // The last two cases both leave the queue empty, for opposite reasons: a 403 undoes the batch,
    // while a 200 means that the service took it, so an unreadable body must not cause it to be
    // sent again.
    const std::vector<Cas> cas{
        {"connexion coupée", Reply::dropConnection(), true, nullptr, ""},
        {"503", Reply::json(503, {{"message", "Maintenance"}}), true, nullptr, ""},
        {"403", Reply::json(403, {{"message", "Accès refusé au service"}}), false, "FORBIDDEN",
         "Accès refusé au service"},
        {"200 illisible", Reply::malformedJson(200), false, nullptr, ""},
    };
    const QString lignes = QStringLiteral("SELECT id || '|' || eleve_id || '|' || valeur || '|' || "
                                          "date_attribution || '|' || created_at || '|' || "
                                          "updated_at || '|' || version_locale || '|' || "
                                          "IFNULL(derniere_synchronisation, '-') FROM notes ORDER BY id");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Every case starts from the same two settled grades, 12 for e1 and 15.5 for e2. Grades
        // left by the case before would otherwise mix with them.
        run(database()->execute(QStringLiteral("DELETE FROM notes")));
        deuxNotesLocales();
        run(database()->execute(QStringLiteral("UPDATE notes SET version_locale = 3")));
        server.clearRules();
        server.on("POST", "/notes/lot", c.reponse);
        // What a refusal reads again: the grades the service holds.
        server.on("GET", "/notes", Reply::json(Json::array({noteJsonBulletinsRepository("n_1", "e1", 12),
                                                            noteJsonBulletinsRepository("n_2", "e2", 15.5)})));

        // n_2 changed under its id, e1's grade replaced under a new id, e3's grade new.
        const auto lot = run(repository->enregistrerNotesEnLot(
            {noteDe("n_2", "e2", 18), noteDe("", "e1", 4), noteDe("", "e3", 9)}));
        // Read before the queue is emptied and before the branches, since the failure branch
        // leaves the loop early and both outcomes check it.
        const QStringList file =
            colonne(QStringLiteral("SELECT entity_type || ' ' || operation || ' ' || entity_id "
                                   "FROM sync_queue ORDER BY id"));
        run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
        if (c.code) {
            ASSERT_TRUE(lot.isFailure());
            EXPECT_EQ(lot.failure()->code(), QString::fromLatin1(c.code));
            EXPECT_EQ(lot.failure()->message(), QString::fromUtf8(c.message));
            // The batch had replaced e1's n_1 by a new id worth 4, raised n_2 to 18 and added e3.
            // After the refusal n_1 is back with 12 and n_2 with 15.5, as the service holds them.
            EXPECT_EQ(colonne(QStringLiteral("SELECT id || '|' || eleve_id || '|' || valeur FROM notes ORDER BY id")),
                      (QStringList{QStringLiteral("n_1|e1|12.0"), QStringLiteral("n_2|e2|15.5")}))
                << "the service's grades; e3's new one gone";
            EXPECT_TRUE(file.isEmpty()) << file.join(", ").toStdString();
            continue;
        }
        ASSERT_TRUE(lot.isSuccess()) << lot.failure()->message().toStdString();
        // The three grades are counted on one side or the other, never both: 3 deferred and 0 sent
        // for a cut connection or a 503, the reverse for the unreadable 200.
        EXPECT_EQ(lot.value().deferred, c.differe ? 3 : 0);
        EXPECT_EQ(lot.value().sent, c.differe ? 0 : 3);
        ASSERT_EQ(lot.value().notes.size(), 3u);
        EXPECT_EQ(colonne(QStringLiteral("SELECT eleve_id || ' ' || valeur FROM notes ORDER BY eleve_id")),
                  (QStringList{"e1 4.0", "e2 18.0", "e3 9.0"}));
        // Built from the returned grades because two of the three ids are made during the call.
        // The comparison also checks that the queue follows the batch's order, and that n_2, which
        // already existed, is queued as "create" too.
        QStringList attendue;
        if (c.differe) {
            for (const Note& n : lot.value().notes)
                attendue << QStringLiteral("note create ") + n.id;
        }
        EXPECT_EQ(file, attendue);
    }
}

// Five stored grades, three of them changed: the queue and the request get the three, whatever
// the service did, and the two sent back untouched are not written over the store, which may hold
// a newer value read meanwhile.
TEST_F(BulletinsRepositoryTest, OnlyTheGradesTypedOrChangedAreWrittenQueuedAndSent) {
    struct Cas {
        const char* quoi;
        bool enLigne;
        std::optional<Reply> reponse;
        qsizetype envoyees;
        qsizetype differees;
    };
    // Without a reply of its own, a case uses the handler below that echoes the batch. The offline
    // case has none either, but no request reaches it.
    const std::vector<Cas> cas{{"hors ligne", false, std::nullopt, 0, 3},
                               {"503", true, Reply::json(503, {{"message", "Maintenance"}}), 0, 3},
                               {"reçu", true, std::nullopt, 3, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        run(database()->execute(QStringLiteral("DELETE FROM notes")));
        connectivity->setOnline(false);
        ASSERT_TRUE(run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 10), noteDe("n_2", "e2", 11),
                                                           noteDe("n_3", "e3", 12), noteDe("n_4", "e4", 14),
                                                           noteDe("n_5", "e5", 15)}))
                        .isSuccess());
        // The five grades must look settled. With their first entries still waiting, the online
        // cases would queue the new changes behind them instead of sending them.
        run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
        // A read while the grid was open brought e4's newer grade.
        run(database()->execute(QStringLiteral("UPDATE notes SET valeur = 16 WHERE id = 'n_4'")));
        connectivity->setOnline(c.enLigne);
        server.clearRules();
        server.clearRequests();
        if (c.reponse)
            server.on("POST", "/notes/lot", *c.reponse);
        else
            server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
                if (r.method != "POST" || r.path != "/notes/lot")
                    return std::nullopt;
                return Reply::json(r.json());
            });

        // The second argument names the grades returned untouched. n_4 still carries the 14 the
        // grid was opened with while the store now has 16, so writing it back would lose the newer
        // value; the expected rows below keep 16.
        const auto lot = run(repository->enregistrerNotesEnLot(
            {noteDe("n_1", "e1", 5), noteDe("n_2", "e2", 6), noteDe("n_3", "e3", 7), noteDe("n_4", "e4", 14),
             noteDe("n_5", "e5", 15)},
            {QStringLiteral("n_4"), QStringLiteral("n_5")}));
        ASSERT_TRUE(lot.isSuccess()) << lot.failure()->message().toStdString();
        EXPECT_EQ(lot.value().sent, c.envoyees);
        EXPECT_EQ(lot.value().deferred, c.differees);
        EXPECT_EQ(idsDe(lot.value().notes), (QStringList{"n_1", "n_2", "n_3"}));
        const QStringList enFile = c.differees ? QStringList{"n_1", "n_2", "n_3"} : QStringList{};
        EXPECT_EQ(colonne(QStringLiteral("SELECT entity_id FROM sync_queue ORDER BY entity_id")), enFile);
        EXPECT_EQ(colonne(QStringLiteral("SELECT eleve_id || ' ' || valeur FROM notes ORDER BY eleve_id")),
                  (QStringList{"e1 5.0", "e2 6.0", "e3 7.0", "e4 16.0", "e5 15.0"}));
        const auto envois = server.requestsTo("POST", "/notes/lot");
        // The 503 case also makes one request, although its result says 0 sent: the grades count
        // as sent when the service took them, not when they left.
        ASSERT_EQ(envois.size(), c.enLigne ? 1u : 0u);
        if (c.enLigne) {
            QStringList envoyes;
            for (const Json& n : envois[0].json())
                envoyes << QString::fromStdString(n["id"].get<std::string>());
            EXPECT_EQ(envoyes, (QStringList{"n_1", "n_2", "n_3"}));
        }
    }

    // Nothing typed or changed: nothing written, queued or sent.
    server.clearRequests();
    // The only grade given is also named as untouched, so the list to write is empty. That is a
    // success with both counts at 0, not a failure.
    const auto rien = run(repository->enregistrerNotesEnLot({noteDe("n_4", "e4", 14)}, {QStringLiteral("n_4")}));
    ASSERT_TRUE(rien.isSuccess());
    EXPECT_EQ(rien.value().sent, 0);
    EXPECT_EQ(rien.value().deferred, 0);
    EXPECT_TRUE(server.requestsTo("POST", "/notes/lot").empty());
    EXPECT_EQ(colonne(QStringLiteral("SELECT CAST(valeur AS TEXT) FROM notes WHERE id = 'n_4'")),
              QStringList{"16.0"});
}

// A grade whose earlier change still waits (queued while the service could not be reached) never
// overtakes it: online it is left out of the request and queued behind; an untouched one is left
// out; a batch with nothing left to send sends nothing.
TEST_F(BulletinsRepositoryTest, AGradeWithAnEarlierChangeStillWaitingIsQueuedBehindIt) {
    connectivity->setOnline(false);
    ASSERT_TRUE(run(repository->enregistrerNotesEnLot({noteDe("n_2", "e2", 10)})).isSuccess());
    // The order matters: n_2 is saved before the queue is emptied, n_1 and n_4 after. So n_2 is
    // settled, while the other two each have a change waiting.
    run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
    ASSERT_TRUE(
        run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 5), noteDe("n_4", "e4", 9)})).isSuccess());
    connectivity->setOnline(true);
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/notes/lot")
            return std::nullopt;
        return Reply::json(r.json());
    });

    // Each grade takes another path. n_1 is changed with a change waiting, so it is queued; n_2
    // and n_4 are untouched, so they are left out; e3 is new with nothing waiting, so it is sent.
    // Hence 1 sent and 1 deferred.
    const auto lot = run(repository->enregistrerNotesEnLot(
        {noteDe("n_1", "e1", 6), noteDe("n_2", "e2", 10), noteDe("n_4", "e4", 9), noteDe("", "e3", 12)},
        {QStringLiteral("n_2"), QStringLiteral("n_4")}));
    ASSERT_TRUE(lot.isSuccess()) << lot.failure()->message().toStdString();
    EXPECT_EQ(lot.value().sent, 1);
    EXPECT_EQ(lot.value().deferred, 1);
    const auto envois = server.requestsTo("POST", "/notes/lot");
    ASSERT_EQ(envois.size(), 1u);
    QStringList envoyes;
    for (const Json& n : envois[0].json())
        envoyes << QString::fromStdString(n["eleveId"].get<std::string>());
    EXPECT_EQ(envoyes, QStringList{"e3"});
    const QString file = QStringLiteral("SELECT entity_id || ' ' || json_extract(payload, '$.valeur') FROM "
                                        "sync_queue ORDER BY id");
    // The later change of n_1 is a new entry after the older ones, not a rewrite of the first: the
    // service will receive 5, then 6.
    EXPECT_EQ(colonne(file), (QStringList{"n_1 5.0", "n_4 9.0", "n_1 6.0"}));
    // The store shows the latest value at once, while both changes are still waiting.
    EXPECT_EQ(colonne(QStringLiteral("SELECT CAST(valeur AS TEXT) FROM notes WHERE id = 'n_1'")),
              QStringList{"6.0"});

    server.clearRequests();
    // The device is online and the service would accept, yet the one grade of the batch has
    // changes waiting, so no request is made at all.
    const auto rien = run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 7)}));
    ASSERT_TRUE(rien.isSuccess());
    EXPECT_EQ(rien.value().sent, 0);
    EXPECT_EQ(rien.value().deferred, 1);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(colonne(file), (QStringList{"n_1 5.0", "n_4 9.0", "n_1 6.0", "n_1 7.0"}));
}

// The queue knows a grade by its student, subject and period, whatever id the client or the
// service gave it: a read keeps the local grade while its change waits, a later change of it made
// under the service's id is queued behind, a refusal puts back only what was sent, and once the
// change is settled the next read brings the service's grade.
TEST_F(BulletinsRepositoryTest, AGradeIsKnownByItsStudentSubjectAndPeriodWhateverItsId) {
    connectivity->setOnline(false);
    // The queue is deliberately not emptied here: this waiting entry is what protects e1's grade
    // in the rest of the test.
    ASSERT_TRUE(run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 5)})).isSuccess());
    connectivity->setOnline(true);
    server.on("GET", "/notes",
              Reply::json(Json::array({noteJsonBulletinsRepository("srv-1", "e1", 12),
                                       noteJsonBulletinsRepository("srv-2", "e2", 9)})));
    const QString notes = QStringLiteral("SELECT id || ' ' || eleve_id || ' ' || valeur FROM notes ORDER BY eleve_id");
    ASSERT_TRUE(notesP1().isSuccess());
    // The service's 12 for e1 is set aside because the change to 5 still waits, though its id is
    // srv-1 and the queue knows n_1. Nothing waits for e2, so srv-2 is stored.
    EXPECT_EQ(colonne(notes), (QStringList{"n_1 e1 5.0", "srv-2 e2 9.0"}));

    server.on("POST", "/notes/lot", Reply::json(403, {{"message", "Période close"}}));
    // srv-1 has the same student, assignment and period as the waiting n_1, so it must be queued
    // although the queue holds no entry under that id. Only e2's grade goes to the service, which
    // refuses it.
    const auto lot = run(repository->enregistrerNotesEnLot({noteDe("srv-1", "e1", 16), noteDe("srv-2", "e2", 10)}));
    ASSERT_TRUE(lot.isFailure());
    EXPECT_EQ(lot.failure()->message(), QStringLiteral("Période close"));
    const auto envois = server.requestsTo("POST", "/notes/lot");
    ASSERT_EQ(envois.size(), 1u);
    ASSERT_EQ(envois[0].json().size(), 1u);
    EXPECT_EQ(envois[0].json()[0]["eleveId"], "e2");
    // The refusal brings e2 back from 10 to 9. e1 keeps the 16 just typed, since that grade wasn't
    // part of the refused request, and its row now bears the id srv-1.
    EXPECT_EQ(colonne(notes), (QStringList{"srv-1 e1 16.0", "srv-2 e2 9.0"}));
    EXPECT_EQ(colonne(QStringLiteral("SELECT entity_id || ' ' || json_extract(payload, '$.valeur') FROM sync_queue "
                                     "ORDER BY id")),
              (QStringList{"n_1 5.0", "srv-1 16.0"}));

    // A run took both changes: the service's grade comes back.
    run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
    ASSERT_TRUE(notesP1().isSuccess());
    // With nothing waiting any more, the same answer that was set aside at the first read now
    // replaces 16 by 12.
    EXPECT_EQ(colonne(notes), (QStringList{"srv-1 e1 12.0", "srv-2 e2 9.0"}));
}

// The service holds its answer and the program closes: the batch's changed grades are in the
// queue, pending, held from this process's runs while the request lives; the next opening of the
// store sends them. The answer arriving at last settles nothing twice.
TEST_F(BulletinsRepositoryTest, AClosedProgramLeavesAHungBatchQueuedForTheNextRun) {
    connectivity->setOnline(false);
    ASSERT_TRUE(run(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 10), noteDe("n_2", "e2", 11)}))
                    .isSuccess());
    run(database()->execute(QStringLiteral("DELETE FROM sync_queue")));
    connectivity->setOnline(true);
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/notes/lot", Reply::json(Json::array()).heldBy(gate));

    // Started without waiting for its end, since it can't finish before the gate opens. n_1 is
    // named as untouched, so the batch comes down to e3's new grade.
    auto lot = start(repository->enregistrerNotesEnLot({noteDe("n_1", "e1", 10), noteDe("", "e3", 16)},
                                                       {QStringLiteral("n_1")}));
    // The queue is read only once the service holds the request. The entry found there was
    // therefore written before any answer, which is what makes it survive a closed program.
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    const std::vector<SyncQueueRow> enFile = run(read(syncQueueDaoProvider)->findPending());
    ASSERT_EQ(enFile.size(), 1u);
    EXPECT_EQ(enFile[0].status(), QStringLiteral("pending"));
    EXPECT_EQ(colonne(QStringLiteral("SELECT json_extract(payload, '$.eleveId') FROM sync_queue")),
              QStringList{"e3"});
    const std::optional<QString> auteur = enFile[0].authorId();
    const SyncQueueDao::UnownedAllowed tout = [](const QString&) { return true; };
    // The entry is pending, yet a run of this process must not take it, or the grade would be sent
    // twice while the request is open. The filter accepts every entry without an owner, so the
    // empty result can't come from there.
    EXPECT_TRUE(run(SyncQueueDao(*database(), auteur).findOwnPending(100, tout)).empty());

    // The next start of the program opens the same file: its first run sends the grade.
    const auto rouverte = std::make_shared<AppDatabase>(documentsFolder());
    server.applyEveryPush();
    // An empty answer to the pull, so the run has nothing to bring in and the count below concerns
    // what it pushed.
    server.on("GET", "/sync/changes", Reply::json(Json::object()));
    {
        SyncEngine moteur(std::shared_ptr<ApiClient>(makeApi()),
                          std::make_shared<ConnectivityService>(connectivity), rouverte,
                          QStringLiteral("etab_1"), std::chrono::hours(1));
        // The store opened anew finds the entry free to send: the hold belonged to the first
        // process's side and was not written with the entry.
        EXPECT_EQ(run(moteur.synchronize()).pushedCount, 1);
        run(moteur.dispose());
    }
    const auto envoi = server.requestsTo("POST", "/sync/push");
    ASSERT_EQ(envoi.size(), 1u);
    EXPECT_EQ(envoi[0].json()["operations"][0]["payload"]["eleveId"], "e3");
    EXPECT_TRUE(run(SyncQueueDao(*rouverte, auteur).findPending()).empty());
    // Closed before the gate opens, so the late answer is handled with the first store alone.
    rouverte->close();

    // The entry has already been pushed and removed by the other opening. The first batch must
    // still end as a success, and must not put an entry back in the queue.
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return lot.done(); }));
    EXPECT_TRUE(lot.value().isSuccess());
    EXPECT_TRUE(colonne(QStringLiteral("SELECT id FROM sync_queue")).isEmpty());
}

// A subject the service refuses leaves the store, in the grades table's words (a 403 in the
// service's own); one it leaves unanswered (401 after a refused refresh, 5xx, a closed port) stays
// here with its queue entry, for the next run to send.
TEST_F(BulletinsRepositoryTest, ARefusedCreationLeavesNoRowAndAnUnansweredOneWaitsInTheQueue) {
    struct Cas {
        const char* quoi;
        std::optional<Reply> reponse; // none: the port is closed
        const char* code;             // none: not checked
        const char* message;          // none: kept for the next run
    };
    // The message decides the expected outcome: without one the creation is kept and queued. A 404
    // and a 409 are told in fixed words whatever the service wrote, so "Code déjà utilisé" doesn't
    // reach the user. The closed port stays last, as the server isn't opened again.
    const std::vector<Cas> cas{
        {"401", Reply::json(401, {{"message", "non"}}), nullptr, nullptr},
        {"403", Reply::json(403, {{"message", "Accès refusé au service"}}), nullptr, "Accès refusé au service"},
        {"404", Reply::json(404, {{"message", "absente"}}), "NOT_FOUND", "Ressource introuvable."},
        {"409", Reply::json(409, {{"message", "Code déjà utilisé"}}), "SERVER_ERROR", "Erreur serveur"},
        {"500", Reply::json(500, {{"message", "panne"}}), nullptr, nullptr},
        {"port fermé", std::nullopt, nullptr, nullptr},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        server.clearRules();
        // 401 asks for a token refresh first; the stand-in refuses it.
        server.on("POST", "/auth/refresh", Reply::json(401, {{"message", "expiré"}}));
        if (c.reponse)
            server.on("POST", "/matieres", *c.reponse);
        else
            server.close();
        // Each case has its own id, m1 to m6, because the queue isn't emptied between cases and is
        // searched by id below.
        const QString id = QStringLiteral("m%1").arg(++n);
        const auto ecrit = run(repository->creerMatiere(matiereDe(id.toLatin1().constData(), "PC")));
        const QStringList enFile =
            colonne(QStringLiteral("SELECT entity_type || ' ' || entity_id FROM sync_queue WHERE entity_id = '%1'").arg(id));
        if (!c.message) {
            ASSERT_TRUE(ecrit.isSuccess());
            EXPECT_EQ(colonne(QStringLiteral("SELECT id FROM matieres WHERE id = '%1'").arg(id)), QStringList{id});
            EXPECT_EQ(enFile, QStringList{QStringLiteral("matiere ") + id});
        } else {
            ASSERT_TRUE(ecrit.isFailure());
            if (c.code) {
                EXPECT_EQ(ecrit.failure()->code(), QString::fromLatin1(c.code));
            }
            EXPECT_EQ(ecrit.failure()->message(), QString::fromUtf8(c.message));
            EXPECT_TRUE(colonne(QStringLiteral("SELECT id FROM matieres WHERE id = '%1'").arg(id)).isEmpty());
            EXPECT_TRUE(enFile.isEmpty());
        }
        // All cases use the code "PC". A subject kept by one case would make the next creation
        // fail as a duplicate before any request was made.
        run(database()->execute(QStringLiteral("DELETE FROM matieres")));
        // The refused refresh ended the session: nothing of it leaves until a sign-in.
        if (QByteArray(c.quoi) == "401")
            signInAs(userJson("u1", "censeur@ecole.ne"));
    }
}

// A code another subject of the establishment holds (or a period's place) is the user's mistake,
// online or not: told as such, nothing written, nothing sent; the record's own key is no clash.
TEST_F(BulletinsRepositoryTest, ANaturalKeyAnotherRecordHoldsIsADuplicateNotAStoreError) {
    connectivity->setOnline(false);
    ASSERT_TRUE(run(repository->creerMatiere(matiereDe("mat_lp_1", "MATH"))).isSuccess());
    ASSERT_TRUE(run(repository->creerPeriode(trimestre1("per_lp_1"))).isSuccess());
    // The service would accept both creations. A failure while online can therefore only come from
    // the check against the store, made before sending.
    server.on("POST", "/matieres",
              Reply::json(MatiereEntityMapper::toDto(matiereDe("srv-1", "MATH")).toJson()));
    server.on("POST", "/periodes-evaluation",
              Reply::json(PeriodeEntityMapper::toDto(trimestre1("srv-p")).toJson()));
    for (const bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "hors ligne");
        connectivity->setOnline(enLigne);
        // The empty id makes this a new record, so the row holding "MATH" belongs to another one.
        // Saving with the id mat_lp_1 would not be a clash, as the end of the test shows.
        const auto matiere = run(repository->creerMatiere(matiereDe("", "MATH")));
        ASSERT_TRUE(matiere.isFailure());
        EXPECT_TRUE(matiere.failure()->is<ValidationFailure>());
        EXPECT_EQ(matiere.failure()->message(), "Une matière avec ce code existe déjà dans l'établissement.");
        const auto periode = run(repository->creerPeriode(trimestre1("")));
        ASSERT_TRUE(periode.isFailure());
        EXPECT_TRUE(periode.failure()->is<ValidationFailure>());
        EXPECT_EQ(periode.failure()->message(), "Cette période existe déjà pour l'année.");
    }
    EXPECT_EQ(colonne(QStringLiteral("SELECT id FROM matieres")), QStringList{"mat_lp_1"});
    EXPECT_EQ(colonne(QStringLiteral("SELECT id FROM periodes_evaluation")), QStringList{"per_lp_1"});
    EXPECT_TRUE(server.requestsTo("POST", "/matieres").empty());
    EXPECT_TRUE(server.requestsTo("POST", "/periodes-evaluation").empty());

    // The same code in another establishment, and a subject saved again under its own code.
    connectivity->setOnline(false);
    Matiere ailleurs = matiereDe("", "MATH");
    // The establishment is part of the key: "MATH" in etab_2 doesn't meet the "MATH" of etab_1.
    ailleurs.etablissementId = QStringLiteral("etab_2");
    EXPECT_TRUE(run(repository->creerMatiere(ailleurs)).isSuccess());
    // The row found under this code is the record being saved, so it must not count as a
    // duplicate. Otherwise no subject could change its name without changing its code.
    Matiere renomme = matiereDe("mat_lp_1", "MATH");
    renomme.libelle = QStringLiteral("Mathématiques générales");
    EXPECT_TRUE(run(repository->modifierMatiere(renomme)).isSuccess());
}

// A raw "/" would split the id into two segments and a raw "?" would begin the query, so the
// request would reach another address. The rules match on the prefix alone; the exact encoded path
// is checked by the counts.
TEST_F(BulletinsRepositoryTest, IdsGoIntoPathsAsOneEncodedSegment) {
    server.onPrefix("PUT", "/matieres/", Reply::json(MatiereEntityMapper::toDto(matiereDe("m/1", "HG")).toJson()));
    server.onPrefix("PUT", "/periodes-evaluation/",
                    Reply::json(PeriodeEntityMapper::toDto(trimestre1("p?1")).toJson()));
    ASSERT_TRUE(run(repository->modifierMatiere(matiereDe("m/1", "HG"))).isSuccess());
    ASSERT_TRUE(run(repository->modifierPeriode(trimestre1("p?1"))).isSuccess());
    EXPECT_EQ(server.count("PUT", "/matieres/m%2F1"), 1);
    EXPECT_EQ(server.count("PUT", "/periodes-evaluation/p%3F1"), 1);
}

TEST_F(BulletinsRepositoryTest, ListingsSendTheirSelectionAndAnswerInTheStoresOrder) {
    // mc_c has the highest coefficient but is inactive. It would come first if inactive
    // assignments were listed, so its absence can't be mistaken for an effect of the order.
    Json affectations = Json::array();
    for (const auto& [id, coefficient, actif] :
         {std::tuple{"mc_a", 2, true}, std::tuple{"mc_b", 5, true}, std::tuple{"mc_c", 7, false}})
        affectations.push_back({{"id", id},
                                {"matiereId", std::string("m_") + id},
                                {"classeId", "cls_1"},
                                {"coefficient", coefficient},
                                {"anneeAcademique", "2024-2025"},
                                {"actif", actif}});
    server.on("GET", "/matieres-classes", Reply::json(affectations));
    const auto lues = run(read(listerAffectationsClasseUseCaseProvider)->call("cls_1", "2024-2025"));
    ASSERT_TRUE(lues.isSuccess());
    ASSERT_EQ(lues.value().size(), 2u);
    // The service sent mc_a first. The answer follows the store's order instead, the higher
    // coefficient before the lower: 5 for mc_b, then 2 for mc_a.
    EXPECT_EQ(lues.value()[0].id, QStringLiteral("mc_b"));
    EXPECT_EQ(lues.value()[1].id, QStringLiteral("mc_a"));
    EXPECT_EQ(server.requestsTo("GET", "/matieres-classes").at(0).query,
              QStringLiteral("classeId=cls_1&anneeAcademique=2024-2025"));
}

TEST_F(BulletinsRepositoryTest, EqualKeysShareOneCachedListOfAssignments) {
    server.on("GET", "/matieres-classes",
              Reply::json(Json::array({{{"id", "mc_a"},
                                        {"matiereId", "m1"},
                                        {"classeId", "cls_1"},
                                        {"coefficient", 3},
                                        {"anneeAcademique", "2024-2025"}}})));
    // Two separate objects with equal contents. The provider must find its cached list by the
    // key's value; by identity, each new key would load the list again.
    const AffectationsClasseKey premiere{QStringLiteral("cls_1"), QStringLiteral("2024-2025")};
    const AffectationsClasseKey seconde{QStringLiteral("cls_1"), QStringLiteral("2024-2025")};
    // The list loads in the background, so the first key is read until its data is there. The
    // second is then read once without waiting: it has data at that moment only if it shares the
    // first one's entry.
    ASSERT_TRUE(spinUntil([&] { return read(affectationsClasseProvider(premiere)).isData(); }));
    EXPECT_TRUE(read(affectationsClasseProvider(seconde)).isData());
    EXPECT_EQ(server.count("GET", "/matieres-classes"), 1);
}
