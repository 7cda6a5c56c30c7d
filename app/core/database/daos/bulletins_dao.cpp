/*
 * Keeps the school's subjects, evaluation periods, class assignments and grades in the local
 * store, and draws lists and class figures from them. Many operations come in two forms: one
 * returns a task and hands a job to the database, the other takes the connection, does the work,
 * and can be joined to a caller's own job or transaction. Writes on a natural key first ask
 * whether a local change must be kept, then remove a row holding the same key under another id,
 * then upsert. A separate table remembers which grade grids the service has answered.
 */
#include "core/database/daos/bulletins_dao.h"

#include "core/database/daos/dao_support.h"

#include <QSet>

#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

namespace {

sql::Condition parId(const QString& id) {
    return sql::eq(QStringLiteral("id"), id);
}

// SQLite types values one by one, so a whole-number figure may arrive as an integer and is widened
// here. Null, which AVG, MIN and MAX give over no values, becomes nothing rather than 0.
std::optional<double> reelBulletinsDao(const sql::SqlValue& v) {
    if (v.isReal())
        return v.real();
    if (v.isInteger())
        return static_cast<double>(v.integer());
    return std::nullopt;
}

// The companion's value of a key column, or nothing when the slot is unset.
template <typename T> std::optional<sql::SqlValue> slot(const sql::Value<T>& v) {
    if (!v.present())
        return std::nullopt;
    return sql::SqlValue(v.value());
}

// The condition "same natural key, another id", or nothing when a key column is unset.
template <typename C>
std::optional<sql::Condition>
autreLigneDeCle(const C& companion,
                std::initializer_list<std::pair<const char*, std::optional<sql::SqlValue>>> cle) {
    // Without an id of its own the companion cannot be told from the row it would replace, so no
    // condition is built.
    if (!companion.id.present())
        return std::nullopt;
    sql::Condition where = sql::ne(QStringLiteral("id"), companion.id.value());
    for (const auto& [colonne, valeur] : cle) {
        // One unset key column drops the whole condition instead of just its own term. A period
        // given without its school, for instance, would otherwise match the same type, rank and
        // year in other schools, and retirerBulletinsDao would delete those rows.
        if (!valeur)
            return std::nullopt;
        where = where && sql::eq(QString::fromLatin1(colonne), *valeur);
    }
    return where;
}

// Removes the rows of `where` and gives their ids.
template <typename T> QStringList retirerBulletinsDao(sql::Connection& c, const std::optional<sql::Condition>& where) {
    QStringList ids;
    // No condition means nothing to remove. It must not become an empty condition, which selects
    // the whole table (as listerMatieres does).
    if (!where)
        return ids;
    // The ids are read before the delete because they cannot be read after it. The two statements
    // belong in one transaction, which the callers open, so that the ids given are those of the
    // rows deleted.
    for (const auto& row : c.select<T>(*where))
        ids << row.id();
    if (!ids.isEmpty())
        c.deleteWhere<T>(*where);
    return ids;
}

// Whether `garder` keeps the store's copy of the record under its id: a change of it is on its way.
// (A local row holding its natural key under another id still gives way to the service's id.)
template <typename Id>
bool gardeeBulletinsDao(sql::Connection& c, const QString& type, const Id& id,
                        const SyncQueueDao::KeepLocal& garder) {
    // An unset `garder` keeps nothing, and a companion without an id has no record key to ask
    // about. In both cases the write goes on.
    return garder && id.present() && garder(c, SyncQueueDao::recordKey(type, id.value()));
}

} // namespace

// ---- writes on the id that leave a taken natural key alone ----

