#pragma once

#include "core/database/app_database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvane {

// The criteria of a payment search; an absent field, or an empty list, filters nothing. Both
// date bounds are inclusive to the second.
struct PaiementFilterCriteria {
    std::optional<QString> eleveId{};
    std::optional<QString> anneeAcademique{};
    std::optional<QStringList> modes{};
    std::optional<QStringList> statuts{};
    std::optional<QDateTime> dateDebut{};
    std::optional<QDateTime> dateFin{};
};

// Fee schedules and their lines, payments and their allocations, scholarships and discounts.
//
// Every operation comes in two forms: a task that runs as one job on the database's worker, and
// a plain call over the worker's Connection, for use inside a caller's own job or transaction.
// The object keeps nothing but the database. It catches nothing: the integrity check and
// SQLite's constraints are its only guards, and their errors reach the caller.
class FraisDao {
public:
    explicit FraisDao(AppDatabase& db)
        : db_(&db) {}

    AppDatabase& attachedDatabase() const { return *db_; }
    GrillesTarifairesTableTable& grillesTarifairesTable() const { return db_->grillesTarifairesTable(); }
    GrillesLignesTableTable& grillesLignesTable() const { return db_->grillesLignesTable(); }
    BoursesRemisesTableTable& boursesRemisesTable() const { return db_->boursesRemisesTable(); }
    PaiementsTableTable& paiementsTable() const { return db_->paiementsTable(); }
    ImputationsPaiementsTableTable& imputationsPaiementsTable() const {
        return db_->imputationsPaiementsTable();
    }

    // ---- fee schedules ----
    QCoro::Task<qint64> upsertGrille(GrillesTarifairesTableCompanion grille) const;
    qint64 upsertGrille(sql::Connection& c, const GrillesTarifairesTableCompanion& grille) const;

    // In one transaction: deletes the schedule's lines, then inserts the given ones.
    QCoro::Task<void> remplacerLignes(QString grilleId,
                                      std::vector<GrillesLignesTableCompanion> lignes) const;
    void remplacerLignes(sql::Connection& c, const QString& grilleId,
                         const std::vector<GrillesLignesTableCompanion>& lignes) const;

    // upsertGrille then remplacerLignes under the schedule's id, in one transaction: a failure
    // leaves both the schedule row and its lines as they were.
    QCoro::Task<void> enregistrerGrille(GrillesTarifairesTableCompanion grille,
                                        std::vector<GrillesLignesTableCompanion> lignes) const;
    void enregistrerGrille(sql::Connection& c, const GrillesTarifairesTableCompanion& grille,
                           const std::vector<GrillesLignesTableCompanion>& lignes) const;

    // The schedule row, active or not.
    std::optional<GrilleTarifaireRow> findGrilleById(sql::Connection& c, const QString& id) const;

    // The schedule and its lines, in one transaction.
    void supprimerGrilleComplete(sql::Connection& c, const QString& id) const;

    // Active schedules, of one year when one is given, by classe_id.
    QCoro::Task<std::vector<GrilleTarifaireRow>>
    listerGrilles(std::optional<QString> anneeAcademique = {}) const;
    std::vector<GrilleTarifaireRow> listerGrilles(sql::Connection& c,
                                                  const std::optional<QString>& anneeAcademique = {}) const;

    // By ordre.
    QCoro::Task<std::vector<GrilleLigneRow>> findLignesGrille(QString grilleId) const;
    std::vector<GrilleLigneRow> findLignesGrille(sql::Connection& c, const QString& grilleId) const;

    // ---- payments ----
    // In one transaction: upserts the payment, deletes its stored allocations and inserts the
    // given ones. Any failure (such as a receipt number held by another payment) undoes it all.
    QCoro::Task<void>
    enregistrerPaiementComplet(PaiementsTableCompanion paiement,
                               std::vector<ImputationsPaiementsTableCompanion> imputations) const;
    void enregistrerPaiementComplet(sql::Connection& c, const PaiementsTableCompanion& paiement,
                                    const std::vector<ImputationsPaiementsTableCompanion>& imputations) const;

    // The payment and its allocations, in one transaction.
    void supprimerPaiementComplet(sql::Connection& c, const QString& id) const;

    // Newest first.
    QCoro::Task<std::vector<PaiementRow>> rechercherPaiements(PaiementFilterCriteria criteres) const;
    std::vector<PaiementRow> rechercherPaiements(sql::Connection& c,
                                                 const PaiementFilterCriteria& criteres) const;

