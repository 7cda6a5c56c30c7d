// The grades' records: reading and writing their JSON, the mappers and their companions, and
// the entities' texts.

#include "bulletins_fixture.h"

#include "features/bulletins/data/models/bulletins_mappers.h"
#include "features/bulletins/domain/entities/bulletins_keys.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"

#include <functional>
#include <string>

using namespace korvane;
using json::Json;
using korvane::test::run;

namespace {

// Takes sample records from JSON through their DTOs and mappers to entities and back, and finally
// through a real store. The first helpers supply one valid record of each kind, avec() bends a
// single key of it, and the reading helpers condense the result, or the refusal, into one line of
// text for a table. Further tests compare written JSON as exact text and check the entities'
// texts, copies and equality. The last one writes companions under a fixed clock and reads the
// rows back.
Json noteJson() {
    // 08:00 at +01:00 is 07:00 in UTC, the form in which the tests below expect the date to be
    // written.
    return Json::parse(R"({"id": "n1", "eleveId": "el1", "matiereClasseId": "mc1", "periodeId": "p1",
        "valeur": 12.5, "dateAttribution": "2025-10-02T08:00:00+01:00", "encodeePar": "u1"})");
}
Json periodeJson() {
    // The dates have no zone and use the exact form the writer produces, because a round trip is
    // later compared with this very object.
    return Json::parse(R"({"id": "p1", "type": "trimestre", "ordre": 2, "libelle": "2e Trimestre",
        "dateDebut": "2026-01-05T00:00:00.000", "dateFin": "2026-03-31T00:00:00.000",
        "anneeAcademique": "2025-2026", "etablissementId": "e1", "statut": "verrouillee"})");
}
Json affectationJson() {
    // Leaves out "actif" and "enseignantId", so the plain sample already exercises their defaults.
    return Json::parse(R"({"id": "mc1", "matiereId": "m1", "classeId": "c1", "coefficient": 4,
        "anneeAcademique": "2025-2026"})");
}
Json matiereJson() {
    // Leaves out "actif" and "observations" for the same reason.
    return Json::parse(
        R"({"id": "m1", "code": "MATH", "libelle": "Mathématiques", "etablissementId": "e1"})");
}

// Returns a copy with one key changed. The discarded marker removes the key, whereas nullptr
// stores a JSON null, so a missing key and a null one can be tested apart. Calls can be nested to
// change two keys.
Json avec(Json base, const char* key, Json value) {
    if (value.is_discarded())
        base.erase(key);
    else
        base[key] = std::move(value);
    return base;
}
// No parsed sample holds a value of this kind, so it cannot be confused with a value to store.
const Json sansCle = Json(Json::value_t::discarded);

// What the read gave, in one line, or the refusal's message.
std::string lire(const std::function<std::string()>& read) {
    // Only a refusal about the JSON's shape becomes text; another exception passes through and
    // fails the test.
    try {
        return read();
    } catch (const json::JsonShapeError& e) {
        return "refus: " + QString::fromUtf8(e.what()).toStdString();
    }
}

std::string periodeBulletinsModels(const Json& j) {
    return lire([&] {
        // Goes all the way to the entity, since the fallback for an unknown type or status is
        // visible in the entity's enumerations.
        const PeriodeEvaluation p = PeriodeDtoMapper::toEntity(PeriodeEvaluationDto::fromJson(j));
        return (p.type.toString() + " " + QString::number(p.ordre) + " " + p.statut.toString()).toStdString();
    });
}
std::string affectationBulletinsModels(const Json& j) {
    return lire([&] {
        const MatiereClasse a = MatiereClasseDtoMapper::toEntity(MatiereClasseDto::fromJson(j));
        // The boolean prints as 1 or 0, and a dash stands for no teacher.
        return QStringLiteral("coef %1 actif %2 enseignant %3")
            .arg(a.coefficient)
            .arg(a.actif)
            .arg(a.enseignantId.value_or(QStringLiteral("-")))
            .toStdString();
    });
}
std::string noteBulletinsModels(const Json& j) {
    return lire([&] {
        // Stays on the DTO and takes the date from the JSON it writes, so the expected text shows
        // whether the date is held in UTC (with a Z) or as local time (without).
        const NoteDto n = NoteDto::fromJson(j);
        return QStringLiteral("absent %1 date %2")
            .arg(n.absent)
            .arg(QString::fromStdString(n.toJson()["dateAttribution"].get<std::string>()))
            .toStdString();
    });
}
std::string matiere(const Json& j) {
    return lire([&] {
        // As for assignments, a dash stands for no observations.
        const Matiere m = MatiereDtoMapper::toEntity(MatiereDto::fromJson(j));
        return QStringLiteral("actif %1 observations %2")
            .arg(m.actif)
            .arg(m.observations.value_or(QStringLiteral("-")))
            .toStdString();
    });
}

} // namespace

