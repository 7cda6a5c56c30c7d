#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"

#include <memory>
#include <optional>

namespace korvane {

class EnregistrerNoteUseCase {
public:
    // Nothing for a valid grade, else the ValidationFailure "Note invalide." with its field
    // errors. "Now" is the process clock's.
    static std::optional<FailurePtr> valider(const Note& note);
};

// Checks a batch (not empty, one grade per student, assignment and period, each grade valid),
// then hands it to the repository's batch save, with the ids of the stored grades sent back
// untouched (see BulletinsRepository::enregistrerNotesEnLot).
class EnregistrerNotesEnLotUseCase {
public:
    explicit EnregistrerNotesEnLotUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<LotNotesEnregistre>> call(std::vector<Note> notes, QSet<QString> untouched = {}) const;

    static std::optional<FailurePtr> verifier(const std::vector<Note>& notes);

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

} // namespace korvane
