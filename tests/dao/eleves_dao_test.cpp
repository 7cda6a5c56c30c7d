// The student data-access object: search, caching inside a caller's transaction, status, deletes.
#include "core/database/daos/eleves_dao.h"
#include "dao_fixture.h"

#include <sqlite3.h>

using namespace korvane;
using test::ids;
using test::unEleve;
using test::q;

namespace {

// Builds a parent whose phone can vary, so that a test can tell a rewritten row from the former
// one. The other optional columns are set to null, except the profession.
ParentsTableCompanion unParent(const char* id, const char* nom, const char* telephone = "90000001") {
    ParentsTableCompanion p;
    p.id = q(id);
    p.nom = q(nom);
    p.prenoms = q("Hawa");
    p.telephone = q(telephone);
    p.email = std::optional<QString>();
    p.profession = std::optional<QString>(q("Commerçante"));
    p.adresse = std::optional<QString>();
    p.numeroPiece = std::optional<QString>();
    return p;
}

// Builds the link between one parent and one student. The builder needs neither row to exist,
// which lets a test store a link to a missing parent.
ParentsElevesTableCompanion unLien(const char* parent, const char* eleve, const char* lien, bool principal) {
    ParentsElevesTableCompanion l;
    l.parentId = q(parent);
    l.eleveId = q(eleve);
    l.lien = q(lien);
    l.estPrincipal = principal;
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Search

class ElevesSearch : public test::DaoTest {
protected:
    // The six rows are chosen so that each criterion separates some of them: two share the family
    // name Issa, s2 starts with a small letter, s3 and s6 carry accents and have no class, s5 has
    // left school and s6 belongs to another establishment.
    void SetUp() override {
        auto add = [&](const char* id, const char* matricule, const char* nom, const char* prenoms,
                       std::optional<QString> classe, const char* statut, const char* sexe,
                       const char* etablissement = "e1") {
            ElevesTableCompanion c =
                unEleve(q(id), q(matricule), q(nom), q(prenoms), classe, q(etablissement));
            c.statut = q(statut);
            c.sexe = q(sexe);
            test::run(dao.upsert(c));
        };
        add("s1", "M001", "Zongo", "Awa", q("c1"), "inscrit", "F");
        add("s2", "M002", "abdou", "Moussa", q("c1"), "inscrit", "M");
        add("s3", "M003", "Ébo", "Ali", std::nullopt, "inscrit", "M");
        add("s4", "M004", "Issa", "Hadiza Mariama", q("c2"), "redoublant", "F");
        add("s5", "M005", "Issa", "Amadou", q("c1"), "abandon", "M");
        add("s6", "M006", "Séni", "Rakia", std::nullopt, "inscrit", "F", "e2");
    }
    ElevesDao dao{db()};
};

TEST_F(ElevesSearch, CriteriaAsATableOfCases) {
    // Byte-wise order: capitals, then small letters, then accented capitals.
    const QStringList tous{"s5", "s4", "s6", "s1", "s2", "s3"};
    struct Case {
        const char* name;
        EleveFilterCriteria criteres;
        QStringList expected;
    };
    // The text is cut into words, and each must be found in some searched column: "Amadou Is"
    // finds s5 by first name and family name, while "Amadou Zongo" finds nobody. Blank text drops
    // the filter, but an empty class id is compared as a value and matches no row. Status compares
    // exactly, unlike the text.
    const std::vector<Case> cases{
        {"nothing given", {}, tous},
        {"blank text", {.recherche = q("   ")}, tous},
        {"percent is a plain character", {.recherche = q("%")}, {}},
        {"underscore is a plain character", {.recherche = q("M00_")}, {}},
        {"ASCII case, trimmed", {.recherche = q("  iSSa ")}, {"s5", "s4"}},
        {"capitals find small letters", {.recherche = q("ABDOU")}, {"s2"}},
        {"accents ignored in the text typed", {.recherche = q("é")}, {"s6", "s3"}},
        {"accents ignored in the names", {.recherche = q("seni")}, {"s6"}},
        {"accented capital", {.recherche = q("ÉBO")}, {"s3"}},
        {"two first names", {.recherche = q("Hadiza Mariama")}, {"s4"}},
        {"first name then family name", {.recherche = q("Amadou Is")}, {"s5"}},
        {"every word must be found", {.recherche = q("Amadou Zongo")}, {}},
        {"matricule", {.recherche = q("m004")}, {"s4"}},
        {"class alone, any status", {.classeId = q("c1")}, {"s5", "s1", "s2"}},
        {"class plus text", {.recherche = q("issa"), .classeId = q("c1")}, {"s5"}},
        {"empty class id compared as such", {.classeId = q("")}, {}},
        {"status case counts", {.statut = q("Inscrit")}, {}},
        {"status", {.statut = q("inscrit")}, {"s6", "s1", "s2", "s3"}},
        {"sex", {.sexe = q("F")}, {"s4", "s6", "s1"}},
        {"every criterion",
         {.recherche = q("o"), .classeId = q("c1"), .statut = q("inscrit"), .sexe = q("M")},
         {"s2"}},
    };
    // Each case runs through both forms of the search, the one that starts its own work and the
    // one that takes a caller's connection, so the two cannot drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(ids(test::run(dao.rechercher(c.criteres))), c.expected) << c.name;
        // The same search inside a caller's job.
        EXPECT_EQ(
            ids(test::run(db().run([&](sql::Connection& conn) { return dao.rechercher(conn, c.criteres); }))),
            c.expected)
            << c.name << " (inside a job)";
    }
}

TEST_F(ElevesSearch, ClassListsAndStudentsWithoutAClass) {
    // A class list holds its students whatever their status, here s5 with "abandon". The list of
    // students without a class is limited to one establishment: s3 and s6 both lack a class and
    // each shows only under its own.
    EXPECT_EQ(ids(test::run(dao.findByClasse(q("c1")))), (QStringList{"s5", "s1", "s2"}));
    EXPECT_EQ(ids(test::run(dao.findElevesSansClasse(q("e1")))), QStringList{"s3"});
    EXPECT_EQ(ids(test::run(dao.findElevesSansClasse(q("e2")))), QStringList{"s6"});
    EXPECT_TRUE(test::run(dao.findByClasse(q("c9"))).empty());
}

// ---------------------------------------------------------------------------------------------
// Caching a student record, as the students feature does it

class ElevesCache : public test::DaoTest {
protected:
    ElevesDao dao{db()};

