// Changes whose answer is lost on the way back, against the demonstration service: the service
// applied the change, the client kept it queued (told as sent later); the next run sends the same
// change again, and the service takes it as the change it already holds: nothing is refused, the
// queue empties, and the service keeps the change once.

#include "demo_app_fixture.h"

#include "support/answer_relay.h"

#include "core/sync/sync_engine.h"
#include "core/utils/date_utils.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Two paths lead to the service. The repositories and the sync engine go through a relay that can
// drop answers, while checks read the service directly. Repositories and engine share one local
// database, so a change queued by the former is sent by the latter.
class DemoLostAnswers : public DemoStoreFixture {
protected:
    DemoLostAnswers() {
        // The relay is a member and so already built when the constructor body runs, which makes
        // its address available here.
        viaRelay = clientThrough(relay.baseUrl());
        eleves = std::make_shared<EleveRepositoryImpl>(std::make_shared<EleveRemoteDataSourceImpl>(viaRelay),
                                                       std::make_shared<EleveLocalDataSourceImpl>(db),
                                                       connectivity, queue);
        frais = std::make_shared<FraisRepositoryImpl>(std::make_shared<FraisRemoteDataSourceImpl>(viaRelay),
                                                      std::make_shared<FraisLocalDataSourceImpl>(db),
                                                      connectivity, queue);
    }
    ~DemoLostAnswers() override {
        // The repositories are released before the events are drained, while the relay and the
        // base fixture still exist.
        eleves.reset();
        frais.reset();
        drainEvents();
    }

