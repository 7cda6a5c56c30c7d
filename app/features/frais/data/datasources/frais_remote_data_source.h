#pragma once

#include "core/network/api_client.h"
#include "features/frais/data/models/bourse_remise_dto.h"
#include "features/frais/data/models/grille_tarifaire_dto.h"
#include "features/frais/data/models/paiement_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The fee resources of the web service. Operations raise http::HttpError for a refused or
// unreachable request and json::JsonShapeError for an answer of the wrong shape; a list answer
// must be a JSON array.
class FraisRemoteDataSource {
public:
    virtual ~FraisRemoteDataSource() = default;

    // Query "anneeAcademique" (only when given), then "actif".
    virtual QCoro::Task<std::vector<GrilleTarifaireDto>> listerGrilles(std::optional<QString> anneeAcademique,
                                                                       bool actif = true) = 0;
    virtual QCoro::Task<GrilleTarifaireDto> creerGrille(GrilleTarifaireDto grille) = 0;
    virtual QCoro::Task<GrilleTarifaireDto> modifierGrille(GrilleTarifaireDto grille) = 0;
    // Asks the instalments of a class or of students (generationApresGrille's payload).
    virtual QCoro::Task<void> genererEcheances(nlohmann::ordered_json corps) = 0;
    // The answer carries the service's receipt number.
    virtual QCoro::Task<PaiementDto> creerPaiement(PaiementDto paiement) = 0;
    virtual QCoro::Task<std::vector<PaiementDto>> rechercherPaiements(QString anneeAcademique,
                                                                      QString eleveId) = 0;
    virtual QCoro::Task<std::vector<BourseRemiseDto>> listerBoursesRemises(QString anneeAcademique,
                                                                           QString eleveId) = 0;
    virtual QCoro::Task<GrilleTarifaireDto> obtenirGrillePourClasse(QString anneeAcademique,
                                                                    QString classeId) = 0;
    // The student's "classeId"; nothing when absent or null.
    virtual QCoro::Task<std::optional<QString>> classeIdEleve(QString eleveId) = 0;
    // PATCH ".../annuler" {"motif", "annulePar"} and ".../valider" {"validePar"}; the changed payment.
    virtual QCoro::Task<PaiementDto> annulerPaiement(QString paiementId, QString motif, QString annulePar) = 0;
    virtual QCoro::Task<PaiementDto> validerPaiement(QString paiementId, QString validePar) = 0;
};

class FraisRemoteDataSourceImpl final : public FraisRemoteDataSource {
public:
    explicit FraisRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient);

    QCoro::Task<std::vector<GrilleTarifaireDto>> listerGrilles(std::optional<QString> anneeAcademique,
                                                               bool actif = true) override;
    QCoro::Task<GrilleTarifaireDto> creerGrille(GrilleTarifaireDto grille) override;
    QCoro::Task<GrilleTarifaireDto> modifierGrille(GrilleTarifaireDto grille) override;
    QCoro::Task<void> genererEcheances(nlohmann::ordered_json corps) override;
    QCoro::Task<PaiementDto> creerPaiement(PaiementDto paiement) override;
    QCoro::Task<std::vector<PaiementDto>> rechercherPaiements(QString anneeAcademique,
                                                              QString eleveId) override;
    QCoro::Task<std::vector<BourseRemiseDto>> listerBoursesRemises(QString anneeAcademique,
                                                                   QString eleveId) override;
    QCoro::Task<GrilleTarifaireDto> obtenirGrillePourClasse(QString anneeAcademique,
                                                            QString classeId) override;
    QCoro::Task<std::optional<QString>> classeIdEleve(QString eleveId) override;
    QCoro::Task<PaiementDto> annulerPaiement(QString paiementId, QString motif, QString annulePar) override;
    QCoro::Task<PaiementDto> validerPaiement(QString paiementId, QString validePar) override;

private:
    std::shared_ptr<ApiClient> apiClient_;
};

} // namespace korvane
