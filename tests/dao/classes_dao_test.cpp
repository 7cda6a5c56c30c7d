// The class data-access object: assignment with head counts kept in step, search and archive.
#include "core/database/daos/classes_dao.h"
#include "dao_fixture.h"

using namespace korvane;
using test::ids;
using test::unEleve;
using test::q;

namespace {

// Builds a class row with its required columns filled. Neither created_at nor updated_at is set,
// and the upsert test below relies on that: a companion without dates must leave the stored ones
// alone.
ClassesTableCompanion uneClasse(const char* id, const char* nom, const char* niveau, qint64 effectif = 0,
                                bool actif = true, const char* annee = "2024-2025") {
    ClassesTableCompanion c;
    c.id = q(id);
    c.nom = q(nom);
    c.niveau = q(niveau);
    c.filiere = std::optional<QString>();
    c.anneeAcademique = q(annee);
    c.etablissementId = q("e1");
    c.effectifMax = 40;
    c.effectifActuel = effectif;
    c.actif = actif;
    return c;
}

} // namespace

class ClassesAssignment : public test::DaoTest {
protected:
    // The stored counts differ on purpose from the rows below: A says 7 but gets two students, B
    // says 9 with two, C says 4 with one. A call that recounted from the store would give 2 rather
    // than 7 for A and fail at once.
    void SetUp() override {
        // The head counts are the service's: they cover students this store does not hold, so a
        // move shifts them by the students it moves and never recounts them from the store.
        test::run(dao.upsert(uneClasse("A", "6e A", "sixieme", 7)));
        test::run(dao.upsert(uneClasse("B", "6e B", "sixieme", 9)));
        test::run(dao.upsert(uneClasse("C", "5e A", "cinquieme", 4)));
        auto eleve = [&](const char* id, std::optional<QString> classe, const char* statut = "inscrit") {
            ElevesTableCompanion e = unEleve(q(id), q(id), q("Nom"), q("Prenoms"), classe);
            e.statut = q(statut);
            test::run(db().upsert(e));
        };
        eleve("a1", q("A"));
        eleve("a2", q("A"), "abandon"); // archived students still count
        eleve("b1", q("B"));
        eleve("b2", q("B"));
        eleve("c1", q("C"));
        eleve("n1", std::nullopt);
        eleve("n2", std::nullopt);
        eleve("n3", std::nullopt);
        // Both tables get the old stamp 1 and the clock then moves on a minute, so a row stamped
        // by the call under test carries kNow + 60 and cannot be confused with one written during
        // set-up.
        exec(q("UPDATE eleves SET updated_at = 1"));
        exec(q("UPDATE classes SET updated_at = 1"));
        clock_.advanceMs(60 * 1000);
    }

    // Gives one text per class in id order, such as "A:7". It reads the file through the second
    // connection, so it sees what was committed and adds nothing to the layer's statement count.
    std::vector<std::string> effectifs() {
        return column("SELECT id || ':' || effectif_actuel FROM classes ORDER BY id");
    }
    // A student without a class comes back as the text "NULL", which is what the tests compare
    // with.
    std::string classeDe(const char* eleve) {
        return scalar(std::string("SELECT classe_id FROM eleves WHERE id = '") + eleve + "'");
    }
    // Lists the ids stamped at kNow + 60, the time the clock shows once SetUp is done. It finds
    // nothing if a test moves the clock again before the call it checks.
    std::vector<std::string> misAJour(const char* table) {
        return column("SELECT id FROM " + std::string(table) +
                      " WHERE updated_at = " + std::to_string(kNow + 60) + " ORDER BY id");
    }

    // db() creates the database on first use. The base class is fully built before this member, so
    // the folder and the fixed clock already exist by then.
    ClassesDao dao{db()};
};

