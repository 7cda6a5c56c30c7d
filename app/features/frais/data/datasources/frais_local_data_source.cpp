/*
 * Stores fee grids and payments, with their lines and allocations, in the local database, and
 * reads them back along with scholarships, discounts and a student's class. Writes go through a
 * transaction, so a record and its parts change together. Lists are read in two steps, the parent
 * rows and then all their children in one query, and assembled by id. Where a method takes
 * `garder`, it is asked inside the transaction whether the stored copy must stay; `aussi` adds the
 * caller's own writes to the same transaction.
 */
#include "features/frais/data/datasources/frais_local_data_source.h"

#include "features/frais/data/models/bourse_remise_mapper.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"

#include <QHash>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

// Each line is written with its grid's id, the key by which hydraterGrilles later finds its lines
// again.
std::vector<GrillesLignesTableCompanion> lignesCompanions(const GrilleTarifaire& grille) {
    std::vector<GrillesLignesTableCompanion> lignes;
    lignes.reserve(grille.lignes.size());
    for (const LigneTarifaire& ligne : grille.lignes)
        lignes.push_back(LigneTarifaireEntityMapper::toCompanion(ligne, grille.id));
    return lignes;
}

// Meant for a single grid: it runs one query for the lines of that row. Lists go through
// hydraterGrilles, which would otherwise need a query per grid.
GrilleTarifaire hydraterGrille(const FraisDao& dao, sql::Connection& c, const GrilleTarifaireRow& row) {
    std::vector<LigneTarifaire> lignes;
    for (const GrilleLigneRow& ligne : dao.findLignesGrille(c, row.id()))
        lignes.push_back(GrilleLigneRowMapper::toEntity(ligne));
    return GrilleTarifaireRowMapper::toEntity(row, std::move(lignes));
}

// Two queries serve any number of payments, and the order of rows is kept. With rows P1 and P2 and
// two allocations for P1, P1 gets both and P2 an empty list.
std::vector<Paiement> hydraterPaiements(const FraisDao& dao, sql::Connection& c,
                                        const std::vector<PaiementRow>& rows) {
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const PaiementRow& row : rows)
        ids.push_back(row.id());
    QHash<QString, std::vector<AllocationPaiement>> parPaiement;
    for (const ImputationPaiementRow& imputation : dao.findImputationsPaiements(c, ids))
        parPaiement[imputation.paiementId()].push_back(ImputationRowMapper::toEntity(imputation));
    std::vector<Paiement> paiements;
    paiements.reserve(rows.size());
    // take moves the allocations out of the hash and gives an empty vector for an unknown id. An
    // id must therefore appear only once in rows, or its second payment would come out without
    // allocations.
    for (const PaiementRow& row : rows)
        paiements.push_back(PaiementRowMapper::toEntity(row, parPaiement.take(row.id())));
    return paiements;
}

// Same scheme as hydraterPaiements: the grids keep the order of rows, and the lines of a grid the
// order in which the DAO returned them.
std::vector<GrilleTarifaire> hydraterGrilles(const FraisDao& dao, sql::Connection& c,
                                             const std::vector<GrilleTarifaireRow>& rows) {
    QStringList ids;
    for (const GrilleTarifaireRow& row : rows)
        ids.push_back(row.id());
    QHash<QString, std::vector<LigneTarifaire>> parGrille;
    for (const GrilleLigneRow& ligne : dao.findLignesGrilles(c, ids))
        parGrille[ligne.grilleId()].push_back(GrilleLigneRowMapper::toEntity(ligne));
    std::vector<GrilleTarifaire> grilles;
    grilles.reserve(rows.size());
    for (const GrilleTarifaireRow& row : rows)
        grilles.push_back(GrilleTarifaireRowMapper::toEntity(row, parGrille.take(row.id())));
    return grilles;
}

// Whether `garder` keeps the store's copy of a record, by its type and id (or the id it replaces).
bool gardeLocale(const SyncQueueDao::KeepLocal& garder, sql::Connection& c, const QString& type,
                 const QString& id, const std::optional<QString>& remplace = {}) {
    // An empty function means nothing is protected. Otherwise either id is enough to keep the
    // stored copy: when "g9" replaces "tmp1", "tmp1" is asked about only if the answer for "g9"
    // was no.
    if (!garder)
        return false;
    return garder(c, SyncQueueDao::recordKey(type, id)) ||
           (remplace && *remplace != id && garder(c, SyncQueueDao::recordKey(type, *remplace)));
}

