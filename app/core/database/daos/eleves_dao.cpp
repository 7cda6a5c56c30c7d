/*
 * Runs the statements behind students, parents and the links between them. Most task forms copy
 * the object and their arguments into a job, in which the plain form of the same method does the
 * work over the worker's Connection; the single-row upserts and the status update go straight to
 * the database object. The student search and the read of parents with their links share
 * criteresCondition, so the same criteria select the same students in both. Reads that join two
 * tables rely on a column prefix that the SQL builders write and the row mapping looks for.
 */
#include "core/database/daos/eleves_dao.h"

#include "core/database/daos/dao_support.h"
#include "core/utils/search_text.h"

#include <QStringList>

namespace korvane {

namespace {

// The parents' columns under the "parents." prefix, so the row mapping reads them as such.
const QString& parentsOfEleveSql() {
    // Built on the first call and kept for the life of the program; C++ runs the initialisation of
    // a local static once, even when several threads arrive together.
    static const QString sql = [] {
        const sql::TableInfo& parents = ParentsTable::info();
        const QString table = parents.quotedName();
        QStringList columns;
        // The column id becomes "parents"."id" AS "parents.id". findParentsOfEleve maps its rows
        // with the same table name as prefix, so the alias and the mapping must change together.
        for (const sql::ColumnInfo& col : parents.columns())
            columns << table + QLatin1Char('.') + col.quotedName() + QStringLiteral(" AS ") +
                           sql::quoteIdentifier(parents.sqlName() + QLatin1Char('.') + col.sqlName());
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               ParentsElevesTable::info().quotedName() + QStringLiteral(" INNER JOIN ") + table +
               QStringLiteral(" ON \"parents\".\"id\" = \"parents_eleves\".\"parent_id\"") +
               QStringLiteral(" WHERE \"parents_eleves\".\"eleve_id\" = ?");
    }();
    return sql;
}

// Every link with its parent, each column under its table's prefix.
const QString& parentsLiesSql() {
    // Ends without a WHERE, which findParentsLiesOfEleves appends. The prefixes keep apart a
    // column name that both tables may hold, and let one result row be read as a parent and as a
    // link.
    static const QString sql = [] {
        QStringList columns;
        for (const sql::TableInfo* table : {&ParentsTable::info(), &ParentsElevesTable::info()}) {
            for (const sql::ColumnInfo& col : table->columns())
                columns << table->quotedName() + QLatin1Char('.') + col.quotedName() +
                               QStringLiteral(" AS ") +
                               sql::quoteIdentifier(table->sqlName() + QLatin1Char('.') + col.sqlName());
        }
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               ParentsElevesTable::info().quotedName() + QStringLiteral(" INNER JOIN ") +
               ParentsTable::info().quotedName() +
               QStringLiteral(" ON \"parents\".\"id\" = \"parents_eleves\".\"parent_id\"");
    }();
    return sql;
}

// Shared by rechercher and findByClasse, so a class list and a search show students in the same
// order; prenoms only decides between equal family names.
const sql::OrderBy& parNomPuisPrenoms() {
    static const sql::OrderBy order{sql::asc(QStringLiteral("nom")), sql::asc(QStringLiteral("prenoms"))};
    return order;
}

} // namespace

// ---- writes ----

QCoro::Task<qint64> ElevesDao::upsert(ElevesTableCompanion eleve) const {
    return db_->upsert(std::move(eleve));
}
// Writes classe_id as the companion gives it and adjusts no head count. A caller that may change
// the student's class runs this inside ClassesDao::moveStudent, which reads the class before and
// after.
qint64 ElevesDao::upsert(sql::Connection& c, const ElevesTableCompanion& eleve) const {
    return c.upsert(eleve);
}

QCoro::Task<void> ElevesDao::upsertParent(ParentsTableCompanion parent) const {
    // Awaited rather than returned, as this task hands no result on to its caller.
    co_await db_->upsert(std::move(parent));
}
void ElevesDao::upsertParent(sql::Connection& c, const ParentsTableCompanion& parent) const {
    c.upsert(parent);
}

QCoro::Task<void> ElevesDao::upsertLien(ParentsElevesTableCompanion lien) const {
    co_await db_->upsert(std::move(lien));
}
void ElevesDao::upsertLien(sql::Connection& c, const ParentsElevesTableCompanion& lien) const {
    c.upsert(lien);
}

QCoro::Task<qint64> ElevesDao::deleteById(QString id) const {
    return db_->run(
        [self = *this, id = std::move(id)](sql::Connection& c) { return self.deleteById(c, id); });
}
// As with upsert, the class's head count does not follow by itself: the removal of a student who
// is in a class goes through ClassesDao::moveStudent.
qint64 ElevesDao::deleteById(sql::Connection& c, const QString& id) const {
    return c.deleteWhere<ElevesTable>(sql::eq(QStringLiteral("id"), id));
}

QCoro::Task<void> ElevesDao::deleteLiensOfEleve(QString eleveId) const {
    return db_->run([self = *this, eleveId = std::move(eleveId)](sql::Connection& c) {
        self.deleteLiensOfEleve(c, eleveId);
    });
}
void ElevesDao::deleteLiensOfEleve(sql::Connection& c, const QString& eleveId) const {
    c.deleteWhere<ParentsElevesTable>(sql::eq(QStringLiteral("eleve_id"), eleveId));
}

// Only the two fields set here are written by the update; every other column of the student keeps
// its value.
ElevesTableCompanion ElevesDao::changementStatut(const QString& statut) {
    ElevesTableCompanion change;
    change.statut = statut;
    change.updatedAt = dao::maintenant();
    return change;
}

// This is a plain function, not a coroutine, so updated_at is the time of the call and not the
// time at which the worker runs the job.
QCoro::Task<qint64> ElevesDao::updateStatut(QString id, QString statut) const {
    return db_->update(changementStatut(statut), sql::eq(QStringLiteral("id"), std::move(id)));
}
qint64 ElevesDao::updateStatut(sql::Connection& c, const QString& id, const QString& statut) const {
    return c.update(changementStatut(statut), sql::eq(QStringLiteral("id"), id));
}

// ---- reads ----

QCoro::Task<std::optional<EleveRow>> ElevesDao::findById(QString id) const {
    return db_->run([self = *this, id = std::move(id)](sql::Connection& c) { return self.findById(c, id); });
}
std::optional<EleveRow> ElevesDao::findById(sql::Connection& c, const QString& id) const {
    return c.selectSingle<ElevesTable>(sql::eq(QStringLiteral("id"), id));
}

QCoro::Task<std::vector<ParentEleveRow>> ElevesDao::findLiensOfEleve(QString eleveId) const {
    return db_->run([self = *this, eleveId = std::move(eleveId)](sql::Connection& c) {
        return self.findLiensOfEleve(c, eleveId);
    });
}
std::vector<ParentEleveRow> ElevesDao::findLiensOfEleve(sql::Connection& c, const QString& eleveId) const {
    return c.select<ParentsElevesTable>(sql::eq(QStringLiteral("eleve_id"), eleveId));
}

QCoro::Task<std::vector<ParentRow>> ElevesDao::findParentsOfEleve(QString eleveId) const {
    return db_->run([self = *this, eleveId = std::move(eleveId)](sql::Connection& c) {
        return self.findParentsOfEleve(c, eleveId);
    });
}
std::vector<ParentRow> ElevesDao::findParentsOfEleve(sql::Connection& c, const QString& eleveId) const {
    return sql::mapRows<ParentRow>(c.query(parentsOfEleveSql(), {eleveId}), ParentsTable::info().sqlName());
}

std::vector<ElevesDao::ParentLie>
ElevesDao::findParentsLiesOfEleves(sql::Connection& c, const EleveFilterCriteria& criteres) const {
    // With classeId and sexe set, the subquery keeps the students that match both, and the outer
    // statement returns the links that name them. The condition holds the statement's only
    // placeholders, so its arguments bind in their own order. A parent linked to two of the
    // students comes out twice, once per link.
    const sql::Condition where = criteresCondition(criteres);
    QString sql = parentsLiesSql() +
                  QStringLiteral(" WHERE \"parents_eleves\".\"eleve_id\" IN (SELECT \"id\" FROM ") +
                  ElevesTable::info().quotedName();
    // Without criteria the subquery takes every student; a WHERE followed by nothing would be a
    // syntax error.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql();
    sql += QLatin1Char(')');
    std::vector<ParentLie> lies;
    for (const sql::ResultRow& row : c.query(sql, where.args()))
        lies.push_back({sql::mapRow<ParentRow>(row, ParentsTable::info().sqlName()),
                        sql::mapRow<ParentEleveRow>(row, ParentsElevesTable::info().sqlName())});
    return lies;
}

// Starts from an empty condition and joins one test per field present. The column names carry no
// table, which works because the condition is used only where eleves is the table being read.
sql::Condition ElevesDao::criteresCondition(const EleveFilterCriteria& criteres) {
    sql::Condition where;
    if (criteres.classeId)
        where = where && sql::eq(QStringLiteral("classe_id"), *criteres.classeId);
    if (criteres.statut)
        where = where && sql::eq(QStringLiteral("statut"), *criteres.statut);
    if (criteres.sexe)
        where = where && sql::eq(QStringLiteral("sexe"), *criteres.sexe);
    if (criteres.recherche) {
        // Every word typed, in any order, without case or accents: "moctar ma" finds Maïga Moctar.
        const QString mots = foldForSearch(criteres.recherche->simplified());
        // A text of blanks alone is empty once simplified and adds no condition, so it finds the
        // same students as no text at all. korvane_has_words is not built into SQLite: the
        // connection must have it registered before this runs.
        if (!mots.isEmpty())
            where = where &&
                    sql::Condition(
                        QStringLiteral("korvane_has_words(?, \"matricule\", \"nom\", \"prenoms\")"), {mots});
    }
    return where;
}

QCoro::Task<std::vector<EleveRow>> ElevesDao::rechercher(EleveFilterCriteria criteres) const {
    return db_->run([self = *this, criteres = std::move(criteres)](sql::Connection& c) {
        return self.rechercher(c, criteres);
    });
}
std::vector<EleveRow> ElevesDao::rechercher(sql::Connection& c, const EleveFilterCriteria& criteres) const {
    return c.select<ElevesTable>(criteresCondition(criteres), parNomPuisPrenoms());
}

QCoro::Task<std::vector<EleveRow>> ElevesDao::findByClasse(QString classeId) const {
    return db_->run([self = *this, classeId = std::move(classeId)](sql::Connection& c) {
        return self.findByClasse(c, classeId);
    });
}
std::vector<EleveRow> ElevesDao::findByClasse(sql::Connection& c, const QString& classeId) const {
    return c.select<ElevesTable>(sql::eq(QStringLiteral("classe_id"), classeId), parNomPuisPrenoms());
}

QCoro::Task<std::vector<EleveRow>> ElevesDao::findElevesSansClasse(QString etablissementId) const {
    return db_->run([self = *this, etablissementId = std::move(etablissementId)](sql::Connection& c) {
        return self.findElevesSansClasse(c, etablissementId);
    });
}
std::vector<EleveRow> ElevesDao::findElevesSansClasse(sql::Connection& c,
                                                      const QString& etablissementId) const {
    // The class is tested with IS NULL because in SQL a comparison with NULL by = is never true.
    // Students with the same nom come in no set order.
    return c.select<ElevesTable>(sql::eq(QStringLiteral("etablissement_id"), etablissementId) &&
                                     sql::isNull(QStringLiteral("classe_id")),
                                 {sql::asc(QStringLiteral("nom"))});
}

} // namespace korvane
