// Row classes and companions: stored forms, reading back, JSON, text form, equality.
#include "store_fixture.h"

#include <nlohmann/json.hpp>

using namespace korvane;

namespace {

// The 999 ms tell the two forms of a date apart: JSON keeps them (1704067200999), while a stored
// column holds whole seconds (1704067200).
const QDateTime kNewYear999 =
    QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00.999Z"), Qt::ISODateWithMs);

// The starting point for the user rows below, and tests change single fields of a copy.
// etablissementId, telephone, photoUrl, derniereConnexion and derniereSynchronisation are left
// empty on purpose: the expected texts and column lists depend on exactly these being null. Both
// dates are UTC, 1704067200 s being 2024-01-01T00:00:00Z.
UserRow::Fields userFields() {
    UserRow::Fields f;
    f.id = QStringLiteral("u1");
    f.email = QStringLiteral("awa@ecole.ne");
    f.nom = QStringLiteral("Diallo");
    f.prenom = QStringLiteral("Awa");
    f.role = QStringLiteral("caissier");
    f.actif = true;
    f.createdAt = QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC);
    f.updatedAt = QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC);
    f.versionLocale = 0;
    return f;
}

} // namespace

// The dump is compared as one string, so the order of the keys counts as well as the values.
// nlohmann's default object sorts its keys, which would put actif first; toJson has to keep the
// declared order.
TEST(Rows, JsonFormFollowsDeclarationOrderWithMillisecondsAndNulls) {
    UserRow::Fields f = userFields();
    f.etablissementId = QStringLiteral("e1");
    f.derniereConnexion = kNewYear999;
    const UserRow row(f);
    EXPECT_EQ(row.toJson().dump(),
              R"({"id":"u1","email":"awa@ecole.ne","nom":"Diallo","prenom":"Awa","role":"caissier",)"
              R"("etablissementId":"e1","telephone":null,"photoUrl":null,"actif":true,)"
              R"("derniereConnexion":1704067200999,"createdAt":1704067200000,"updatedAt":1704067200000,)"
              R"("versionLocale":0,"derniereSynchronisation":null})");
}

// The dates between actif and versionLocale are left out of both comparisons, so their text is not
// fixed here.
TEST(Rows, TextFormNamesTheClassAndEveryFieldInOrder) {
    const UserRow row(userFields());
    const QString text = row.toString();
    EXPECT_TRUE(
        text.startsWith("UserRow(id: u1, email: awa@ecole.ne, nom: Diallo, prenom: Awa, role: caissier, "
                        "etablissementId: null, telephone: null, photoUrl: null, actif: true, "))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(", versionLocale: 0, derniereSynchronisation: null)")) << text.toStdString();

    // A companion slot has three states, each printed differently: a value (id), a present null
    // (etablissementId, set to nullopt) and absent (email, not assigned). The companion also
    // prints a rowid slot, which the row's text does not have.
    UsersTableCompanion c;
    c.id = QStringLiteral("u1");
    c.etablissementId = std::nullopt;
    const QString ctext = c.toString();
    EXPECT_TRUE(ctext.startsWith("UsersTableCompanion(id: u1, email: absent, ")) << ctext.toStdString();
    EXPECT_TRUE(ctext.contains("etablissementId: null, telephone: absent")) << ctext.toStdString();
    EXPECT_TRUE(ctext.endsWith("derniereSynchronisation: absent, rowid: absent)")) << ctext.toStdString();
    EXPECT_TRUE(SyncQueueTableCompanion{}.toString().endsWith("status: absent, authorId: absent, recordKey: absent, "
                                                           "heldBefore: absent, unansweredSends: absent)"));
}

TEST(Rows, EqualityAndHashCoverEveryFieldAndTheDateTimesKind) {
    const UserRow a(userFields());
    const UserRow b(userFields());
    EXPECT_EQ(a, b);
    // Equal rows must hash alike. The unequal pairs below are not checked for different hashes,
    // since a collision is allowed.
    EXPECT_EQ(a.hash(), b.hash());

    UserRow::Fields other = userFields();
    other.telephone = QStringLiteral("90000000");
    EXPECT_NE(a, UserRow(other));

    // The same instant, once UTC and once local, is not the same value.
    UserRow::Fields local = userFields();
    // toLocalTime keeps the instant and changes only the time spec. QDateTime's own == compares
    // instants, so the row has to compare the kind of date as well for this pair to differ.
    local.createdAt = local.createdAt.toLocalTime();
    EXPECT_EQ(local.createdAt.toMSecsSinceEpoch(), a.createdAt().toMSecsSinceEpoch());
    EXPECT_NE(a, UserRow(local));
}