namespace {

// The upsert, unless a row of `where` exists; both in one transaction.
template <typename T, typename C>
bool upsertUnlessTaken(sql::Connection& c, const C& companion, const std::optional<sql::Condition>& where) {
    // Prepared before the transaction opens, so that a failure here comes before any row is
    // touched.
    const sql::CheckedColumns checked = dao::checkedMap(companion, true);
    return c.transaction([&](sql::Connection& t) {
        // Finding one row is enough to refuse the write. The condition leaves out the companion's
        // own id, so updating a row that already holds this key still goes through.
        if (where && !t.select<T>(*where, {}, 1).empty())
            return false;
        t.upsert(checked);
        return true;
    });
}

} // namespace

// Gives false, with the store unchanged, when another subject already has this code in this
// school. If the id, the code or the school is unset there is nothing to compare, and the upsert
// goes ahead. upsertMatiereByNaturalKey settles the same clash the other way: it removes the row
// in place.
bool BulletinsDao::upsertMatiereUnlessKeyTaken(sql::Connection& c, const MatieresTableCompanion& m) const {
    return upsertUnlessTaken<MatieresTable>(
        c, m, autreLigneDeCle(m, {{"code", slot(m.code)}, {"etablissement_id", slot(m.etablissementId)}}));
}

bool BulletinsDao::upsertPeriodeUnlessKeyTaken(sql::Connection& c,
                                               const PeriodesEvaluationTableCompanion& p) const {
    // A period is the same one when type, rank, year and school all agree. The second term of one
    // year and that of the next differ by the year and can both be stored.
    return upsertUnlessTaken<PeriodesEvaluationTable>(
        c, p,
        autreLigneDeCle(p, {{"type", slot(p.type)},
                            {"ordre", slot(p.ordre)},
                            {"annee_academique", slot(p.anneeAcademique)},
                            {"etablissement_id", slot(p.etablissementId)}}));
}

// ---- writes on the natural keys ----

QCoro::Task<bool> BulletinsDao::upsertMatiereByNaturalKey(MatieresTableCompanion matiere,
                                                          SyncQueueDao::KeepLocal garder) const {
    // The job holds its own copy of this object and of the arguments, so nothing of the caller's
    // has to outlive the call. The other task forms that capture `self` work the same way.
    return db_->run([self = *this, matiere = std::move(matiere), garder = std::move(garder)](
                        sql::Connection& c) { return self.upsertMatiereByNaturalKey(c, matiere, garder); });
}
// If the store has code MATH of a school under id a and the same subject arrives under id b, row a
// is deleted and row b written. If `garder` holds on to b, neither row is touched and the result
// is false.
bool BulletinsDao::upsertMatiereByNaturalKey(sql::Connection& c, const MatieresTableCompanion& m,
                                             const SyncQueueDao::KeepLocal& garder) const {
    const sql::CheckedColumns checked = dao::checkedMap(m, true);
    return c.transaction([&](sql::Connection& t) {
        const auto autre =
            autreLigneDeCle(m, {{"code", slot(m.code)}, {"etablissement_id", slot(m.etablissementId)}});
        // Asked inside the transaction and before the removal: a refusal after it would already
        // have lost the row under the other id.
        if (gardeeBulletinsDao(t, QStringLiteral("matiere"), m.id, garder))
            return false;
        retirerBulletinsDao<MatieresTable>(t, autre);
        t.upsert(checked);
        return true;
    });
}

