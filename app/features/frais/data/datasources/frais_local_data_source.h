#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/frais_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "features/frais/data/models/bourse_remise_dto.h"
#include "features/frais/domain/entities/bourse_element.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/domain/entities/paiement.h"
#include "features/frais/domain/entities/remise_element.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// What the store knows of a student's class.
struct ClasseEleveLocale {
    // False when the store has no such student.
    bool eleveConnu = false;
    std::optional<QString> classeId;
    QString etablissementId;
};

// The values a status change writes besides the status; those left empty keep their value.
struct ValeursStatutPaiement {
    std::optional<QDateTime> dateValidation{};
    std::optional<QString> validePar{};
    std::optional<QDateTime> dateAnnulation{};
    std::optional<QString> motifAnnulation{};
};

// What the web service sent for one student's financial file of a year.
struct DossierServeur {
    QString eleveId;
    QString anneeAcademique;
    GrilleTarifaire grille;
    std::vector<BourseRemiseDto> aides;
    std::vector<Paiement> paiements;
};

// The fees kept in the local store. Operations raise the store's error (sql::SqlException).
class FraisLocalDataSource {
public:
    // Run inside the transaction of a local change, so that what it writes (a queue entry)
    // commits or rolls back with it.
    using MemeTransaction = std::function<void(sql::Connection&)>;

    virtual ~FraisLocalDataSource() = default;

    // The schedule row and all its lines, then `aussi`, in one transaction; `remplace` (another
    // id) is deleted with its lines in the same transaction. A schedule `garder` keeps (a change of
    // it, or of `remplace`, waits to go) is left as the store has it.
    virtual QCoro::Task<void> cacherGrille(GrilleTarifaire grille, MemeTransaction aussi = {},
                                           std::optional<QString> remplace = {},
                                           SyncQueueDao::KeepLocal garder = {}) = 0;
    // Each schedule in turn, all in one transaction, but those `garder` keeps.
    virtual QCoro::Task<void> cacherGrilles(std::vector<GrilleTarifaire> grilles,
                                            SyncQueueDao::KeepLocal garder = {}) = 0;
    // The schedule with its lines, active or not.
    virtual QCoro::Task<std::optional<GrilleTarifaire>> obtenirGrille(QString id) = 0;
    // A schedule `garder` keeps (a later change of it is on its way) stays.
    virtual QCoro::Task<void> supprimerGrille(QString id, SyncQueueDao::KeepLocal garder = {}) = 0;
    // Active schedules (of every year when none is given) by class id, each with its lines by
    // order; `actif` adds nothing.
    virtual QCoro::Task<std::vector<GrilleTarifaire>> listerGrilles(std::optional<QString> anneeAcademique,
                                                                    bool actif = true) = 0;

    // The payment row with its allocations replaced, then `aussi`, in one transaction; `remplace`
    // (another id) is deleted with its allocations in the same transaction. A payment `garder`
    // keeps (a change of it, or of `remplace`, waits to go) is left as the store has it.
    virtual QCoro::Task<void> cacherPaiement(Paiement paiement, MemeTransaction aussi = {},
                                             std::optional<QString> remplace = {},
                                             SyncQueueDao::KeepLocal garder = {}) = 0;
    // A payment `garder` keeps (a later change of it is on its way) stays.
    virtual QCoro::Task<void> supprimerPaiement(QString id, SyncQueueDao::KeepLocal garder = {}) = 0;
    // Newest first, each with its allocations.
    virtual QCoro::Task<std::vector<Paiement>> rechercherPaiements(PaiementFilterCriteria criteres) = 0;
    virtual QCoro::Task<std::vector<Paiement>> obtenirPaiementsEleve(QString eleveId,
                                                                     QString anneeAcademique) = 0;
    // The student's active aids of the year, newest first.
    virtual QCoro::Task<std::vector<BourseElement>> listerBourses(QString eleveId,
                                                                  QString anneeAcademique) = 0;
    virtual QCoro::Task<std::vector<RemiseElement>> listerRemises(QString eleveId,
                                                                  QString anneeAcademique) = 0;
    virtual QCoro::Task<ClasseEleveLocale> classeEleve(QString eleveId) = 0;

    // Keeps a file read online so that it can be opened offline: the schedule, the student's aids
    // of the year (replacing the stored ones) and the payments, in one transaction. The schedule
    // or a payment `garder` keeps (a change of it waits to go) stays as the store has it; a record
    // the store refuses is left out alone. Gives the number left out.
    virtual QCoro::Task<int> cacherDossier(DossierServeur dossier, SyncQueueDao::KeepLocal garder = {}) = 0;

    // The payment with its allocations; nothing when no row has that id.
    virtual QCoro::Task<std::optional<Paiement>> obtenirPaiement(QString paiementId) = 0;
    // The status and the values given, then `aussi`, in one transaction; an unknown id changes
    // nothing and is no error.
    virtual QCoro::Task<void> mettreAJourStatutPaiement(StatutPaiement statut, QString paiementId,
                                                        ValeursStatutPaiement valeurs = {},
                                                        MemeTransaction aussi = {}) = 0;
};

class FraisLocalDataSourceImpl : public FraisLocalDataSource {
public:
    explicit FraisLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    QCoro::Task<void> cacherGrille(GrilleTarifaire grille, MemeTransaction aussi = {},
                                   std::optional<QString> remplace = {},
                                   SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> cacherGrilles(std::vector<GrilleTarifaire> grilles,
                                    SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<std::optional<GrilleTarifaire>> obtenirGrille(QString id) override;
    QCoro::Task<void> supprimerGrille(QString id, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<std::vector<GrilleTarifaire>> listerGrilles(std::optional<QString> anneeAcademique,
                                                            bool actif = true) override;
    QCoro::Task<void> cacherPaiement(Paiement paiement, MemeTransaction aussi = {},
                                     std::optional<QString> remplace = {},
                                     SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> supprimerPaiement(QString id, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<std::vector<Paiement>> rechercherPaiements(PaiementFilterCriteria criteres) override;
    QCoro::Task<std::vector<Paiement>> obtenirPaiementsEleve(QString eleveId,
                                                             QString anneeAcademique) override;
    QCoro::Task<std::vector<BourseElement>> listerBourses(QString eleveId, QString anneeAcademique) override;
    QCoro::Task<std::vector<RemiseElement>> listerRemises(QString eleveId, QString anneeAcademique) override;
    QCoro::Task<ClasseEleveLocale> classeEleve(QString eleveId) override;
    QCoro::Task<int> cacherDossier(DossierServeur dossier, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<std::optional<Paiement>> obtenirPaiement(QString paiementId) override;
    QCoro::Task<void> mettreAJourStatutPaiement(StatutPaiement statut, QString paiementId,
                                                ValeursStatutPaiement valeurs = {},
                                                MemeTransaction aussi = {}) override;

private:
    std::shared_ptr<AppDatabase> database_;
    FraisDao dao_;
    ElevesDao elevesDao_;
};

} // namespace korvane
