#pragma once

// A grades repository held in memory that records what reaches it, for the use cases, providers
// and pages that sit on the repository.

#include "features/bulletins/domain/repositories/bulletins_repository.h"
#include "framework/async/cancellation.h"
#include "support/gate.h"

#include <QHash>

#include <QStringList>

#include <functional>

namespace korvane::test {

class FauxBulletins final : public BulletinsRepository {
public:
    std::vector<Matiere> matieres;
    std::vector<PeriodeEvaluation> periodes;
    std::vector<MatiereClasse> affectations;
    std::vector<Note> notes;
    QStringList appels;
    std::vector<Matiere> matieresRecues;
    std::vector<PeriodeEvaluation> periodesRecues;
    std::vector<std::vector<Note>> lots;
    // Each batch's untouched stored grades, as the page named them.
    std::vector<QSet<QString>> intactes;
    // When set, the batch save answers this instead of taking the grades.
    std::function<Result<LotNotesEnregistre>(const std::vector<Note>&)> reponseLot;
    int lecturesNotes = 0;
    // When set, each grade read answers before a late part of it ends (as the store answers while
    // a slow service's request goes on), kept in `partiesTardives`; `relectures` tells, for each
    // read, whether it read again what such a part brought.
    bool tardive = false;
    std::vector<async::Cancellation::LateEnd> partiesTardives;
    std::vector<bool> relectures;
    // Grades by assignment, a read held until its gate opens, and a failing read.
    QHash<QString, std::vector<Note>> notesPar;
    QHash<QString, Gate<int>*> portesNotes;
    std::optional<FailurePtr> echecNotes;
    // When set, the batch save waits for it.
    Gate<int>* porteLot = nullptr;
    // When set, subject and period writes wait for it.
    Gate<int>* porteEcriture = nullptr;
    // When set, a subject's creation answers it.
    std::optional<FailurePtr> echecMatiere;
    // Whether the saves of subjects and periods wait on this computer, and behind whom.
    Deferral attente{};
    // When set, the subject, period and assignment lists answer it.
    FailurePtr echecListes;
    int bulletins = 0;

    QCoro::Task<Result<std::vector<Matiere>>> listerMatieres() override {
        appels << QStringLiteral("listerMatieres");
        if (echecListes)
            co_return fail(echecListes);
        co_return Result<std::vector<Matiere>>::success(matieres);
    }
    QCoro::Task<Result<Recorded<Matiere>>> creerMatiere(Matiere m) override {
        appels << QStringLiteral("creerMatiere");
        matieresRecues.push_back(m);
        if (porteEcriture)
            co_await *porteEcriture;
        if (echecMatiere)
            co_return Result<Recorded<Matiere>>::failure(*echecMatiere);
        if (m.id.isEmpty())
            m.id = QStringLiteral("mat_1");
        co_return Result<Recorded<Matiere>>::success({m, attente});
    }
    QCoro::Task<Result<Recorded<Matiere>>> modifierMatiere(Matiere m) override {
        appels << QStringLiteral("modifierMatiere");
        matieresRecues.push_back(m);
        if (porteEcriture)
            co_await *porteEcriture;
        co_return Result<Recorded<Matiere>>::success({m, attente});
    }
    QCoro::Task<Result<std::vector<PeriodeEvaluation>>> listerPeriodes(QString annee) override {
        appels << QStringLiteral("listerPeriodes ") + annee;
        if (echecListes)
            co_return fail(echecListes);
        co_return Result<std::vector<PeriodeEvaluation>>::success(periodes);
    }
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> creerPeriode(PeriodeEvaluation p) override {
        appels << QStringLiteral("creerPeriode");
        periodesRecues.push_back(p);
        co_return Result<Recorded<PeriodeEvaluation>>::success({p, attente});
    }
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> modifierPeriode(PeriodeEvaluation p) override {
        appels << QStringLiteral("modifierPeriode");
        periodesRecues.push_back(p);
        co_return Result<Recorded<PeriodeEvaluation>>::success({p, attente});
    }
    QCoro::Task<Result<std::vector<MatiereClasse>>> listerAffectationsClasse(QString, QString) override {
        if (echecListes)
            co_return fail(echecListes);
        co_return Result<std::vector<MatiereClasse>>::success(affectations);
    }
    QCoro::Task<Result<std::vector<Note>>> listerNotesParAffectation(QString affectation, QString) override {
        ++lecturesNotes;
        if (const auto travail = async::currentCancellation()) {
            relectures.push_back(travail->rereading());
            if (tardive && !travail->rereading())
                partiesTardives.push_back(travail->lateStarted());
        }
        if (Gate<int>* porte = portesNotes.value(affectation))
            co_await *porte;
        if (echecNotes)
            co_return fail(*echecNotes);
        co_return Result<std::vector<Note>>::success(
            notesPar.contains(affectation) ? notesPar.value(affectation) : notes);
    }
    QCoro::Task<Result<LotNotesEnregistre>> enregistrerNotesEnLot(std::vector<Note> lot,
                                                                  QSet<QString> untouched) override {
        appels << QStringLiteral("enregistrerNotesEnLot");
        lots.push_back(lot);
        intactes.push_back(untouched);
        if (porteLot)
            co_await *porteLot;
        if (reponseLot)
            co_return reponseLot(lot);
        co_return Result<LotNotesEnregistre>::success({lot, static_cast<qsizetype>(lot.size()), 0});
    }
    QCoro::Task<Result<Bulletin>> genererBulletin(QString, QString) override {
        ++bulletins;
        co_return Result<Bulletin>::success(Bulletin{});
    }
    QCoro::Task<Result<std::vector<RangEleve>>> classementClasse(QString, QString) override {
        co_return Result<std::vector<RangEleve>>::success({});
    }
};

} // namespace korvane::test