    // The caching sequence: parents, the student, its links dropped, the links written again,
    // all in one transaction of the caller's.
    void cacher(const ElevesTableCompanion& eleve, const std::vector<ParentsTableCompanion>& parents,
                const std::vector<ParentsElevesTableCompanion>& liens) {
        // The calls take the connection of the transaction, so they share one fate: an exception
        // from any of them undoes the parents already written.
        test::run(db().transaction([&](sql::Connection& c) {
            for (const auto& p : parents)
                dao.upsertParent(c, p);
            dao.upsert(c, eleve);
            // Without this step a link named by an earlier record but missing from the new one
            // would survive, since the upserts below only touch the links they are given.
            dao.deleteLiensOfEleve(c, eleve.id.value());
            for (const auto& l : liens)
                dao.upsertLien(c, l);
        }));
    }
};

TEST_F(ElevesCache, LinksMirrorTheLastRecordAndTheStudentKeepsItsDates) {
    test::run(db().upsert(EtablissementsTableCompanion::insert(q("e1"), q("(en cours)"), q("secondaire"))));
    // The first record names two parents. The second, further down, names p2 alone with another
    // phone and another kind of link, so it tests a removal and an update together.
    cacher(unEleve(q("s1"), q("M001"), q("Zongo"), q("Awa")),
           {unParent("p1", "Zongo"), unParent("p2", "Maïga")},
           {unLien("p1", "s1", "pere", true), unLien("p2", "s1", "mere", false)});
    // Dates unlike the clock's show whether the second caching rewrites them.
    exec(q("UPDATE eleves SET created_at = 100, updated_at = 200"));

    // The companion carries no created or updated date, only a new synchronisation time. That one
    // must change while the other two stay at 100 and 200.
    ElevesTableCompanion again = unEleve(q("s1"), q("M001"), q("Zongo"), q("Awa Mariam"));
    again.derniereSynchronisation = test::at(kNow + 60);
    cacher(again, {unParent("p2", "Maïga", "90000002")}, {unLien("p2", "s1", "tuteur", true)});

    const auto eleve = test::run(dao.findById(q("s1")));
    ASSERT_TRUE(eleve);
    EXPECT_EQ(eleve->prenoms(), "Awa Mariam");
    EXPECT_EQ(eleve->createdAt().toSecsSinceEpoch(), 100);
    EXPECT_EQ(eleve->updatedAt().toSecsSinceEpoch(), 200);
    EXPECT_EQ(eleve->derniereSynchronisation()->toSecsSinceEpoch(), kNow + 60);

    // Parents are found through the links, so p1 disappears from this list as soon as its link is
    // dropped, although its row remains.
    const auto parents = test::run(dao.findParentsOfEleve(q("s1")));
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0].id(), "p2");
    EXPECT_EQ(parents[0].telephone(), "90000002");
    EXPECT_EQ(parents[0].profession(), std::optional<QString>(q("Commerçante")));
    // One link is left, with the new kind and the principal flag: the former "mere" link of p2 did
    // not stay beside it.
    const auto liens = test::run(dao.findLiensOfEleve(q("s1")));
    ASSERT_EQ(liens.size(), 1u);
    EXPECT_EQ(liens[0].lien(), "tuteur");
    EXPECT_TRUE(liens[0].estPrincipal());
    // The parent no longer named keeps its row.
    EXPECT_EQ(column("SELECT id FROM parents ORDER BY id"), (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(ElevesCache, AMatriculeHeldByAnotherIdUndoesTheParentsWrittenBeforeIt) {
    cacher(unEleve(q("s1"), q("M001"), q("Zongo"), q("Awa")), {unParent("p1", "Zongo")},
           {unLien("p1", "s1", "pere", true)});
    // Taken once s1 is cached, so the dumps hold p1 under its first name and phone. The failed
    // call rewrites p1 and inserts p3 before the student is refused, and both must be undone.
    const auto parentsBefore = dump("parents");
    const auto liensBefore = dump("parents_eleves");
    // The placeholder of the establishment is written before, outside the transaction.
    test::run(db().upsert(EtablissementsTableCompanion::insert(q("e2"), q("(en cours)"), q("secondaire"))));
    try {
        // s2 is a new id carrying the matricule of s1. The upsert must not take that as an update
        // of s1: the clash has to surface as an error.
        cacher(unEleve(q("s2"), q("M001"), q("Kané"), q("Ali"), std::nullopt, q("e2")),
               {unParent("p1", "Autre nom", "97777777"), unParent("p3", "Kané")},
               {unLien("p1", "s2", "tuteur", false), unLien("p3", "s2", "pere", true)});
        // Reached only if nothing was thrown. FAIL records the failure and leaves the test, so the
        // comparisons below are skipped.
        FAIL() << "a matricule held by another student was accepted";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Sqlite);
        // The extended code tells a uniqueness clash from other constraint failures, which the
        // plain constraint code does not.
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_EQ(dump("parents"), parentsBefore);
    EXPECT_EQ(dump("parents_eleves"), liensBefore);
    EXPECT_EQ(column("SELECT id FROM eleves"), std::vector<std::string>{"s1"});
    // e2 stays because its own write was complete before the transaction began. e1 never appears,
    // as this test stores no row for it even though s1 names it.
    EXPECT_EQ(column("SELECT id FROM etablissements"), std::vector<std::string>{"e2"});
}

TEST_F(ElevesCache, AnInvalidStudentIsRefusedBeforeAnySql) {
    const qint64 before = db().statementCount();
    // The empty matricule is caught while the companion is checked. The unchanged counter shows
    // that the refusal does not come from the database.
    EXPECT_THROW(test::run(dao.upsert(unEleve(q("s1"), q(""), q("Zongo"), q("Awa")))),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
}

// ---------------------------------------------------------------------------------------------
// Status, deletes, links

TEST_F(ElevesCache, StatusChangeStampsUpdatedAtAndTouchesNothingElse) {
    test::run(dao.upsert(unEleve(q("s1"), q("M001"), q("Zongo"), q("Awa"))));
    const auto before = test::run(dao.findById(q("s1")));
    ASSERT_TRUE(before);
    // An hour passes so that the new stamp differs from the one given at insertion.
    clock_.advanceMs(3600 * 1000);

    EXPECT_EQ(test::run(dao.updateStatut(q("s1"), q("abandon"))), 1);
    EXPECT_EQ(test::run(dao.updateStatut(q("nobody"), q("abandon"))), 0);
    // The expected row is the former one with two fields replaced. Comparing whole rows makes any
    // other column the update touches fail the test, including the synchronisation time.
    EleveRow::Fields expected = before->fields();
    expected.statut = q("abandon");
    expected.updatedAt = test::at(kNow + 3600);
    EXPECT_EQ(test::run(dao.findById(q("s1"))), std::optional<EleveRow>(EleveRow(expected)));
}

TEST_F(ElevesCache, DeletesLeaveWhatTheyDoNotName) {
    test::run(dao.upsert(unEleve(q("s1"), q("M001"), q("Zongo"), q("Awa"))));
    test::run(dao.upsertParent(unParent("p1", "Zongo")));
    test::run(dao.upsertLien(unLien("p1", "s1", "pere", false)));
    // The same parent and student again, with another kind: the second write replaces the first,
    // so the pair identifies a link and its kind does not. That leaves two links in all, p1's and
    // the one below.
    test::run(dao.upsertLien(unLien("p1", "s1", "tuteur", true)));
    // A link whose parent row is missing: read as a link, not as a parent.
    test::run(dao.upsertLien(unLien("p-absent", "s1", "mere", false)));
    const auto liens = test::run(dao.findLiensOfEleve(q("s1")));
    ASSERT_EQ(liens.size(), 2u);
    EXPECT_EQ(ids(test::run(dao.findParentsOfEleve(q("s1")))), QStringList{"p1"});
    EXPECT_EQ(scalar("SELECT lien || ':' || est_principal FROM parents_eleves WHERE parent_id = 'p1'"),
              "tuteur:1");

    // The count is of student rows only: 1, then 0 when the row is already gone. The links stay
    // after it, so a caller that wants them gone must call deleteLiensOfEleve as well, and the
    // parents survive both.
    EXPECT_EQ(test::run(dao.deleteById(q("s1"))), 1);
    EXPECT_EQ(test::run(dao.deleteById(q("s1"))), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents_eleves"), "2");
    test::run(dao.deleteLiensOfEleve(q("s1")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents_eleves"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents"), "1");
    EXPECT_TRUE(test::run(dao.findParentsOfEleve(q("s1"))).empty());
    EXPECT_FALSE(test::run(dao.findById(q("s1"))).has_value());
}
