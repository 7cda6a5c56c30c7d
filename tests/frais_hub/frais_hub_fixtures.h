/*
 * Builds payments that share one school, year, day and cashier, and serves them from memory
 * through a FraisRepository whose outcome the test picks by setting public fields. A search
 * records its filter, then may wait, throw, fail or answer, in that order. The writes that succeed
 * hand their argument back and keep nothing, so the list changes only when a test changes it.
 */
#pragma once

// Payments of the cash report and hub tests, and the repository that serves them.

#include "features/frais/domain/entities/paiement.h"
#include "features/frais/domain/repositories/frais_repository.h"
#include "support/async_test.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <vector>

namespace korvane::test {

// A payment of 1 March 2025 at `heure`:`minute`, local time.
inline Paiement paiementDuJour(const QString& id, qint64 montant, ModePaiement mode, StatutPaiement statut,
                               const QString& eleveId = QStringLiteral("eleve_1"), int heure = 9,
                               int minute = 0) {
    Paiement p;
    p.id = id;
    // Derived from the id, so distinct ids give distinct receipts: "p1" becomes "REC-p1".
    p.numeroRecu = QStringLiteral("REC-") + id;
    p.eleveId = eleveId;
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.etablissementId = QStringLiteral("etab_1");
    p.montantTotal = montant;
    p.mode = mode;
    p.statut = statut;
    // QDateTime replaces an invalid time with midnight, so heure = 24 would give the start of 1
    // March without an error.
    p.datePaiement = QDateTime(QDate(2025, 3, 1), QTime(heure, minute), Qt::LocalTime);
    p.encaissePar = QStringLiteral("usr_caissier");
    return p;
}

// The local payments the journal would list, whatever the filter (kept in `filtres`): held back
// while `retenir` is set, a store failure with `echec`, an error raised with `erreur`.
class DepotPaiements final : public FraisRepository {
public:
    std::vector<Paiement> paiements;
    std::vector<FiltrePaiements> filtres;
    bool echec = false;
    bool retenir = false;
    // Only the payments inside the filter's dates, as the store answers.
    bool selonLesDates = false;
    std::optional<QString> erreur;
    // A held search resumes on this timer's timeout; no method here starts it.
    QTimer porte;

    QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(QString, bool) override {
        co_return Result<std::vector<GrilleTarifaire>>::success({});
    }
    QCoro::Task<Result<GrilleTarifaire>> creerGrille(GrilleTarifaire g) override {
        co_return Result<GrilleTarifaire>::success(std::move(g));
    }
    QCoro::Task<Result<GrilleTarifaire>> modifierGrille(GrilleTarifaire g) override {
        co_return Result<GrilleTarifaire>::success(std::move(g));
    }
    QCoro::Task<Result<Paiement>> enregistrerPaiement(Paiement p) override {
        co_return Result<Paiement>::success(std::move(p));
    }
    // The filter is taken by value because the coroutine still reads it after a suspension.
    QCoro::Task<Result<std::vector<Paiement>>> rechercherPaiements(FiltrePaiements filtre) override {
        filtres.push_back(filtre);
        // Read once per search: clearing it later does not free a search already waiting. The
        // fields tested below are read after the wait, so a test can change them meanwhile.
        if (retenir) {
            auto ouverture = test::nextTimeout(porte);
            co_await std::move(ouverture);
        }
        // Wins over echec when both are set; the exception reaches whoever awaits the task.
        if (erreur)
            throw std::runtime_error(erreur->toStdString());
        if (echec)
            co_return fail(CacheFailure::make(QStringLiteral("Erreur d'accès à la base de données locale.")));
        // Both bounds are inclusive and an absent one does not limit: with dateDebut at 09:00, a
        // payment of 09:00 stays and one of 08:59 goes. Other filter fields are ignored.
        std::vector<Paiement> retenus;
        for (const Paiement& p : paiements)
            if (!selonLesDates || ((!filtre.dateDebut || p.datePaiement >= *filtre.dateDebut) &&
                                   (!filtre.dateFin || p.datePaiement <= *filtre.dateFin)))
                retenus.push_back(p);
        co_return Result<std::vector<Paiement>>::success(std::move(retenus));
    }
    QCoro::Task<Result<DossierFinancier>> obtenirDossierEleve(QString, QString) override {
        co_return fail(NotFoundFailure::make(QStringLiteral("Introuvable")));
    }
    QCoro::Task<Result<Paiement>> annulerPaiement(QString, QString, QString) override {
        co_return fail(NotFoundFailure::make(QStringLiteral("Introuvable")));
    }
    QCoro::Task<Result<Paiement>> validerPaiement(QString, QString) override {
        co_return fail(NotFoundFailure::make(QStringLiteral("Introuvable")));
    }
};

} // namespace korvane::test