// These texts are part of the keys `garder` is asked about, so changing one changes which records
// it recognises.
const QString typeGrille = QStringLiteral("grille");
const QString typePaiement = QStringLiteral("paiement");

} // namespace

// The DAOs are built from *database_, so the pointer must not be null, and the class must declare
// database_ before them: members are initialised in order of declaration.
FraisLocalDataSourceImpl::FraisLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , dao_(*database_)
    , elevesDao_(*database_) {}

// Saves one grid, with `remplace` naming the id it was stored under before, if any. When "g9"
// replaces "tmp1", the old grid is deleted and the new one written in the same transaction, so a
// failure cannot leave the store with neither.
QCoro::Task<void> FraisLocalDataSourceImpl::cacherGrille(GrilleTarifaire grille, MemeTransaction aussi,
                                                         std::optional<QString> remplace,
                                                         SyncQueueDao::KeepLocal garder) {
    // The local copy of the shared pointer keeps the database open across the wait, even if this
    // data source is destroyed meanwhile. The other methods that use the database directly do the
    // same.
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited1 =
        db->transaction([dao, grille = std::move(grille), aussi = std::move(aussi),
                         remplace = std::move(remplace), garder = std::move(garder)](sql::Connection& c) {
            if (!gardeLocale(garder, c, typeGrille, grille.id, remplace)) {
                // With an unchanged id nothing is deleted beforehand; enregistrerGrille alone
                // handles the existing grid.
                if (remplace && *remplace != grille.id)
                    dao.supprimerGrilleComplete(c, *remplace);
                dao.enregistrerGrille(c, GrilleTarifaireEntityMapper::toCompanion(grille),
                                      lignesCompanions(grille));
            }
            // Runs even when `garder` kept the stored grid, so the caller's own writes are not
            // lost with the skipped one. If it throws, the grid's changes are undone too.
            if (aussi)
                aussi(c);
        });
    co_await std::move(awaited1);
}

// One transaction covers the whole list, so a failure on one grid stores none of them. Grids kept
// by `garder` are skipped one by one, and stored grids missing from the list are left alone.
QCoro::Task<void> FraisLocalDataSourceImpl::cacherGrilles(std::vector<GrilleTarifaire> grilles,
                                                          SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited2 =
        db->transaction([dao, grilles = std::move(grilles), garder = std::move(garder)](sql::Connection& c) {
            for (const GrilleTarifaire& grille : grilles) {
                if (gardeLocale(garder, c, typeGrille, grille.id))
                    continue;
                dao.enregistrerGrille(c, GrilleTarifaireEntityMapper::toCompanion(grille),
                                      lignesCompanions(grille));
            }
        });
    co_await std::move(awaited2);
}

QCoro::Task<std::optional<GrilleTarifaire>> FraisLocalDataSourceImpl::obtenirGrille(QString id) {
    auto db = database_;
    const FraisDao dao = dao_;
    // The return type is spelled out because the two returns, std::nullopt and a grid, would not
    // deduce to the same type.
    auto awaited3 = db->run([dao, id = std::move(id)](sql::Connection& c) -> std::optional<GrilleTarifaire> {
        const auto row = dao.findGrilleById(c, id);
        if (!row)
            return std::nullopt;
        return hydraterGrille(dao, c, *row);
    });
    co_return co_await std::move(awaited3);
}

QCoro::Task<void> FraisLocalDataSourceImpl::supprimerGrille(QString id, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const FraisDao dao = dao_;
    // Asking `garder` and deleting happen in one transaction, so the answer cannot go stale in
    // between. A grid that is kept leaves the call without an error.
    auto awaited4 = db->transaction([dao, id = std::move(id), garder = std::move(garder)](sql::Connection& c) {
        if (!gardeLocale(garder, c, typeGrille, id))
            dao.supprimerGrilleComplete(c, id);
    });
    co_await std::move(awaited4);
}