QCoro::Task<bool> BulletinsDao::upsertPeriodeByNaturalKey(PeriodesEvaluationTableCompanion periode,
                                                          SyncQueueDao::KeepLocal garder) const {
    return db_->run([self = *this, periode = std::move(periode), garder = std::move(garder)](
                        sql::Connection& c) { return self.upsertPeriodeByNaturalKey(c, periode, garder); });
}
// Works as upsertMatiereByNaturalKey does, with one more step: grades refer to their period by id,
// so when a period changes id its grades are moved to the new one in the same transaction.
// Otherwise they would point to a period that is gone.
bool BulletinsDao::upsertPeriodeByNaturalKey(sql::Connection& c, const PeriodesEvaluationTableCompanion& p,
                                             const SyncQueueDao::KeepLocal& garder) const {
    const sql::CheckedColumns checked = dao::checkedMap(p, true);
    return c.transaction([&](sql::Connection& t) {
        const auto autre = autreLigneDeCle(p, {{"type", slot(p.type)},
                                               {"ordre", slot(p.ordre)},
                                               {"annee_academique", slot(p.anneeAcademique)},
                                               {"etablissement_id", slot(p.etablissementId)}});
        if (gardeeBulletinsDao(t, QStringLiteral("periode"), p.id, garder))
            return false;
        // The former ids are kept for the update of the grades below. The list can only hold
        // something when p.id is set, since autreLigneDeCle gives no condition without it, so
        // p.id.value() is there to read in the loop. Foreign keys are turned off when the database
        // opens, so deleting the period leaves its grades in place to be moved.
        const QStringList anciens = retirerBulletinsDao<PeriodesEvaluationTable>(t, autre);
        t.upsert(checked);
        // Grades typed against the period's former id must follow it. OR REPLACE: the grade
        // typed here wins over one already cached under the new id, which a refresh brings back.
        for (const QString& ancien : anciens)
            t.execute(
                QStringLiteral("UPDATE OR REPLACE \"notes\" SET \"periode_id\" = ? WHERE \"periode_id\" = ?"),
                {p.id.value(), ancien});
        return true;
    });
}

QCoro::Task<void>
BulletinsDao::upsertAffectationByNaturalKey(MatieresClassesTableCompanion affectation) const {
    return db_->run([self = *this, affectation = std::move(affectation)](sql::Connection& c) {
        self.upsertAffectationByNaturalKey(c, affectation);
    });
}
// Takes no `garder`, so the given assignment is written whatever changes are waiting. A row for
// the same subject, class and year under another id is removed first, and the transaction makes
// both steps stand or fall together.
void BulletinsDao::upsertAffectationByNaturalKey(sql::Connection& c,
                                                 const MatieresClassesTableCompanion& a) const {
    const sql::CheckedColumns checked = dao::checkedMap(a, true);
    c.transaction([&](sql::Connection& t) {
        retirerBulletinsDao<MatieresClassesTable>(t, autreLigneDeCle(a, {{"matiere_id", slot(a.matiereId)},
                                                             {"classe_id", slot(a.classeId)},
                                                             {"annee_academique", slot(a.anneeAcademique)}}));
        t.upsert(checked);
    });
}

QCoro::Task<bool> BulletinsDao::upsertNoteByNaturalKey(NotesTableCompanion note,
                                                      SyncQueueDao::KeepLocal garder) const {
    return db_->run([self = *this, note = std::move(note), garder = std::move(garder)](sql::Connection& c) {
        return self.upsertNoteByNaturalKey(c, note, garder);
    });
}
// The transaction joins the check for a waiting change, the removal and the upsert, which the
// unguarded form leaves to its caller.
bool BulletinsDao::upsertNoteByNaturalKey(sql::Connection& c, const NotesTableCompanion& n,
                                          const SyncQueueDao::KeepLocal& garder) const {
    return c.transaction([&](sql::Connection& t) { return upsertNoteByNaturalKeyUnguarded(t, n, garder); });
}

