// The grades' writes on natural keys: the service's id replaces a client-made one holding the
// same key unless a change of that grade waits, a period's grades follow its new id, and a refused
// row changes nothing, also inside a caller's transaction.

#include "bulletins_fixture.h"

#include "framework/sql/sql_exception.h"

using namespace korvane;
using korvane::test::run;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

NotesTableCompanion gradeRow(const char* id, const char* eleve, const char* periode, double valeur,
                             const char* affectation = "mc1") {
    NotesTableCompanion n;
    n.id = q(id);
    n.eleveId = q(eleve);
    n.matiereClasseId = q(affectation);
    n.periodeId = q(periode);
    n.valeur = valeur;
    n.dateAttribution = QDateTime::fromSecsSinceEpoch(test::BulletinsStoreTest::kNow);
    n.encodeePar = q("u1");
    n.observation = std::optional<QString>();
    n.absent = false;
    return n;
}

MatieresTableCompanion subjectRow(const char* id, const char* code, const char* etablissement = "e1") {
    MatieresTableCompanion m;
    m.id = q(id);
    m.code = q(code);
    m.libelle = q("Mathématiques");
    m.etablissementId = q(etablissement);
    m.actif = true;
    m.observations = std::optional<QString>();
    return m;
}

PeriodesEvaluationTableCompanion periodRow(const char* id, qint64 ordre = 1) {
    PeriodesEvaluationTableCompanion p;
    p.id = q(id);
    p.type = q("trimestre");
    p.ordre = ordre;
    p.libelle = q("Trimestre");
    p.dateDebut = QDateTime::fromSecsSinceEpoch(test::BulletinsStoreTest::kNow);
    p.dateFin = QDateTime::fromSecsSinceEpoch(test::BulletinsStoreTest::kNow + 86400 * 90);
    p.anneeAcademique = q("2025-2026");
    p.etablissementId = q("e1");
    p.statut = q("ouverte");
    return p;
}

MatieresClassesTableCompanion assignmentRow(const char* id, const char* classe = "c1") {
    MatieresClassesTableCompanion a;
    a.id = q(id);
    a.matiereId = q("m1");
    a.classeId = q(classe);
    a.coefficient = 4;
    a.anneeAcademique = q("2025-2026");
    a.enseignantId = std::optional<QString>();
    a.actif = true;
    return a;
}

} // namespace

class BulletinsNaturalKeys : public test::BulletinsStoreTest {
protected:
    QStringList notes() {
        return ids(QStringLiteral("SELECT id || ':' || periode_id || ':' || valeur FROM notes ORDER BY id"));
    }
};

TEST_F(BulletinsNaturalKeys, TheServicesIdReplacesTheLocalRowOfTheSameKey) {
    // Grades: n_1 was typed offline; the service holds the same grade as srv-n1.
    run(dao.upsertNotesEnLot({gradeRow("n_1", "el1", "p1", 12), gradeRow("n_2", "el2", "p1", 9)}));
    run(dao.upsertNoteByNaturalKey(gradeRow("srv-n1", "el1", "p1", 13)));
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-n1:p1:13.0"}));
    // The same id again is an update in place; another period is another key.
    run(dao.upsertNoteByNaturalKey(gradeRow("srv-n1", "el1", "p1", 14)));
    run(dao.upsertNoteByNaturalKey(gradeRow("srv-n3", "el1", "p2", 7)));
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-n1:p1:14.0", "srv-n3:p2:7.0"}));
    // A grade whose change is on its way stays as the store holds it, whatever the service's id:
    // the keeper is asked by the grade's key.
    QStringList demandees;
    const SyncQueueDao::KeepLocal garder = [&demandees](sql::Connection&, const QString& cle) {
        demandees << cle;
        return cle == SyncQueueDao::gradeKey(q("el2"), q("mc1"), q("p1"));
    };
    EXPECT_FALSE(run(dao.upsertNoteByNaturalKey(gradeRow("srv-n2", "el2", "p1", 16), garder)));
    EXPECT_TRUE(run(dao.upsertNoteByNaturalKey(gradeRow("srv-n3", "el1", "p2", 8), garder)));
    EXPECT_EQ(demandees, (QStringList{SyncQueueDao::gradeKey(q("el2"), q("mc1"), q("p1")),
                                      SyncQueueDao::gradeKey(q("el1"), q("mc1"), q("p2"))}));
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-n1:p1:14.0", "srv-n3:p2:8.0"}));

    // Subjects: one row "srv-1"; the same code elsewhere is left alone.
    run(dao.upsertMatiere(subjectRow("mat_1", "MATH")));
    run(dao.upsertMatiere(subjectRow("mat_2", "MATH", "e2")));
    run(dao.upsertMatiereByNaturalKey(subjectRow("srv-1", "MATH")));
    EXPECT_EQ(ids(QStringLiteral("SELECT id || ':' || etablissement_id FROM matieres ORDER BY id")),
              (QStringList{"mat_2:e2", "srv-1:e1"}));

    // Assignments: subject, class and year.
    run(dao.upsertAffectation(assignmentRow("mc_local")));
    run(dao.upsertAffectation(assignmentRow("mc_autre", "c2")));
    run(dao.upsertAffectationByNaturalKey(assignmentRow("mc_srv")));
    EXPECT_EQ(ids(QStringLiteral("SELECT id FROM matieres_classes ORDER BY id")),
              (QStringList{"mc_autre", "mc_srv"}));
}