// The second parameter has no name because the result does not depend on it.
QCoro::Task<std::vector<GrilleTarifaire>>
FraisLocalDataSourceImpl::listerGrilles(std::optional<QString> anneeAcademique, bool) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited5 = db->run([dao, anneeAcademique = std::move(anneeAcademique)](sql::Connection& c) {
        return hydraterGrilles(dao, c, dao.listerGrilles(c, anneeAcademique));
    });
    co_return co_await std::move(awaited5);
}

// Follows the same steps as cacherGrille, with the allocations in place of the lines: a payment
// first stored under one id and now known by another replaces its old record, and `aussi` runs in
// either case.
QCoro::Task<void> FraisLocalDataSourceImpl::cacherPaiement(Paiement paiement, MemeTransaction aussi,
                                                           std::optional<QString> remplace,
                                                           SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited6 =
        db->transaction([dao, paiement = std::move(paiement), aussi = std::move(aussi),
                         remplace = std::move(remplace), garder = std::move(garder)](sql::Connection& c) {
            if (!gardeLocale(garder, c, typePaiement, paiement.id, remplace)) {
                if (remplace && *remplace != paiement.id)
                    dao.supprimerPaiementComplet(c, *remplace);
                dao.enregistrerPaiementComplet(c, PaiementEntityMapper::toCompanion(paiement),
                                               PaiementEntityMapper::imputationsCompanions(paiement));
            }
            if (aussi)
                aussi(c);
        });
    co_await std::move(awaited6);
}

// As for grids, a payment protected by `garder` stays and the caller is not told.
QCoro::Task<void> FraisLocalDataSourceImpl::supprimerPaiement(QString id, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited7 = db->transaction([dao, id = std::move(id), garder = std::move(garder)](sql::Connection& c) {
        if (!gardeLocale(garder, c, typePaiement, id))
            dao.supprimerPaiementComplet(c, id);
    });
    co_await std::move(awaited7);
}

// The criteria are applied by the DAO's query; allocations are then loaded only for the payments
// found, on the same connection.
QCoro::Task<std::vector<Paiement>>
FraisLocalDataSourceImpl::rechercherPaiements(PaiementFilterCriteria criteres) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited8 = db->run([dao, criteres = std::move(criteres)](sql::Connection& c) {
        return hydraterPaiements(dao, c, dao.rechercherPaiements(c, criteres));
    });
    co_return co_await std::move(awaited8);
}

QCoro::Task<std::vector<Paiement>> FraisLocalDataSourceImpl::obtenirPaiementsEleve(QString eleveId,
                                                                                   QString anneeAcademique) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited9 = db->run([dao, eleveId = std::move(eleveId),
                             anneeAcademique = std::move(anneeAcademique)](sql::Connection& c) {
        return hydraterPaiements(dao, c, dao.findPaiementsEleve(c, eleveId, anneeAcademique));
    });
    co_return co_await std::move(awaited9);
}

// Scholarships and discounts come from the same DAO query and differ by the category passed,
// "bourse" here and "remise" in listerRemises. The DAO opens its own task, so no run is needed,
// and the local copy of it lives until that task ends.
QCoro::Task<std::vector<BourseElement>> FraisLocalDataSourceImpl::listerBourses(QString eleveId,
                                                                                QString anneeAcademique) {
    const FraisDao dao = dao_;
    auto awaited10 =
        dao.findBoursesRemises(std::move(eleveId), std::move(anneeAcademique), QStringLiteral("bourse"));
    const std::vector<BourseRemiseRow> rows = co_await std::move(awaited10);
    std::vector<BourseElement> bourses;
    for (const BourseRemiseRow& row : rows)
        bourses.push_back(BourseRemiseRowMapper::toBourseEntity(row));
    co_return bourses;
}

QCoro::Task<std::vector<RemiseElement>> FraisLocalDataSourceImpl::listerRemises(QString eleveId,
                                                                                QString anneeAcademique) {
    const FraisDao dao = dao_;
    auto awaited11 =
        dao.findBoursesRemises(std::move(eleveId), std::move(anneeAcademique), QStringLiteral("remise"));
    const std::vector<BourseRemiseRow> rows = co_await std::move(awaited11);
    std::vector<RemiseElement> remises;
    for (const BourseRemiseRow& row : rows)
        remises.push_back(BourseRemiseRowMapper::toRemiseEntity(row));
    co_return remises;
}

