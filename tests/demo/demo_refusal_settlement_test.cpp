// A change the service refuses, on either road (an online save, a run's push), through the real
// client against the demonstration service: the store goes back to the service's record, never
// over a later change of it, and the refused change is never sent again. The relay in front of
// the service refuses every change in its stead, as a service whose rules refuse them would.

#include "demo_refusal_fixture.h"

#include "core/utils/date_utils.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "features/frais/presentation/providers/frais_providers.h"

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// A student of a class with a fee schedule this year.
const QString kPayeur = QStringLiteral("eleve_lp_0014");

class RefusalSettlement : public DemoRefusalFixture {
protected:
    // The student's place of birth as the service holds it.
    QString lieuOnService(const QString& id) {
        const Json session = signIn("directeur@korvane.test");
        const QString token = QString::fromStdString(session["tokens"]["accessToken"].get<std::string>());
        const auto answer = run(raw->get(QStringLiteral("/eleves/") + id, bearer(token)));
        return QString::fromStdString(answer.data.value("lieuNaissance", std::string()));
    }
    QString lieuInStore(const QString& id) {
        const auto eleve = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
        return eleve ? eleve->lieuNaissance : QStringLiteral("none");
    }
    Result<Recorded<Eleve>> saveLieu(const QString& id, const QString& lieu) {
        Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        eleve.lieuNaissance = lieu;
        return run(scope->read(modifierEleveUseCaseProvider)->call(eleve));
    }
    // Whether the cash journal lists the payment.
    bool dansLeJournal(const QString& id) {
        const auto liste = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
        return std::any_of(liste.value().begin(), liste.value().end(), [&id](const Paiement& p) { return p.id == id; });
    }
    // The student the tests change: one of a class of the school.
    static QString student() { return kPayeur; }
};

} // namespace

// The cashier's payment taken offline, refused when a run pushes it: it leaves the journal, the
// day's takings and the student's account with its provisional receipt, and is never sent again;
// the cashier is told in the service's words.
TEST_F(RefusalSettlement, AnOfflinePaymentRefusedInARunLeavesTheJournalTheTakingsAndTheAccount) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    const auto dansLeCompte = [&](const QString& id) {
        const auto dossier = run(scope->read(obtenirDossierEleveUseCaseProvider)
                                     ->call({kPayeur, DateUtils::anneeAcademiqueCourante()}));
        const auto& paiements = dossier.value().paiements();
        return std::any_of(paiements.begin(), paiements.end(), [&id](const Paiement& p) { return p.id == id; });
    };
    // What the journal's figures add up: the payments it lists.
    const auto encaisseAujourdhui = [&] {
        qint64 total = 0;
        const auto liste = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
        for (const Paiement& p : liste.value())
            total += p.montantTotal.francs();
        return total;
    };
    const qint64 avant = encaisseAujourdhui();

    source->up = false;
    const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                              ->call(paiementDemo(eleve, 15000, ModePaiement::especes, "can", "usr_caissier")));
    ASSERT_TRUE(pris.isSuccess());
    ASSERT_TRUE(pris.value().deferred);
    const QString id = pris.value().value.id;
    EXPECT_TRUE(pris.value().value.numeroRecu.startsWith(QLatin1String("PROV-")));
    EXPECT_TRUE(dansLeJournal(id));
    EXPECT_EQ(encaisseAujourdhui(), avant + 15000);

    source->up = true;
    relay.setMode(Mode::Refuse);
    const SyncReport refuse = synchronize();
    EXPECT_EQ(refuse.failedCount, 1);
    EXPECT_FALSE(dansLeJournal(id));
    EXPECT_EQ(encaisseAujourdhui(), avant);
    relay.setMode(Mode::Pass);
    EXPECT_FALSE(dansLeCompte(id));
    const SyncQueueDao::OwnState own = run(engine->ownState());
    EXPECT_EQ(own.refused, 1);
    EXPECT_EQ(own.firstRefusal, AnswerRelay::refusal());

    const SyncReport ensuite = synchronize();
    EXPECT_EQ(ensuite.pushedCount + ensuite.failedCount, 0) << "never sent again";
    EXPECT_FALSE(dansLeJournal(id));
}

// The head's edit made offline and refused in a run: sent once, the store shows the service's
// record again.
TEST_F(RefusalSettlement, AStudentsEditRefusedInARunIsSentOnceAndTheServicesRecordComesBack) {
    const QString id = student();
    const QString tenu = lieuOnService(id);
    signInAs("directeur@korvane.test");
    ASSERT_TRUE(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).isSuccess()) << "the form opened online";
    source->up = false;
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Agadez")).isSuccess());
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Agadez"));

    source->up = true;
    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1);
    EXPECT_EQ(lieuInStore(id), tenu);
    for (int i = 0; i < 3; ++i) {
        const SyncReport r = synchronize();
        EXPECT_EQ(r.pushedCount + r.failedCount, 0) << "run " << i << ": never sent again";
    }
    relay.setMode(Mode::Pass);
    EXPECT_EQ(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().lieuNaissance, tenu);
    EXPECT_EQ(lieuOnService(id), tenu);
}

