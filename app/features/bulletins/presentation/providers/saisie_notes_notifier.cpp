/*
 * Runs the batch save of grades and publishes where it stands as a state: submitting, then either
 * an error text or the counts of what became of the grades.
 */
#include "features/bulletins/presentation/providers/saisie_notes_notifier.h"

#include "core/errors/exception_text.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/async/settle.h"

namespace korvane {

QCoro::Task<void> SaisieNotesNotifier::enregistrer(std::vector<Note> notes, QSet<QString> untouched) {
    setState(SaisieNotesSubmitting{});
    // Taken before the wait, because the notifier may be gone when the save ends; the check after
    // the wait then leaves without touching a member.
    const auto vivant = lifeline();
    const std::shared_ptr<EnregistrerNotesEnLotUseCase> cas = ref().read(enregistrerNotesEnLotUseCaseProvider);
    auto ecriture = async::settle(cas->call(std::move(notes), std::move(untouched)));
    const async::Settled<Result<LotNotesEnregistre>> issue = co_await std::move(ecriture);
    if (!vivant)
        co_return;
    if (issue.error) {
        setState(SaisieNotesError{describeException(issue.error)});
        co_return;
    }
    // A thrown error has already returned above, so the pointer holds a result here, which may
    // still be a failure.
    const Result<LotNotesEnregistre>& resultat = *issue.value;
    if (resultat.isFailure()) {
        setState(SaisieNotesError{resultat.failure()->message()});
        co_return;
    }
    invalidateGradeReaders(ref());
    setState(SaisieNotesSuccess{resultat.value().sent, resultat.value().deferred, resultat.value().behind,
                                resultat.value().behindRefusal, resultat.value().unanswered});
}

void SaisieNotesNotifier::reset() { setState(SaisieNotesIdle{}); }

} // namespace korvane