TEST_F(ClassesAssignment, AssigningShiftsTheNamedClassAndEveryClassTheStudentsLeftByTheStudentsMoved) {
    // Three students without a class, one twice, one from B, one already in A, and an id that no
    // row has.
    test::run(dao.affecterEleves(q("A"), {"n1", "n2", "n3", "n3", "b1", "a1", "nobody"}));

    // n1, n2, n3 and b1 really move, so A goes from 7 to 7 + 4 = 11 and B from 9 to 8. The second
    // n3 counts once, a1 leaves and enters the same class for a net zero, and nobody adds nothing.
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:11", "B:8", "C:4"}));
    EXPECT_EQ(classeDe("b1"), "A");
    // a1 is stamped although its class did not change: being named with a stored row is enough.
    // Classes differ, as C was neither joined nor left and keeps its old stamp.
    EXPECT_EQ(misAJour("eleves"), (std::vector<std::string>{"a1", "b1", "n1", "n2", "n3"}));
    EXPECT_EQ(misAJour("classes"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ClassesAssignment, RemovingShiftsTheClassEachStudentWasIn) {
    // b2 belongs to B, not A: it leaves B all the same.
    test::run(dao.desaffecterEleves(q("A"), {"a1", "b2", "n1"}));

    // The count that drops is that of the class stored on the student, not of the class passed in:
    // a1 takes A from 7 to 6, b2 takes B from 9 to 8. n1 had no class, so it shifts no count, yet
    // its row is stamped below.
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:6", "B:8", "C:4"}));
    EXPECT_EQ(classeDe("a1"), "NULL");
    EXPECT_EQ(classeDe("b2"), "NULL");
    EXPECT_EQ(classeDe("a2"), "A");
    EXPECT_EQ(misAJour("eleves"), (std::vector<std::string>{"a1", "b2", "n1"}));
    EXPECT_EQ(misAJour("classes"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ClassesAssignment, AnUnknownClassIsNoError) {
    // No class row Z exists, and the student still takes that id. A loses one, 7 to 6, while there
    // is no row whose count could rise, so the student is found under Z only by counting student
    // rows.
    test::run(dao.affecterEleves(q("Z"), {"a1"}));
    EXPECT_EQ(classeDe("a1"), "Z");
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:6", "B:9", "C:4"}));
    EXPECT_EQ(test::run(dao.countElevesByClasse(q("Z"))), 1);
}

TEST_F(ClassesAssignment, AnEmptyListRunsNoStatement) {
    // The counter must stand still across all four calls: the two that start their own work and
    // the two that receive the connection of a caller's job. An empty list therefore has to be
    // caught before any SQL in both forms.
    const qint64 before = db().statementCount();
    test::run(dao.affecterEleves(q("A"), {}));
    test::run(dao.desaffecterEleves(q("A"), {}));
    test::run(db().run([&](sql::Connection& c) {
        dao.affecterEleves(c, q("A"), {});
        dao.desaffecterEleves(c, q("A"), {});
    }));
    EXPECT_EQ(db().statementCount(), before);
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:7", "B:9", "C:4"}));
}

TEST_F(ClassesAssignment, RestoringPutsBackFlagAndClassesAndTheirCountsInOneTransaction) {
    exec(q("UPDATE classes SET actif = 0 WHERE id = 'A'"));
    // From the starting counts this gives A 7 + 2 = 9 and B 9 - 1 = 8. The restore below has to
    // bring both back.
    test::run(dao.affecterEleves(q("A"), {"n1", "b1"}));
    // The pairs are expected in the order of the ids passed, n2 and then a1, not in id order. An
    // id without a row is left out rather than reported with an empty class, so the result can be
    // shorter than the list.
    const EtatClasse avant = test::run(dao.lireEtat(q("A"), {"n2", "a1", "nobody"}));
    EXPECT_EQ(avant.actif, false);
    ASSERT_EQ(avant.classesDesEleves.size(), 2u); // nobody is not stored
    EXPECT_EQ(avant.classesDesEleves[0].second, std::nullopt);
    EXPECT_EQ(avant.classesDesEleves[1].second, q("A"));

    // The state is written by hand with the classes held before the move. n1 and b1 leave A, 9 - 2
    // = 7, and b1 returns to B, 8 + 1 = 9. c1 is restored to the class it already has, so C stays
    // at 4.
    const EtatClasse etat{.classeId = q("A"),
                          .actif = true,
                          .classesDesEleves = {{q("n1"), std::nullopt}, {q("b1"), q("B")}, {q("c1"), q("C")}}};
    test::run(dao.retablir(etat));
    EXPECT_EQ(scalar("SELECT actif FROM classes WHERE id = 'A'"), "1");
    EXPECT_EQ(classeDe("n1"), "NULL");
    EXPECT_EQ(classeDe("b1"), "B");
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:7", "B:9", "C:4"}));

    // A refused write leaves everything as it was.
    exec(q("CREATE TRIGGER refuse BEFORE UPDATE ON eleves WHEN NEW.id = 'c1' "
           "BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    // The copies are taken after the trigger is in place. a1 comes before c1 in the refused list
    // and the flag asks for 0 where 1 is stored, so a partial write would show in one of the two
    // dumps.
    const auto eleves = dump("eleves");
    const auto classes = dump("classes");
    EXPECT_THROW(test::run(dao.retablir({.classeId = q("A"),
                                         .actif = false,
                                         .classesDesEleves = {{q("a1"), std::nullopt}, {q("c1"), std::nullopt}}})),
                 sql::SqlException);
    EXPECT_EQ(dump("eleves"), eleves);
    EXPECT_EQ(dump("classes"), classes);
}

TEST_F(ClassesAssignment, AnErrorRollsEverythingBack) {
    // RAISE(ABORT) undoes only the statement that fired the trigger. Earlier statements stay in
    // force until the transaction is rolled back, so this checks the rollback of the data-access
    // object and not just SQLite's own handling.
    exec(q("CREATE TRIGGER refuse BEFORE UPDATE ON eleves WHEN NEW.id = 'n2' "
           "BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    const auto eleves = dump("eleves");
    const auto classes = dump("classes");

    // n2 stands last in both lists, after students that could move. The dumps cover every column,
    // so a shifted count or a new stamp left behind would be seen as well as a changed class.
    EXPECT_THROW(test::run(dao.affecterEleves(q("A"), {"b1", "n1", "n2"})), sql::SqlException);
    EXPECT_THROW(test::run(dao.desaffecterEleves(q("B"), {"a1", "b1", "n2"})), sql::SqlException);
    EXPECT_EQ(dump("eleves"), eleves);
    EXPECT_EQ(dump("classes"), classes);
}

TEST_F(ClassesAssignment, AssignmentsJoinACallersTransaction) {
    // Rolled back with the caller's transaction.
    EXPECT_THROW(test::run(db().transaction([&](sql::Connection& c) {
                     dao.affecterEleves(c, q("A"), {"n1"});
                     throw std::runtime_error("le reste de l'opération a échoué");
                 })),
                 sql::SqlException);
    EXPECT_EQ(classeDe("n1"), "NULL");
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:7", "B:9", "C:4"}));

    // Committed with it.
    test::run(db().transaction([&](sql::Connection& c) {
        // The second call sees the work of the first: a1 takes A to 6 and C to 5, then the removal
        // of c1 brings C back to 4.
        dao.affecterEleves(c, q("C"), {"a1"});
        dao.desaffecterEleves(c, q("C"), {"c1"});
    }));
    EXPECT_EQ(effectifs(), (std::vector<std::string>{"A:6", "B:9", "C:4"}));
}

class ClassesLists : public test::DaoTest {
protected:
    ClassesDao dao{db()};
};

TEST_F(ClassesLists, SearchAndListsSortByLevelTextThenName) {
    test::run(dao.upsert(uneClasse("k1", "CM1 B", "cm1")));
    test::run(dao.upsert(uneClasse("k2", "CI A", "ci")));
    test::run(dao.upsert(uneClasse("k3", "cm1 a", "cm1")));
    test::run(dao.upsert(uneClasse("k4", "CE2", "ce2", 0, false)));
    test::run(dao.upsert(uneClasse("k5", "Cinquième", "cinquieme", 0, true, "2025-2026")));
    test::run(dao.upsert(uneClasse("k6", "CM1 A", "cm1")));

    // Levels compare as plain text, so "ci" comes before "cinquieme" and "cm1", whatever their
    // rank in school. Within cm1 capitals sort before small letters, which puts "CM1 B" ahead of
    // "cm1 a". The archived k4 is left out, while k5 of another year stays.
    EXPECT_EQ(ids(test::run(dao.findAll())), (QStringList{"k2", "k5", "k6", "k1", "k3"}));
    struct Case {
        const char* name;
        ClasseFilterCriteria criteres;
        QStringList expected;
    };
    // Without a value for actif the search returns archived classes too, unlike findAll, so k4
    // leads with level "ce2". Letter case is ignored for ASCII only: "È" does not find
    // "Cinquième". In the last case "a" matches "CM1 A" and "cm1 a" but not "CM1 B".
    const std::vector<Case> cases{
        {"nothing given, archived included", {}, {"k4", "k2", "k5", "k6", "k1", "k3"}},
        {"blank text", {.recherche = q("  ")}, {"k4", "k2", "k5", "k6", "k1", "k3"}},
        {"ASCII case", {.recherche = q(" cm1 ")}, {"k6", "k1", "k3"}},
        {"accent in the same case only", {.recherche = q("È")}, {}},
        {"level", {.niveau = q("cm1")}, {"k6", "k1", "k3"}},
        {"year", {.anneeAcademique = q("2025-2026")}, {"k5"}},
        {"archived only", {.actif = false}, {"k4"}},
        {"every criterion",
         {.recherche = q("a"), .niveau = q("cm1"), .anneeAcademique = q("2024-2025"), .actif = true},
         {"k6", "k3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(test::run(dao.rechercher(c.criteres))), c.expected) << c.name;
}

TEST_F(ClassesLists, ArchiveDeleteAndUpsertKeepWhatTheyDoNotName) {
    test::run(dao.upsert(uneClasse("k1", "6e A", "sixieme", 3)));
    test::run(db().upsert(unEleve(q("s1"), q("M1"), q("Nom"), q("Prenoms"), q("k1"))));
    // Old dates on the row tell a kept stamp from a new one, as the clock itself does not move in
    // this test.
    exec(q("UPDATE classes SET created_at = 100, updated_at = 200"));

    // A companion without updatedAt leaves both dates.
    test::run(dao.upsert(uneClasse("k1", "6e A bis", "sixieme", 3)));
    auto row = test::run(dao.findById(q("k1")));
    EXPECT_EQ(row->nom(), "6e A bis");
    EXPECT_EQ(row->createdAt().toSecsSinceEpoch(), 100);
    EXPECT_EQ(row->updatedAt().toSecsSinceEpoch(), 200);

    // The result is the number of rows changed, so an unknown id gives 0 and no error. Archiving
    // stamps updated_at, unlike the plain upsert above.
    EXPECT_EQ(test::run(dao.desactiver(q("k1"))), 1);
    EXPECT_EQ(test::run(dao.desactiver(q("nobody"))), 0);
    row = test::run(dao.findById(q("k1")));
    EXPECT_FALSE(row->actif());
    EXPECT_EQ(row->updatedAt().toSecsSinceEpoch(), kNow);
    EXPECT_TRUE(test::run(dao.findAll()).empty());

    // The count is set to the value given, not shifted by it, and an archived class accepts it.
    EXPECT_EQ(test::run(dao.updateEffectifActuel(q("k1"), 12)), 1);
    EXPECT_EQ(scalar("SELECT effectif_actuel FROM classes"), "12");

    EXPECT_EQ(test::run(dao.deleteById(q("k1"))), 1);
    EXPECT_FALSE(test::run(dao.findById(q("k1"))).has_value());
    // Deleting a class does not clear it from its students: s1 still names k1, an id without a
    // row.
    EXPECT_EQ(scalar("SELECT classe_id FROM eleves"), "k1");

    // A companion whose year reads 2024-25 is refused with no statement run, so the check comes
    // before the database is touched.
    const qint64 before = db().statementCount();
    EXPECT_THROW(test::run(dao.upsert(uneClasse("k2", "6e", "sixieme", 0, true, "2024-25"))),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
}