TEST(BulletinsJson, ReadingAsATable) {
    // Both sides are plain text: the read has already run by the time a row exists.
    struct Case {
        std::string read;
        std::string expected;
    };
    // Whole reals are refused too: 5.0 is no integer here. A null counts as missing, so an
    // optional key takes its default and a required one such as "type" is refused as absent. For
    // dates, 08:00:00.1234567-02:30 becomes 10:30:00.123456Z: the offset is added, and the seventh
    // decimal is cut, not rounded. Enumeration names are case-sensitive: "Cloturee" falls back to
    // ouverte and "Semestre" to trimestre.
    const Case cases[] = {
        // Integers the wire types as integers: no real, no text.
        {periodeBulletinsModels(avec(periodeJson(), "ordre", 5.0)), "refus: Clé « ordre » : entier attendu, reçu 5.0"},
        {periodeBulletinsModels(avec(periodeJson(), "ordre", 2.5)), "refus: Clé « ordre » : entier attendu, reçu 2.5"},
        {affectationBulletinsModels(avec(affectationJson(), "coefficient", "2")),
         "refus: Clé « coefficient » : entier attendu, reçu string"},
        {affectationBulletinsModels(avec(affectationJson(), "coefficient", 2.0)),
         "refus: Clé « coefficient » : entier attendu, reçu 2.0"},
        {affectationBulletinsModels(avec(affectationJson(), "coefficient", sansCle)), "refus: Clé « coefficient » absente"},
        // Defaults of the optional keys.
        {affectationBulletinsModels(affectationJson()), "coef 4 actif 1 enseignant -"},
        {affectationBulletinsModels(avec(affectationJson(), "actif", nullptr)), "coef 4 actif 1 enseignant -"},
        {affectationBulletinsModels(avec(avec(affectationJson(), "actif", false), "enseignantId", "u7")),
         "coef 4 actif 0 enseignant u7"},
        {matiere(matiereJson()), "actif 1 observations -"},
        {matiere(avec(matiereJson(), "actif", nullptr)), "actif 1 observations -"},
        {matiere(avec(matiereJson(), "code", 12)), "refus: Clé « code » : texte attendu, reçu number"},
        {noteBulletinsModels(noteJson()), "absent 0 date 2025-10-02T07:00:00.000Z"},
        {noteBulletinsModels(avec(noteJson(), "absent", nullptr)), "absent 0 date 2025-10-02T07:00:00.000Z"},
        {noteBulletinsModels(avec(noteJson(), "absent", true)), "absent 1 date 2025-10-02T07:00:00.000Z"},
        {noteBulletinsModels(avec(noteJson(), "valeur", "12")), "refus: Clé « valeur » : nombre attendu, reçu string"},
        {noteBulletinsModels(avec(noteJson(), "encodeePar", sansCle)), "refus: Clé « encodeePar » absente"},
        // Dates: an offset is held in UTC, no zone stays local, microseconds survive.
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", "2025-10-02T08:00:00.123456Z")),
         "absent 0 date 2025-10-02T08:00:00.123456Z"},
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", "2025-10-02T08:00:00.123456")),
         "absent 0 date 2025-10-02T08:00:00.123456"},
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", "2025-10-02T08:00:00.1234567-02:30")),
         "absent 0 date 2025-10-02T10:30:00.123456Z"},
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", "2025-10-02")), "absent 0 date 2025-10-02T00:00:00.000"},
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", "02/10/2025")),
         "refus: Clé « dateAttribution » : date illisible"},
        {noteBulletinsModels(avec(noteJson(), "dateAttribution", 20251002)),
         "refus: Clé « dateAttribution » : date ISO-8601 attendue, reçu number"},
        // Status and type: the exact name, else open and term.
        {periodeBulletinsModels(periodeJson()), "TypePeriode.trimestre 2 StatutPeriode.verrouillee"},
        {periodeBulletinsModels(avec(periodeJson(), "statut", sansCle)), "TypePeriode.trimestre 2 StatutPeriode.ouverte"},
        {periodeBulletinsModels(avec(periodeJson(), "statut", nullptr)), "TypePeriode.trimestre 2 StatutPeriode.ouverte"},
        {periodeBulletinsModels(avec(periodeJson(), "statut", "fermee")), "TypePeriode.trimestre 2 StatutPeriode.ouverte"},
        {periodeBulletinsModels(avec(periodeJson(), "statut", "Cloturee")), "TypePeriode.trimestre 2 StatutPeriode.ouverte"},
        {periodeBulletinsModels(avec(periodeJson(), "type", "semestre")),
         "TypePeriode.semestre 2 StatutPeriode.verrouillee"},
        {periodeBulletinsModels(avec(periodeJson(), "type", "Semestre")),
         "TypePeriode.trimestre 2 StatutPeriode.verrouillee"},
        {periodeBulletinsModels(avec(periodeJson(), "type", nullptr)), "refus: Clé « type » absente"},
    };
    // The index in the message counts from 0 and is the quickest way to find a failing row.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].read, cases[i].expected) << "case " << i;
}

