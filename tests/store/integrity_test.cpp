// The integrity check at its boundaries, over several tables; lengths count UTF-16 code units.
#include "store_fixture.h"

#include <functional>

using namespace korvane;
using sql::IntegrityFailure;
using Reason = sql::IntegrityFailure::Reason;

namespace korvane::sql {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of IntegrityFailure. It is also used for the elements when two vectors of failures differ.
void PrintTo(const IntegrityFailure& f, std::ostream* os) {
    *os << f.describe().toStdString();
}
} // namespace korvane::sql

namespace {

QString units(int n, QChar c = QLatin1Char('a')) {
    return QString(n, c);
}
// n code units whose last two are one character outside the BMP (U+1D11E).
QString endingOutsideBmp(int n) {
    // The four UTF-8 bytes decode to a surrogate pair, which is two code units, so n - 2 plain
    // letters bring the total to n. n must be at least 2; with exactly 2 the result is the pair
    // alone.
    return units(n - 2) + QString::fromUtf8("\xF0\x9D\x84\x9E");
}

// Passing false checks the companion as an update: columns that were not set are not reported, so
// a case can fill one slot and see the failures of that slot alone.
template <typename C> std::vector<IntegrityFailure> asUpdate(const C& c) {
    return sql::integrityFailures(C::tableInfo(), c.columnMap(), false);
}

// check is a deferred call with its companion type erased, which lets one list hold cases from
// many tables.
struct Case {
    const char* name;
    std::function<std::vector<IntegrityFailure>()> check;
    std::vector<IntegrityFailure> expected;
};

std::vector<IntegrityFailure> none() {
    return {};
}
// bound keeps its default of 0 for reasons that involve no length, such as NullInNonNull.
std::vector<IntegrityFailure> fails(const char* field, Reason r, int bound = 0) {
    return {{QString::fromUtf8(field), r, bound}};
}

// The companion type C is deduced from the member pointer. Slot and V are separate types because
// the value is assigned into the slot, not passed as one. Both are captured by copy, since the
// closure runs in the loop after the arguments have gone.
template <typename C, typename Slot, typename V>
std::function<std::vector<IntegrityFailure>()> with(Slot C::*slot, V v) {
    return [slot, v] {
        C c;
        c.*slot = v;
        return asUpdate(c);
    };
}

} // namespace

