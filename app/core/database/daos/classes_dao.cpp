/*
 * Reads and writes the classes of the local store and keeps their head count, effectif_actuel, in
 * step with the students' moves. Forms without a Connection hand their work to the database object
 * as a task; forms given one run on it directly, so they can join a caller's job or transaction.
 * Student moves go through moveStudent, which compares the student's class before and after the
 * write and lets followMove shift the counts. Counts sent by the service are first corrected by
 * countsAhead, which works out from the sync queue the moves the service does not hold yet. A
 * caller that may need to undo a change takes lireEtat beforehand and hands it to retablir.
 */
#include "core/database/daos/classes_dao.h"

#include "core/database/daos/dao_support.h"
#include "core/database/daos/sync_queue_dao.h"

#include <nlohmann/json.hpp>

#include <set>

namespace korvane {

namespace {

// Built on the first call and shared afterwards; findAll and rechercher both use it, so their
// lists come in the same order.
const sql::OrderBy& parNiveauPuisNom() {
    static const sql::OrderBy order{sql::asc(QStringLiteral("niveau")), sql::asc(QStringLiteral("nom"))};
    return order;
}

sql::Condition parIdClasse(const QString& id) {
    return sql::eq(QStringLiteral("id"), id);
}

// No row means the student is not stored, while a row holding null means he is stored without a
// class. lireEtat and countsAhead treat the two cases differently.
const QString& classeDeLEleve() {
    static const QString requete = QStringLiteral("SELECT \"classe_id\" FROM \"eleves\" WHERE \"id\" = ?");
    return requete;
}

// Keeps a null class apart from a text, so that two places can be compared with a plain == on the
// optionals.
std::optional<QString> classeLue(const sql::SqlValue& v) {
    if (v.isNull())
        return std::nullopt;
    return sql::storedToText(v);
}

} // namespace

// Writes the head count just as the companion carries it; write is the form that corrects or
// preserves it.
QCoro::Task<qint64> ClassesDao::upsert(ClassesTableCompanion classe) const {
    return db_->upsert(std::move(classe));
}
qint64 ClassesDao::upsert(sql::Connection& c, const ClassesTableCompanion& classe) const {
    return c.upsert(classe);
}

// The companion must carry its id. A count from the service is adjusted by the moves still queued;
// otherwise the count already stored wins over the companion's, because moves have been shifting
// it there. A class not stored yet keeps the companion's own count.
qint64 ClassesDao::write(sql::Connection& c, ClassesTableCompanion classe, HeadCount count) const {
    if (count == HeadCount::service)
        return writeFromService(c, std::move(classe), countsAhead(c));
    if (const std::optional<ClasseRow> held = findById(c, classe.id.value()))
        classe.effectifActuel = held->effectifActuel();
    return c.upsert(classe);
}

// Takes the corrections as an argument so that one reading of the queue can serve several classes.
qint64 ClassesDao::writeFromService(sql::Connection& c, ClassesTableCompanion classe,
                                    const std::map<QString, qint64>& ahead) const {
    // An unset count is taken as 0, and the sum never goes below 0: 24 counted with +2 ahead is
    // written as 26, 0 counted with -1 ahead stays 0.
    const qint64 counted = classe.effectifActuel.present() ? classe.effectifActuel.value() : 0;
    const auto plus = ahead.find(classe.id.value());
    classe.effectifActuel = std::max<qint64>(0, counted + (plus == ahead.end() ? 0 : plus->second));
    return c.upsert(classe);
}

// Gives, by class id, how far the store's head count is ahead of the service's. For each student
// with a queued change, the class the service still has him in is compared with the one the store
// has him in now.
std::map<QString, qint64> ClassesDao::countsAhead(sql::Connection& c) {
    std::map<QString, qint64> ahead;
    std::set<QString> seen;
    for (const SyncQueueRow& row : SyncQueueDao::notYetHeld(c, QStringLiteral("eleve"))) {
        // A student counts once: the first row that tells where the service puts him settles it,
        // and his further rows would only repeat the same move.
        if (seen.count(row.entityId()))
            continue;
        // An enrolment the service may not hold yet: the service puts him in no class.
        std::optional<QString> servicePuts;
        if (row.operation() != QLatin1String("create")) {
            if (!row.heldBefore())
                continue;
            // Parsing without exceptions turns malformed text into a value that is not an object,
            // so the test below skips that row instead of the whole count failing.
            const auto before = nlohmann::ordered_json::parse(row.heldBefore()->toStdString(), nullptr, false);
            // A change that held nothing of the student's class (he was not stored, or it set
            // other fields only): a later one may.
            if (!before.is_object() || !before.contains("classeId"))
                continue;
            const auto& service = before["classeId"];
            // A classeId that is present but null leaves servicePuts empty: the service has the
            // student in no class.
            if (service.is_string())
                servicePuts = QString::fromStdString(service.get<std::string>());
        }
        // Marked only now, after the skips above, so that a row telling nothing about the class
        // does not hide a later one that does.
        seen.insert(row.entityId());
        const auto rows = c.query(classeDeLEleve(), {row.entityId()});
        if (rows.empty())
            continue;
        const std::optional<QString> storePuts = classeLue(rows.front().at(0));
        if (servicePuts == storePuts)
            continue;
        // A student queued from A to B gives A -1 and B +1, so service counts of 30 and 12 are
        // stored as 29 and 13. A new student placed in B gives only B +1.
        if (servicePuts)
            --ahead[*servicePuts];
        if (storePuts)
            ++ahead[*storePuts];
    }
    return ahead;
}

QCoro::Task<std::optional<ClasseRow>> ClassesDao::findById(QString id) const {
    // The job holds its own copy of the DAO and of the id, so it does not depend on the caller's
    // objects lasting until it runs.
    return db_->run([self = *this, id = std::move(id)](sql::Connection& c) { return self.findById(c, id); });
}
std::optional<ClasseRow> ClassesDao::findById(sql::Connection& c, const QString& id) const {
    return c.selectSingle<ClassesTable>(parIdClasse(id));
}

QCoro::Task<qint64> ClassesDao::deleteById(QString id) const {
    return db_->run(
        [self = *this, id = std::move(id)](sql::Connection& c) { return self.deleteById(c, id); });
}
qint64 ClassesDao::deleteById(sql::Connection& c, const QString& id) const {
    return c.deleteWhere<ClassesTable>(parIdClasse(id));
}

QCoro::Task<std::vector<ClasseRow>> ClassesDao::findAll() const {
    return db_->run([self = *this](sql::Connection& c) { return self.findAll(c); });
}
std::vector<ClasseRow> ClassesDao::findAll(sql::Connection& c) const {
    return c.select<ClassesTable>(sql::eq(QStringLiteral("actif"), true), parNiveauPuisNom());
}

QCoro::Task<std::vector<ClasseRow>> ClassesDao::rechercher(ClasseFilterCriteria criteres) const {
    return db_->run([self = *this, criteres = std::move(criteres)](sql::Connection& c) {
        return self.rechercher(c, criteres);
    });
}
std::vector<ClasseRow> ClassesDao::rechercher(sql::Connection& c,
                                              const ClasseFilterCriteria& criteres) const {
    // Criteria are joined with AND and an unset one adds nothing. With actif unset, deactivated
    // classes are listed too, unlike in findAll.
    sql::Condition where;
    if (criteres.recherche) {
        const QString texte = criteres.recherche->trimmed();
        // A search text made only of spaces counts as no search.
        if (!texte.isEmpty())
            where = where && sql::like(QStringLiteral("nom"), QLatin1Char('%') + texte + QLatin1Char('%'));
    }
    if (criteres.niveau)
        where = where && sql::eq(QStringLiteral("niveau"), *criteres.niveau);
    if (criteres.anneeAcademique)
        where = where && sql::eq(QStringLiteral("annee_academique"), *criteres.anneeAcademique);
    if (criteres.actif)
        where = where && sql::eq(QStringLiteral("actif"), *criteres.actif);
    return c.select<ClassesTable>(where, parNiveauPuisNom());
}

QCoro::Task<void> ClassesDao::affecterEleves(QString classeId, QStringList eleveIds) const {
    // This function is not a coroutine itself, so an empty one is called to give a finished task,
    // and no job is sent to the database for nothing.
    if (eleveIds.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    return db_->run([self = *this, classeId = std::move(classeId), eleveIds = std::move(eleveIds)](
                        sql::Connection& c) { self.affecterEleves(c, classeId, eleveIds); });
}
void ClassesDao::affecterEleves(sql::Connection& c, const QString& classeId,
                                const QStringList& eleveIds) const {
    deplacer(c, eleveIds, classeId);
}

QCoro::Task<void> ClassesDao::desaffecterEleves(QString classeId, QStringList eleveIds) const {
    if (eleveIds.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    return db_->run([self = *this, classeId = std::move(classeId), eleveIds = std::move(eleveIds)](
                        sql::Connection& c) { self.desaffecterEleves(c, classeId, eleveIds); });
}
void ClassesDao::desaffecterEleves(sql::Connection& c, const QString& classeId,
                                   const QStringList& eleveIds) const {
    deplacer(c, eleveIds, std::nullopt);
}

// The store may hold only some of a class's students: each head count moves by the students this
// move takes in or out, never recounted from the store.
void ClassesDao::deplacer(sql::Connection& c, const QStringList& eleveIds,
                          const std::optional<QString>& destination) const {
    if (eleveIds.isEmpty())
        return;
    // One transaction covers the whole list, so students and head counts change together or not at
    // all.
    c.transaction([&](sql::Connection& c) {
        ElevesTableCompanion move;
        move.classeId = destination;
        move.updatedAt = dao::maintenant();
        const sql::CheckedColumns map = dao::checkedMap(move, false);
        // An id listed twice does no harm: on its second pass the student is already at the
        // destination, so the counts stay put.
        for (const QString& id : eleveIds)
            moveStudent(c, id, [&] { c.update(map, parIdClasse(id)); });
    });
}

QCoro::Task<qint64> ClassesDao::countElevesByClasse(QString classeId) const {
    return db_->run([self = *this, classeId = std::move(classeId)](sql::Connection& c) {
        return self.countElevesByClasse(c, classeId);
    });
}
qint64 ClassesDao::countElevesByClasse(sql::Connection& c, const QString& classeId) const {
    // Counts the students stored here, which may be fewer than the class's effectif_actuel.
    const sql::SqlValue n =
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM \"eleves\" WHERE \"classe_id\" = ?"), {classeId});
    return n.isInteger() ? n.integer() : 0;
}

// The place is read on both sides of the write, so the counts follow what the write really did. A
// student who is not stored has no place before or after, and no count moves. The write and the
// counts are separate statements: call it inside a transaction, as deplacer and retablir do.
void ClassesDao::moveStudent(sql::Connection& c, const QString& eleveId, const std::function<void()>& write) {
    const auto place = [&c, &eleveId]() -> std::optional<QString> {
        const auto rows = c.query(classeDeLEleve(), {eleveId});
        return rows.empty() ? std::nullopt : classeLue(rows.front().at(0));
    };
    const std::optional<QString> from = place();
    write();
    followMove(c, from, place());
}

void ClassesDao::followMove(sql::Connection& c, const std::optional<QString>& from,
                           const std::optional<QString>& to) {
    if (from == to)
        return;
    // An empty class id is treated like no class. The shift is computed in SQL from the stored
    // value and stops at 0; a class that is not stored matches no row.
    const auto suivre = [&c](const std::optional<QString>& classe, qint64 ecart) {
        if (!classe || classe->isEmpty())
            return;
        c.execute(QStringLiteral("UPDATE \"classes\" SET \"effectif_actuel\" = MAX(0, \"effectif_actuel\" + ?) "
                                 "WHERE \"id\" = ?"),
                  {ecart, *classe});
        ClassesTableCompanion quand;
        quand.updatedAt = dao::maintenant();
        c.update(quand, parIdClasse(*classe));
    };
    suivre(from, -1);
    suivre(to, 1);
}

// Sets the count outright, whatever was stored, where followMove shifts it by one.
QCoro::Task<qint64> ClassesDao::updateEffectifActuel(QString classeId, qint64 effectif) const {
    ClassesTableCompanion change;
    change.effectifActuel = effectif;
    change.updatedAt = dao::maintenant();
    return db_->update(std::move(change), parIdClasse(classeId));
}
qint64 ClassesDao::updateEffectifActuel(sql::Connection& c, const QString& classeId, qint64 effectif) const {
    ClassesTableCompanion change;
    change.effectifActuel = effectif;
    change.updatedAt = dao::maintenant();
    return c.update(change, parIdClasse(classeId));
}

// The row stays and only its flag changes, so findAll stops listing the class while findById still
// gives it.
QCoro::Task<qint64> ClassesDao::desactiver(QString id) const {
    ClassesTableCompanion change;
    change.actif = false;
    change.updatedAt = dao::maintenant();
    return db_->update(std::move(change), parIdClasse(id));
}
qint64 ClassesDao::desactiver(sql::Connection& c, const QString& id) const {
    ClassesTableCompanion change;
    change.actif = false;
    change.updatedAt = dao::maintenant();
    return c.update(change, parIdClasse(id));
}

QCoro::Task<EtatClasse> ClassesDao::lireEtat(QString classeId, QStringList eleveIds) const {
    return db_->run([self = *this, classeId = std::move(classeId), eleveIds = std::move(eleveIds)](
                        sql::Connection& c) { return self.lireEtat(c, classeId, eleveIds); });
}
// A snapshot for retablir, to be taken before the change. actif stays empty when the class is not
// stored, and students not stored are left out; a student without a class is kept with an empty
// one, so that he can be put back in none.
EtatClasse ClassesDao::lireEtat(sql::Connection& c, const QString& classeId,
                                const QStringList& eleveIds) const {
    EtatClasse etat{.classeId = classeId};
    if (const auto classe = findById(c, classeId))
        etat.actif = classe->actif();
    for (const QString& id : eleveIds) {
        const auto rows = c.query(classeDeLEleve(), {id});
        if (!rows.empty())
            etat.classesDesEleves.emplace_back(id, classeLue(rows.front().at(0)));
    }
    return etat;
}

QCoro::Task<void> ClassesDao::retablir(EtatClasse etat) const {
    return db_->run([self = *this, etat = std::move(etat)](sql::Connection& c) { self.retablir(c, etat); });
}
void ClassesDao::retablir(sql::Connection& c, const EtatClasse& etat) const {
    c.transaction([&](sql::Connection& c) {
        // Tests whether a state was recorded, not whether it was active: a recorded false is
        // restored as well.
        if (etat.actif) {
            ClassesTableCompanion change;
            change.actif = *etat.actif;
            change.updatedAt = dao::maintenant();
            c.update(change, parIdClasse(etat.classeId));
        }
        for (const auto& [eleveId, classe] : etat.classesDesEleves) {
            ElevesTableCompanion retour;
            retour.classeId = classe;
            retour.updatedAt = dao::maintenant();
            // Going through moveStudent brings the counts back too: after a move from A to B left
            // them at 29 and 13, the return gives 30 and 12. The snapshot therefore holds no
            // counts.
            moveStudent(c, eleveId, [&] { c.update(dao::checkedMap(retour, false), parIdClasse(eleveId)); });
        }
    });
}

} // namespace korvane