// Stores what the server sent for one student and year, and returns how many entries could not be
// stored. If remplacerBoursesRemises returns 1 and two payments raise an SqlException, the result
// is 3. Records kept by `garder` are not counted.
QCoro::Task<int> FraisLocalDataSourceImpl::cacherDossier(DossierServeur dossier,
                                                         SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited =
        db->transaction([dao, dossier = std::move(dossier), garder = std::move(garder)](sql::Connection& c) {
            if (!gardeLocale(garder, c, typeGrille, dossier.grille.id))
                dao.enregistrerGrille(c, GrilleTarifaireEntityMapper::toCompanion(dossier.grille),
                                      lignesCompanions(dossier.grille));
            std::vector<BoursesRemisesTableCompanion> aides;
            aides.reserve(dossier.aides.size());
            for (const BourseRemiseDto& aide : dossier.aides)
                aides.push_back(BourseRemiseDtoMapper::toCompanion(aide));
            // The scholarships and discounts are replaced as a set for this student and year,
            // without asking `garder`.
            int ecartes = dao.remplacerBoursesRemises(c, dossier.eleveId, dossier.anneeAcademique, aides);
            for (const Paiement& paiement : dossier.paiements) {
                if (gardeLocale(garder, c, typePaiement, paiement.id))
                    continue;
                try {
                    // The inner transaction confines a failure to one payment: what was written of
                    // it is undone, while the grid, the reductions and the other payments go on.
                    // An SqlException raised outside this block abandons the whole file.
                    c.transaction([&dao, &paiement](sql::Connection& s) {
                        dao.enregistrerPaiementComplet(s, PaiementEntityMapper::toCompanion(paiement),
                                                       PaiementEntityMapper::imputationsCompanions(paiement));
                    });
                } catch (const sql::SqlException&) {
                    ++ecartes;
                }
            }
            return ecartes;
        });
    co_return co_await std::move(awaited);
}

// Lets the caller tell an unknown student from one without a class: the former gets a default
// result, the latter has eleveConnu set and no classeId.
QCoro::Task<ClasseEleveLocale> FraisLocalDataSourceImpl::classeEleve(QString eleveId) {
    const ElevesDao dao = elevesDao_;
    auto awaited12 = dao.findById(std::move(eleveId));
    const std::optional<EleveRow> row = co_await std::move(awaited12);
    ClasseEleveLocale out;
    if (row) {
        out.eleveConnu = true;
        out.etablissementId = row->etablissementId();
        const std::optional<QString> classe = row->classeId();
        // A class id made only of blanks counts as none; any other is passed on as stored, not
        // trimmed.
        if (classe && !classe->trimmed().isEmpty())
            out.classeId = classe;
    }
    co_return out;
}

QCoro::Task<std::optional<Paiement>> FraisLocalDataSourceImpl::obtenirPaiement(QString paiementId) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited13 =
        db->run([dao, paiementId = std::move(paiementId)](sql::Connection& c) -> std::optional<Paiement> {
            const std::optional<PaiementRow> row = dao.findPaiementById(c, paiementId);
            if (!row)
                return std::nullopt;
            // Reuses the list version with a single row. It returns one payment per row, so
            // front() is valid here, and the move spares a copy out of the temporary vector.
            return std::move(hydraterPaiements(dao, c, {*row}).front());
        });
    co_return co_await std::move(awaited13);
}

// Changes the status with its dates and reasons, leaving the rest of the payment and its
// allocations alone. `garder` plays no part here, and `aussi` runs in the same transaction, so the
// status and the caller's writes are stored together or not at all.
QCoro::Task<void> FraisLocalDataSourceImpl::mettreAJourStatutPaiement(StatutPaiement statut,
                                                                      QString paiementId,
                                                                      ValeursStatutPaiement valeurs,
                                                                      MemeTransaction aussi) {
    auto db = database_;
    const FraisDao dao = dao_;
    auto awaited14 =
        db->transaction([dao, statut, paiementId = std::move(paiementId), valeurs = std::move(valeurs),
                         aussi = std::move(aussi)](sql::Connection& c) {
            dao.mettreAJourStatutPaiement(c, paiementId, statut.code(), valeurs.dateValidation,
                                          valeurs.validePar, valeurs.dateAnnulation, valeurs.motifAnnulation);
            if (aussi)
                aussi(c);
        });
    co_await std::move(awaited14);
}

} // namespace korvane
