#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"
#include "core/school_register/classe.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <variant>

namespace korvane {

struct ClasseFormIdle {
    friend bool operator==(const ClasseFormIdle&, const ClasseFormIdle&) = default;
};
struct ClasseFormSubmitting {
    friend bool operator==(const ClasseFormSubmitting&, const ClasseFormSubmitting&) = default;
};
// The class the use case gave back; `deferred` when the change waits on this computer (Deferral).
struct ClasseFormSuccess {
    Classe classe;
    Deferral deferred{};
    friend bool operator==(const ClasseFormSuccess& a, const ClasseFormSuccess& b) {
        return a.classe.id == b.classe.id && a.classe.nom == b.classe.nom && a.deferred == b.deferred;
    }
};
struct ClasseFormError {
    FailurePtr failure;
    friend bool operator==(const ClasseFormError&, const ClasseFormError&) = default;
};
using ClasseFormState =
    std::variant<ClasseFormIdle, ClasseFormSubmitting, ClasseFormSuccess, ClasseFormError>;

// One notifier for the whole scope: its outcome outlives the page that asked for it.
class ClasseFormNotifier final : public state::Notifier<ClasseFormState> {
public:
    ClasseFormState build() override { return ClasseFormIdle{}; }
    QCoro::Task<> creer(Classe classe);
    // `changeActif`: the user archived the class or brought it back in this edit.
    QCoro::Task<> modifier(Classe classe, bool changeActif = false);
    void reset() { setState(ClasseFormIdle{}); }

private:
    // Awaits a started creation or change (of the class `modifiee`); `cas` keeps its use case alive.
    QCoro::Task<> conclure(QCoro::Task<Result<Recorded<Classe>>> appel, std::shared_ptr<const void> cas,
                           std::optional<QString> modifiee);
};

struct AffectationIdle {
    friend bool operator==(const AffectationIdle&, const AffectationIdle&) = default;
};
struct AffectationEnCours {
    friend bool operator==(const AffectationEnCours&, const AffectationEnCours&) = default;
};
// How many student ids were sent, and whether they were removed from the class rather than assigned
// to it; `deferred` when the change of some waits on this computer (Deferral).
struct AffectationSucces {
    int nombre = 0;
    Deferral deferred{};
    bool retrait = false;
    friend bool operator==(const AffectationSucces&, const AffectationSucces&) = default;
};
struct AffectationErreur {
    FailurePtr failure;
    friend bool operator==(const AffectationErreur&, const AffectationErreur&) = default;
};
using AffectationState =
    std::variant<AffectationIdle, AffectationEnCours, AffectationSucces, AffectationErreur>;

// Assignments and removals; the lists are reloaded after a success only.
class AffectationNotifier final : public state::Notifier<AffectationState> {
public:
    AffectationState build() override { return AffectationIdle{}; }
    QCoro::Task<> affecter(QString classeId, QStringList eleveIds);
    QCoro::Task<> desaffecter(QString classeId, QStringList eleveIds);
    void reset() { setState(AffectationIdle{}); }

private:
    // Awaits a started assignment or removal of `nombre` students; `cas` keeps its use case alive.
    QCoro::Task<> conclure(QCoro::Task<Result<Recorded<Unit>>> appel, std::shared_ptr<const void> cas,
                           QString classeId, int nombre, bool retrait);
    void invaliderApresSucces(const QString& classeId);
};

extern const state::NotifierProvider<ClasseFormNotifier> classeFormProvider;
extern const state::NotifierProvider<AffectationNotifier> affectationProvider;

} // namespace korvane
