#pragma once

#include "core/errors/result.h"
#include "features/examens/data/repositories/examens_repository.h"
#include "features/examens/presentation/providers/exam_action_state.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Every exams provider lives as long as the scope and starts afresh for another signed-in user.
extern const state::Provider<std::shared_ptr<ExamensRepository>> examensRepositoryProvider;
extern const state::FutureProvider<Result<std::vector<Examen>>> examensListeProvider;
// The planning form's look-ups: read once per scope; only the form asks a failed one again.
// In the feature's namespace, other modules holding providers of the same names.
namespace examens {
extern const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider;
extern const state::FutureProvider<Result<std::vector<ClasseLegere>>> classesProvider;
extern const state::FutureProvider<Result<std::vector<MatiereLegere>>> matieresProvider;
extern const state::FutureProvider<Result<std::vector<PeriodeLegere>>> periodesProvider;
extern const state::FutureProvider<Result<std::vector<SalleLegere>>> sallesProvider;
} // namespace examens
// By exam id.
extern const state::Family<state::FutureProvider<Result<std::vector<ConvocationExamen>>>, QString>
    convocationsProvider;

// "5 élève(s) convoqué(s) (total 12) — 2 sans place : ajoutez une salle."
QString messageConvocations(const ConvocationRun& run);

// Runs the exams page's four actions, publishes their outcome and reloads the lists they changed.
class ExamActionNotifier final : public state::Notifier<ExamActionState> {
public:
    ExamActionState build() override { return ExamIdle{}; }

    // The failure (the state back to ExamIdle, the form shows it), or null on success.
    QCoro::Task<FailurePtr> creer(CreateExamenPayload payload);
    // These report a failure as ExamError.
    QCoro::Task<> annuler(QString id);
    QCoro::Task<> publierNotes(QString id);
    QCoro::Task<> genererConvocations(QString id);
    void reset() { setState(ExamIdle{}); }

private:
    template <typename T>
    QCoro::Task<> _executer(std::function<QCoro::Task<Result<T>>()> appel,
                            std::function<QString(const T&)> message, std::function<void()> apres);
};

extern const state::NotifierProvider<ExamActionNotifier> examActionProvider;

} // namespace korvane