    // A run over the relay; gives what it pushed, failed and found in conflict.
    SyncReport synchroniser() {
        // Each run gets a new engine on the same database, so what it pushes comes from the stored
        // queue and not from an earlier engine's memory. It is disposed of before leaving the
        // scope, once the report is in hand.
        SyncEngine engine(viaRelay, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
        const SyncReport report = run(engine.synchronize());
        run(engine.dispose());
        return report;
    }

    // A payment of the day for eleve_lp_0014, taken online.
    Paiement paiementPris() {
        const QString annee = DateUtils::anneeAcademiqueCourante();
        // The single allocation covers the whole amount, 5000. Its fee line is named after the
        // first four characters of the year: a year starting with 2025 gives
        // grl_cls_lp_cp_2025_can.
        Paiement p{.eleveId = QStringLiteral("eleve_lp_0014"),
                   .anneeAcademique = annee,
                   .etablissementId = QStringLiteral("etab_lespalmiers"),
                   .montantTotal = 5000,
                   .mode = ModePaiement::especes,
                   .datePaiement = clock.nowUtc(),
                   .encaissePar = QStringLiteral("usr_comptable"),
                   .allocations = {AllocationPaiement{QStringLiteral("grl_cls_lp_cp_%1_can").arg(annee.left(4)), 5000}}};
        const auto pris = run(frais->enregistrerPaiement(p));
        EXPECT_TRUE(pris.isSuccess());
        // The payment must have been answered at once, so the relay has to let answers pass when
        // this is called. The id returned is then one the service already holds.
        EXPECT_FALSE(pris.value().deferred);
        return pris.value().value;
    }

    // Goes round the relay, so it can show the service's state even while answers are being lost.
    Json auService(const QString& path) { return run(client().get(path)).data; }

    AnswerRelay relay{service().port()};
    std::shared_ptr<ApiClient> viaRelay;
    std::shared_ptr<EleveRepositoryImpl> eleves;
    std::shared_ptr<FraisRepositoryImpl> frais;
};

TEST_F(DemoLostAnswers, AChangeWhoseAnswerWasLostIsSentAgainAndHeldOnce) {
    signIn("directeur@korvane.test");
    const QString eleveId = QStringLiteral("eleve_lp_0014");
    // Read while the relay still passes answers; the edit starts from this full record and changes
    // one field.
    const auto lu = run(eleves->obtenirParId(eleveId));
    ASSERT_TRUE(lu.isSuccess());

    // A student's place of birth, then a status.
    Eleve change = lu.value();
    change.lieuNaissance = QStringLiteral("Maradi");
    relay.setMode(AnswerRelay::Mode::LoseAnswer);
    const auto modifie = run(eleves->modifier(change));
    ASSERT_TRUE(modifie.isSuccess()) << modifie.failure()->message().toStdString();
    // With its answer lost, the change still counts as a success for the caller, but marked as
    // deferred.
    EXPECT_TRUE(modifie.value().deferred);
    const auto statut = run(eleves->archiver(eleveId, StatutEleve::redoublant));
    ASSERT_TRUE(statut.isSuccess());
    EXPECT_TRUE(statut.value().deferred);
    // "At least" because an operation may send more than one request; each of the two changes has
    // lost one or more answers.
    EXPECT_GE(relay.lostAnswers(), 2);
    // The place of birth is already at the service while the client still has the edit in its
    // queue, which is what makes the next run a repeat.
    EXPECT_EQ(auService("/eleves/" + eleveId)["lieuNaissance"], "Maradi");
    // Answers have to pass again before the run, or the repeated changes would stay unconfirmed.
    relay.setMode(AnswerRelay::Mode::Pass);
    // The number pushed depends on the student: with two parents, 4 are expected.
    const SyncReport directeur = synchroniser();
    // The edit, the student's parents behind it, and the status.
    EXPECT_EQ(directeur.pushedCount, 2 + qint64(lu.value().parents.size()));
    EXPECT_EQ(directeur.failedCount + directeur.conflictCount, 0);

    // The accountant's validation of a payment, and the cancellation of another.
    signIn("comptable@korvane.test");
    // paiementPris expects an immediate answer, so both payments are taken before answers are
    // dropped again.
    relay.setMode(AnswerRelay::Mode::Pass);
    // Two separate payments keep the validation and the cancellation from acting on the same
    // record.
    const Paiement valide = paiementPris();
    const Paiement annule = paiementPris();
    relay.setMode(AnswerRelay::Mode::LoseAnswer);
    const auto validation = run(frais->validerPaiement(valide.id, QStringLiteral("usr_comptable")));
    ASSERT_TRUE(validation.isSuccess()) << validation.failure()->message().toStdString();
    EXPECT_TRUE(validation.value().deferred);
    const auto annulation =
        run(frais->annulerPaiement(QStringLiteral("usr_comptable"), QStringLiteral("Erreur de saisie du montant"), annule.id));
    ASSERT_TRUE(annulation.isSuccess()) << annulation.failure()->message().toStdString();
    EXPECT_TRUE(annulation.value().deferred);

    relay.setMode(AnswerRelay::Mode::Pass);
    // Two pushes, the validation and the cancellation: the director's changes left the queue in
    // the first run and are not counted again.
    const SyncReport comptable = synchroniser();
    EXPECT_EQ(comptable.pushedCount, 2);
    EXPECT_EQ(comptable.failedCount + comptable.conflictCount, 0);
    EXPECT_TRUE(run(queue->findPending()).empty());
    // Equality with a default-built state covers all its fields at once, in addition to the empty
    // pending list.
    EXPECT_EQ(run(queue->ownState()), SyncQueueDao::OwnState{}) << "nothing refused";

    const Json eleve = auService("/eleves/" + eleveId);
    EXPECT_EQ(eleve["lieuNaissance"], "Maradi");
    EXPECT_EQ(eleve["statut"], "redoublant");
    const QString annee = DateUtils::anneeAcademiqueCourante();
    const Json paiements = auService("/frais/paiements?anneeAcademique=" + annee + "&eleveId=" + eleveId);
    int trouves = 0;
    // The answer may be a bare array or an object holding the array under "items"; an object
    // without it counts as no payment.
    for (const Json& p : paiements.is_array() ? paiements : paiements.value("items", Json::array())) {
        if (p["id"] == valide.id.toStdString()) {
            EXPECT_EQ(p["statut"], "valide");
            ++trouves;
        }
        if (p["id"] == annule.id.toStdString()) {
            EXPECT_EQ(p["statut"], "annule");
            ++trouves;
        }
    }
    // Each match adds one, so a payment stored twice would give 3 and a missing one 1. The loop
    // also checks that each payment ended in its own status.
    EXPECT_EQ(trouves, 2) << "each payment held once";
}

} // namespace