// Opens no transaction: the caller must hold one, or a failed upsert could follow a removal that
// stays. This lets a refresh write many grades in a single transaction. Gives false when `garder`
// keeps the local grade.
bool BulletinsDao::upsertNoteByNaturalKeyUnguarded(sql::Connection& c, const NotesTableCompanion& n,
                                                   const SyncQueueDao::KeepLocal& garder) const {
    // A grade is known by student, class subject and period, and its waiting changes are queued
    // under that same key, not under its id. A grade typed here is therefore kept even when the
    // service names it by another id. With a part of the key unset, neither the check nor the
    // removal below is made, and the grade is written by id alone.
    const bool cleComplete = n.eleveId.present() && n.matiereClasseId.present() && n.periodeId.present();
    if (garder && cleComplete &&
        garder(c, SyncQueueDao::gradeKey(n.eleveId.value(), n.matiereClasseId.value(), n.periodeId.value())))
        return false;
    const sql::CheckedColumns checked = dao::checkedMap(n, true);
    // A grades refresh writes thousands of these: one cached statement, not a condition built
    // and a select run for every row.
    static const QString autreNote =
        QStringLiteral("DELETE FROM \"notes\" WHERE \"id\" <> ? AND \"eleve_id\" = ? AND "
                       "\"matiere_classe_id\" = ? AND \"periode_id\" = ?");
    // If n1 holds the grade of a student, class subject and period, and n2 arrives for the same
    // three, n1 is deleted before n2 is written. If n1 itself arrives again, the test on the id
    // spares it and the upsert updates it.
    if (n.id.present() && cleComplete)
        c.execute(autreNote, {sql::SqlValue(n.id.value()), sql::SqlValue(n.eleveId.value()),
                              sql::SqlValue(n.matiereClasseId.value()), sql::SqlValue(n.periodeId.value())});
    c.upsert(checked);
    return true;
}

// ---- writes ----

QCoro::Task<qint64> BulletinsDao::upsertMatiere(MatieresTableCompanion matiere) const {
    // This and the single-row upserts after it look neither at the natural key nor at waiting
    // changes. Callers that may meet the same record under another id need the natural-key forms
    // above.
    return db_->upsert(std::move(matiere));
}
qint64 BulletinsDao::upsertMatiere(sql::Connection& c, const MatieresTableCompanion& matiere) const {
    return c.upsert(matiere);
}

QCoro::Task<qint64> BulletinsDao::upsertPeriode(PeriodesEvaluationTableCompanion periode) const {
    return db_->upsert(std::move(periode));
}
qint64 BulletinsDao::upsertPeriode(sql::Connection& c,
                                   const PeriodesEvaluationTableCompanion& periode) const {
    return c.upsert(periode);
}

QCoro::Task<qint64> BulletinsDao::upsertAffectation(MatieresClassesTableCompanion affectation) const {
    return db_->upsert(std::move(affectation));
}
qint64 BulletinsDao::upsertAffectation(sql::Connection& c,
                                       const MatieresClassesTableCompanion& affectation) const {
    return c.upsert(affectation);
}

QCoro::Task<qint64> BulletinsDao::upsertNote(NotesTableCompanion note) const {
    return db_->upsert(std::move(note));
}
qint64 BulletinsDao::upsertNote(sql::Connection& c, const NotesTableCompanion& note) const {
    return c.upsert(note);
}

QCoro::Task<void> BulletinsDao::upsertNotesEnLot(std::vector<NotesTableCompanion> notes) const {
    // The job refers to this list instead of owning it. That holds because this method is a
    // coroutine that waits for the job, which keeps the list alive; returning the task directly,
    // as the other methods do, would leave the job with a dangling reference.
    const std::vector<sql::CheckedColumns> maps = dao::checkedInsertMaps(notes);
    co_await db_->run([&maps](sql::Connection& c) {
        c.insertAll(maps, sql::InsertMode::InsertOrReplace);
    });
}
void BulletinsDao::upsertNotesEnLot(sql::Connection& c, const std::vector<NotesTableCompanion>& notes) const {
    // INSERT OR REPLACE deletes a row that conflicts and inserts a new one, so columns a companion
    // leaves unset take their defaults instead of keeping the stored values. Waiting local changes
    // are not consulted.
    c.insertAll(dao::checkedInsertMaps(notes), sql::InsertMode::InsertOrReplace);
}

// ---- reads ----

