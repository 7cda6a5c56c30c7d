#pragma once

#include "core/errors/deferral.h"
#include "core/errors/failures.h"
#include "core/school_register/eleve.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <variant>

namespace korvane {

struct EleveFormIdle {
    friend bool operator==(const EleveFormIdle&, const EleveFormIdle&) = default;
};
struct EleveFormSubmitting {
    friend bool operator==(const EleveFormSubmitting&, const EleveFormSubmitting&) = default;
};
// Holds the student as the web service or the local store gave it back; `deferred` when the
// change waits on this computer (Deferral).
struct EleveFormSuccess {
    Eleve eleve;
    Deferral deferred{};
    // The service took the student but refused its parents: its words.
    FailurePtr parentsRefuses{};
    // The service took the student, but its parents wait on this computer for a run.
    Deferral parentsEnAttente{};
    friend bool operator==(const EleveFormSuccess& a, const EleveFormSuccess& b) {
        return a.eleve == b.eleve && a.eleve.matricule == b.eleve.matricule && a.deferred == b.deferred &&
               a.parentsRefuses == b.parentsRefuses && a.parentsEnAttente == b.parentsEnAttente;
    }
};
struct EleveFormError {
    FailurePtr failure;
    friend bool operator==(const EleveFormError&, const EleveFormError&) = default;
};

class EleveFormState {
public:
    using Variant = std::variant<EleveFormIdle, EleveFormSubmitting, EleveFormSuccess, EleveFormError>;
    EleveFormState(EleveFormIdle s = {})
        : state_(s) {}
    EleveFormState(EleveFormSubmitting s)
        : state_(s) {}
    EleveFormState(EleveFormSuccess s)
        : state_(std::move(s)) {}
    EleveFormState(EleveFormError s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;
    // The field errors of a refused submission; empty otherwise.
    FieldErrors fieldErrors() const;

    friend bool operator==(const EleveFormState&, const EleveFormState&) = default;

private:
    Variant state_;
};

// Submits the student form. The list (and the record, on a change) are invalidated before the
// success is set, so the page they lead to reloads them.
class EleveFormNotifier final : public state::Notifier<EleveFormState> {
public:
    EleveFormState build() override { return EleveFormIdle{}; }
    QCoro::Task<> inscrire(Eleve eleve);
    QCoro::Task<> modifier(Eleve eleve);
    void reset() { setState(EleveFormIdle{}); }

private:
    QCoro::Task<> soumettre(Eleve eleve, bool modification);
};

// Lives as long as the scope: an error, with its field errors, is still there when the form is
// opened again.
extern const state::NotifierProvider<EleveFormNotifier> eleveFormProvider;

} // namespace korvane