// Limits are inclusive, and the reported bound is the limit that was broken, not the length found:
// a nom of 101 units fails with 100. An empty optional is skipped, while one holding an empty
// string is measured as length 0.
TEST(Integrity, LengthLimitsAtTheirBoundaries) {
    const std::vector<Case> cases{
        {"user nom empty", with(&UsersTableCompanion::nom, units(0)), fails("nom", Reason::TooShort, 1)},
        {"user nom 1", with(&UsersTableCompanion::nom, units(1)), none()},
        {"user nom 100", with(&UsersTableCompanion::nom, units(100)), none()},
        {"user nom 101", with(&UsersTableCompanion::nom, units(101)), fails("nom", Reason::TooLong, 100)},
        {"user nom 100 accented", with(&UsersTableCompanion::nom, units(100, QChar(0xE9))), none()},
        {"user nom 100 units with a surrogate pair", with(&UsersTableCompanion::nom, endingOutsideBmp(100)),
         none()},
        {"user nom 101 units with a surrogate pair", with(&UsersTableCompanion::nom, endingOutsideBmp(101)),
         fails("nom", Reason::TooLong, 100)},
        {"user prenom 101", with(&UsersTableCompanion::prenom, units(101)),
         fails("prenom", Reason::TooLong, 100)},
        {"etablissement nom 1", with(&EtablissementsTableCompanion::nom, units(1)),
         fails("nom", Reason::TooShort, 2)},
        {"etablissement nom 2", with(&EtablissementsTableCompanion::nom, units(2)), none()},
        {"etablissement nom 200", with(&EtablissementsTableCompanion::nom, units(200)), none()},
        {"etablissement nom 201", with(&EtablissementsTableCompanion::nom, units(201)),
         fails("nom", Reason::TooLong, 200)},
        {"sigle empty (no minimum)",
         with(&EtablissementsTableCompanion::sigle, std::optional<QString>(QString())), none()},
        {"sigle 20", with(&EtablissementsTableCompanion::sigle, std::optional<QString>(units(20))), none()},
        {"sigle 21", with(&EtablissementsTableCompanion::sigle, std::optional<QString>(units(21))),
         fails("sigle", Reason::TooLong, 20)},
        {"sigle null is not tested", with(&EtablissementsTableCompanion::sigle, std::optional<QString>()),
         none()},
        {"matricule empty", with(&ElevesTableCompanion::matricule, units(0)),
         fails("matricule", Reason::TooShort, 1)},
        {"matricule 50", with(&ElevesTableCompanion::matricule, units(50)), none()},
        {"matricule 51", with(&ElevesTableCompanion::matricule, units(51)),
         fails("matricule", Reason::TooLong, 50)},
        {"prenoms 200", with(&ElevesTableCompanion::prenoms, units(200)), none()},
        {"prenoms 201", with(&ElevesTableCompanion::prenoms, units(201)),
         fails("prenoms", Reason::TooLong, 200)},
        {"sexe empty", with(&ElevesTableCompanion::sexe, units(0)), fails("sexe", Reason::TooShort, 1)},
        {"sexe M", with(&ElevesTableCompanion::sexe, QStringLiteral("M")), none()},
        {"sexe accented letter", with(&ElevesTableCompanion::sexe, QString(QChar(0xC9))), none()},
        {"sexe MF", with(&ElevesTableCompanion::sexe, QStringLiteral("MF")),
         fails("sexe", Reason::TooLong, 1)},
        {"sexe one character outside the BMP", with(&ElevesTableCompanion::sexe, endingOutsideBmp(2)),
         fails("sexe", Reason::TooLong, 1)},
        {"lieu de naissance empty", with(&ElevesTableCompanion::lieuNaissance, units(0)), none()},
        {"lieu de naissance 201", with(&ElevesTableCompanion::lieuNaissance, units(201)),
         fails("lieuNaissance", Reason::TooLong, 200)},
        {"parent telephone 7", with(&ParentsTableCompanion::telephone, units(7)),
         fails("telephone", Reason::TooShort, 8)},
        {"parent telephone 8", with(&ParentsTableCompanion::telephone, units(8)), none()},
        {"parent telephone 20", with(&ParentsTableCompanion::telephone, units(20)), none()},
        {"parent telephone 21", with(&ParentsTableCompanion::telephone, units(21)),
         fails("telephone", Reason::TooLong, 20)},
        {"class year 8", with(&ClassesTableCompanion::anneeAcademique, QStringLiteral("2025-202")),
         fails("anneeAcademique", Reason::TooShort, 9)},
        {"class year 9", with(&ClassesTableCompanion::anneeAcademique, QStringLiteral("2025-2026")), none()},
        {"class year 10", with(&ClassesTableCompanion::anneeAcademique, QStringLiteral("2025-20267")),
         fails("anneeAcademique", Reason::TooLong, 9)},
        {"class nom empty", with(&ClassesTableCompanion::nom, units(0)), fails("nom", Reason::TooShort, 1)},
        {"ligne libelle 200", with(&GrillesLignesTableCompanion::libelle, units(200)), none()},
        {"ligne libelle 201", with(&GrillesLignesTableCompanion::libelle, units(201)),
         fails("libelle", Reason::TooLong, 200)},
        {"receipt 30", with(&PaiementsTableCompanion::numeroRecu, units(30)), none()},
        {"receipt 31", with(&PaiementsTableCompanion::numeroRecu, units(31)),
         fails("numeroRecu", Reason::TooLong, 30)},
        {"payment statut empty", with(&PaiementsTableCompanion::statut, units(0)),
         fails("statut", Reason::TooShort, 1)},
        {"payment statut 21", with(&PaiementsTableCompanion::statut, units(21)),
         fails("statut", Reason::TooLong, 20)},
        {"subject code 8", with(&MatieresTableCompanion::code, units(8)), none()},
        {"subject code 9", with(&MatieresTableCompanion::code, units(9)), fails("code", Reason::TooLong, 8)},
        {"subject libelle 1", with(&MatieresTableCompanion::libelle, units(1)),
         fails("libelle", Reason::TooShort, 2)},
        {"period libelle 60", with(&PeriodesEvaluationTableCompanion::libelle, units(60)), none()},
        {"period libelle 61", with(&PeriodesEvaluationTableCompanion::libelle, units(61)),
         fails("libelle", Reason::TooLong, 60)},
        {"invalid date-time is NULL in a non-null column",
         with(&ElevesTableCompanion::dateNaissance, QDateTime()),
         fails("dateNaissance", Reason::NullInNonNull)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(), c.expected);
    }
}