TEST(BulletinsJson, WritingKeepsTheKeyOrderAndNulls) {
    const NoteDto n = NoteDto::fromJson(noteJson());
    // Compared as text, because an object comparison would not pin down the exact output. The
    // sample has neither "observation" nor "absent", yet both are written, as null and false.
    EXPECT_EQ(
        n.toJson().dump(),
        R"({"id":"n1","eleveId":"el1","matiereClasseId":"mc1","periodeId":"p1","valeur":12.5,)"
        R"("dateAttribution":"2025-10-02T07:00:00.000Z","encodeePar":"u1","observation":null,"absent":false})");
    // The omitted keys are written out with their defaults, "actif" before "observations".
    EXPECT_EQ(MatiereDto::fromJson(matiereJson()).toJson().dump(),
              R"({"id":"m1","code":"MATH","libelle":"Mathématiques","etablissementId":"e1","actif":true,)"
              R"("observations":null})");
    // Here the null teacher comes before "actif"; the order differs from that of a subject.
    EXPECT_EQ(MatiereClasseDto::fromJson(affectationJson()).toJson().dump(),
              R"({"id":"mc1","matiereId":"m1","classeId":"c1","coefficient":4,"anneeAcademique":"2025-2026",)"
              R"("enseignantId":null,"actif":true})");

    // Entity and back: the names of the enumerations, the local dates without zone.
    const PeriodeEvaluation p = PeriodeDtoMapper::toEntity(PeriodeEvaluationDto::fromJson(periodeJson()));
    // Passes through DTO, entity and DTO again. Equality with the sample proves that the local
    // dates gained neither a Z nor a shift.
    EXPECT_EQ(PeriodeEntityMapper::toDto(p).toJson(), periodeJson());
    // A QDateTime holds whole milliseconds, so 250 microseconds survive only if the entity carries
    // them beside it.
    const Note entite = NoteDtoMapper::toEntity(
        NoteDto::fromJson(avec(noteJson(), "dateAttribution", "2025-10-02T08:00:00.000250+01:00")));
    EXPECT_EQ(NoteEntityMapper::toDto(entite).toJson()["dateAttribution"], "2025-10-02T07:00:00.000250Z");
}