TEST_F(BulletinsNaturalKeys, APeriodMadeOfflineHandsItsGradesToTheServicesPeriod) {
    run(dao.upsertPeriode(periodRow("per_1")));
    run(dao.upsertPeriode(periodRow("per_2", 2)));
    run(dao.upsertNotesEnLot({gradeRow("n_1", "el1", "per_1", 12), gradeRow("n_2", "el2", "per_1", 15),
                              gradeRow("n_3", "el1", "per_2", 8)}));

    run(dao.upsertPeriodeByNaturalKey(periodRow("srv-p1")));

    EXPECT_EQ(ids(QStringLiteral("SELECT id FROM periodes_evaluation ORDER BY id")),
              (QStringList{"per_2", "srv-p1"}));
    QStringList relues;
    for (const NoteRow& n : run(dao.listerNotesParAffectation(q("mc1"), q("srv-p1"))))
        relues << n.id() + QLatin1Char(':') + QString::number(n.valeur());
    relues.sort();
    EXPECT_EQ(relues, (QStringList{"n_1:12", "n_2:15"}));
    EXPECT_TRUE(run(dao.listerNotesParAffectation(q("mc1"), q("per_1"))).empty());
    EXPECT_EQ(notes().size(), 3);

    // The service's answer to a change of that period under its own id moves nothing.
    run(dao.upsertPeriodeByNaturalKey(periodRow("srv-p1")));
    EXPECT_EQ(run(dao.listerNotesParAffectation(q("mc1"), q("srv-p1"))).size(), 2u);

    // The service's period of order 2 arrives already holding a cached grade of el1: the grade
    // typed offline against per_2 wins, and the write does not fail.
    run(dao.upsertPeriode(periodRow("srv-p2", 3)));
    run(dao.upsertNotesEnLot({gradeRow("srv-n9", "el1", "srv-p2", 19)}));
    run(dao.upsertPeriodeByNaturalKey(periodRow("srv-p2", 2)));
    EXPECT_EQ(notes(), (QStringList{"n_1:srv-p1:12.0", "n_2:srv-p1:15.0", "n_3:srv-p2:8.0"}));
}

// A refresh writes its rows in one transaction, each under its own savepoint: a row the store
// refuses is skipped, and the row it would have replaced stays.
TEST_F(BulletinsNaturalKeys, ARefusedRowChangesNothingInsideTheCallersTransaction) {
    run(dao.upsertNotesEnLot({gradeRow("n_1", "el1", "p1", 12), gradeRow("n_2", "el2", "p1", 9)}));
    exec(q("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.id = 'boom' "
           "BEGIN SELECT RAISE(ABORT, 'refus'); END"));

    const std::vector<NotesTableCompanion> recus{gradeRow("srv-1", "el1", "p1", 13),
                                                 gradeRow("boom", "el2", "p1", 10),
                                                 gradeRow("srv-3", "el3", "p1", 17)};
    const int refuses = run(db().transaction([&](sql::Connection& c) {
        int n = 0;
        for (const auto& recu : recus) {
            try {
                c.transaction([&](sql::Connection& t) { dao.upsertNoteByNaturalKey(t, recu); });
            } catch (const std::exception&) {
                // Inside a job the store's error is SQLite's own; the job's end translates it.
                ++n;
            }
        }
        return n;
    }));
    EXPECT_EQ(refuses, 1);
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-1:p1:13.0", "srv-3:p1:17.0"}));

    // On its own job too: one transaction.
    EXPECT_THROW(run(dao.upsertNoteByNaturalKey(gradeRow("boom", "el1", "p1", 1))), sql::SqlException);
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-1:p1:13.0", "srv-3:p1:17.0"}));

    // A companion the store's rules refuse runs no statement.
    NotesTableCompanion invalide = gradeRow("srv-4", "el2", "p1", 3);
    invalide.encodeePar = sql::absent;
    EXPECT_THROW(run(dao.upsertNoteByNaturalKey(invalide)), sql::InvalidDataException);
    EXPECT_EQ(notes(), (QStringList{"n_2:p1:9.0", "srv-1:p1:13.0", "srv-3:p1:17.0"}));
}
