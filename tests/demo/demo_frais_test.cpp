// The client's fees stack against the demonstration service: a demo student's financial file,
// a payment taken online and one taken offline then pushed by a synchronisation run; and the
// service's own checks on fees.

#include "demo_app_fixture.h"

#include "core/sync/sync_engine.h"
#include "core/utils/date_utils.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_repository_impl.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// eleve_lp_0014 is in CP A, has paid part of the year and holds a State scholarship.
const QString eleveId = QStringLiteral("eleve_lp_0014");

// Writes go through the repository, which works with the service, the local store and the queue.
// Checks on what arrived go through the remote source alone, so a payment merely kept on the
// client cannot pass for one received.
class DemoFrais : public DemoStoreFixture {
protected:
    // The store, queue and connectivity are the fixture's own. The synchronisation engine built
    // later uses the same store and connectivity, which is how it finds the payment left waiting
    // offline.
    DemoFrais() {
        remote = std::make_shared<FraisRemoteDataSourceImpl>(shared);
        repository = std::make_unique<FraisRepositoryImpl>(
            remote, std::make_shared<FraisLocalDataSourceImpl>(db), connectivity, queue);
    }
    // The repository goes first and pending events are then run, while the base fixture's store
    // and queue still exist: a base class is destroyed after the derived one.
    ~DemoFrais() override {
        repository.reset();
        drainEvents();
    }

    // A single allocation carries the whole amount, so total and allocations agree by
    // construction: 25000 gives a total of 25000 and one allocation of 25000. The id and receipt
    // number are left unset; the tests read them from the repository's result.
    Paiement paiement(const QString& annee, const QString& ligneId, qint64 montant) {
        return Paiement{.eleveId = eleveId,
                        .anneeAcademique = annee,
                        .etablissementId = QStringLiteral("etab_lespalmiers"),
                        .montantTotal = montant,
                        .mode = ModePaiement::especes,
                        .datePaiement = clock.nowUtc(),
                        .encaissePar = QStringLiteral("usr_comptable"),
                        .allocations = {AllocationPaiement{ligneId, montant}}};
    }

    // Asks the service directly, so an id found here has really reached it.
    std::vector<QString> idsServeur(const QString& annee) {
        std::vector<QString> ids;
        for (const PaiementDto& p : run(remote->rechercherPaiements(annee, eleveId)))
            ids.push_back(p.id);
        return ids;
    }

    std::shared_ptr<FraisRemoteDataSourceImpl> remote;
    std::unique_ptr<FraisRepositoryImpl> repository;
};

TEST_F(DemoFrais, TheAccountantLoadsAFileTakesAPaymentOnlineAndOneOfflinePushedBySync) {
    signIn("comptable@korvane.test");
    const QString annee = DateUtils::anneeAcademiqueCourante();

    const auto dossier = run(repository->obtenirDossierEleve(annee, eleveId));
    ASSERT_TRUE(dossier.isSuccess()) << dossier.failure()->message().toStdString();
    const DossierFinancier& d = dossier.value();
    // The schedule and the scholarship are fixed by the demo data and counted exactly; payments
    // need only exist.
    EXPECT_EQ(d.grille().classeId, "cls_lp_cp");
    EXPECT_EQ(d.grille().lignes.size(), 6u);
    EXPECT_EQ(d.bourses().size(), 1u);
    EXPECT_FALSE(d.paiements().empty());
    EXPECT_GT(d.totalBourses(), 0);

    // The line's id holds the first year of the school year: "2024-2025" gives
    // grl_cls_lp_cp_2024_can.
    const QString cantine = QStringLiteral("grl_cls_lp_cp_%1_can").arg(annee.left(4));
    const auto enLigne = run(repository->enregistrerPaiement(paiement(annee, cantine, 25000)));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    EXPECT_FALSE(enLigne.value().deferred);
    EXPECT_TRUE(enLigne.value().value.numeroRecu.startsWith(QStringLiteral("REC-") + annee.left(4) + "-"));
    auto ids = idsServeur(annee);
    EXPECT_NE(std::find(ids.begin(), ids.end(), enLigne.value().value.id), ids.end());

    // With the source down the payment still succeeds, but comes back deferred and under a
    // provisional "PROV-" number instead of a "REC-" one.
    source->up = false;
    const QString transport = QStringLiteral("grl_cls_lp_cp_%1_tra").arg(annee.left(4));
    const auto horsLigne = run(repository->enregistrerPaiement(paiement(annee, transport, 30000)));
    ASSERT_TRUE(horsLigne.isSuccess());
    EXPECT_TRUE(horsLigne.value().deferred);
    EXPECT_TRUE(horsLigne.value().value.numeroRecu.startsWith("PROV-"));

    // The source must be up again before the run, or the waiting payment could not be sent.
    source->up = true;
    SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    // Exactly one: the offline payment waited, and the one taken online left nothing to push.
    EXPECT_EQ(report.pushedCount, 1);
    run(engine.dispose());
    ids = idsServeur(annee);
    // The id given offline is the one the service now lists, so synchronising does not rename the
    // payment.
    EXPECT_NE(std::find(ids.begin(), ids.end(), horsLigne.value().value.id), ids.end());
}