TEST(Rows, ColumnMapsLeaveOutNullFieldsAndAbsentSlotsButKeepPresentNulls) {
    const sql::ColumnMap rowMap = UserRow(userFields()).columnMap();
    QStringList names;
    for (const auto& e : rowMap)
        names << sql::columnName(UsersTable::info(), e);
    EXPECT_EQ(names.join(','), "id,email,nom,prenom,role,actif,created_at,updated_at,version_locale");
    // Index 5 is actif in the list above, counted from id at 0. The boolean is held as the integer
    // 1, as its column stores it.
    EXPECT_EQ(rowMap[5].value, sql::SqlValue(1));

    // The slots are filled as updatedAt, telephone, id, but the map must come out in column order:
    // id, telephone, updated_at.
    UsersTableCompanion c;
    c.updatedAt = kNewYear999;
    c.telephone = std::nullopt;
    c.id = QStringLiteral("u1");
    const sql::ColumnMap map = c.columnMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(sql::columnName(UsersTable::info(), map[0]), "id");
    EXPECT_EQ(sql::columnName(UsersTable::info(), map[1]), "telephone");
    // The present null keeps its entry, so a write would set the column to NULL; an absent slot
    // has no entry and leaves the column out of the statement.
    EXPECT_TRUE(map[1].value.isNull());
    // 1704067200999 ms is cut to 1704067200 s, not rounded up to 1704067201.
    EXPECT_EQ(map[2].value, sql::SqlValue(qint64(1704067200)));

    // Companions compare by column map: absent and present-null differ, UTC and local of one second do not.
    UsersTableCompanion same = c;
    // Taking off 999 ms gives 1704067200.000 as a local time. It differs from kNewYear999 in both
    // instant and kind, yet maps to the same stored second, so the companions are equal where two
    // rows would not be.
    same.updatedAt = kNewYear999.toLocalTime().addMSecs(-999);
    EXPECT_EQ(c, same);
    EXPECT_EQ(c.hash(), same.hash());
    UsersTableCompanion absentPhone = c;
    // Assigning absent empties a slot that was already set: this map has two entries where c has
    // three.
    absentPhone.telephone = sql::absent;
    EXPECT_NE(c, absentPhone);
}

TEST(Rows, InsertFormsMakeOnlyTheGivenSlotsPresent) {
    // Only the required columns appear. The key, status and retry count stay out of the map, so
    // the database fills them in when the row is inserted.
    const auto q = SyncQueueTableCompanion::insert(QStringLiteral("eleve"), QStringLiteral("el_1"),
                                                   QStringLiteral("create"), 1704067200123);
    QStringList names;
    for (const auto& e : q.columnMap())
        names << sql::columnName(SyncQueueTable::info(), e);
    EXPECT_EQ(names.join(','), "entity_type,entity_id,operation,timestamp");

    // The empty braces leave their slot absent, while the empty optional makes its slot a present
    // null. That gives the four required columns plus one, hence 5.
    const auto q2 =
        SyncQueueTableCompanion::insert(QStringLiteral("eleve"), QStringLiteral("el_1"),
                                        QStringLiteral("create"), 1, {}, std::optional<QString>());
    EXPECT_EQ(q2.columnMap().size(), 5u);

    const auto e = EtablissementsTableCompanion::insert(QStringLiteral("e1"), QStringLiteral("(en cours)"),
                                                        QStringLiteral("secondaire"));
    EXPECT_EQ(e.columnMap().size(), 3u);

    const auto m = SyncMetadataTableCompanion::insert(QStringLiteral("global"), 1704067200123,
                                                      std::optional<QDateTime>(kNewYear999));
    // The list is reused, so without the clear the four queue columns would stand in front of
    // these names.
    names.clear();
    for (const auto& entry : m.columnMap())
        names << sql::columnName(SyncMetadataTable::info(), entry);
    EXPECT_EQ(names.join(','), "scope_id,last_sync_at,updated_at");
}