TEST(BulletinsEntities, TextsCopiesEqualityAndKeys) {
    EXPECT_EQ(TypePeriode(TypePeriode::semestre).toString(), "TypePeriode.semestre");
    EXPECT_EQ(TypePeriode(TypePeriode::trimestre).libelle(), "Trimestre");
    EXPECT_EQ(StatutPeriode(StatutPeriode::verrouillee).libelle(), "Verrouillée");
    EXPECT_EQ(StatutPeriode(StatutPeriode::cloturee).libelle(), "Clôturée");
    EXPECT_EQ(StatutPeriode(StatutPeriode::cloturee).toString(), "StatutPeriode.cloturee");

    // The type is left out on purpose: the "T2" below shows that it defaults to trimestre.
    PeriodeEvaluation p{
        .id = QStringLiteral("p2"), .ordre = 2, .anneeAcademique = QStringLiteral("2025-2026")};
    EXPECT_EQ(p.codeAffichage(), "T2 2025-2026");
    // The letter follows the type and the digit the order, so semestre with order 1 gives "S1".
    p.type = TypePeriode::semestre;
    p.ordre = 1;
    EXPECT_EQ(p.codeAffichage(), "S1 2025-2026");
    // Only the named field changes; the id and the type set above must come through untouched.
    const PeriodeEvaluation renommee = p.copyWith({.libelle = QStringLiteral("Semestre 1")});
    EXPECT_EQ(renommee.id, "p2");
    EXPECT_EQ(renommee.libelle, "Semestre 1");
    EXPECT_EQ(renommee.type, TypePeriode::semestre);

    const Note n{.id = QStringLiteral("n1"), .valeur = 12.5};
    EXPECT_EQ(n.valeurAffichage(), "12,50");
    // The nearest double to 1.005 lies slightly below it, so rounding the raw binary value would
    // print 1,00. The expected 1,01 means that the decimal form is what gets rounded.
    const Note arrondie{.valeur = 1.005};
    EXPECT_EQ(arrondie.valeurAffichage(), "1,01");
    // The absence wins over the value, even when a value of 14 is present.
    const Note absente{.valeur = 14, .absent = true};
    EXPECT_EQ(absente.valeurAffichage(), "Abs.");
    // For a grade the copy takes just a new id, and the value is carried over.
    EXPECT_EQ(n.copyWith(QStringLiteral("n2")).id, "n2");
    EXPECT_EQ(n.copyWith(QStringLiteral("n2")).valeur, 12.5);

    const Matiere m{
        .id = QStringLiteral("m1"), .code = QStringLiteral("MATH"), .libelle = QStringLiteral("Maths")};
    // Changes the code but not the id, which sets up the equality check below.
    const Matiere m2 = m.copyWith({.code = QStringLiteral("MAT")});
    EXPECT_EQ(m2.code, "MAT");
    EXPECT_EQ(m2.libelle, "Maths");
    // Equal by id, whatever the other fields.
    EXPECT_EQ(m, m2);
    // The reverse case: same code and label, other id.
    EXPECT_NE(m, m.copyWith({.id = QStringLiteral("m9")}));

    const AffectationsClasseKey a{QStringLiteral("c1"), QStringLiteral("2025-2026")};
    const AffectationsClasseKey b{QStringLiteral("c1"), QStringLiteral("2025-2026")};
    // Differs from the first key in the year alone, so the year has to take part in the
    // comparison.
    const AffectationsClasseKey c{QStringLiteral("c1"), QStringLiteral("2024-2025")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<AffectationsClasseKey>()(a), std::hash<AffectationsClasseKey>()(b));
    EXPECT_NE(a, c);
    const NotesAffectationKey k{QStringLiteral("mc1"), QStringLiteral("p1")};
    const NotesAffectationKey memeCle{QStringLiteral("mc1"), QStringLiteral("p1")};
    EXPECT_EQ(k, memeCle);
    // Both fields are strings and easy to swap; the key must tell which is the assignment and
    // which the period.
    const NotesAffectationKey inversee{QStringLiteral("p1"), QStringLiteral("mc1")};
    EXPECT_NE(k, inversee);
}

using BulletinsCompanions = test::BulletinsStoreTest;