QCoro::Task<std::vector<MatiereRow>> BulletinsDao::listerMatieres() const {
    return db_->run([self = *this](sql::Connection& c) { return self.listerMatieres(c); });
}
std::vector<MatiereRow> BulletinsDao::listerMatieres(sql::Connection& c) const {
    return c.select<MatieresTable>({}, {sql::asc(QStringLiteral("libelle"))});
}

QCoro::Task<std::vector<PeriodeEvaluationRow>> BulletinsDao::listerPeriodes(QString anneeAcademique) const {
    return db_->run([self = *this, anneeAcademique = std::move(anneeAcademique)](sql::Connection& c) {
        return self.listerPeriodes(c, anneeAcademique);
    });
}
std::vector<PeriodeEvaluationRow> BulletinsDao::listerPeriodes(sql::Connection& c,
                                                               const QString& anneeAcademique) const {
    // Periods of one type come together, by rank within the type. The year is the only filter, so
    // the periods of all the schools in the store are included.
    return c.select<PeriodesEvaluationTable>(
        sql::eq(QStringLiteral("annee_academique"), anneeAcademique),
        {sql::asc(QStringLiteral("type")), sql::asc(QStringLiteral("ordre"))});
}

QCoro::Task<std::vector<MatiereClasseRow>> BulletinsDao::listerAffectationsClasse(QString anneeAcademique,
                                                                                  QString classeId) const {
    return db_->run([self = *this, anneeAcademique = std::move(anneeAcademique),
                     classeId = std::move(classeId)](sql::Connection& c) {
        return self.listerAffectationsClasse(c, anneeAcademique, classeId);
    });
}
std::vector<MatiereClasseRow> BulletinsDao::listerAffectationsClasse(sql::Connection& c,
                                                                     const QString& anneeAcademique,
                                                                     const QString& classeId) const {
    // Assignments no longer active are left out. Those of equal coefficient come in no set order.
    return c.select<MatieresClassesTable>(sql::eq(QStringLiteral("classe_id"), classeId) &&
                                              sql::eq(QStringLiteral("annee_academique"), anneeAcademique) &&
                                              sql::eq(QStringLiteral("actif"), true),
                                          {sql::desc(QStringLiteral("coefficient"))});
}

QCoro::Task<std::vector<NoteRow>> BulletinsDao::listerNotesParAffectation(QString matiereClasseId,
                                                                          QString periodeId) const {
    return db_->run([self = *this, matiereClasseId = std::move(matiereClasseId),
                     periodeId = std::move(periodeId)](sql::Connection& c) {
        return self.listerNotesParAffectation(c, matiereClasseId, periodeId);
    });
}
std::vector<NoteRow> BulletinsDao::listerNotesParAffectation(sql::Connection& c,
                                                             const QString& matiereClasseId,
                                                             const QString& periodeId) const {
    // Absences are included, and the rows come in no set order. The two conditions are on the
    // leading columns of the notes_affectation_periode index, made when the database opens, which
    // spares a scan of all grades.
    return c.select<NotesTable>(sql::eq(QStringLiteral("matiere_classe_id"), matiereClasseId) &&
                                sql::eq(QStringLiteral("periode_id"), periodeId));
}

QCoro::Task<std::vector<NoteRow>> BulletinsDao::listerNotesEleve(QString eleveId, QString periodeId) const {
    return db_->run([self = *this, eleveId = std::move(eleveId), periodeId = std::move(periodeId)](
                        sql::Connection& c) { return self.listerNotesEleve(c, eleveId, periodeId); });
}
std::vector<NoteRow> BulletinsDao::listerNotesEleve(sql::Connection& c, const QString& eleveId,
                                                    const QString& periodeId) const {
    return c.select<NotesTable>(sql::eq(QStringLiteral("eleve_id"), eleveId) &&
                                sql::eq(QStringLiteral("periode_id"), periodeId));
}

