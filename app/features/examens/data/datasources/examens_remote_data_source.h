/*
 * Declares the asynchronous access to exams as an abstract interface, with one implementation that
 * works over a shared ApiClient. ExamensRepository depends on the interface alone, so another
 * source can take the place of the HTTP one. Each method returns a task to be awaited, and errors
 * surface at that await. Parameters are taken by value so that a coroutine can own them across its
 * suspensions.
 */
#pragma once

#include "features/examens/data/models/create_examen_payload.h"
#include "features/examens/domain/entities/examen_entities.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// A forward declaration is enough here, since a shared_ptr member does not need the complete type.
class ApiClient;

// The exams resource and the planning form's look-ups; raises the HTTP client's errors
// unchanged and json::JsonShapeError for an answer of the wrong shape.
class ExamensRemoteDataSource {
public:
    // Lets an implementation be destroyed through a pointer to the interface.
    virtual ~ExamensRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<Examen>> lister() = 0;
    virtual QCoro::Task<Examen> creer(CreateExamenPayload payload) = 0;
    // The status is passed on as text without being checked against a list of known values.
    virtual QCoro::Task<Examen> changerStatut(QString id, QString statut) = 0;
    virtual QCoro::Task<Examen> publierNotes(QString id) = 0;
    // Returns counts; the convocations themselves come from listerConvocations.
    virtual QCoro::Task<ConvocationRun> genererConvocations(QString id) = 0;
    virtual QCoro::Task<std::vector<ConvocationExamen>> listerConvocations(QString id) = 0;
    virtual QCoro::Task<std::vector<examens::EtablissementLeger>> listerEtablissements() = 0;
    virtual QCoro::Task<std::vector<examens::ClasseLegere>> listerClasses() = 0;
    virtual QCoro::Task<std::vector<examens::MatiereLegere>> listerMatieres() = 0;
    virtual QCoro::Task<std::vector<examens::PeriodeLegere>> listerPeriodes() = 0;
    virtual QCoro::Task<std::vector<examens::SalleLegere>> listerSalles() = 0;
};

class ExamensRemoteDataSourceImpl final : public ExamensRemoteDataSource {
public:
    explicit ExamensRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<Examen>> lister() override;
    QCoro::Task<Examen> creer(CreateExamenPayload payload) override;
    QCoro::Task<Examen> changerStatut(QString id, QString statut) override;
    QCoro::Task<Examen> publierNotes(QString id) override;
    QCoro::Task<ConvocationRun> genererConvocations(QString id) override;
    QCoro::Task<std::vector<ConvocationExamen>> listerConvocations(QString id) override;
    QCoro::Task<std::vector<examens::EtablissementLeger>> listerEtablissements() override;
    QCoro::Task<std::vector<examens::ClasseLegere>> listerClasses() override;
    QCoro::Task<std::vector<examens::MatiereLegere>> listerMatieres() override;
    QCoro::Task<std::vector<examens::PeriodeLegere>> listerPeriodes() override;
    QCoro::Task<std::vector<examens::SalleLegere>> listerSalles() override;

private:
    // Shared ownership matters: calls in progress copy this pointer, so the client can outlive the
    // data source until they finish.
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
