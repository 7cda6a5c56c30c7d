// The checks of the cancellation and validation use cases, and the journal's totals.

#include "features/frais/domain/usecases/statut_paiement_use_cases.h"
#include "features/frais/journal/domain/entities/statistiques_paiements_journal.h"
#include "support/async_test.h"
#include "support/fake_frais_repository.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Records the status changes that reach it and gives each payment back by its id.
std::shared_ptr<FakeFraisRepository> enregistreur() {
    auto fake = std::make_shared<FakeFraisRepository>();
    // Only the id is filled in and the other fields keep their defaults, so tests on this fake
    // judge a success by the recorded calls and not by the payment returned.
    fake->apresChangement = [](const QString& id) { return Result<Paiement>::success(Paiement{.id = id}); };
    return fake;
}

const QString motifCourt = QStringLiteral("Le motif d'annulation doit faire au moins 10 caractères.");

// Errors are gathered across the fields, so the last case reports three at once. An empty error
// list in a case means that the call must reach the repository.
TEST(JournalUseCases, ACancellationIsCheckedFieldByFieldBeforeTheRepository) {
    struct Cas {
        const char* nom;
        AnnulerPaiementParams params;
        FieldErrors erreurs;
    };
    // The limit is measured on the trimmed motive: "trop court" is 4 + 1 + 5 = 10 characters and
    // passes, while "trop cour" is 9 and fails, though with its spaces it is 12 long. A blank id
    // or agent counts as missing.
    const std::vector<Cas> cas{
        {"short motive", {"p1", "erreur", "u1"}, {{"motif", motifCourt}}},
        {"ten characters after trimming", {"p1", "  trop court  ", "u1"}, {}},
        {"nine characters after trimming", {"p1", "  trop cour ", "u1"}, {{"motif", motifCourt}}},
        {"everything missing",
         {" ", "", " "},
         {{"paiementId", "Identifiant de paiement manquant."},
          {"motif", motifCourt},
          {"annulePar", "L'identifiant de l'agent est obligatoire."}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh fake per case keeps the calls of one case out of the next one's checks. The
        // parameters hold payment, motive, agent, whereas the recorded call reads agent, motive,
        // payment.
        auto repository = enregistreur();
        AnnulerPaiementUseCase useCase(repository);
        const auto r = run(useCase.call(c.params));
        if (c.erreurs.empty()) {
            ASSERT_TRUE(r.isSuccess());
            // The values reach the repository unchanged.
            EXPECT_EQ(repository->calls, std::vector<QString>{"annuler|u1|  trop court  |p1"});
            continue;
        }
        ASSERT_TRUE(r.isFailure());
        // The cast gives access to the errors by field, and the assertion after it stops the test
        // before a null pointer could be used.
        const auto* v = dynamic_cast<const ValidationFailure*>(r.failure().get());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->message(), "L'annulation contient des erreurs.");
        EXPECT_EQ(v->code(), "VALIDATION_ERROR");
        EXPECT_EQ(v->fieldErrors(), c.erreurs);
        EXPECT_TRUE(repository->calls.empty());
    }
}

// Unlike the cancellation, this check stops at the first problem: with both values blank, only the
// missing payment is reported. Strings made of spaces count as missing.
TEST(JournalUseCases, AValidationNeedsAPaymentThenAValidator) {
    struct Cas {
        const char* nom;
        ValiderPaiementParams params;
        const char* message; // nullptr: reaches the repository
    };
    const std::vector<Cas> cas{{"both missing", {" ", ""}, "Identifiant de paiement manquant."},
                               {"no validator", {"p1", "  "}, "L'identifiant du valideur est obligatoire."},
                               {"valid", {"p1", "u2"}, nullptr}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        auto repository = enregistreur();
        const auto r = run(ValiderPaiementUseCase(repository).call(c.params));
        if (!c.message) {
            ASSERT_TRUE(r.isSuccess());
            EXPECT_EQ(repository->calls, std::vector<QString>{"valider|p1|u2"});
            continue;
        }
        ASSERT_TRUE(r.isFailure());
        EXPECT_TRUE(r.failure()->is<ValidationFailure>());
        EXPECT_EQ(r.failure()->message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(repository->calls.empty());
    }
}

// Sets the three fields that the totals depend on and leaves the others at their defaults.
Paiement p(ModePaiement mode, StatutPaiement statut, qint64 montant) {
    Paiement out;
    out.mode = mode;
    out.statut = statut;
    out.montantTotal = montant;
    return out;
}

TEST(JournalStatistics, CountsCancelledSumsRecordedAndValidAndIgnoresRefunded) {
    const auto stats = journal::StatistiquesPaiements::depuis({
        p(ModePaiement::especes, StatutPaiement::valide, 10000),
        p(ModePaiement::nitaTransfert, StatutPaiement::enregistre, 5000),
        p(ModePaiement::cheque, StatutPaiement::valide, 20000),
        p(ModePaiement::airtelMoney, StatutPaiement::annule, 7000),
        p(ModePaiement::especes, StatutPaiement::rembourse, 3000),
    });
    // 10000 + 5000 + 20000 = 35000. The cancelled 7000 raises the count of cancellations but no
    // sum, and the refunded 3000 appears nowhere, so cash stays at 10000 and not 13000.
    EXPECT_EQ(stats.total, 35000);
    EXPECT_EQ(stats.annules, 1);
    EXPECT_EQ(stats.parMode.size(), 3u);
    EXPECT_EQ(stats.montantMode(ModePaiement::especes), 10000);
    EXPECT_EQ(stats.montantMode(ModePaiement::nitaTransfert), 5000);
    EXPECT_EQ(stats.montantMode(ModePaiement::cheque), 20000);
    EXPECT_FALSE(stats.parMode.contains(ModePaiement::airtelMoney));

    const auto annules =
        journal::StatistiquesPaiements::depuis({p(ModePaiement::especes, StatutPaiement::annule, 1000),
                                                p(ModePaiement::cheque, StatutPaiement::annule, 1)});
    EXPECT_EQ(annules.total, 0);
    // A mode whose payments are all cancelled gets no entry at all, rather than an entry of zero.
    EXPECT_TRUE(annules.parMode.empty());
    EXPECT_EQ(annules.annules, 2);
}

} // namespace