// A companion stamps updatedAt and leaves the bookkeeping columns to the store: set on insert,
// kept on update.
TEST_F(BulletinsCompanions, AWriteKeepsTheStoredBookkeepingAndReadsBackFieldByField) {
    // Follows the path of a received record: JSON, DTO, entity, then companion.
    const Note note = NoteDtoMapper::toEntity(NoteDto::fromJson(noteJson()));
    const NotesTableCompanion c = NoteEntityMapper::toCompanion(note);
    EXPECT_FALSE(c.createdAt.present() || c.versionLocale.present() || c.derniereSynchronisation.present());
    ASSERT_TRUE(c.updatedAt.present());
    // An exact match is possible because the fixture's clock is fixed and installed for the whole
    // test.
    EXPECT_EQ(c.updatedAt.value(), clock_.nowLocal());

    run(dao.upsertNote(c));
    // Plants values that a write would not come up with by itself, so their survival after the
    // second write proves that they were kept. No WHERE is needed, as the table holds a single
    // row.
    exec(QStringLiteral("UPDATE notes SET version_locale = 3, derniere_synchronisation = 1700000000, "
                        "created_at = 1600000000"));
    // Two hours, that is 7,200,000 ms, so the second stamp can be told from the first: kNow + 7200
    // s.
    clock_.advanceMs(2 * 3600 * 1000);
    // Keeps the id "n1", so the second upsert has to update the row and not add another.
    Note changee = note;
    changee.valeur = 15;
    changee.observation = QStringLiteral("Bien");
    run(dao.upsertNote(NoteEntityMapper::toCompanion(changee)));

    const auto rows = run(dao.listerNotesParAffectation(QStringLiteral("mc1"), QStringLiteral("p1")));
    // Stops here on a wrong count, since rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].versionLocale(), 3);
    EXPECT_EQ(rows[0].createdAt().toSecsSinceEpoch(), 1600000000);
    EXPECT_EQ(rows[0].derniereSynchronisation()->toSecsSinceEpoch(), 1700000000);
    // Unlike the three columns above, this one must move with each write.
    EXPECT_EQ(rows[0].updatedAt().toSecsSinceEpoch(), kNow + 7200);
    // The store keeps seconds and gives local time back.
    const Note relue = BulletinsRowMapper::toEntity(rows[0]);
    // The sample's 08:00 at +01:00 is the same instant as kNow. The comparison is between
    // instants, so the local time read back equals it.
    EXPECT_EQ(relue.dateAttribution.when, QDateTime::fromSecsSinceEpoch(kNow));
    // Every field is expected as written except the date: the entity in memory writes it in UTC
    // with a Z, while the one read back is local, so that key is replaced with its local form.
    Json attendu = NoteEntityMapper::toDto(changee).toJson();
    attendu["dateAttribution"] = json::preciseDateTimeValue(QDateTime::fromSecsSinceEpoch(kNow));
    EXPECT_EQ(NoteEntityMapper::toDto(relue).toJson(), attendu);
    // Guards the comparison above, which would also pass if the observation were lost on both
    // sides.
    EXPECT_EQ(attendu["observation"], "Bien");

    const PeriodeEvaluation p = PeriodeDtoMapper::toEntity(PeriodeEvaluationDto::fromJson(periodeJson()));
    run(dao.upsertPeriode(PeriodeEntityMapper::toCompanion(p)));
    const auto periode = run(dao.findPeriodeById(QStringLiteral("p1")));
    // The lookup may find nothing, so the result is checked before it is dereferenced.
    ASSERT_TRUE(periode);
    // The enumerations are stored under their bare names, the same texts as in the JSON, without
    // the "TypePeriode." prefix of toString().
    EXPECT_EQ(periode->type(), "trimestre");
    EXPECT_EQ(periode->statut(), "verrouillee");
    // The full loop from JSON through the store and back. It can be exact because the sample's
    // dates are local and fall on whole seconds.
    EXPECT_EQ(PeriodeEntityMapper::toDto(BulletinsRowMapper::toEntity(*periode)).toJson(), periodeJson());
}
