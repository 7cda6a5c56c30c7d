#pragma once

#include "core/errors/result.h"
#include "features/frais/domain/entities/dossier_financier.h"
#include "features/frais/domain/entities/filtre_paiements.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/domain/entities/paiement.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// The fees feature's offline-capable data: schedules, payments and a student's financial file.
// Every operation gives a Result; only the web-service road of a financial file may end with
// an error of its own (an answer that cannot be read). A write is `deferred` when the service has
// not received it yet: it is kept on this machine with its queue entry for a later run.
class FraisRepository {
public:
    virtual ~FraisRepository() = default;

    // `actif` is accepted; only active schedules are listed.
    virtual QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(QString anneeAcademique,
                                                                            bool actif = true) = 0;
    virtual QCoro::Task<Result<Recorded<GrilleTarifaire>>> creerGrille(GrilleTarifaire grille) = 0;
    virtual QCoro::Task<Result<Recorded<GrilleTarifaire>>> modifierGrille(GrilleTarifaire grille) = 0;
    virtual QCoro::Task<Result<Recorded<Paiement>>> enregistrerPaiement(Paiement paiement) = 0;
    virtual QCoro::Task<Result<std::vector<Paiement>>> rechercherPaiements(FiltrePaiements filtre) = 0;
    virtual QCoro::Task<Result<DossierFinancier>> obtenirDossierEleve(QString anneeAcademique,
                                                                      QString eleveId) = 0;
    // The payment as stored after the change.
    virtual QCoro::Task<Result<Recorded<Paiement>>> annulerPaiement(QString annulePar, QString motif,
                                                                    QString paiementId) = 0;
    virtual QCoro::Task<Result<Recorded<Paiement>>> validerPaiement(QString paiementId,
                                                                    QString validePar) = 0;
};

} // namespace korvane
