#pragma once

#include "core/network/api_client.h"
#include "features/bulletins/data/models/matiere_classe_dto.h"
#include "features/bulletins/data/models/matiere_dto.h"
#include "features/bulletins/data/models/note_dto.h"
#include "features/bulletins/data/models/periode_evaluation_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// The grades resources of the web service. A list answer must be a JSON array of objects (no
// body reads as an empty list). Operations raise http::HttpError, or json::JsonShapeError for an
// answer of the wrong shape; nothing is caught here.
class BulletinsRemoteDataSource {
public:
    virtual ~BulletinsRemoteDataSource() = default;

    virtual QCoro::Task<std::vector<MatiereDto>> listerMatieres() = 0;
    virtual QCoro::Task<MatiereDto> creerMatiere(MatiereDto matiere) = 0;
    virtual QCoro::Task<MatiereDto> modifierMatiere(MatiereDto matiere) = 0;
    virtual QCoro::Task<std::vector<PeriodeEvaluationDto>> listerPeriodes(QString anneeAcademique) = 0;
    virtual QCoro::Task<PeriodeEvaluationDto> creerPeriode(PeriodeEvaluationDto periode) = 0;
    virtual QCoro::Task<PeriodeEvaluationDto> modifierPeriode(PeriodeEvaluationDto periode) = 0;
    virtual QCoro::Task<std::vector<MatiereClasseDto>> listerAffectationsClasse(QString classeId,
                                                                                QString anneeAcademique) = 0;
    virtual QCoro::Task<std::vector<NoteDto>> listerNotesParAffectation(QString matiereClasseId,
                                                                        QString periodeId) = 0;
    // The grades in the given order; answers them as the service stored them.
    virtual QCoro::Task<std::vector<NoteDto>> enregistrerNotesEnLot(std::vector<NoteDto> notes) = 0;
};

class BulletinsRemoteDataSourceImpl final : public BulletinsRemoteDataSource {
public:
    explicit BulletinsRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient);

    QCoro::Task<std::vector<MatiereDto>> listerMatieres() override;
    QCoro::Task<MatiereDto> creerMatiere(MatiereDto matiere) override;
    QCoro::Task<MatiereDto> modifierMatiere(MatiereDto matiere) override;
    QCoro::Task<std::vector<PeriodeEvaluationDto>> listerPeriodes(QString anneeAcademique) override;
    QCoro::Task<PeriodeEvaluationDto> creerPeriode(PeriodeEvaluationDto periode) override;
    QCoro::Task<PeriodeEvaluationDto> modifierPeriode(PeriodeEvaluationDto periode) override;
    QCoro::Task<std::vector<MatiereClasseDto>> listerAffectationsClasse(QString classeId,
                                                                        QString anneeAcademique) override;
    QCoro::Task<std::vector<NoteDto>> listerNotesParAffectation(QString matiereClasseId,
                                                                QString periodeId) override;
    QCoro::Task<std::vector<NoteDto>> enregistrerNotesEnLot(std::vector<NoteDto> notes) override;

private:
    std::shared_ptr<ApiClient> apiClient_;
};

} // namespace korvane
