/*
 * Stores fee schedules with their lines, payments with their allocations, and a student's
 * scholarships and discounts. A schedule or payment saved whole is first turned into checked
 * column maps, then written by a static helper that both the task and the plain form share, inside
 * one transaction that replaces the child rows instead of merging them. Status and receipt-number
 * changes are partial updates that leave the other columns alone. Searches add one condition per
 * criterion given, and the reads for a list of ids go through parLots, which splits long lists
 * over several statements.
 */
#include "core/database/daos/frais_dao.h"

#include "core/database/daos/dao_support.h"

namespace korvane {

namespace {

// Serves schedules and payments alike: both tables have their key in a column named id.
sql::Condition parIdFrais(const QString& id) {
    return sql::eq(QStringLiteral("id"), id);
}

// Gives sql::in the bound values it takes, one per text, in list order and with duplicates kept.
std::vector<sql::SqlValue> valeurs(const QStringList& textes) {
    std::vector<sql::SqlValue> out;
    out.reserve(static_cast<std::size_t>(textes.size()));
    for (const QString& t : textes)
        out.emplace_back(t);
    return out;
}

} // namespace

// ---- fee schedules ----

QCoro::Task<qint64> FraisDao::upsertGrille(GrillesTarifairesTableCompanion grille) const {
    return db_->upsert(std::move(grille));
}
qint64 FraisDao::upsertGrille(sql::Connection& c, const GrillesTarifairesTableCompanion& grille) const {
    return c.upsert(grille);
}

// Replaces the whole set: a schedule with three lines, written with two, ends with two, and an
// empty list leaves it none. The delete comes first so that new lines may reuse the keys of the
// old ones under a plain Insert, which fails on a key already held. The transaction brings the old
// lines back if an insert fails.
void FraisDao::ecrireLignes(sql::Connection& c, const Lignes& lignes) {
    c.transaction([&](sql::Connection& c) {
        c.deleteWhere<GrillesLignesTable>(sql::eq(QStringLiteral("grille_id"), lignes.grilleId));
        c.insertAll(lignes.maps, sql::InsertMode::Insert);
    });
}

QCoro::Task<void> FraisDao::remplacerLignes(QString grilleId,
                                            std::vector<GrillesLignesTableCompanion> lignes) const {
    // The lines are checked before the job is queued, so a refused one stops the call with the
    // stored lines untouched. The job may borrow checked by reference because the coroutine awaits
    // it, which keeps the local alive until the job is done.
    const Lignes checked{std::move(grilleId), dao::checkedInsertMaps(lignes)};
    co_await db_->run([&checked](sql::Connection& c) { ecrireLignes(c, checked); });
}
void FraisDao::remplacerLignes(sql::Connection& c, const QString& grilleId,
                               const std::vector<GrillesLignesTableCompanion>& lignes) const {
    ecrireLignes(c, Lignes{grilleId, dao::checkedInsertMaps(lignes)});
}

// One transaction, so a refused line also undoes the schedule's upsert.
void FraisDao::ecrireGrille(sql::Connection& c, const sql::CheckedColumns& grille, const Lignes& lignes) {
    // The schedule goes in before its lines, which refer to it by grille_id. ecrireLignes opens
    // its own transaction inside this one.
    c.transaction([&](sql::Connection& c) {
        c.upsert(grille);
        ecrireLignes(c, lignes);
    });
}

QCoro::Task<void> FraisDao::enregistrerGrille(GrillesTarifairesTableCompanion grille,
                                              std::vector<GrillesLignesTableCompanion> lignes) const {
    // Schedule and lines are all checked before anything is written. The companion must carry its
    // id, since that is what selects the old lines to delete; the new lines keep the grille_id of
    // their own companions, which the caller sets to the same value.
    const sql::CheckedColumns map = dao::checkedMap(grille, true);
    const Lignes checked{grille.id.value(), dao::checkedInsertMaps(lignes)};
    co_await db_->run([&map, &checked](sql::Connection& c) { ecrireGrille(c, map, checked); });
}
void FraisDao::enregistrerGrille(sql::Connection& c, const GrillesTarifairesTableCompanion& grille,
                                 const std::vector<GrillesLignesTableCompanion>& lignes) const {
    const sql::CheckedColumns map = dao::checkedMap(grille, true);
    ecrireGrille(c, map, Lignes{grille.id.value(), dao::checkedInsertMaps(lignes)});
}

std::optional<GrilleTarifaireRow> FraisDao::findGrilleById(sql::Connection& c, const QString& id) const {
    return c.selectSingle<GrillesTarifairesTable>(parIdFrais(id));
}

// Lines go before the schedule they name, in one transaction, so a failure cannot leave the
// schedule stored without its lines. An unknown id deletes nothing.
void FraisDao::supprimerGrilleComplete(sql::Connection& c, const QString& id) const {
    c.transaction([&](sql::Connection& c) {
        c.deleteWhere<GrillesLignesTable>(sql::eq(QStringLiteral("grille_id"), id));
        c.deleteWhere<GrillesTarifairesTable>(parIdFrais(id));
    });
}

QCoro::Task<std::vector<GrilleTarifaireRow>>
FraisDao::listerGrilles(std::optional<QString> anneeAcademique) const {
    return db_->run([self = *this, anneeAcademique = std::move(anneeAcademique)](sql::Connection& c) {
        return self.listerGrilles(c, anneeAcademique);
    });
}
std::vector<GrilleTarifaireRow> FraisDao::listerGrilles(sql::Connection& c,
                                                        const std::optional<QString>& anneeAcademique) const {
    // Without a year, the active schedules of every year are listed; archived ones are left out in
    // both cases.
    sql::Condition where;
    if (anneeAcademique)
        where = sql::eq(QStringLiteral("annee_academique"), *anneeAcademique);
    where = where && sql::eq(QStringLiteral("actif"), true);
    return c.select<GrillesTarifairesTable>(where, {sql::asc(QStringLiteral("classe_id"))});
}

QCoro::Task<std::vector<GrilleLigneRow>> FraisDao::findLignesGrille(QString grilleId) const {
    return db_->run([self = *this, grilleId = std::move(grilleId)](sql::Connection& c) {
        return self.findLignesGrille(c, grilleId);
    });
}
std::vector<GrilleLigneRow> FraisDao::findLignesGrille(sql::Connection& c, const QString& grilleId) const {
    return c.select<GrillesLignesTable>(sql::eq(QStringLiteral("grille_id"), grilleId),
                                        {sql::asc(QStringLiteral("ordre"))});
}

// ---- payments ----

FraisDao::Paiement
FraisDao::checkedPaiement(const PaiementsTableCompanion& paiement,
                          const std::vector<ImputationsPaiementsTableCompanion>& imputations) {
    // The id is copied out beside the checked map because ecrirePaiement needs it to find the old
    // allocations. It stays empty when the companion has none, and the delete is then skipped.
    Paiement p;
    p.paiement = dao::checkedMap(paiement, true);
    if (paiement.id.present())
        p.id = paiement.id.value();
    p.imputations = dao::checkedInsertMaps(imputations);
    return p;
}

// Saving a payment again replaces its allocations: three stored and two given leave two. The
// allocations are inserted with the paiement_id of their own companions, so the caller must set it
// to this payment's id. If one is refused, the payment's upsert and the delete are undone with it.
void FraisDao::ecrirePaiement(sql::Connection& c, const Paiement& paiement) {
    c.transaction([&](sql::Connection& c) {
        c.upsert(*paiement.paiement);
        if (paiement.id)
            c.deleteWhere<ImputationsPaiementsTable>(sql::eq(QStringLiteral("paiement_id"), *paiement.id));
        c.insertAll(paiement.imputations, sql::InsertMode::Insert);
    });
}

QCoro::Task<void>
FraisDao::enregistrerPaiementComplet(PaiementsTableCompanion paiement,
                                     std::vector<ImputationsPaiementsTableCompanion> imputations) const {
    // Checked on the caller's side, so invalid data never reaches the worker; the await keeps the
    // local that the job borrows alive.
    const Paiement checked = checkedPaiement(paiement, imputations);
    co_await db_->run([&checked](sql::Connection& c) { ecrirePaiement(c, checked); });
}
void FraisDao::enregistrerPaiementComplet(
    sql::Connection& c, const PaiementsTableCompanion& paiement,
    const std::vector<ImputationsPaiementsTableCompanion>& imputations) const {
    ecrirePaiement(c, checkedPaiement(paiement, imputations));
}

void FraisDao::supprimerPaiementComplet(sql::Connection& c, const QString& id) const {
    // The allocations go with the payment or not at all, so none is left naming a payment that is
    // gone.
    c.transaction([&](sql::Connection& c) {
        c.deleteWhere<ImputationsPaiementsTable>(sql::eq(QStringLiteral("paiement_id"), id));
        c.deleteWhere<PaiementsTable>(parIdFrais(id));
    });
}

QCoro::Task<std::vector<PaiementRow>> FraisDao::rechercherPaiements(PaiementFilterCriteria criteres) const {
    return db_->run([self = *this, criteres = std::move(criteres)](sql::Connection& c) {
        return self.rechercherPaiements(c, criteres);
    });
}
std::vector<PaiementRow> FraisDao::rechercherPaiements(sql::Connection& c,
                                                       const PaiementFilterCriteria& criteres) const {
    // Each criterion narrows the search and none is required: with all of them absent, every
    // payment is returned, the latest date first.
    sql::Condition where;
    if (criteres.eleveId)
        where = where && sql::eq(QStringLiteral("eleve_id"), *criteres.eleveId);
    if (criteres.anneeAcademique)
        where = where && sql::eq(QStringLiteral("annee_academique"), *criteres.anneeAcademique);
    // An empty list counts as no criterion, as an absent one does. Passed on to sql::in, it would
    // leave no mode to match and the search would find nothing. The statuses below follow the same
    // rule.
    if (criteres.modes && !criteres.modes->isEmpty())
        where = where && sql::in(QStringLiteral("mode"), valeurs(*criteres.modes));
    if (criteres.statuts && !criteres.statuts->isEmpty())
        where = where && sql::in(QStringLiteral("statut"), valeurs(*criteres.statuts));
    // Both bounds are included: with dateDebut equal to dateFin, a payment dated exactly then is
    // still found. Either bound may be given alone.
    if (criteres.dateDebut)
        where = where && sql::ge(QStringLiteral("date_paiement"), *criteres.dateDebut);
    if (criteres.dateFin)
        where = where && sql::le(QStringLiteral("date_paiement"), *criteres.dateFin);
    return c.select<PaiementsTable>(where, {sql::desc(QStringLiteral("date_paiement"))});
}

QCoro::Task<std::vector<PaiementRow>> FraisDao::findPaiementsEleve(QString eleveId,
                                                                   QString anneeAcademique) const {
    // Modes, statuses and dates stay unset, so the student's payments for the year come back
    // whatever their status, cancelled ones included. A caller that adds them up must sort them
    // out by statut itself.
    PaiementFilterCriteria criteres;
    criteres.eleveId = std::move(eleveId);
    criteres.anneeAcademique = std::move(anneeAcademique);
    return rechercherPaiements(std::move(criteres));
}
std::vector<PaiementRow> FraisDao::findPaiementsEleve(sql::Connection& c, const QString& eleveId,
                                                      const QString& anneeAcademique) const {
    PaiementFilterCriteria criteres;
    criteres.eleveId = eleveId;
    criteres.anneeAcademique = anneeAcademique;
    return rechercherPaiements(c, criteres);
}

QCoro::Task<std::vector<ImputationPaiementRow>> FraisDao::findImputationsPaiement(QString paiementId) const {
    return db_->run([self = *this, paiementId = std::move(paiementId)](sql::Connection& c) {
        return self.findImputationsPaiement(c, paiementId);
    });
}
std::vector<ImputationPaiementRow> FraisDao::findImputationsPaiement(sql::Connection& c,
                                                                     const QString& paiementId) const {
    return c.select<ImputationsPaiementsTable>(sql::eq(QStringLiteral("paiement_id"), paiementId),
                                               {sql::asc(QStringLiteral("ordre"))});
}

namespace {

// Bound values stay well under SQLite's limit on parameters.
constexpr qsizetype kParLot = 500;

// Reads the child rows of many parents by runs of kParLot ids. With 1200 ids, debut takes 0, 500
// and 1000, and the last statement binds the 200 that remain; an empty list runs no statement. An
// id listed twice gives its rows once if both fall in the same run and twice if they fall in
// different ones, so callers pass distinct ids.
template <typename Table>
std::vector<typename Table::Row> parLots(sql::Connection& c, const QString& colonne, const QStringList& ids) {
    std::vector<typename Table::Row> rows;
    for (qsizetype debut = 0; debut < ids.size(); debut += kParLot) {
        // The sort holds within one run only. Rows of the same id still stay together and follow
        // ordre, which is what a caller can rely on; the ids themselves are not sorted over the
        // whole result. Table must have an ordre column.
        auto lot = c.select<Table>(sql::in(colonne, valeurs(ids.mid(debut, kParLot))),
                                   {sql::asc(colonne), sql::asc(QStringLiteral("ordre"))});
        rows.insert(rows.end(), std::make_move_iterator(lot.begin()), std::make_move_iterator(lot.end()));
    }
    return rows;
}

} // namespace

// Same rows as findImputationsPaiement gives for each payment, read with far fewer statements. A
// payment without allocations simply has no row in the result.
std::vector<ImputationPaiementRow> FraisDao::findImputationsPaiements(sql::Connection& c,
                                                                      const QStringList& paiementIds) const {
    return parLots<ImputationsPaiementsTable>(c, QStringLiteral("paiement_id"), paiementIds);
}

std::vector<GrilleLigneRow> FraisDao::findLignesGrilles(sql::Connection& c,
                                                        const QStringList& grilleIds) const {
    return parLots<GrillesLignesTable>(c, QStringLiteral("grille_id"), grilleIds);
}

QCoro::Task<std::optional<PaiementRow>> FraisDao::findPaiementById(QString id) const {
    return db_->run(
        [self = *this, id = std::move(id)](sql::Connection& c) { return self.findPaiementById(c, id); });
}
std::optional<PaiementRow> FraisDao::findPaiementById(sql::Connection& c, const QString& id) const {
    return c.selectSingle<PaiementsTable>(parIdFrais(id));
}

// Builds the update that both forms of mettreAJourStatutPaiement run. Cancelling with a date and a
// reason writes statut, those two columns and updated_at, and nothing else. An absent argument
// means "leave as it is", so this cannot be used to empty a column.
PaiementsTableCompanion FraisDao::changementStatut(const QString& statut,
                                                   const std::optional<QDateTime>& dateValidation,
                                                   const std::optional<QString>& validePar,
                                                   const std::optional<QDateTime>& dateAnnulation,
                                                   const std::optional<QString>& motifAnnulation) {
    // Only the columns given: cancelling a validated payment keeps who validated it and when.
    PaiementsTableCompanion change;
    change.statut = statut;
    if (dateValidation)
        change.dateValidation = dateValidation;
    if (validePar)
        change.validePar = validePar;
    if (dateAnnulation)
        change.dateAnnulation = dateAnnulation;
    if (motifAnnulation)
        change.motifAnnulation = motifAnnulation;
    change.updatedAt = dao::maintenant();
    return change;
}

// Replaces the number and the time stamp alone, so a status changed in the meantime is not
// overwritten.
PaiementsTableCompanion FraisDao::changementNumeroRecu(const QString& numeroRecu) {
    PaiementsTableCompanion change;
    change.numeroRecu = numeroRecu;
    change.updatedAt = dao::maintenant();
    return change;
}

// The old number is part of the condition, so the change is made only while the payment still
// carries it. If "A" is replaced by "B", a second call that expects "A" matches no row and returns
// 0, and "B" stays. A caller reads 0 as an unknown payment or a number already replaced.
QCoro::Task<qint64> FraisDao::remplacerNumeroRecu(QString id, QString provisoire, QString numeroRecu) const {
    return db_->update(changementNumeroRecu(numeroRecu),
                       parIdFrais(id) && sql::eq(QStringLiteral("numero_recu"), provisoire));
}
qint64 FraisDao::remplacerNumeroRecu(sql::Connection& c, const QString& id, const QString& provisoire,
                                     const QString& numeroRecu) const {
    return c.update(changementNumeroRecu(numeroRecu),
                    parIdFrais(id) && sql::eq(QStringLiteral("numero_recu"), provisoire));
}

// Looks across all payments, whatever their student, year or status; the result is empty when none
// carries the number.
std::optional<PaiementRow> FraisDao::findPaiementParNumeroRecu(sql::Connection& c,
                                                               const QString& numeroRecu) const {
    return c.selectSingle<PaiementsTable>(sql::eq(QStringLiteral("numero_recu"), numeroRecu));
}

QCoro::Task<qint64> FraisDao::mettreAJourStatutPaiement(QString id, QString statut,
                                                        std::optional<QDateTime> dateValidation,
                                                        std::optional<QString> validePar,
                                                        std::optional<QDateTime> dateAnnulation,
                                                        std::optional<QString> motifAnnulation) const {
    // The change is built during the call, so updated_at is taken then and not when the worker
    // gets to the job. The condition is the id alone: the status the payment had before is not
    // tested, and a caller that allows only some transitions checks them first.
    return db_->update(changementStatut(statut, dateValidation, validePar, dateAnnulation, motifAnnulation),
                       parIdFrais(id));
}
qint64 FraisDao::mettreAJourStatutPaiement(sql::Connection& c, const QString& id, const QString& statut,
                                           const std::optional<QDateTime>& dateValidation,
                                           const std::optional<QString>& validePar,
                                           const std::optional<QDateTime>& dateAnnulation,
                                           const std::optional<QString>& motifAnnulation) const {
    return c.update(changementStatut(statut, dateValidation, validePar, dateAnnulation, motifAnnulation),
                    parIdFrais(id));
}

// ---- scholarships and discounts ----

QCoro::Task<std::vector<BourseRemiseRow>>
FraisDao::findBoursesRemises(QString eleveId, QString anneeAcademique, QString categorie) const {
    return db_->run([self = *this, eleveId = std::move(eleveId), anneeAcademique = std::move(anneeAcademique),
                     categorie = std::move(categorie)](sql::Connection& c) {
        return self.findBoursesRemises(c, eleveId, anneeAcademique, categorie);
    });
}
std::vector<BourseRemiseRow> FraisDao::findBoursesRemises(sql::Connection& c, const QString& eleveId,
                                                          const QString& anneeAcademique,
                                                          const QString& categorie) const {
    // All four conditions must hold, so a row that was switched off is not returned. The newest
    // comes first, which matters to a caller that uses only the first row.
    return c.select<BoursesRemisesTable>(sql::eq(QStringLiteral("eleve_id"), eleveId) &&
                                             sql::eq(QStringLiteral("annee_academique"), anneeAcademique) &&
                                             sql::eq(QStringLiteral("actif"), true) &&
                                             sql::eq(QStringLiteral("categorie"), categorie),
                                         {sql::desc(QStringLiteral("created_at"))});
}

// Clears everything the student has for the year, every category and inactive rows included, then
// stores the list given; an empty list just clears. The delete and the inserts share no
// transaction here, so a caller that needs them to stand or fall together opens one around the
// call.
int FraisDao::remplacerBoursesRemises(sql::Connection& c, const QString& eleveId,
                                      const QString& anneeAcademique,
                                      const std::vector<BoursesRemisesTableCompanion>& aides) const {
    c.deleteWhere<BoursesRemisesTable>(sql::eq(QStringLiteral("eleve_id"), eleveId) &&
                                       sql::eq(QStringLiteral("annee_academique"), anneeAcademique));
    int ecartees = 0;
    for (const BoursesRemisesTableCompanion& aide : aides) {
        // Each row has its own transaction, so one refused by the database is undone alone and the
        // loop goes on: of three rows with the second refused, two are stored and the result is 1.
        // InsertOrReplace lets a row take the place of one that holds the same key, so a key
        // listed twice keeps the later row and is not counted as left out.
        try {
            c.transaction([&aide](sql::Connection& s) { s.insert(aide, sql::InsertMode::InsertOrReplace); });
        } catch (const sql::SqlException&) {
            // Only SQL errors are counted; an exception of another type leaves the loop and
            // reaches the caller.
            ++ecartees;
        }
    }
    return ecartees;
}

} // namespace korvane
