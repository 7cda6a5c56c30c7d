#pragma once

#include "features/bulletins/domain/entities/note.h"
#include "framework/state/notifier.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>
#include <vector>

namespace korvane {

struct SaisieNotesIdle {
    friend bool operator==(const SaisieNotesIdle&, const SaisieNotesIdle&) = default;
};
struct SaisieNotesSubmitting {
    friend bool operator==(const SaisieNotesSubmitting&, const SaisieNotesSubmitting&) = default;
};
struct SaisieNotesSuccess {
    // Taken by the service.
    qsizetype nombre = 0;
    // Typed or changed, kept on this computer and queued for the next synchronisation.
    qsizetype deferred = 0;
    // Some of them behind another account's change (see Deferral): its name.
    std::optional<QString> behind{};
    // Some behind a refusal still to be read (see Deferral).
    bool behindRefusal = false;
    // Sent without an answer (see Deferral).
    bool unanswered = false;
    friend bool operator==(const SaisieNotesSuccess&, const SaisieNotesSuccess&) = default;
};
struct SaisieNotesError {
    QString message;
    friend bool operator==(const SaisieNotesError&, const SaisieNotesError&) = default;
};

using SaisieNotesState = std::variant<SaisieNotesIdle, SaisieNotesSubmitting, SaisieNotesSuccess, SaisieNotesError>;

// The batch save of the grade entry page; its state is shared by the whole scope.
class SaisieNotesNotifier : public state::Notifier<SaisieNotesState> {
public:
    SaisieNotesState build() override { return SaisieNotesIdle{}; }

    // Submitting, then Success or Error, whatever the use case ends with. On success every grade
    // list, report card and ranking is invalidated first.
    // `untouched`: the ids of the stored grades sent back as they were loaded.
    QCoro::Task<void> enregistrer(std::vector<Note> notes, QSet<QString> untouched = {});
    void reset();
};

} // namespace korvane
