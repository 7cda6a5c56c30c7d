#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/examens/data/datasources/examens_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// The exams outcomes: 400 and 422 invalid data, 403 refused access, 404 an unknown exam, 409 a
// conflict, the answer's first detail or message before each row's text; an answer of the wrong
// shape UnknownFailure.
extern const FailureTable examensFailures;

// The exams resource as Results; never throws.
class ExamensRepository {
public:
    explicit ExamensRepository(std::shared_ptr<ExamensRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Examen>>> lister();
    QCoro::Task<Result<Examen>> creer(CreateExamenPayload payload);
    QCoro::Task<Result<Examen>> changerStatut(QString id, QString statut);
    QCoro::Task<Result<Examen>> publierNotes(QString id);
    QCoro::Task<Result<ConvocationRun>> genererConvocations(QString id);
    QCoro::Task<Result<std::vector<ConvocationExamen>>> listerConvocations(QString id);
    QCoro::Task<Result<std::vector<examens::EtablissementLeger>>> listerEtablissements();
    QCoro::Task<Result<std::vector<examens::ClasseLegere>>> listerClasses();
    QCoro::Task<Result<std::vector<examens::MatiereLegere>>> listerMatieres();
    QCoro::Task<Result<std::vector<examens::PeriodeLegere>>> listerPeriodes();
    QCoro::Task<Result<std::vector<examens::SalleLegere>>> listerSalles();

private:
    std::shared_ptr<ExamensRemoteDataSource> source_;
};

} // namespace korvane