// A refusal arriving while a later change of the record waits, in a run and online: the store keeps
// the later change, which reaches the service at the next run.
TEST_F(RefusalSettlement, ARefusalNeverUndoesALaterChangeOfItsRecord) {
    const QString id = student();
    signInAs("directeur@korvane.test");

    // In a run: two edits made offline; the first is refused, the second waits behind it.
    ASSERT_TRUE(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).isSuccess()) << "the form opened online";
    source->up = false;
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Bako")).isSuccess());
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Sow")).isSuccess());
    source->up = true;
    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1);
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Sow"));
    relay.setMode(Mode::Pass);
    EXPECT_GE(synchronize().pushedCount, 1) << "the student's change, its parents behind it";
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Sow"));
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Sow"));

    // Online: "Tera" is under way when "Dosso" is saved behind it; the service refuses "Tera".
    relay.setMode(Mode::Refuse);
    Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    Eleve premier = eleve;
    premier.lieuNaissance = QStringLiteral("Tera");
    Eleve second = eleve;
    second.lieuNaissance = QStringLiteral("Dosso");
    const auto cas = scope->read(modifierEleveUseCaseProvider);
    auto tera = start(cas->call(premier));
    auto dosso = start(cas->call(second));
    ASSERT_TRUE(spinUntil([&] { return tera.done() && dosso.done(); }, 15000));
    ASSERT_TRUE(tera.value().isFailure());
    EXPECT_EQ(tera.value().failure()->message(), AnswerRelay::refusal());
    ASSERT_TRUE(dosso.value().isSuccess());
    EXPECT_TRUE(dosso.value().value().deferred) << "behind the request under way";
    settle();
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Dosso"));
    EXPECT_EQ(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().lieuNaissance, QStringLiteral("Dosso"));
    relay.setMode(Mode::Pass);
    EXPECT_GE(synchronize().pushedCount, 1) << "the student's change, its parents behind it";
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Dosso"));
}

// The cashier's payment reached the service but its answer was lost: it waits to be sent again.
// That send refused in a run, the payment stays as the service holds it: it was taken all the same.
TEST_F(RefusalSettlement, APaymentTheServiceTookThoughItsAnswerWasLostStaysWhenItsRepeatIsRefused) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    // A first payment online: the cash desk has what it reads of the student.
    ASSERT_TRUE(run(scope->read(encaisserPaiementUseCaseProvider)
                        ->call(paiementDemo(eleve, 5000, ModePaiement::especes, "can", "usr_caissier")))
                    .isSuccess());
    relay.setMode(Mode::LoseAnswer);
    const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                              ->call(paiementDemo(eleve, 10000, ModePaiement::especes, "can", "usr_caissier")));
    ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
    ASSERT_TRUE(pris.value().deferred);
    const QString id = pris.value().value.id;

    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1);
    relay.setMode(Mode::Pass);
    EXPECT_TRUE(dansLeJournal(id)) << "the service holds it";
    const SyncReport ensuite = synchronize();
    EXPECT_EQ(ensuite.pushedCount + ensuite.failedCount, 0) << "never sent again";
    EXPECT_TRUE(dansLeJournal(id));
}

// A status change made offline, then the form saved over it: the form carries that status. The
// status change refused in a run, the form's change still goes, without the refused status: the
// store shows the service's status with the form's place of birth, and so does the service.
TEST_F(RefusalSettlement, AFormSavedAfterARefusedChangeDoesNotCarryItToTheService) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const Eleve tenu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    const StatutEleve autre = tenu.statut == StatutEleve::redoublant ? StatutEleve::inscrit : StatutEleve::redoublant;
    source->up = false;
    ASSERT_TRUE(run(scope->read(archiverEleveUseCaseProvider)->call({id, autre})).isSuccess());
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Tessaoua")).isSuccess());
    source->up = true;

    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1) << "the status change; the form waits behind it";
    const auto enStock = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
    ASSERT_TRUE(enStock);
    EXPECT_EQ(enStock->statut, tenu.statut);
    EXPECT_EQ(enStock->lieuNaissance, QStringLiteral("Tessaoua"));

    relay.setMode(Mode::Pass);
    EXPECT_GE(synchronize().pushedCount, 1);
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Tessaoua"));
    const Eleve relu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    EXPECT_EQ(relu.statut, tenu.statut) << "the refused status never reached the service";
    EXPECT_EQ(relu.lieuNaissance, QStringLiteral("Tessaoua"));
}

// A queued row whose payload cannot be read is refused at once, in a sentence that says why, and
// holds back neither the reads of its student nor the later change of it.
TEST_F(RefusalSettlement, AnUnreadableRowIsRefusedAtOnceAndHoldsNothingBack) {
    const QString id = student();
    const QString tenu = lieuOnService(id);
    signInAs("directeur@korvane.test");
    SyncQueueDao directeur(*db, QStringLiteral("usr_directeur"));
    run(directeur.enqueue({.entityId = id, .entityType = QStringLiteral("eleve"),
                           .operation = QStringLiteral("update"), .payload = QStringLiteral("[1, 2]")}));

    EXPECT_EQ(synchronize().failedCount, 1);
    const SyncQueueDao::OwnState own = run(engine->ownState());
    EXPECT_EQ(own.waiting, 0);
    EXPECT_EQ(own.refused, 1);
    EXPECT_TRUE(own.firstRefusal.startsWith(QLatin1String("Modification illisible : "))) << own.firstRefusal.toStdString();
    EXPECT_EQ(synchronize().failedCount, 0) << "never marked again";
    EXPECT_EQ(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().lieuNaissance, tenu);

    source->up = false;
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Maradi")).isSuccess());
    source->up = true;
    EXPECT_GE(synchronize().pushedCount, 1) << "the later change is not held back";
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Maradi"));
    EXPECT_EQ(run(engine->ownState()).refused, 0) << "the later change holds: the refused row goes";
}
