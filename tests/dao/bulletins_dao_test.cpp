// The grades data-access object: batch save of grades, statistics, lists and look-ups.
#include "core/database/daos/bulletins_dao.h"
#include "dao_fixture.h"

#include <sqlite3.h>

#include <algorithm>

using namespace korvane;
using test::ids;
using test::q;

namespace {

// A grade has its own id, but student, assignment and period together form its unique key, which
// the tests play against each other. The empty optional writes a null observation; a required
// column left as sql::absent makes the companion invalid.
NotesTableCompanion uneNote(const char* id, const char* eleve, const char* affectation, const char* periode,
                            double valeur, bool absent = false) {
    NotesTableCompanion n;
    n.id = q(id);
    n.eleveId = q(eleve);
    n.matiereClasseId = q(affectation);
    n.periodeId = q(periode);
    n.valeur = valeur;
    n.dateAttribution = test::at(test::DaoTest::kNow);
    n.encodeePar = q("u1");
    n.observation = std::optional<QString>();
    n.absent = absent;
    n.updatedAt = test::at(test::DaoTest::kNow);
    return n;
}

// The code is unique within a school: m3 below may reuse "MATH" because it belongs to "e2".
MatieresTableCompanion uneMatiere(const char* id, const char* code, const char* libelle,
                                  const char* etablissement = "e1", bool actif = true) {
    MatieresTableCompanion m;
    m.id = q(id);
    m.code = q(code);
    m.libelle = q(libelle);
    m.etablissementId = q(etablissement);
    m.actif = actif;
    m.observations = std::optional<QString>();
    return m;
}

// The label is built from type and order, "trimestre 1" for instance, and the end lies 90 * 86400
// = 7,776,000 seconds, or ninety days, after the start.
PeriodesEvaluationTableCompanion unePeriode(const char* id, const char* type, qint64 ordre,
                                            const char* annee = "2024-2025",
                                            const char* etablissement = "e1") {
    PeriodesEvaluationTableCompanion p;
    p.id = q(id);
    p.type = q(type);
    p.ordre = ordre;
    p.libelle = q(type) + QLatin1Char(' ') + QString::number(ordre);
    p.dateDebut = test::at(test::DaoTest::kNow);
    p.dateFin = test::at(test::DaoTest::kNow + 90 * 86400);
    p.anneeAcademique = q(annee);
    p.etablissementId = q(etablissement);
    p.statut = q("ouverte");
    return p;
}

// The coefficient also decides the place in the class's list, so the tests give distinct values to
// the assignments they compare.
MatieresClassesTableCompanion uneAffectation(const char* id, const char* matiere, const char* classe,
                                             qint64 coefficient, const char* annee = "2024-2025",
                                             bool actif = true) {
    MatieresClassesTableCompanion a;
    a.id = q(id);
    a.matiereId = q(matiere);
    a.classeId = q(classe);
    a.coefficient = coefficient;
    a.anneeAcademique = q(annee);
    a.enseignantId = std::optional<QString>();
    a.actif = actif;
    return a;
}

// For results whose order is not under test. The list is taken by value, so the caller's own is
// left as it was.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

} // namespace

class Bulletins : public test::DaoTest {
protected:
    BulletinsDao dao{db()};
    // Each grade as "id:value", in the order of the ids. The value is stored as a real, so 12
    // reads "12.0".
    std::vector<std::string> notes() { return column("SELECT id || ':' || valeur FROM notes ORDER BY id"); }
};