TEST(Rows, MappingConvertsStoredValuesByKindAndUnderAPrefix) {
    // The bare id is a decoy: a lookup that dropped the prefix would return it instead of p1.
    // There is no parents.email entry at all, and the nullable field then reads as empty rather
    // than failing.
    auto row = sql::ResultRow::fromPairs({
        {"parents.id", QStringLiteral("p1")},
        {"parents.nom", QStringLiteral("Moussa")},
        {"parents.prenoms", QStringLiteral("Ali")},
        {"parents.telephone", qint64(90123456)},              // an integer read as text
        {"parents.created_at", QStringLiteral("1704067200")}, // a text read as an integer
        {"parents.updated_at", qint64(1704067200)},
        {"parents.version_locale", 3.0},
        {"id", QStringLiteral("not this one")},
    });
    const ParentRow p = sql::mapRow<ParentRow>(row, QStringLiteral("parents"));
    EXPECT_EQ(p.id(), "p1");
    EXPECT_EQ(p.telephone(), "90123456");
    // This == compares instants only, so the next line checks separately that the date came back
    // as local time.
    EXPECT_EQ(p.createdAt(), QDateTime::fromSecsSinceEpoch(1704067200));
    EXPECT_EQ(p.createdAt().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(p.versionLocale(), 3);
    EXPECT_FALSE(p.email().has_value());
}

TEST(Rows, AnyNonZeroBooleanReadsTrueAndANullInANonNullColumnFailsTheRead) {
    // Builds a complete class row in which only actif varies, so a failed read can come from no
    // other column.
    auto withActif = [](sql::SqlValue actif) {
        return sql::ResultRow::fromPairs({{"id", QStringLiteral("c1")},
                                          {"nom", QStringLiteral("6e A")},
                                          {"niveau", QStringLiteral("sixieme")},
                                          {"annee_academique", QStringLiteral("2025-2026")},
                                          {"etablissement_id", QStringLiteral("e1")},
                                          {"effectif_max", 60},
                                          {"effectif_actuel", 0},
                                          {"actif", std::move(actif)},
                                          {"created_at", 0},
                                          {"updated_at", 0},
                                          {"version_locale", 0}});
    };
    // Values such as 2 and -1 are given straight to the mapping, because the table's own check
    // would refuse a 2 on insert.
    EXPECT_TRUE(sql::mapRow<ClasseRow>(withActif(2)).actif());
    EXPECT_TRUE(sql::mapRow<ClasseRow>(withActif(-1)).actif());
    EXPECT_FALSE(sql::mapRow<ClasseRow>(withActif(0)).actif());
    // A try block rather than EXPECT_THROW, so that the kind and the message can be examined too.
    try {
        sql::mapRow<ClasseRow>(withActif(sql::SqlValue()));
        FAIL() << "NULL read into a non-null field";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Read);
        // The result's key is plain actif, yet the message says classes.actif: the table name must
        // come from the row's table, not from the result.
        EXPECT_TRUE(e.message().contains("classes.actif")) << e.message().toStdString();
    }
}

// The tests above work on values in memory; these go through a real database file, in a new
// temporary folder for each test.
class RowsStored : public test::StoreTest {};

TEST_F(RowsStored, ADateTimeIsStoredInWholeSecondsAndReadBackLocal) {
    ElevesTableCompanion e;
    e.id = QStringLiteral("el_1");
    e.matricule = QStringLiteral("M-001");
    e.nom = QStringLiteral("Issa");
    e.prenoms = QStringLiteral("Zara");
    e.dateNaissance = kNewYear999;
    e.sexe = QStringLiteral("F");
    e.lieuNaissance = QStringLiteral("Niamey");
    e.etablissementId = QStringLiteral("e1");
    test::run(db().insert(e));
    // scalar opens a second connection to the file, so it shows the stored integer itself, before
    // any conversion by the row class.
    EXPECT_EQ(scalar("SELECT date_naissance FROM eleves"), "1704067200");

    const auto row = test::run(db().selectSingle<ElevesTable>(sql::eq("id", QStringLiteral("el_1"))));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->dateNaissance(),
              QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00Z"), Qt::ISODate));
    EXPECT_EQ(row->dateNaissance().timeSpec(), Qt::LocalTime);
    // The 999 ms were lost on the way through the table, so the JSON ends in 000 here, unlike that
    // of a row built directly from kNewYear999.
    EXPECT_EQ(row->toJson()["dateNaissance"], 1704067200000LL);
    // Defaults of the columns left out.
    EXPECT_EQ(row->nationalite(), QString::fromUtf8("Nigérienne"));
    EXPECT_EQ(row->statut(), "inscrit");
    EXPECT_EQ(row->versionLocale(), 0);
    EXPECT_FALSE(row->classeId().has_value());
}