// Each refused body differs from a valid one in a single respect, so the status can be put down to
// that change.
TEST_F(DemoFrais, TheServiceChecksRightsStudentsSchedulesAndAllocations) {
    const QString annee = DateUtils::anneeAcademiqueCourante();
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().get("/frais/paiements")).first, 403);

    signIn("comptable@korvane.test");
    // This body skips the repository and goes straight to the client, so its id is set by hand.
    // The repeat and conflict checks below depend on that id staying the same.
    Json corps = PaiementEntityMapper::toDto(paiement(annee, QStringLiteral("x"), 1000)
                                                 .copyWith(QStringLiteral("pai_t1"), QStringLiteral("P")))
                     .toJson();
    Json faux = corps;
    // 999 allocated against a total of 1000: the sums disagree, and the answer names the field at
    // fault.
    faux["allocations"][0]["montant"] = 999;
    const auto [statut422, corps422] = refusal(client().post("/frais/paiements", faux));
    EXPECT_EQ(statut422, 422);
    EXPECT_TRUE(corps422["details"].contains("allocations"));

    Json inconnu = corps;
    inconnu["eleveId"] = "eleve_inconnu";
    EXPECT_EQ(refusal(client().post("/frais/paiements", inconnu)).first, 404);

    Json ailleurs = corps;
    // The student exists but the establishment is not the accountant's, hence 403 rather than 404.
    ailleurs["etablissementId"] = "etab_autre";
    EXPECT_EQ(refusal(client().post("/frais/paiements", ailleurs)).first, 403);

    // The refused bodies carried this same id. A 201 here, not 200 or 409, shows that none of them
    // was kept.
    const auto cree = run(client().post("/frais/paiements", corps));
    ASSERT_EQ(cree.statusCode, 201);
    // The same payment sent again (its answer lost) gets the one held, with the service's number;
    // another payment under that id is a conflict.
    const auto repete = run(client().post("/frais/paiements", corps));
    EXPECT_EQ(repete.statusCode, 200);
    EXPECT_EQ(repete.data["numeroRecu"], cree.data["numeroRecu"]);
    Json autre = corps;
    // Total and allocation change together, so the body is valid in itself and only the id already
    // held can cause the refusal.
    autre["montantTotal"] = 2000;
    autre["allocations"][0]["montant"] = 2000;
    const auto [statut409, corps409] = refusal(client().post("/frais/paiements", autre));
    EXPECT_EQ(statut409, 409);
    EXPECT_EQ(corps409["message"], "Ce paiement a déjà été enregistré.");

    http::RequestParams sansGrille;
    sansGrille.query = {{QStringLiteral("classeId"), QStringLiteral("cls_lp_cp")},
                        {QStringLiteral("anneeAcademique"), QStringLiteral("1990-1991")}};
    EXPECT_EQ(refusal(client().get("/frais/grilles/par-classe", sansGrille)).first, 404);

    const auto grilles = run(remote->listerGrilles(annee));
    EXPECT_EQ(grilles.size(), 13u); // Tle C has none yet
    // The year before is worked out from the current one: "2024-2025" gives "2023-2024". All 14
    // classes had a schedule then, against 13 now.
    const auto precedentes = run(remote->listerGrilles(
        QStringLiteral("%1-%2").arg(annee.left(4).toInt() - 1).arg(annee.left(4).toInt())));
    EXPECT_EQ(precedentes.size(), 14u);
}

} // namespace