QCoro::Task<std::vector<NoteRow>> BulletinsDao::listerNotesClassePeriode(QString classeId,
                                                                         QString periodeId) const {
    return db_->run(
        [self = *this, classeId = std::move(classeId), periodeId = std::move(periodeId)](sql::Connection& c) {
            return self.listerNotesClassePeriode(c, classeId, periodeId);
        });
}
std::vector<NoteRow> BulletinsDao::listerNotesClassePeriode(sql::Connection& c, const QString& classeId,
                                                            const QString& periodeId) const {
    // A grade names its assignment, not its class, so the class's active assignments are read
    // first. The year is not tested here: the period in the second read already narrows the
    // grades.
    const auto affectations = c.select<MatieresClassesTable>(sql::eq(QStringLiteral("classe_id"), classeId) &&
                                                             sql::eq(QStringLiteral("actif"), true));
    // Without assignments there can be no grades to give, and the second read is not made with an
    // empty list.
    if (affectations.empty())
        return {};
    std::vector<sql::SqlValue> ids;
    ids.reserve(affectations.size());
    for (const MatiereClasseRow& a : affectations)
        ids.emplace_back(a.id());
    return c.select<NotesTable>(sql::eq(QStringLiteral("periode_id"), periodeId) &&
                                sql::in(QStringLiteral("matiere_classe_id"), std::move(ids)));
}