    // The student's payments of the year, newest first.
    QCoro::Task<std::vector<PaiementRow>> findPaiementsEleve(QString eleveId, QString anneeAcademique) const;
    std::vector<PaiementRow> findPaiementsEleve(sql::Connection& c, const QString& eleveId,
                                                const QString& anneeAcademique) const;

    // By ordre.
    QCoro::Task<std::vector<ImputationPaiementRow>> findImputationsPaiement(QString paiementId) const;
    std::vector<ImputationPaiementRow> findImputationsPaiement(sql::Connection& c,
                                                               const QString& paiementId) const;

    // The allocations of several payments in one pass, by payment then ordre.
    std::vector<ImputationPaiementRow> findImputationsPaiements(sql::Connection& c,
                                                                const QStringList& paiementIds) const;
    // The lines of several schedules in one pass, by schedule then ordre.
    std::vector<GrilleLigneRow> findLignesGrilles(sql::Connection& c, const QStringList& grilleIds) const;

    QCoro::Task<std::optional<PaiementRow>> findPaiementById(QString id) const;
    std::optional<PaiementRow> findPaiementById(sql::Connection& c, const QString& id) const;

    // Writes the status, the validation and cancellation columns given (the others keep their
    // value) and updated_at = now. A status outside 1 to 20 characters is refused before any SQL.
    // 0 for an unknown id.
    QCoro::Task<qint64> mettreAJourStatutPaiement(QString id, QString statut,
                                                  std::optional<QDateTime> dateValidation = {},
                                                  std::optional<QString> validePar = {},
                                                  std::optional<QDateTime> dateAnnulation = {},
                                                  std::optional<QString> motifAnnulation = {}) const;
    qint64 mettreAJourStatutPaiement(sql::Connection& c, const QString& id, const QString& statut,
                                     const std::optional<QDateTime>& dateValidation = {},
                                     const std::optional<QString>& validePar = {},
                                     const std::optional<QDateTime>& dateAnnulation = {},
                                     const std::optional<QString>& motifAnnulation = {}) const;

    // Gives a payment the receipt number the web service made for it, in place of its
    // provisional one; a payment that no longer holds `provisoire` is left as it is. The rows changed.
    QCoro::Task<qint64> remplacerNumeroRecu(QString id, QString provisoire, QString numeroRecu) const;
    qint64 remplacerNumeroRecu(sql::Connection& c, const QString& id, const QString& provisoire,
                               const QString& numeroRecu) const;

    // The payment holding the receipt number, if any (the column is unique).
    std::optional<PaiementRow> findPaiementParNumeroRecu(sql::Connection& c, const QString& numeroRecu) const;

    // ---- scholarships and discounts ----
    // The student's active aids of the category and year, newest first.
    QCoro::Task<std::vector<BourseRemiseRow>> findBoursesRemises(QString eleveId, QString anneeAcademique,
                                                                 QString categorie) const;
    std::vector<BourseRemiseRow> findBoursesRemises(sql::Connection& c, const QString& eleveId,
                                                    const QString& anneeAcademique,
                                                    const QString& categorie) const;

    // Every aid of the student and year is deleted (active or not), then `aides` are inserted; a
    // single aid the store refuses (a too-long kind code...) is left out alone. Gives the number
    // left out.
    int remplacerBoursesRemises(sql::Connection& c, const QString& eleveId, const QString& anneeAcademique,
                                const std::vector<BoursesRemisesTableCompanion>& aides) const;

private:
    struct Lignes {
        QString grilleId;
        std::vector<sql::CheckedColumns> maps;
    };
    struct Paiement {
        std::optional<sql::CheckedColumns> paiement;
        std::optional<QString> id;
        std::vector<sql::CheckedColumns> imputations;
    };
    static Paiement checkedPaiement(const PaiementsTableCompanion& paiement,
                                    const std::vector<ImputationsPaiementsTableCompanion>& imputations);
    static void ecrireLignes(sql::Connection& c, const Lignes& lignes);
    static void ecrireGrille(sql::Connection& c, const sql::CheckedColumns& grille, const Lignes& lignes);
    static void ecrirePaiement(sql::Connection& c, const Paiement& paiement);
    static PaiementsTableCompanion changementNumeroRecu(const QString& numeroRecu);
    static PaiementsTableCompanion changementStatut(const QString& statut,
                                                    const std::optional<QDateTime>& dateValidation,
                                                    const std::optional<QString>& validePar,
                                                    const std::optional<QDateTime>& dateAnnulation,
                                                    const std::optional<QString>& motifAnnulation);

    AppDatabase* db_;
};

} // namespace korvane
