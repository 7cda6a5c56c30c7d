/*
 * Declares the chain of providers from data source to programme list, and the notifier that
 * follows a creation through idle, submitting and success. The state has no failure case:
 * creerProgramme returns the failure to its caller and puts the state back to idle. A success
 * stays in place until reset() or the next creation replaces it.
 */
#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"
#include "features/lmd/data/datasources/lmd_remote_datasource.h"
#include "features/lmd/data/repositories/lmd_repository.h"
#include "features/lmd/domain/entities/lmd_entities.h"
#include "framework/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <variant>
#include <vector>

namespace korvane {

struct LmdIdle {
    friend bool operator==(const LmdIdle&, const LmdIdle&) = default;
};
struct LmdSubmitting {
    friend bool operator==(const LmdSubmitting&, const LmdSubmitting&) = default;
};
// The creation went through; the list page shows `message` then resets.
struct LmdSuccess {
    QString message;
    friend bool operator==(const LmdSuccess&, const LmdSuccess&) = default;
};

// Holds exactly one of the three states. The constructors are implicit so that a bare LmdIdle or
// LmdSuccess can be given to setState, and two successes compare equal when their messages do.
class LmdActionState {
public:
    LmdActionState(LmdIdle s = {})
        : state_(s) {}
    LmdActionState(LmdSubmitting s)
        : state_(s) {}
    LmdActionState(LmdSuccess s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // Null when another state is held. The pointer leads into this object, which is why the
    // overload for temporaries is deleted: it would dangle at once.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const LmdActionState&, const LmdActionState&) = default;

private:
    std::variant<LmdIdle, LmdSubmitting, LmdSuccess> state_;
};

extern const state::Provider<std::shared_ptr<LmdRemoteDataSource>> lmdRemoteDataSourceProvider;
extern const state::Provider<std::shared_ptr<LmdRepository>> lmdRepositoryProvider;
// Kept until invalidated by a change that alters a programme's counts.
extern const state::FutureProvider<Result<std::vector<ProgrammeLmd>>> programmesListeProvider;

class LmdActionNotifier : public state::Notifier<LmdActionState> {
public:
    LmdActionState build() override { return LmdIdle{}; }
    // The failure, or null once the list was invalidated and the state is LmdSuccess.
    QCoro::Task<FailurePtr> creerProgramme(CreateProgrammePayload payload);
    void reset() { setState(LmdIdle{}); }
};

inline const state::NotifierProvider<LmdActionNotifier> lmdActionProvider;

} // namespace korvane
