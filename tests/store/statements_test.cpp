// Insert, upsert, update, select, delete and batches over the real tables.
#include "store_fixture.h"

#include <sqlite3.h>

using namespace korvane;
using test::someUser;

// Each test starts with an empty database in its own temporary folder, so ids such as u1 can be
// used again.
class Statements : public test::StoreTest {};

TEST_F(Statements, UpsertWritesOnlyThePresentSlotsAndKeepsTheOthers) {
    EtablissementsTableCompanion full = EtablissementsTableCompanion::insert(
        QStringLiteral("e1"), QStringLiteral("Lycée Kouara"), QStringLiteral("lycee"));
    full.sigle = std::optional<QString>(QStringLiteral("LK"));
    full.ville = std::optional<QString>(QStringLiteral("Niamey"));
    // false and 4 are chosen to differ from the column defaults, true and 0, which the new row e2
    // shows below. Had the second upsert replaced the row, the defaults would be back.
    full.actif = false;
    full.versionLocale = 4;
    test::run(db().upsert(full));

    // Only id, nom and type are present. The upsert for e1 therefore rewrites nom and type and
    // leaves sigle, ville, actif and versionLocale alone, where an INSERT OR REPLACE would delete
    // the old row and lose them.
    const auto placeholder = EtablissementsTableCompanion::insert(
        QStringLiteral("e1"), QStringLiteral("(en cours)"), QStringLiteral("secondaire"));
    test::run(db().upsert(placeholder));
    test::run(db().upsert(EtablissementsTableCompanion::insert(
        QStringLiteral("e2"), QStringLiteral("(en cours)"), QStringLiteral("secondaire"))));

    // Sorted by id, so rows[0] is the updated e1 and rows[1] the new e2.
    const auto rows = test::run(db().select(db().etablissementsTable(), {}, {sql::asc("id")}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nom(), "(en cours)");
    EXPECT_EQ(rows[0].type(), "secondaire");
    EXPECT_EQ(rows[0].sigle(), std::optional<QString>(QStringLiteral("LK")));
    EXPECT_EQ(rows[0].ville(), std::optional<QString>(QStringLiteral("Niamey")));
    EXPECT_FALSE(rows[0].actif());
    EXPECT_EQ(rows[0].versionLocale(), 4);
    // A new row takes its SQL defaults or NULL.
    EXPECT_TRUE(rows[1].actif());
    EXPECT_EQ(rows[1].versionLocale(), 0);
    EXPECT_FALSE(rows[1].sigle().has_value());
    // createdAt was not given, so the database fills in the current time. Five seconds either way
    // allow for rounding to whole seconds and a slow run.
    EXPECT_LE(qAbs(rows[1].createdAt().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(Statements, APresentNullWritesNullWhileAnAbsentSlotKeepsTheStoredValue) {
    UsersTableCompanion c = someUser(QStringLiteral("u1"), QStringLiteral("awa@ecole.ne"));
    c.etablissementId = std::optional<QString>(QStringLiteral("e1"));
    c.telephone = std::optional<QString>(QStringLiteral("90000000"));
    test::run(db().upsert(c));

    // someUser leaves telephone absent, while etablissementId is set to a present null. The same
    // upsert thus clears one column and keeps the other.
    UsersTableCompanion again = someUser(QStringLiteral("u1"), QStringLiteral("awa@ecole.ne"));
    again.etablissementId = std::nullopt;
    test::run(db().upsert(again));
    EXPECT_EQ(scalar("SELECT etablissement_id FROM users"), "NULL");
    EXPECT_EQ(scalar("SELECT telephone FROM users"), "90000000");

    UsersTableCompanion change;
    change.photoUrl = std::optional<QString>(QStringLiteral("https://x/p.png"));
    EXPECT_EQ(test::run(db().update(change, sql::eq("id", QStringLiteral("u1")))), 1);
    EXPECT_EQ(scalar("SELECT telephone FROM users"), "90000000");
    EXPECT_EQ(scalar("SELECT photo_url FROM users"), "https://x/p.png");
}

TEST_F(Statements, AnUpdateWithNoPresentSlotRunsNoSql) {
    test::run(db().upsert(someUser(QStringLiteral("u1"), QStringLiteral("a@b"))));
    // Read after the first upsert, so that opening the file and writing the user are not counted.
    const qint64 before = db().statementCount();
    // The condition is empty and the table holds one user, so a statement that ran would not go
    // unnoticed. The next line checks the same rule on the connection that run hands to its
    // function.
    EXPECT_EQ(test::run(db().update(UsersTableCompanion{}, sql::Condition())), 0);
    EXPECT_EQ(test::run(db().run([](sql::Connection& c) { return c.update(UsersTableCompanion{}, {}); })), 0);
    EXPECT_EQ(db().statementCount(), before);
}

TEST_F(Statements, UpdateAndDeleteGiveTheRowsTheyTouched) {
    for (int i = 0; i < 3; ++i)
        test::run(db().upsert(someUser(QStringLiteral("u%1").arg(i), QStringLiteral("%1@b").arg(i))));
    UsersTableCompanion change;
    change.role = QStringLiteral("comptable");
    // u0 and u2 change role and u1 stays caissier, so the delete by role below finds the same two
    // rows.
    EXPECT_EQ(test::run(db().update(change, sql::in("id", {QStringLiteral("u0"), QStringLiteral("u2")}))), 2);
    EXPECT_EQ(test::run(db().deleteWhere<UsersTable>(sql::eq("role", QStringLiteral("comptable")))), 2);
    EXPECT_EQ(test::run(db().deleteWhere(db().usersTable(), sql::eq("id", QStringLiteral("nobody")))), 0);
    // A statement that changes nothing reports nothing, whatever ran before it.
    EXPECT_EQ(test::run(db().execute(QStringLiteral("SELECT COUNT(*) FROM users"))), 0);
}

TEST_F(Statements, ASingleSelectGivesNothingForNoMatchAndFailsForSeveral) {
    test::run(db().upsert(someUser(QStringLiteral("u1"), QStringLiteral("a@b"))));
    test::run(db().upsert(someUser(QStringLiteral("u2"), QStringLiteral("c@d"))));
    EXPECT_FALSE(
        test::run(db().selectSingle(db().usersTable(), sql::eq("id", QStringLiteral("u9")))).has_value());
    EXPECT_EQ(test::run(db().selectSingle<UsersTable>(sql::eq("id", QStringLiteral("u2"))))->email(), "c@d");
    // Both users have the role caissier from someUser. The read must fail rather than pick one of
    // them, and with a kind of its own so that callers can tell this from an SQLite error.
    try {
        test::run(db().selectSingle<UsersTable>(sql::eq("role", QStringLiteral("caissier"))));
        FAIL() << "two rows read as one";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::MoreThanOneRow);
    }
}

TEST_F(Statements, ARowByRowReadSeesWhatAQueryGivesAndLeavesItsStatementReady) {
    // The rows come from a VALUES list, whose columns SQLite names column1, column2 and so on, so
    // no table is needed. They mix an empty text with NULL, and an integer with a real in the same
    // column.
    const QString sql = QStringLiteral(
        "SELECT * FROM (VALUES (1, 'Mathématiques', 12.5, NULL), (2, '', 7, 'x'), (3, 'É', NULL, 0)) "
        "WHERE column1 >= ?");
    // Holds one row as read through each accessor. The callback copies the values, because column
    // text that SQLite hands out lasts only until the statement moves on.
    struct Lu {
        qint64 n;
        QString texte;
        std::string octets;
        std::optional<double> nombre;
        bool nul;
        bool texteEnColonne4;
        bool operator==(const Lu&) const = default;
    };
    auto lire = [this, sql](qint64 depuis) {
        return test::run(db().run([sql, depuis](sql::Connection& c) {
            std::vector<Lu> lus;
            c.forEachRow(sql, {depuis}, [&](const sql::RowCursor& r) {
                lus.push_back(Lu{r.integer(0), r.text(1), std::string(r.utf8(1)), r.number(2), r.isNull(3),
                                 r.isText(3)});
            });
            return lus;
        }));
    };
    // In row 2 the integer 7 reads as 7.0, the empty text equals QString(), and 'x' is the one
    // text in the last column. In row 3 the number is NULL, so the optional is empty, and the last
    // column's 0 is neither null nor text. É takes two bytes in UTF-8.
    const std::vector<Lu> attendus{{1, QStringLiteral("Mathématiques"), "Math\xc3\xa9matiques", 12.5, true, false},
                                   {2, QString(), "", 7.0, false, true},
                                   {3, QStringLiteral("É"), "\xc3\x89", std::nullopt, false, false}};
    EXPECT_EQ(lire(1), attendus);
    // The cached statement is bound afresh each time.
    EXPECT_EQ(lire(3), std::vector<Lu>{attendus[2]});

    // A reader that fails midway leaves the statement reset for the next read.
    EXPECT_THROW(test::run(db().run([sql](sql::Connection& c) {
                     // Thrown on the first of three rows, while the statement is still in the
                     // middle of its result. The runtime_error must reach the caller as an
                     // SqlException.
                     c.forEachRow(sql, {qint64(1)}, [](const sql::RowCursor&) { throw std::runtime_error("stop"); });
                     return 0;
                 })),
                 sql::SqlException);
    // Rows 2 and 3 both come back, so the read started from the beginning with its new bound
    // value.
    EXPECT_EQ(lire(2).size(), 2u);
}

TEST_F(Statements, AClashOnAnotherUniqueKeyFailsWithSqlitesConstraintError) {
    test::run(db().upsert(someUser(QStringLiteral("u1"), QStringLiteral("same@ecole.ne"))));
    try {
        // The id is new and only the email clashes. The upsert updates on a clash of the key
        // alone, so u1 must not be overwritten with u2's values.
        test::run(db().upsert(someUser(QStringLiteral("u2"), QStringLiteral("same@ecole.ne"))));
        FAIL() << "duplicate email accepted";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Sqlite);
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        // The extended code narrows the constraint error down to a unique column; a clash on a
        // primary key has another code.
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_TRUE(e.message().contains("users.email")) << e.message().toStdString();
    }
    EXPECT_EQ(column("SELECT id FROM users"), std::vector<std::string>{"u1"});
}

// A double-quoted name is a column or nothing: one that matches no column fails the statement,
// in a read, a write or a definition, instead of comparing as a text.
TEST_F(Statements, ADoubleQuotedNameThatMatchesNoColumnFailsTheStatement) {
    // With a row in the table, a name taken as text would have visible effects: the first query
    // below would compare 'author_id' with itself and count this user.
    test::run(db().upsert(someUser(QStringLiteral("u1"), QStringLiteral("awa@ecole.ne"))));
    // Each statement would run if SQLite read the unknown name as a string. The UPDATE would then
    // set nom to Sow on every row, since a text is not null, and the last would create an index on
    // a constant.
    const char* const statements[] = {
        R"(SELECT COUNT(*) FROM "users" WHERE "author_id" = 'author_id')",
        R"(SELECT COUNT(*) FROM "users" WHERE "role" <> "caissier")",
        R"(UPDATE "users" SET "nom" = 'Sow' WHERE "author_id" IS NOT NULL)",
        R"(CREATE INDEX "users_author" ON "users" ("author_id"))",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        try {
            test::run(db().query(QString::fromUtf8(sql)));
            FAIL() << "ran";
        } catch (const sql::SqlException& e) {
            EXPECT_EQ(e.kind(), sql::SqlException::Kind::Sqlite);
            EXPECT_TRUE(e.message().contains(QStringLiteral("no such column"))) << e.message().toStdString();
        }
    }
    // The failed statements must leave nothing behind: nom is unchanged and the index does not
    // exist.
    EXPECT_EQ(column("SELECT nom FROM users"), std::vector<std::string>{"Diallo"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'users_author'"), "0");
}

TEST_F(Statements, AFailingBatchRollsBackWholeAndReplaceResolvesUniqueClashes) {
    // Subject and period are fixed, so two grades clash exactly when they are for the same eleve.
    auto note = [](const char* id, const char* eleve, double valeur) {
        NotesTableCompanion n;
        n.id = QString::fromUtf8(id);
        n.eleveId = QString::fromUtf8(eleve);
        n.matiereClasseId = QStringLiteral("mc1");
        n.periodeId = QStringLiteral("p1");
        n.valeur = valeur;
        n.encodeePar = QStringLiteral("u1");
        return n;
    };
    // The second grade of el1 clashes on (eleve, matiere_classe, periode): the plain batch fails whole.
    const std::vector<NotesTableCompanion> batch{note("n1", "el1", 12), note("n2", "el2", 15),
                                                 note("n3", "el1", 9)};
    EXPECT_THROW(test::run(db().insertAll(batch)), sql::SqlException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM notes"), "0");

    // In replace mode n3 removes n1, the earlier grade of el1, and takes its place; n2 is
    // untouched. The values print as 15.0 and 9.0 because the column stores them as reals.
    test::run(db().insertAll(batch, sql::InsertMode::InsertOrReplace));
    EXPECT_EQ(column("SELECT id || ':' || valeur FROM notes ORDER BY id"),
              (std::vector<std::string>{"n2:15.0", "n3:9.0"}));
}

TEST_F(Statements, TheQueueKeyIsNeverGivenTwice) {
    // insert returns the key of the new row, which the checks below rely on.
    auto enqueue = [&](const char* entity) {
        return test::run(db().insert(SyncQueueTableCompanion::insert(
            QStringLiteral("eleve"), QString::fromUtf8(entity), QStringLiteral("create"), 1704067200123)));
    };
    enqueue("a");
    enqueue("b");
    const qint64 last = enqueue("c");
    // Deleting the highest key is the case that matters. With keys 1, 2 and 3, a plain integer key
    // would give 3 again once c is gone, while this table must go on to 4.
    test::run(db().deleteWhere<SyncQueueTable>(sql::eq("id", last)));
    EXPECT_GT(enqueue("d"), last);
    const auto rows = test::run(db().select<SyncQueueTable>({}, {sql::desc("id")}, 1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entityId(), "d");
    EXPECT_EQ(rows[0].status(), "pending");
    EXPECT_EQ(rows[0].retryCount(), 0);
    EXPECT_FALSE(rows[0].payload().has_value());
    // This column is a plain integer, not a date, so its milliseconds are kept: 1704067200123 is
    // not cut to seconds.
    EXPECT_EQ(rows[0].timestamp(), 1704067200123);
}