TEST_F(RowsStored, TheBooleanCheckRefusesTwoAndASelectOverANullFails) {
    // Opening first keeps a failure to open the file from being taken for the refused insert
    // expected next.
    openNow();
    EXPECT_THROW(
        test::run(db().execute(QStringLiteral("INSERT INTO classes (id, nom, niveau, annee_academique, "
                                              "etablissement_id, actif) VALUES ('c', 'n', 'x', '2025-2026', "
                                              "'e', 2)"))),
        sql::SqlException);
    // A NOT NULL column holding NULL can only come from a table defined elsewhere.
    test::run(db().execute(QStringLiteral("DROP TABLE users")));
    // These nine columns are the non-null fields of a user row, now without NOT NULL. The nullable
    // ones can be missing, so the NULL given for nom below is the only thing that can stop the
    // read.
    test::run(db().execute(
        QStringLiteral("CREATE TABLE users (id TEXT, email TEXT, nom TEXT, prenom TEXT, role TEXT, "
                       "actif INTEGER, created_at INTEGER, updated_at INTEGER, "
                       "version_locale INTEGER)")));
    test::run(
        db().execute(QStringLiteral("INSERT INTO users VALUES ('u1', 'a@b', NULL, 'p', 'r', 1, 0, 0, 0)")));
    try {
        test::run(db().select<UsersTable>());
        FAIL() << "a NULL nom was read";
    } catch (const sql::SqlException& e) {
        // Kind Read, not Sqlite: the SELECT itself ran, and turning its row into a UserRow failed.
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Read);
    }
}

TEST_F(RowsStored, AJoinReadsEachTableUnderItsPrefix) {
    // Both parents share nom and telephone. prenoms repeats the id, so the joined row shows which
    // parent it came from.
    for (const char* id : {"p1", "p2"}) {
        ParentsTableCompanion p;
        p.id = QString::fromUtf8(id);
        p.nom = QStringLiteral("Moussa");
        p.prenoms = QString::fromUtf8(id);
        p.telephone = QStringLiteral("90000000");
        test::run(db().upsert(p));
    }
    // The link to the missing parent is accepted on write, and the inner join then drops it. p1
    // has no link, so p2 is the only row left.
    for (const char* parent : {"p2", "missing"}) {
        ParentsElevesTableCompanion link;
        link.parentId = QString::fromUtf8(parent);
        link.eleveId = QStringLiteral("el1");
        link.lien = QStringLiteral("mere");
        link.estPrincipal = true;
        test::run(db().upsert(link));
    }
    // prefixedColumns must be given the same prefix as mapRows below, since the mapping looks
    // columns up by names such as parents.id.
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM parents_eleves INNER JOIN parents ON parents.id = "
                       "parents_eleves.parent_id WHERE parents_eleves.eleve_id = ?")
            .arg(sql::prefixedColumns(ParentsTable::info(), QStringLiteral("parents")),
                 sql::prefixedColumns(ParentsElevesTable::info(), QStringLiteral("parents_eleves")));
    const auto rows = test::run(db().query(sql, {QStringLiteral("el1")}));
    // Both lists are mapped from the same rows, so parents[i] and links[i] belong together and
    // have the same length.
    const auto parents = sql::mapRows<ParentRow>(rows, QStringLiteral("parents"));
    const auto links = sql::mapRows<ParentEleveRow>(rows, QStringLiteral("parents_eleves"));
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0].id(), "p2");
    EXPECT_EQ(parents[0].prenoms(), "p2");
    EXPECT_EQ(links[0].parentId(), "p2");
    EXPECT_TRUE(links[0].estPrincipal());
}