// Chooses the same grades as listerNotesClassePeriode, but in one statement and with only the four
// columns a ranking needs. The notes_affectation_periode index holds all the columns read from the
// grades, so their rows need not be looked up.
std::vector<NoteClassement> BulletinsDao::notesClassePeriodePourClassement(sql::Connection& c,
                                                                         const QString& classeId,
                                                                         const QString& periodeId) const {
    // A class's grades repeat each student's and each assignment's id: each distinct id is made
    // a QString once and shared by its rows.
    struct Hash {
        using is_transparent = void;
        // Stored keys and looked-up views are both hashed as views, so equal characters give equal
        // hashes.
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // The transparent hash and comparison let `find` take the row's bytes as they are, without
    // building a std::string for ids already met.
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> ids;
    // For 40 students with 12 subjects each, 480 rows carry 960 ids but only 52 strings are made.
    // The reference given stays valid when a later id makes the map grow, since rehashing does not
    // move its elements; the two calls in one expression below rely on this.
    auto partage = [&ids](std::string_view utf8) -> const QString& {
        if (const auto it = ids.find(utf8); it != ids.end())
            return it->second;
        return ids.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
            .first->second;
    };
    std::vector<NoteClassement> out;
    c.forEachRow(
        QStringLiteral("SELECT \"eleve_id\", \"matiere_classe_id\", \"valeur\", \"absent\" FROM \"notes\" "
                       "WHERE \"periode_id\" = ? AND \"matiere_classe_id\" IN (SELECT \"id\" FROM "
                       "\"matieres_classes\" WHERE \"classe_id\" = ? AND \"actif\" = ?)"),
        {periodeId, classeId, true}, [&](const sql::RowCursor& r) {
            if (!r.isText(0) || !r.isText(1))
                return;
            // A null value reads as 0.0, so a reader must look at the absence before taking 0 as a
            // grade. A null absence counts as present.
            out.push_back(NoteClassement{partage(r.utf8(0)), partage(r.utf8(1)), r.number(2).value_or(0.0),
                                         !r.isNull(3) && r.integer(3) != 0});
        });
    return out;
}

QCoro::Task<std::vector<EleveRow>> BulletinsDao::elevesDeClasse(QString classeId) const {
    return db_->run([self = *this, classeId = std::move(classeId)](sql::Connection& c) {
        return self.elevesDeClasse(c, classeId);
    });
}
// Only students enrolled or repeating the year count as the class. effectifClasse names the same
// two statuses in its SQL: change both together, or the head count will no longer match this list.
std::vector<EleveRow> BulletinsDao::elevesDeClasse(sql::Connection& c, const QString& classeId) const {
    return c.select<ElevesTable>(
        sql::eq(QStringLiteral("classe_id"), classeId) &&
        sql::in(QStringLiteral("statut"), {QStringLiteral("inscrit"), QStringLiteral("redoublant")}));
}

QCoro::Task<StatistiquesAffectation> BulletinsDao::statistiquesAffectation(QString matiereClasseId,
                                                                           QString periodeId) const {
    return db_->run([self = *this, matiereClasseId = std::move(matiereClasseId),
                     periodeId = std::move(periodeId)](sql::Connection& c) {
        return self.statistiquesAffectation(c, matiereClasseId, periodeId);
    });
}
// Absences are left out of all four figures: grades 8, 12 and 16 beside one absence give a mean of
// 12, a minimum of 8, a maximum of 16 and a count of 3.
StatistiquesAffectation BulletinsDao::statistiquesAffectation(sql::Connection& c,
                                                              const QString& matiereClasseId,
                                                              const QString& periodeId) const {
    const auto rows =
        c.query(QStringLiteral("SELECT AVG(\"valeur\"), MIN(\"valeur\"), MAX(\"valeur\"), COUNT(*) "
                               "FROM \"notes\" WHERE \"matiere_classe_id\" = ? "
                               "AND \"periode_id\" = ? AND \"absent\" = ?"),
                {matiereClasseId, periodeId, false});
    StatistiquesAffectation stats;
    // An aggregate without GROUP BY gives one row even when no grade matches. Its mean, minimum
    // and maximum are then null and come out as nothing, with a count of 0.
    if (rows.empty())
        return stats;
    const sql::ResultRow& r = rows.front();
    stats.moyenne = reelBulletinsDao(r.at(0));
    stats.min = reelBulletinsDao(r.at(1));
    stats.max = reelBulletinsDao(r.at(2));
    stats.count = r.at(3).isInteger() ? r.at(3).integer() : 0;
    return stats;
}

// The same figures as statistiquesAffectation for several assignments in one query. GROUP BY gives
// no row for an assignment without a counted grade, so it has no entry in the map, where the
// single form gives a count of 0. Callers must take a missing entry as no grades.
std::unordered_map<QString, StatistiquesAffectation>
BulletinsDao::statistiquesAffectations(sql::Connection& c, const std::vector<QString>& matiereClasseIds,
                                       const QString& periodeId) const {
    std::unordered_map<QString, StatistiquesAffectation> out;
    if (matiereClasseIds.empty())
        return out;
    QString marques;
    // The values must follow the order of the marks in the statement: period, absence, then the
    // ids. Two assignments make the marks \"?, ?\" and four values in all.
    std::vector<sql::SqlValue> args{periodeId, false};
    for (const QString& id : matiereClasseIds) {
        marques += marques.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        args.emplace_back(id);
    }
    const auto rows = c.query(QStringLiteral("SELECT \"matiere_classe_id\", AVG(\"valeur\"), MIN(\"valeur\"), "
                                             "MAX(\"valeur\"), COUNT(*) FROM \"notes\" WHERE \"periode_id\" = ? "
                                             "AND \"absent\" = ? AND \"matiere_classe_id\" IN (") +
                                  marques + QStringLiteral(") GROUP BY \"matiere_classe_id\""),
                              args);
    for (const sql::ResultRow& r : rows) {
        if (!r.at(0).isText())
            continue;
        StatistiquesAffectation& stats = out[r.at(0).text()];
        stats.moyenne = reelBulletinsDao(r.at(1));
        stats.min = reelBulletinsDao(r.at(2));
        stats.max = reelBulletinsDao(r.at(3));
        stats.count = r.at(4).isInteger() ? r.at(4).integer() : 0;
    }
    return out;
}

// Counts the students elevesDeClasse would list, without loading their rows.
qint64 BulletinsDao::effectifClasse(sql::Connection& c, const QString& classeId) const {
    const sql::SqlValue n =
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM \"eleves\" WHERE \"classe_id\" = ? "
                                    "AND \"statut\" IN ('inscrit', 'redoublant')"),
                     {classeId});
    return n.isInteger() ? n.integer() : 0;
}