// Checked as an insert, so required columns that were never set are reported too. Unset columns
// with a default, such as nationalite, or nullable ones, such as classe_id, give no failure.
TEST(Integrity, EveryFailureIsReportedInColumnOrderWithTheMinimumFirst) {
    ElevesTableCompanion c;
    // A null QString is measured as a string of length 0 and fails as TooShort, unlike the invalid
    // QDateTime below, which counts as NULL.
    c.nom = QString();             // below its minimum of 1
    c.sexe = QString();            // exactly 1: the minimum is the one reported
    c.dateNaissance = QDateTime(); // NULL in a non-null column
    const auto failures = sql::integrityFailures(ElevesTable::info(), c.columnMap(), true);
    const std::vector<IntegrityFailure> expected{
        {"id", Reason::RequiredAbsent},
        {"matricule", Reason::RequiredAbsent},
        {"nom", Reason::TooShort, 1},
        {"prenoms", Reason::RequiredAbsent},
        {"dateNaissance", Reason::NullInNonNull},
        {"sexe", Reason::TooShort, 1},
        {"lieuNaissance", Reason::RequiredAbsent},
        {"etablissementId", Reason::RequiredAbsent},
    };
    EXPECT_EQ(failures, expected);
}

class IntegrityOnWrites : public test::StoreTest {};

// The companion sets just payload, a nullable column: too little for an insert, but enough for an
// update, which leaves unset columns as they are.
TEST_F(IntegrityOnWrites, AMissingRequiredColumnIsRefusedBeforeAnySqlWhileTheSameCompanionUpdates) {
    openNow();
    SyncQueueTableCompanion c;
    c.payload = std::optional<QString>(QStringLiteral("{}"));
    // Read after openNow(), so that statements run while opening do not count.
    const qint64 before = db().statementCount();
    try {
        test::run(db().insert(c));
        FAIL() << "insert accepted";
    } catch (const sql::InvalidDataException& e) {
        // Four fields are required in sync_queue: entityType, entityId, operation and timestamp.
        ASSERT_EQ(e.failures().size(), 4u);
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::InvalidData);
        EXPECT_EQ(e.table(), "sync_queue");
        for (const char* field : {"entityType", "entityId", "operation", "timestamp"})
            EXPECT_TRUE(e.message().contains(QLatin1String(field))) << e.message().toStdString();
    }
    EXPECT_EQ(db().statementCount(), before);
    // The update passes the check and runs as one statement; with no row of id 1, it changes 0
    // rows.
    EXPECT_EQ(test::run(db().update(c, sql::eq("id", 1))), 0);
    EXPECT_EQ(db().statementCount(), before + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");
}

// An unchanged statement count shows that the whole batch is checked before the first row is sent,
// rather than written and rolled back.
TEST_F(IntegrityOnWrites, ABatchWithOneInvalidCompanionWritesNothing) {
    openNow();
    std::vector<ClassesTableCompanion> batch(3);
    for (int i = 0; i < 3; ++i) {
        // All five required columns are filled with distinct ids, so the year changed below is the
        // one fault in the batch.
        batch[static_cast<std::size_t>(i)].id = QStringLiteral("c%1").arg(i);
        batch[static_cast<std::size_t>(i)].nom = QStringLiteral("6e A");
        batch[static_cast<std::size_t>(i)].niveau = QStringLiteral("sixieme");
        batch[static_cast<std::size_t>(i)].anneeAcademique = QStringLiteral("2025-2026");
        batch[static_cast<std::size_t>(i)].etablissementId = QStringLiteral("e1");
    }
    // Seven units where exactly nine are needed. The fault sits in the last companion, so writing
    // rows while checking them would already have sent the first two.
    batch[2].anneeAcademique = QStringLiteral("2025-26");
    const qint64 before = db().statementCount();
    EXPECT_THROW(test::run(db().insertAll(batch)), sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM classes"), "0");
}