TEST_F(Bulletins, ABatchReplacesByTheUniqueKeyAndIsAllOrNothing) {
    test::run(
        dao.upsertNotesEnLot({uneNote("n1", "el1", "mc1", "p1", 12), uneNote("n2", "el2", "mc1", "p1", 15)}));
    // n3 replaces n1 (same student, assignment and period); n5 replaces n4 within the batch.
    test::run(
        dao.upsertNotesEnLot({uneNote("n3", "el1", "mc1", "p1", 14), uneNote("n4", "el3", "mc1", "p1", 8),
                              uneNote("n5", "el3", "mc1", "p1", 9)}));
    // n2 was not in the second batch and stays. The replaced rows take the newcomer's id as well
    // as its value, so n1 and n4 are gone.
    EXPECT_EQ(notes(), (std::vector<std::string>{"n2:15.0", "n3:14.0", "n5:9.0"}));
    const auto before = dump("notes");

    // One invalid companion: nothing runs.
    NotesTableCompanion invalide = uneNote("n6", "el4", "mc1", "p1", 11);
    invalide.encodeePar = sql::absent;
    // An unchanged statement count shows that the whole batch is checked before the first write,
    // even though the valid n2 comes first.
    const qint64 statements = db().statementCount();
    EXPECT_THROW(test::run(dao.upsertNotesEnLot({uneNote("n2", "el2", "mc1", "p1", 3), invalide})),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), statements);

    // A statement that SQLite refuses halfway rolls the batch back.
    exec(q("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.id = 'boom' "
           "BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    // RAISE(ABORT) undoes only the statement that failed. n2's new value of 3, written just
    // before, goes away only because the batch runs in a transaction.
    EXPECT_THROW(test::run(dao.upsertNotesEnLot(
                     {uneNote("n2", "el2", "mc1", "p1", 3), uneNote("boom", "el9", "mc1", "p1", 3)})),
                 sql::SqlException);
    EXPECT_EQ(dump("notes"), before);

    // The single upsert does not merge on the unique key: it fails.
    try {
        test::run(dao.upsertNote(uneNote("n7", "el2", "mc1", "p1", 1)));
        FAIL() << "a second grade for the same student, assignment and period was accepted";
    } catch (const sql::SqlException& e) {
        // The extended code tells the unique key apart from other broken constraints, which share
        // the same primary code.
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_EQ(dump("notes"), before);
}

TEST_F(Bulletins, StatisticsLeaveAbsentGradesOut) {
    // The mean is (12 + 15) / 2 = 13.5. n3 would raise the maximum to 19 if absences counted; n4
    // belongs to another assignment and n5 to another period.
    test::run(dao.upsertNotesEnLot(
        {uneNote("n1", "el1", "mc1", "p1", 12), uneNote("n2", "el2", "mc1", "p1", 15),
         uneNote("n3", "el3", "mc1", "p1", 19, true), uneNote("n4", "el1", "mc2", "p1", 2),
         uneNote("n5", "el1", "mc1", "p2", 20, true)}));
    const StatistiquesAffectation s = test::run(dao.statistiquesAffectation(q("mc1"), q("p1")));
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.min, std::optional<double>(12.0));
    EXPECT_EQ(s.max, std::optional<double>(15.0));
    EXPECT_EQ(s.moyenne, std::optional<double>(13.5));

    // Two ways to have nothing: for p2 the only grade is an absence, and mc9 has no grade at all.
    // Both give a count of zero and empty figures, not zeros that could pass for real grades.
    for (const auto& [affectation, periode] : {std::pair{"mc1", "p2"}, std::pair{"mc9", "p1"}}) {
        const StatistiquesAffectation vide =
            test::run(dao.statistiquesAffectation(q(affectation), q(periode)));
        EXPECT_EQ(vide.count, 0);
        EXPECT_FALSE(vide.min || vide.max || vide.moyenne) << affectation << " " << periode;
    }
}

TEST_F(Bulletins, PeriodsSubjectsAndAssignmentsInTheirOrder) {
    // Inserted out of order, so that the expected order can't come from the insertion.
    for (const auto& p :
         {unePeriode("t2", "trimestre", 2), unePeriode("s2", "semestre", 2), unePeriode("t1", "trimestre", 1),
          unePeriode("s1", "semestre", 1), unePeriode("t1-e2", "trimestre", 1, "2024-2025", "e2"),
          unePeriode("x1", "trimestre", 1, "2025-2026")})
        test::run(dao.upsertPeriode(p));
    // Sorted by type, then by number within the type. Only the year filters: "t1-e2" of the other
    // school is listed, and "x1" of the next year is not.
    EXPECT_EQ(ids(test::run(dao.listerPeriodes(q("2024-2025")))),
              (QStringList{"s1", "s2", "t1", "t1-e2", "t2"}));
    // Same type, number, year and school as t1 under a new id: refused, not merged.
    EXPECT_THROW(test::run(dao.upsertPeriode(unePeriode("t1-bis", "trimestre", 1))), sql::SqlException);
    EXPECT_EQ(test::run(dao.findPeriodeById(q("t2")))->ordre(), 2);
    EXPECT_FALSE(test::run(dao.findPeriodeById(q("nobody"))).has_value());

    test::run(dao.upsertMatiere(uneMatiere("m1", "MATH", "Mathématiques")));
    test::run(dao.upsertMatiere(uneMatiere("m2", "FR", "Français", "e1", false)));
    test::run(dao.upsertMatiere(uneMatiere("m3", "MATH", "Algèbre", "e2")));
    EXPECT_THROW(test::run(dao.upsertMatiere(uneMatiere("m4", "MATH", "Calcul"))), sql::SqlException);
    // Ordered by label: Algèbre, Français, Mathématiques. Both schools are covered, and the
    // inactive m2 is kept.
    EXPECT_EQ(ids(test::run(dao.listerMatieres())), (QStringList{"m3", "m2", "m1"}));
    EXPECT_EQ(test::run(dao.findMatiereById(q("m3")))->etablissementId(), "e2");
    EXPECT_FALSE(test::run(dao.findMatiereById(q("nobody"))).has_value());

    for (const auto& a :
         {uneAffectation("a1", "m1", "c1", 2), uneAffectation("a2", "m2", "c1", 5),
          uneAffectation("a3", "m3", "c1", 9, "2024-2025", false),
          uneAffectation("a4", "m4", "c1", 7, "2023-2024"), uneAffectation("a5", "m1", "c2", 8)})
        test::run(dao.upsertAffectation(a));
    // The higher coefficient comes first, 5 before 2. a3 is inactive, a4 is from another year and
    // a5 from another class, though all three have higher coefficients.
    EXPECT_EQ(ids(test::run(dao.listerAffectationsClasse(q("2024-2025"), q("c1")))),
              (QStringList{"a2", "a1"}));
}

TEST_F(Bulletins, GradesOfAClassForAPeriodCoverItsActiveAssignmentsOfEveryYear) {
    for (const auto& a :
         {uneAffectation("a1", "m1", "c1", 2), uneAffectation("a2", "m2", "c1", 3, "2023-2024"),
          uneAffectation("a3", "m3", "c1", 4, "2024-2025", false), uneAffectation("a4", "m1", "c2", 2)})
        test::run(dao.upsertAffectation(a));
    test::run(dao.upsertNotesEnLot(
        {uneNote("n1", "el1", "a1", "p1", 12), uneNote("n2", "el1", "a2", "p1", 13, true),
         uneNote("n3", "el1", "a3", "p1", 14), uneNote("n4", "el1", "a4", "p1", 15),
         uneNote("n5", "el1", "a1", "p2", 16), uneNote("n6", "el2", "a1", "p1", 17)}));

    // a2 dates from 2023-2024 and still counts, and its absent grade n2 is listed. Left out are n3
    // for its inactive assignment, n4 for its class and n5 for its period.
    EXPECT_EQ(sorted(ids(test::run(dao.listerNotesClassePeriode(q("c1"), q("p1"))))),
              (QStringList{"n1", "n2", "n6"}));
    const qint64 before = db().statementCount();
    EXPECT_TRUE(test::run(dao.listerNotesClassePeriode(q("c9"), q("p1"))).empty());
    // A class without assignments costs exactly one statement: no second query follows with an
    // empty set of assignments.
    EXPECT_EQ(db().statementCount(), before + 1);

    EXPECT_EQ(sorted(ids(test::run(dao.listerNotesParAffectation(q("a1"), q("p1"))))),
              (QStringList{"n1", "n6"}));
    // Only the student and the period filter here, so the grades of the inactive a3 and of the
    // other class's a4 are included.
    EXPECT_EQ(sorted(ids(test::run(dao.listerNotesEleve(q("el1"), q("p1"))))),
              (QStringList{"n1", "n2", "n3", "n4"}));
}

TEST_F(Bulletins, StudentsOfAClassAreTheEnrolledAndTheRepeating) {
    // Students are written straight through the database, as the object under test is only used
    // here to read them.
    auto eleve = [&](const char* id, const char* classe, const char* statut) {
        ElevesTableCompanion e = test::unEleve(q(id), q(id), q("Nom"), q("Prenoms"), q(classe));
        e.statut = q(statut);
        test::run(db().upsert(e));
    };
    eleve("s1", "c1", "inscrit");
    eleve("s2", "c1", "redoublant");
    eleve("s3", "c1", "abandon");
    // The status is compared with its case: "Inscrit" is not "inscrit", and s4 is left out.
    eleve("s4", "c1", "Inscrit");
    eleve("s5", "c2", "inscrit");
    EXPECT_EQ(sorted(ids(test::run(dao.elevesDeClasse(q("c1"))))), (QStringList{"s1", "s2"}));
}