QCoro::Task<std::optional<PeriodeEvaluationRow>> BulletinsDao::findPeriodeById(QString id) const {
    return db_->run(
        [self = *this, id = std::move(id)](sql::Connection& c) { return self.findPeriodeById(c, id); });
}
std::optional<PeriodeEvaluationRow> BulletinsDao::findPeriodeById(sql::Connection& c,
                                                                  const QString& id) const {
    return c.selectSingle<PeriodesEvaluationTable>(parId(id));
}

QCoro::Task<std::optional<MatiereRow>> BulletinsDao::findMatiereById(QString id) const {
    return db_->run(
        [self = *this, id = std::move(id)](sql::Connection& c) { return self.findMatiereById(c, id); });
}
std::optional<MatiereRow> BulletinsDao::findMatiereById(sql::Connection& c, const QString& id) const {
    return c.selectSingle<MatieresTable>(parId(id));
}

std::unordered_map<QString, MatiereRow>
BulletinsDao::matieresDesAffectations(sql::Connection& c, const std::vector<MatiereClasseRow>& affectations) const {
    // Keyed by subject id. Three assignments over two subjects give at most two entries, because
    // an id repeated in the list still selects its row once. A subject the store lacks has no
    // entry, so callers must look it up before use.
    std::unordered_map<QString, MatiereRow> out;
    if (affectations.empty())
        return out;
    std::vector<sql::SqlValue> valeurs;
    valeurs.reserve(affectations.size());
    for (const MatiereClasseRow& a : affectations)
        valeurs.emplace_back(a.matiereId());
    for (MatiereRow& row : c.select<MatieresTable>(sql::in(QStringLiteral("id"), std::move(valeurs))))
        out.emplace(row.id(), std::move(row));
    return out;
}

void BulletinsDao::createAnsweredGridsOn(sql::Connection& c) {
    // Run at every opening of the database, hence IF NOT EXISTS. The key over both columns allows
    // one row per grid, which noteGridAnswered counts on.
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS \"answered_grids\" (\"matiere_classe_id\" TEXT NOT NULL, "
                             "\"periode_id\" TEXT NOT NULL, PRIMARY KEY (\"matiere_classe_id\", \"periode_id\"))"));
}

// Tells a grid the service answered with no grades from one it has not answered yet: the grades
// table is empty for both, and only the row noted here differs.
QCoro::Task<bool> BulletinsDao::gridAnswered(QString matiereClasseId, QString periodeId) const {
    auto job = db_->run([matiereClasseId = std::move(matiereClasseId), periodeId = std::move(periodeId)](
                            sql::Connection& c) {
        const sql::SqlValue found =
            c.queryValue(QStringLiteral("SELECT 1 FROM \"answered_grids\" WHERE \"matiere_classe_id\" = ? AND "
                                        "\"periode_id\" = ?"),
                         {matiereClasseId, periodeId});
        // The query selects the constant 1, so an integer means the row exists; without a row
        // there is no integer to find.
        return found.isInteger();
    });
    co_return co_await std::move(job);
}

QCoro::Task<void> BulletinsDao::noteGridAnswered(QString matiereClasseId, QString periodeId) const {
    // A grid answered again meets its existing row: OR IGNORE leaves it and the call succeeds.
    auto job = db_->execute(QStringLiteral("INSERT OR IGNORE INTO \"answered_grids\" (\"matiere_classe_id\", "
                                           "\"periode_id\") VALUES (?, ?)"),
                            {std::move(matiereClasseId), std::move(periodeId)});
    co_await std::move(job);
}

} // namespace korvane
