// A change the service refuses, on either road (an online save, a run's push), through the real
// client against the demonstration service: the store goes back to the service's record, never
// over a later change of it, and the refused change is never sent again. The relay in front of
// the service refuses every change in its stead, as a service whose rules refuse them would.

#include "demo_refusal_fixture.h"

#include "core/school_register/eleve_mappers.h"
#include "core/sync/record_settlement.h"
#include "core/utils/date_utils.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "features/frais/domain/usecases/statut_paiement_use_cases.h"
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
    // A grade the store holds, as its grid shows it: a student of a class, in mathematics, in the
    // first term of the year.
    Note noteDeLaGrille() {
        const QString affectation = QStringLiteral("mc_lp_tlc_math_") + anneeCourante().left(4);
        const QString periode = QStringLiteral("per_lp_%1_t1").arg(anneeCourante().left(4));
        QString eleveId;
        for (const auto& e : service().school().records(QStringLiteral("eleves")))
            if (e.data.value("classeId", Json()) == "cls_lp_tlc")
                eleveId = QString::fromStdString(e.data["id"].get<std::string>());
        EXPECT_FALSE(eleveId.isEmpty());
        const auto grille = run(scope->read(listerNotesParAffectationUseCaseProvider)->call(affectation, periode));
        EXPECT_TRUE(grille.isSuccess());
        Note note;
        for (const Note& n : grille.value())
            if (n.eleveId == eleveId)
                note = n;
        EXPECT_FALSE(note.id.isEmpty()) << "a grade the store holds, typed over";
        note.matiereClasseId = affectation;
        note.periodeId = periode;
        note.absent = false;
        note.encodeePar = QStringLiteral("usr_directeur");
        note.dateAttribution = json::PreciseDateTime(clock.nowLocal());
        return note;
    }
    // The value of `note`'s grade in the store; nothing when it holds none.
    std::optional<double> noteEnStock(const Note& note) {
        for (const Note& n :
             run(BulletinsLocalDataSourceImpl(db).listerNotesParAffectation(note.matiereClasseId, note.periodeId)))
            if (n.eleveId == note.eleveId)
                return n.valeur;
        return std::nullopt;
    }
    // The same on the service.
    std::optional<double> noteDuService(const Note& note) {
        for (const auto& n : service().school().records(QStringLiteral("notes")))
            if (n.data.value("eleveId", Json()) == note.eleveId.toStdString() &&
                n.data.value("matiereClasseId", Json()) == note.matiereClasseId.toStdString() &&
                n.data.value("periodeId", Json()) == note.periodeId.toStdString() && n.data.contains("valeur") &&
                n.data["valeur"].is_number())
                return n.data["valeur"].get<double>();
        return std::nullopt;
    }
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
// the later change, which reaches the service in the same run once the refusal is put back.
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
    relay.refusePushes(1);
    const SyncReport enRefus = synchronize();
    EXPECT_EQ(enRefus.failedCount, 1);
    EXPECT_GE(enRefus.pushedCount, 1) << "the student's change, its parents behind it";
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Sow"));
    relay.setMode(Mode::Pass);
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Sow"));
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Sow"));

    // Online: "Tera" is under way when "Dosso" is saved behind it; the service refuses "Tera", and
    // its answer lets "Dosso" go: the engine sends it at once, no run asked for.
    relay.setMode(Mode::Refuse);
    relay.refusePushes(0);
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
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Dosso"));
    relay.setMode(Mode::Pass);
    EXPECT_EQ(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().lieuNaissance, QStringLiteral("Dosso"));
    EXPECT_EQ(synchronize().pushedCount, 0) << "the student's change and its parents went already";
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
    relay.refusePushes(1);
    const SyncReport enRefus = synchronize();
    EXPECT_EQ(enRefus.failedCount, 1) << "the status change";
    EXPECT_GE(enRefus.pushedCount, 1) << "the form, once the status change is put back";
    const auto enStock = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
    ASSERT_TRUE(enStock);
    EXPECT_EQ(enStock->statut, tenu.statut);
    EXPECT_EQ(enStock->lieuNaissance, QStringLiteral("Tessaoua"));

    relay.setMode(Mode::Pass);
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Tessaoua"));
    const Eleve relu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    EXPECT_EQ(relu.statut, tenu.statut) << "the refused status never reached the service";
    EXPECT_EQ(relu.lieuNaissance, QStringLiteral("Tessaoua"));
}

// A status change the service took though its answer was lost, sent again in a run and refused
// while the service answers no read: the store goes back to the status it held before, a guess.
// A form saved over it waits for the service's copy; read at last, the form carries the status
// the service took, not the guess, and the service keeps it with the form's place of birth.
TEST_F(RefusalSettlement, AFormSavedOverAGuessedPutBackCarriesTheServicesStatusOnceRead) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const Eleve tenu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    const StatutEleve autre = tenu.statut == StatutEleve::redoublant ? StatutEleve::inscrit : StatutEleve::redoublant;
    relay.setMode(Mode::LoseAnswer);
    ASSERT_TRUE(run(scope->read(archiverEleveUseCaseProvider)->call({id, autre})).isSuccess());

    relay.setMode(Mode::RefuseUnread);
    EXPECT_EQ(synchronize().failedCount, 1);
    Eleve vu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    ASSERT_EQ(vu.statut, tenu.statut) << "the store's copy, as it was before the change";

    relay.setMode(Mode::Pass);
    vu.lieuNaissance = QStringLiteral("Tessaoua");
    const auto forme = run(scope->read(modifierEleveUseCaseProvider)->call(vu));
    ASSERT_TRUE(forme.isSuccess());
    EXPECT_TRUE(forme.value().deferred.waits) << "behind the refusal, until the service's copy is read";
    // The engine may have begun a run of its own: the test's waits for it.
    for (int i = 0; i < 5 && run(engine->ownState()).waiting > 0; ++i) {
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        synchronize();
    }
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Tessaoua"));
    const Eleve relu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    EXPECT_EQ(relu.statut, autre) << "the status the service took stays";
    EXPECT_EQ(relu.lieuNaissance, QStringLiteral("Tessaoua"));
    EXPECT_EQ(run(EleveLocalDataSourceImpl(db).obtenirParId(id))->statut, autre);
}

// A change kept behind a refusal whose put-back could not read the service's copy: when the service
// answers again after a silence, the run its return starts reads the copy and then sends the change,
// with no run asked for.
TEST_F(RefusalSettlement, TheServicesReturnSendsTheChangeThatWaitedBehindAnUnreadRefusal) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const Eleve tenu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    const StatutEleve autre = tenu.statut == StatutEleve::redoublant ? StatutEleve::inscrit : StatutEleve::redoublant;
    relay.setMode(Mode::LoseAnswer);
    ASSERT_TRUE(run(scope->read(archiverEleveUseCaseProvider)->call({id, autre})).isSuccess());
    relay.setMode(Mode::RefuseUnread);
    EXPECT_EQ(synchronize().failedCount, 1);

    // Kept while the service drops what reaches it.
    relay.setMode(Mode::Drop);
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Tessaoua")).value().deferred.waits);
    async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
    drainEvents();
    ASSERT_NE(lieuOnService(id), QStringLiteral("Tessaoua"));

    // The service answers again.
    relay.setMode(Mode::Pass);
    const auto reach = viaRelay->reach();
    reach->noteUnanswered(false);
    static_cast<void>(run(async::settle(viaRelay->client().get(QStringLiteral("/health")))));
    ASSERT_FALSE(reach->unanswered());
    drainEvents();
    async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
    settle();
    EXPECT_EQ(lieuOnService(id), QStringLiteral("Tessaoua"));
    EXPECT_EQ(run(engine->ownState()).waiting, 0);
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
    EXPECT_EQ(run(engine->ownState()).refused, 1)
        << "the later change holds: the refused row is never put back over it, and stays listed until seen";
}

namespace {

// The queue rows of a record, as "<entity type> <state>" in the order made.
std::vector<std::string> queueRowsOf(const std::shared_ptr<AppDatabase>& db, const QString& key) {
    return run(db->run([key](sql::Connection& c) {
        std::vector<std::string> rows;
        c.forEachRow(QStringLiteral("SELECT entity_type, status FROM sync_queue WHERE record_key = ? ORDER BY id"),
                     {key}, [&rows](const sql::RowCursor& r) {
                         rows.push_back((r.text(0) + QLatin1Char(' ') + r.text(1)).toStdString());
                     });
        return rows;
    }));
}

const QString kCreationPaiementRefusee = QStringLiteral(
    "Le serveur a refusé la création de ce paiement : cette modification, faite après elle, ne lui sera pas envoyée.");

} // namespace

// Two payments taken offline: the cashier cancels the first offline, the accountant validates the
// second offline on the same computer. The cashier's run is refused both payments: they leave the
// journal at once, and the cancellation and the validation go with them, each its author's
// refused change in words that say why; neither is ever sent.
TEST_F(RefusalSettlement, ARefusedCreationTakesTheChangesThatFollowedItWhoeverMadeThem) {
    signInAs("comptable@korvane.test");
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    EXPECT_FALSE(dansLeJournal(QStringLiteral("aucun"))) << "the cash desk opened online";
    source->up = false;
    const auto prendre = [&](qint64 montant) {
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                                  ->call(paiementDemo(eleve, montant, ModePaiement::especes, "can", "usr_caissier")));
        EXPECT_TRUE(pris.isSuccess() && pris.value().deferred)
            << (pris.isFailure() ? pris.failure()->message().toStdString() : std::string());
        return pris.value().value.id;
    };
    const QString annule = prendre(15000);
    const QString valide = prendre(20000);
    ASSERT_TRUE(run(scope->read(annulerPaiementUseCaseProvider)
                        ->call({annule, QStringLiteral("Erreur de saisie"), QStringLiteral("usr_caissier")}))
                    .isSuccess());
    signInAs("comptable@korvane.test");
    ASSERT_TRUE(
        run(scope->read(validerPaiementUseCaseProvider)->call({valide, QStringLiteral("usr_comptable")})).isSuccess());

    signInAs("caissier@korvane.test");
    source->up = true;
    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 2) << "the two payments; their changes wait behind them";
    EXPECT_FALSE(dansLeJournal(annule));
    EXPECT_FALSE(dansLeJournal(valide));
    for (const QString& id : {annule, valide})
        EXPECT_EQ(queueRowsOf(db, SyncQueueDao::recordKey(QStringLiteral("paiement"), id)),
                  (std::vector<std::string>{"paiement put_back", "paiement put_back"}))
            << "the creation and the change after it, refused and settled";
    SyncQueueDao caissier(*db, QStringLiteral("usr_caissier"));
    SyncQueueDao comptable(*db, QStringLiteral("usr_comptable"));
    EXPECT_EQ(run(caissier.ownState()).refused, 3);
    const SyncQueueDao::OwnState duComptable = run(comptable.ownState());
    EXPECT_EQ(duComptable.waiting, 0);
    EXPECT_EQ(duComptable.refused, 1);
    EXPECT_EQ(duComptable.firstRefusal, kCreationPaiementRefusee);

    relay.setMode(Mode::Pass);
    const SyncReport ensuite = synchronize();
    EXPECT_EQ(ensuite.pushedCount + ensuite.failedCount, 0) << "the cancellation is never sent";
    signInAs("comptable@korvane.test");
    const SyncReport duValideur = synchronize();
    EXPECT_EQ(duValideur.pushedCount + duValideur.failedCount, 0) << "nor the validation";
    EXPECT_FALSE(dansLeJournal(valide));
}

// A class created offline and edited after: the creation refused in a run, the class leaves the
// store with its edit, which is never sent.
TEST_F(RefusalSettlement, ARefusedClassCreationTakesItsEditWithIt) {
    signInAs("directeur@korvane.test");
    ASSERT_TRUE(run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{})).isSuccess());
    source->up = false;
    Classe classe{.id = QStringLiteral("cls_refusee"),
                  .nom = QStringLiteral("6e Z"),
                  .niveau = NiveauScolaire::sixieme,
                  .anneeAcademique = anneeCourante(),
                  .etablissementId = kEtablissement,
                  .effectifMax = 40};
    ASSERT_TRUE(run(scope->read(creerClasseUseCaseProvider)->call(classe)).isSuccess());
    classe.effectifMax = 45;
    ASSERT_TRUE(run(scope->read(modifierClasseUseCaseProvider)->call({classe, false})).isSuccess());
    ClasseLocalDataSourceImpl classes(db);
    ASSERT_TRUE(run(classes.obtenirParId(classe.id)));

    source->up = true;
    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1);
    EXPECT_FALSE(run(classes.obtenirParId(classe.id))) << "out of the store in the same run";
    EXPECT_EQ(queueRowsOf(db, SyncQueueDao::recordKey(QStringLiteral("classe"), classe.id)),
              (std::vector<std::string>{"classe put_back", "classe put_back"}));
    relay.setMode(Mode::Pass);
    const SyncReport ensuite = synchronize();
    EXPECT_EQ(ensuite.pushedCount + ensuite.failedCount, 0);
    EXPECT_FALSE(run(classes.obtenirParId(classe.id)));
}

// The service refuses a payment's cancellation, online or in a run, and cannot be read after: the
// store shows the payment as it held it before, never cancelled; the takings still count it.
TEST_F(RefusalSettlement, ARefusedChangeIsUndoneThoughTheServicesCopyCannotBeRead) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    FraisLocalDataSourceImpl frais(db);
    for (const bool enLigne : {true, false}) {
        SCOPED_TRACE(enLigne ? "online" : "in a run");
        relay.setMode(Mode::Pass);
        source->up = true;
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                                  ->call(paiementDemo(eleve, 10000, ModePaiement::especes, "can", "usr_caissier")));
        ASSERT_TRUE(pris.isSuccess());
        const QString id = pris.value().value.id;
        if (enLigne)
            relay.setMode(Mode::RefuseUnread);
        else
            source->up = false;
        const auto annulation = run(scope->read(annulerPaiementUseCaseProvider)
                                        ->call({id, QStringLiteral("Erreur de saisie"), QStringLiteral("usr_caissier")}));
        if (enLigne) {
            ASSERT_TRUE(annulation.isFailure());
            EXPECT_EQ(annulation.failure()->message(), AnswerRelay::refusal());
        } else {
            ASSERT_TRUE(annulation.isSuccess());
            EXPECT_EQ(run(frais.obtenirPaiement(id))->statut, StatutPaiement::annule);
            source->up = true;
            relay.setMode(Mode::RefuseUnread);
            synchronize();
        }
        const std::optional<Paiement> enStock = run(frais.obtenirPaiement(id));
        ASSERT_TRUE(enStock);
        EXPECT_EQ(enStock->statut, StatutPaiement::enregistre) << "as the store held it before";
        EXPECT_TRUE(dansLeJournal(id));
        const QString cle = SyncQueueDao::recordKey(QStringLiteral("paiement"), id);
        EXPECT_EQ(queueRowsOf(db, cle),
                  std::vector<std::string>{enLigne ? "paiement guessed_seen" : "paiement guessed"})
            << "read again once the service answers";
        relay.setMode(Mode::Pass);
        synchronize();
        EXPECT_EQ(queueRowsOf(db, cle),
                  enLigne ? std::vector<std::string>{} : std::vector<std::string>{"paiement put_back"});
        EXPECT_EQ(run(frais.obtenirPaiement(id))->statut, StatutPaiement::enregistre);
    }
}

// A period's label changed by the head, refused online or in a run while the service's list of
// periods cannot be read: the store holds the label it held before, never the refused one.
TEST_F(RefusalSettlement, ARefusedPeriodGoesBackToItsLabelThoughTheServicesListCannotBeRead) {
    signInAs("directeur@korvane.test");
    const QString id = QStringLiteral("per_lp_%1_t1").arg(anneeCourante().left(4));
    BulletinsLocalDataSourceImpl bulletins(db);
    for (const bool enLigne : {true, false}) {
        SCOPED_TRACE(enLigne ? "online" : "in a run");
        relay.setMode(Mode::Pass);
        source->up = true;
        const auto liste = run(scope->read(listerPeriodesUseCaseProvider)->call(anneeCourante()));
        ASSERT_TRUE(liste.isSuccess());
        const auto listee = std::find_if(liste.value().begin(), liste.value().end(),
                                         [&id](const PeriodeEvaluation& p) { return p.id == id; });
        ASSERT_NE(listee, liste.value().end());
        const QString avant = listee->libelle;
        PeriodeEvaluation changee = *listee;
        changee.libelle = QStringLiteral("Trimestre refusé");
        if (enLigne)
            relay.setMode(Mode::RefuseUnread);
        else
            source->up = false;
        const auto ecrit = run(scope->read(creerOuModifierPeriodeUseCaseProvider)->call(changee));
        if (enLigne) {
            ASSERT_TRUE(ecrit.isFailure());
        } else {
            ASSERT_TRUE(ecrit.isSuccess());
            EXPECT_EQ(run(bulletins.obtenirPeriode(id))->libelle, changee.libelle);
            source->up = true;
            relay.setMode(Mode::RefuseUnread);
            synchronize();
        }
        const std::optional<PeriodeEvaluation> enStock = run(bulletins.obtenirPeriode(id));
        ASSERT_TRUE(enStock);
        EXPECT_EQ(enStock->libelle, avant) << "as the store held it before";
        // Read again once the service answers; until then a later change of the period waits.
        relay.setMode(Mode::Pass);
        synchronize();
        EXPECT_EQ(run(bulletins.obtenirPeriode(id))->libelle, avant);
    }
}

// A period's label saved twice, the second behind the first's request; the first refused, the
// service's list read for its put-back gives the label another computer set. The second refused
// later while the list cannot be read: the period goes back to that label, the last the service
// was seen to hold, not to the one the store held before both.
TEST_F(RefusalSettlement, ALaterChangeRefusedUnreadGoesBackToTheServicesRecordReadAtAnEarlierRefusal) {
    signInAs("directeur@korvane.test");
    const QString id = QStringLiteral("per_lp_%1_t2").arg(anneeCourante().left(4));
    BulletinsLocalDataSourceImpl bulletins(db);
    const auto liste = run(scope->read(listerPeriodesUseCaseProvider)->call(anneeCourante()));
    ASSERT_TRUE(liste.isSuccess());
    const auto listee = std::find_if(liste.value().begin(), liste.value().end(),
                                     [&id](const PeriodeEvaluation& p) { return p.id == id; });
    ASSERT_NE(listee, liste.value().end());

    // The label changed on another computer, straight through the service's API.
    const QString token =
        QString::fromStdString(signIn("directeur@korvane.test")["tokens"]["accessToken"].get<std::string>());
    http::RequestParams annee = bearer(token);
    annee.query = {{QStringLiteral("anneeAcademique"), anneeCourante()}};
    Json voisine;
    for (const Json& p : run(raw->get(QStringLiteral("/periodes-evaluation"), std::move(annee))).data)
        if (p.value("id", std::string()) == id.toStdString())
            voisine = p;
    ASSERT_TRUE(voisine.is_object());
    voisine["libelle"] = "Trimestre voisin";
    run(raw->put(QStringLiteral("/periodes-evaluation/") + id, voisine, bearer(token)));

    // The second, let go by the first's refusal, is sent at once: the service cannot take it now.
    relay.setMode(Mode::Refuse);
    relay.answerPushesWith(503);
    PeriodeEvaluation premiere = *listee;
    premiere.libelle = QStringLiteral("Trimestre refusé");
    PeriodeEvaluation seconde = *listee;
    seconde.libelle = QStringLiteral("Trimestre suivant");
    const auto cas = scope->read(creerOuModifierPeriodeUseCaseProvider);
    auto a = start(cas->call(premiere));
    auto b = start(cas->call(seconde));
    ASSERT_TRUE(spinUntil([&] { return a.done() && b.done(); }, 15000));
    ASSERT_TRUE(a.value().isFailure());
    ASSERT_TRUE(b.value().isSuccess()) << "kept behind the request under way";
    settle();
    EXPECT_EQ(run(bulletins.obtenirPeriode(id))->libelle, seconde.libelle);

    relay.setMode(Mode::RefuseUnread);
    EXPECT_EQ(synchronize().failedCount, 1);
    const std::optional<PeriodeEvaluation> enStock = run(bulletins.obtenirPeriode(id));
    ASSERT_TRUE(enStock);
    EXPECT_EQ(enStock->libelle, QStringLiteral("Trimestre voisin"));
}

// A run marked a change refused and the program ended before the store was put back: the next
// start puts it back, as the service holds the record, and never sends the change.
TEST_F(RefusalSettlement, ARefusalLeftUnsettledIsSettledAtTheNextStart) {
    const QString id = student();
    const QString tenu = lieuOnService(id);
    signInAs("directeur@korvane.test");
    ASSERT_TRUE(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).isSuccess());
    source->up = false;
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Agadez")).isSuccess());
    signOut();
    // What a run that ended after marking its answer leaves: the row refused, the store as it was.
    SyncQueueDao directeur(*db, QStringLiteral("usr_directeur"));
    const std::vector<SyncQueueRow> rows = run(directeur.findOwnPending(1));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows.front().entityType(), QStringLiteral("eleve"));
    run(directeur.markFailed(rows.front().id(), AnswerRelay::refusal(), true));
    EXPECT_EQ(lieuInStore(id), QStringLiteral("Agadez"));

    source->up = true;
    signInAs("directeur@korvane.test");
    async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
    EXPECT_EQ(lieuInStore(id), tenu) << "put back at the start";
    // The parents that followed the refused change go with it, each told to its author once.
    EXPECT_EQ(queueRowsOf(db, SyncQueueDao::recordKey(QStringLiteral("eleve"), id)),
              (std::vector<std::string>{"eleve put_back", "parent put_back", "parent put_back"}));
    const SyncReport ensuite = synchronize();
    EXPECT_EQ(ensuite.pushedCount + ensuite.failedCount, 0);
    EXPECT_EQ(lieuOnService(id), tenu);
}

// A student moved to another class, the move refused online and in a run: he is back in his class
// and both classes' head counts are back, on both roads.
TEST_F(RefusalSettlement, ARefusedAssignmentBringsTheHeadCountsBackOnBothRoads) {
    signInAs("directeur@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(eleve.classeId);
    const QString sienne = *eleve.classeId;
    const QString autre = QStringLiteral("cls_lp_tlc");
    ASSERT_NE(sienne, autre);
    // The class page of each: the store holds their students and their head counts.
    ASSERT_TRUE(run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{})).isSuccess());
    for (const QString& classeId : {sienne, autre}) {
        FiltreEleves filtre;
        filtre.classeId = classeId;
        ASSERT_TRUE(run(scope->read(rechercherElevesUseCaseProvider)->call(filtre)).isSuccess());
    }
    settle();
    ClasseLocalDataSourceImpl classes(db);
    const auto effectif = [&](const QString& classeId) { return run(classes.obtenirParId(classeId))->effectifActuel; };
    const qint64 siennesAvant = effectif(sienne);
    const qint64 autresAvant = effectif(autre);
    for (const bool enLigne : {true, false}) {
        SCOPED_TRACE(enLigne ? "online" : "in a run");
        if (enLigne)
            relay.setMode(Mode::Refuse);
        else
            source->up = false;
        const auto affectation =
            run(scope->read(affecterElevesClasseUseCaseProvider)->call({autre, QStringList{kPayeur}}));
        EXPECT_EQ(affectation.isSuccess(), !enLigne);
        if (!enLigne) {
            EXPECT_EQ(effectif(autre), autresAvant + 1) << "moved in the store";
            source->up = true;
            relay.setMode(Mode::Refuse);
            EXPECT_EQ(synchronize().failedCount, 1);
        }
        settle();
        EXPECT_EQ(run(EleveLocalDataSourceImpl(db).obtenirParId(kPayeur))->classeId, std::optional<QString>(sienne));
        EXPECT_EQ(effectif(sienne), siennesAvant);
        EXPECT_EQ(effectif(autre), autresAvant);
        relay.setMode(Mode::Pass);
    }
}

// The cashier's payment reached the service but its answer was lost; the accountant validated it
// offline behind it. The cashier's run sends it again, refused, while the service answers no read:
// the payment stays (the service may hold it) and the validation waits behind it, refused for
// nobody. Once the service answers, the payment is read again and stays, and the validation goes.
TEST_F(RefusalSettlement, AResentCreationRefusedUnreadStaysUntilTheServiceIsRead) {
    signInAs("comptable@korvane.test");
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    // A first payment online: the cash desk has what it reads of the student.
    ASSERT_TRUE(run(scope->read(encaisserPaiementUseCaseProvider)
                        ->call(paiementDemo(eleve, 5000, ModePaiement::especes, "can", "usr_caissier")))
                    .isSuccess());
    relay.setMode(Mode::LoseAnswer);
    const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                              ->call(paiementDemo(eleve, 12000, ModePaiement::especes, "can", "usr_caissier")));
    ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
    ASSERT_TRUE(pris.value().deferred);
    const QString id = pris.value().value.id;
    relay.setMode(Mode::Pass);

    signInAs("comptable@korvane.test");
    source->up = false;
    ASSERT_TRUE(run(scope->read(validerPaiementUseCaseProvider)->call({id, QStringLiteral("usr_comptable")})).isSuccess());
    source->up = true;

    relay.setMode(Mode::RefuseUnread);
    signInAs("caissier@korvane.test");
    synchronize();
    const QString cle = SyncQueueDao::recordKey(QStringLiteral("paiement"), id);
    EXPECT_EQ(queueRowsOf(db, cle), (std::vector<std::string>{"paiement guessed", "paiement pending"}))
        << "the creation awaits a read, the validation waits behind it";
    EXPECT_TRUE(run(FraisLocalDataSourceImpl(db).obtenirPaiement(id))) << "never removed on a guess";
    EXPECT_EQ(run(SyncQueueDao(*db, QStringLiteral("usr_comptable")).ownState()).refused, 0);

    relay.setMode(Mode::Pass);
    synchronize();
    EXPECT_TRUE(run(FraisLocalDataSourceImpl(db).obtenirPaiement(id))) << "the service holds it";
    EXPECT_EQ(queueRowsOf(db, cle), (std::vector<std::string>{"paiement put_back", "paiement pending"}));
    signInAs("comptable@korvane.test");
    synchronize();
    EXPECT_EQ(queueRowsOf(db, cle), std::vector<std::string>{"paiement put_back"})
        << "the validation went; the cashier's refusal stays listed until the cashier sees it";
    const auto paiements = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
    ASSERT_TRUE(paiements.isSuccess());
    const auto valide = std::find_if(paiements.value().begin(), paiements.value().end(),
                                     [&id](const Paiement& p) { return p.id == id; });
    ASSERT_NE(valide, paiements.value().end());
    EXPECT_EQ(valide->statut, StatutPaiement::valide) << "as the service holds it";

    // The cashier's list names it by the number the journal now shows, with the one the receipt
    // was printed with.
    ASSERT_NE(valide->numeroRecu, pris.value().value.numeroRecu);
    signInAs("caissier@korvane.test");
    const auto refus = run(engine->refusalsToShow());
    ASSERT_EQ(refus.size(), 1u);
    EXPECT_TRUE(refus[0].record.startsWith(QStringLiteral("Paiement ") + valide->numeroRecu +
                                           QStringLiteral(" (reçu imprimé ") + pris.value().value.numeroRecu +
                                           QStringLiteral(") — ")))
        << refus[0].record.toStdString();
}

// The cashier's payment, then the accountant's validation of it made offline on the same computer;
// the cashier's run has the payment refused. Only the service's word removes it, and the
// validation with it: refused on its only send, or sent again and absent from the payments the
// service lists. Sent again (the first send's answer lost) and its read refused (403) or left
// unanswered (503), the service may hold it: it stays as taken, and the validation is refused for
// nobody, waiting for the accountant's run, which takes it to the service.
TEST_F(RefusalSettlement, OnlyTheServicesWordRemovesARefusedCreationWithAnotherAccountsChange) {
    signInAs("comptable@korvane.test");
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(run(scope->read(encaisserPaiementUseCaseProvider)
                        ->call(paiementDemo(eleve, 5000, ModePaiement::especes, "can", "usr_caissier")))
                    .isSuccess());
    enum class FirstSend { none, answerLost, dropped };
    struct Case {
        const char* name;
        FirstSend first;
        int read; // what the read of the payments answers: 0, the service's list
        bool kept;
    };
    for (const Case& c : {Case{"never sent, reads refused", FirstSend::none, 403, false},
                          Case{"sent again, absent from the list", FirstSend::dropped, 0, false},
                          Case{"sent again, read refused", FirstSend::answerLost, 403, true},
                          Case{"sent again, read unanswered", FirstSend::answerLost, 503, true}}) {
        SCOPED_TRACE(c.name);
        signInAs("caissier@korvane.test");
        source->up = c.first != FirstSend::none;
        relay.setMode(c.first == FirstSend::answerLost ? Mode::LoseAnswer
                      : c.first == FirstSend::dropped  ? Mode::Drop
                                                       : Mode::Pass);
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                                  ->call(paiementDemo(eleve, 12000, ModePaiement::especes, "can", "usr_caissier")));
        ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
        ASSERT_TRUE(pris.value().deferred);
        const QString id = pris.value().value.id;
        const QString cle = SyncQueueDao::recordKey(QStringLiteral("paiement"), id);
        relay.setMode(Mode::Pass);

        source->up = false;
        signInAs("comptable@korvane.test");
        SyncQueueDao comptable(*db, QStringLiteral("usr_comptable"));
        const qint64 refusesAvant = run(comptable.ownState()).refused;
        ASSERT_TRUE(
            run(scope->read(validerPaiementUseCaseProvider)->call({id, QStringLiteral("usr_comptable")})).isSuccess());

        signInAs("caissier@korvane.test");
        source->up = true;
        relay.setMode(c.read ? Mode::RefuseUnread : Mode::Refuse);
        relay.answerReadsWith(c.read ? c.read : 503);
        EXPECT_EQ(synchronize().failedCount, 1) << "the payment; the validation is not the cashier's";
        relay.answerReadsWith(503);
        relay.setMode(Mode::Pass);
        EXPECT_EQ(run(FraisLocalDataSourceImpl(db).obtenirPaiement(id)).has_value(), c.kept);
        const std::vector<std::string> lignes = queueRowsOf(db, cle);
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(lignes[0], c.read == 503 ? "paiement guessed" : c.kept ? "paiement kept_unread" : "paiement put_back");
        EXPECT_EQ(lignes[1], c.kept ? "paiement pending" : "paiement put_back");
        if (c.read == 403 && c.kept) {
            const auto erreur = run(db->query(
                QStringLiteral("SELECT last_error FROM sync_queue WHERE record_key = ? ORDER BY id LIMIT 1"), {cle}));
            EXPECT_TRUE(erreur[0].at(0).text().endsWith(SyncQueueDao::mayHoldText()))
                << erreur[0].at(0).text().toStdString();
        }
        const SyncQueueDao::OwnState duComptable = run(comptable.ownState());
        EXPECT_EQ(duComptable.refused - refusesAvant, c.kept ? 0 : 1);
        EXPECT_EQ(duComptable.waiting, c.kept ? 1 : 0);
        if (!c.kept)
            EXPECT_EQ(duComptable.firstRefusal, kCreationPaiementRefusee);

        // The cashier's run reads the payment again where its read went unanswered; the accountant's
        // (at her sign-in) sends the validation, under her own account.
        synchronize();
        signInAs("comptable@korvane.test");
        synchronize();
        EXPECT_EQ(run(comptable.ownState()).waiting, 0);
        EXPECT_EQ(run(comptable.ownState()).refused - refusesAvant, c.kept ? 0 : 1);
        const auto paiements = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
        ASSERT_TRUE(paiements.isSuccess());
        const auto tenu = std::find_if(paiements.value().begin(), paiements.value().end(),
                                       [&id](const Paiement& p) { return p.id == id; });
        ASSERT_EQ(tenu != paiements.value().end(), c.kept) << "as the service holds it";
        if (c.kept)
            EXPECT_EQ(tenu->statut, StatutPaiement::valide);
    }
}

// The cashier's payment sent again and refused while its read is refused (403) or unanswered
// (503): it is kept as taken, the service may hold it, and read again until the service itself
// says. Another account's read refused for want of rights (the teacher's 403) says nothing of it;
// once read, a payment the service never received leaves the store, the journal, the takings and
// the student's account, its author told; one it holds stays, with the service's receipt number.
TEST_F(RefusalSettlement, APaymentKeptOverAnUnreadCopyIsReadAgainUntilTheServiceSays) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(run(scope->read(encaisserPaiementUseCaseProvider)
                        ->call(paiementDemo(eleve, 5000, ModePaiement::especes, "can", "usr_caissier")))
                    .isSuccess());
    // What the store shows: the journal read offline and its takings, the student's account at the
    // cash desk.
    const auto enStock = [&](const QString& id) {
        const auto dossier = run(scope->read(obtenirDossierEleveUseCaseProvider)
                                     ->call({kPayeur, DateUtils::anneeAcademiqueCourante()}));
        source->up = false;
        const auto journal = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
        source->up = true;
        struct Shown {
            bool store, journal, account;
            qint64 takings = 0;
        } shown{run(FraisLocalDataSourceImpl(db).obtenirPaiement(id)).has_value(), false, false};
        for (const Paiement& p : journal.value()) {
            shown.takings += p.montantTotal.francs();
            shown.journal = shown.journal || p.id == id;
        }
        for (const Paiement& p : dossier.value().paiements())
            shown.account = shown.account || p.id == id;
        return shown;
    };
    struct Case {
        const char* name;
        Mode first;                 // the first send: dropped, or its answer lost
        int read;                   // the read of the payments in the refusing run
        const char* other;          // an account whose run comes before the cashier's next, reads answered
        bool held;                  // the service holds the payment
    };
    for (const Case& c : {Case{"dropped, read refused to the cashier", Mode::Drop, 403, nullptr, false},
                          Case{"dropped, read unanswered, then the teacher's run", Mode::Drop, 503,
                               "enseignant@korvane.test", false},
                          Case{"answer lost, read refused to the cashier", Mode::LoseAnswer, 403, nullptr, true}}) {
        SCOPED_TRACE(c.name);
        signInAs("caissier@korvane.test");
        const qint64 avant = enStock(QString()).takings;
        relay.setMode(c.first);
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)
                                  ->call(paiementDemo(eleve, 7000, ModePaiement::especes, "can", "usr_caissier")));
        ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
        ASSERT_TRUE(pris.value().deferred);
        const QString id = pris.value().value.id;
        const QString cle = SyncQueueDao::recordKey(QStringLiteral("paiement"), id);

        relay.setMode(Mode::RefuseUnread);
        relay.answerReadsWith(c.read);
        EXPECT_EQ(synchronize().failedCount, 1);
        relay.answerReadsWith(503);
        relay.setMode(Mode::Pass);
        // Nothing read meanwhile: an answered read is the service's return, which settles it.
        EXPECT_TRUE(run(FraisLocalDataSourceImpl(db).obtenirPaiement(id))) << "never removed on a guess";
        EXPECT_EQ(run(SyncQueueDao(*db).unsettled()).size(), 1u) << "to be read again";
        if (c.other) {
            signInAs(c.other);
            synchronize();
            EXPECT_TRUE(run(FraisLocalDataSourceImpl(db).obtenirPaiement(id))) << "another account's refused read "
                                                                                 "says nothing of it";
            EXPECT_EQ(run(SyncQueueDao(*db).unsettled()).size(), 1u);
            signInAs("caissier@korvane.test");
        }
        synchronize();
        const auto shown = enStock(id);
        EXPECT_EQ(run(SyncQueueDao(*db).unsettled()).size(), 0u) << "the service said";
        EXPECT_EQ(shown.store, c.held);
        EXPECT_EQ(shown.journal, c.held);
        EXPECT_EQ(shown.account, c.held);
        EXPECT_EQ(shown.takings, avant + (c.held ? 7000 : 0));
        if (c.held) {
            const auto tenu = run(FraisLocalDataSourceImpl(db).obtenirPaiement(id));
            ASSERT_TRUE(tenu);
            EXPECT_FALSE(tenu->numeroRecu.startsWith(QLatin1String("PROV-"))) << "the service's number";
            continue;
        }
        EXPECT_EQ(queueRowsOf(db, cle), std::vector<std::string>{"paiement put_back"}) << "its author told";
        const auto refus = run(engine->refusalsToShow());
        EXPECT_TRUE(std::any_of(refus.begin(), refus.end(), [&](const auto& r) {
            return r.record.startsWith(QStringLiteral("Paiement ") + pris.value().value.numeroRecu);
        }));
    }
}

// A student's place of birth refused in a run while the service answers the read of the student
// with a refusal (403, 400): an answer all the same. The store goes back to the place it held
// before, the row is settled, and the student's later change goes in the same run. Left without an
// answer (503), the row awaits the read and the later change waits behind it until the service
// answers.
TEST_F(RefusalSettlement, AReadAnsweredWithARefusalSettlesThePutBack) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const Eleve tenu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    const QString cle = SyncQueueDao::recordKey(QStringLiteral("eleve"), id);
    const auto compter = [&](const std::string& etat) {
        const std::vector<std::string> lignes = queueRowsOf(db, cle);
        return std::count(lignes.begin(), lignes.end(), etat);
    };
    StatutEleve statut = tenu.statut;
    for (const auto& [lecture, repondu] : {std::pair{403, true}, {400, true}, {503, false}}) {
        SCOPED_TRACE(lecture);
        relay.setMode(Mode::Pass);
        source->up = false;
        ASSERT_TRUE(saveLieu(id, QStringLiteral("Refusé %1").arg(lecture)).isSuccess());
        statut = statut == StatutEleve::redoublant ? StatutEleve::inscrit : StatutEleve::redoublant;
        ASSERT_TRUE(run(scope->read(archiverEleveUseCaseProvider)->call({id, statut})).isSuccess());
        source->up = true;

        relay.setMode(Mode::RefuseUnread);
        relay.refusePushes(1);
        relay.answerReadsWith(lecture);
        EXPECT_GE(synchronize().failedCount, 1);
        relay.answerReadsWith(503);
        EXPECT_EQ(lieuInStore(id), tenu.lieuNaissance);
        EXPECT_EQ(compter("eleve guessed"), repondu ? 0 : 1);
        EXPECT_EQ(compter("eleve pending"), repondu ? 0 : 1)
            << "settled, the refusal lets the status change go in the same run; unread, it waits";

        relay.setMode(Mode::Pass);
        for (int i = 0; i < 3 && compter("eleve pending") > 0; ++i)
            synchronize();
        EXPECT_EQ(compter("eleve pending") + compter("eleve guessed"), 0);
        const Eleve relu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        EXPECT_EQ(relu.statut, statut) << "the later change reached the service";
        EXPECT_EQ(relu.lieuNaissance, tenu.lieuNaissance);
    }
}

// A student moved to another class offline, then his place of birth changed; both refused in turn
// while the service refuses the reads of the student. The move goes back to what was held before
// it, the place of birth waiting behind it; refused in its turn, the place of birth goes back to
// what was held before it, not to itself: the move's put-back, a guess, leaves the waiting
// change's "before" as the refusal passed it on.
TEST_F(RefusalSettlement, AChangeWaitingBehindAGuessedPutBackGoesBackToWhatWasHeldBeforeIt) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const Eleve tenu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
    const auto classes = run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
    ASSERT_TRUE(classes.isSuccess());
    const auto autre = std::find_if(classes.value().begin(), classes.value().end(),
                                    [&](const Classe& c) { return c.id != tenu.classeId.value_or(QString()); });
    ASSERT_NE(autre, classes.value().end());
    source->up = false;
    ASSERT_TRUE(run(scope->read(affecterElevesClasseUseCaseProvider)->call({autre->id, QStringList{id}})).isSuccess());
    ASSERT_TRUE(saveLieu(id, QStringLiteral("Refusé après le changement de classe")).isSuccess());
    source->up = true;

    relay.setMode(Mode::RefuseUnread);
    relay.answerReadsWith(403);
    for (int i = 0; i < 3; ++i)
        synchronize();
    relay.answerReadsWith(503);
    const std::optional<Eleve> enStock = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
    ASSERT_TRUE(enStock);
    EXPECT_EQ(enStock->classeId, tenu.classeId);
    EXPECT_EQ(enStock->lieuNaissance, tenu.lieuNaissance) << "not the refused place of birth";

    relay.setMode(Mode::Pass);
    synchronize();
    EXPECT_EQ(lieuOnService(id), tenu.lieuNaissance);
    EXPECT_EQ(lieuInStore(id), tenu.lieuNaissance);
}

// A status change that reached the service, its answer lost, sent again and refused while the
// service refuses to be read (403, 400): the service may hold it, so the store keeps it, the row is
// settled and its author told so, and a form saved afterwards never sends the status from before
// over the one the service took. The same when an unanswered read (503) had first put the store
// back to that status, a form waiting behind the guess.
TEST_F(RefusalSettlement, AReadRefusedNeverPutsBackAChangeTheServiceMayHold) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    StatutEleve statut = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().statut;
    const QString cle = SyncQueueDao::recordKey(QStringLiteral("eleve"), id);
    const auto statutEnStock = [&] { return run(EleveLocalDataSourceImpl(db).obtenirParId(id))->statut; };
    // The form saved offline, from the store.
    const auto formulaire = [&](const QString& lieu) {
        source->up = false;
        Eleve vu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        vu.lieuNaissance = lieu;
        ASSERT_TRUE(run(scope->read(modifierEleveUseCaseProvider)->call(vu)).isSuccess());
        source->up = true;
    };
    struct Case {
        int lecture;
        bool devineeAvant; // a read left unanswered first
    };
    for (const auto& [lecture, devineeAvant] : {Case{403, false}, Case{400, false}, Case{403, true}}) {
        SCOPED_TRACE(std::to_string(lecture) + (devineeAvant ? " after 503" : ""));
        const StatutEleve avant = statut;
        statut = statut == StatutEleve::redoublant ? StatutEleve::inscrit : StatutEleve::redoublant;
        const QString lieu = QStringLiteral("Tessaoua %1%2").arg(lecture).arg(devineeAvant ? "b" : "");
        const qint64 dernier = run(db->query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync_queue")))[0].at(0).integer();
        relay.setMode(Mode::LoseAnswer);
        ASSERT_TRUE(run(scope->read(archiverEleveUseCaseProvider)->call({id, statut})).isSuccess());
        relay.setMode(Mode::RefuseUnread);
        relay.answerReadsWith(devineeAvant ? 503 : lecture);
        EXPECT_EQ(synchronize().failedCount, 1);
        if (devineeAvant) {
            ASSERT_EQ(statutEnStock(), avant) << "put back without the service's copy";
            formulaire(lieu);
            relay.answerReadsWith(lecture);
            signInAs("directeur@korvane.test"); // settles the refusal again
        }
        EXPECT_EQ(statutEnStock(), statut) << "never put back on a guess";
        const auto lignes = run(db->query(QStringLiteral("SELECT status, last_error FROM sync_queue WHERE "
                                                         "record_key = ? AND id > ? AND status NOT IN "
                                                         "('pending', 'failed')"),
                                          {cle, dernier}));
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_EQ(lignes[0].at(0).text(), QStringLiteral("kept_unread")) << "kept, to be read again";
        EXPECT_TRUE(lignes[0].at(1).text().endsWith(SyncQueueDao::mayHoldText())) << lignes[0].at(1).text().toStdString();

        if (!devineeAvant)
            formulaire(lieu);
        relay.setMode(Mode::Pass);
        relay.answerReadsWith(503);
        for (int i = 0; i < 3 && run(engine->ownState()).waiting > 0; ++i)
            synchronize();
        EXPECT_EQ(lieuOnService(id), lieu);
        const Eleve relu = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        EXPECT_EQ(relu.statut, statut) << "the status the service took stays";
        EXPECT_EQ(statutEnStock(), statut);
    }
}

// A change whose every send was answered as not taken (503: the service could not handle it), then
// refused while the service refuses to read its copy: the service holds nothing of it, so the store
// goes back to what it held before. A send whose answer was lost is the other way round.
TEST_F(RefusalSettlement, AChangeNeverTakenGoesBackWhenItsResendIsRefusedUnread) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    struct Case {
        const char* name;
        bool online;   // saved online (else offline, then a run)
        Mode premier;  // how the first send is answered
        bool gardee;   // the store keeps it as one the service may hold
    };
    const Case cases[] = {
        {"online save answered 503", true, Mode::Refuse, false},
        {"run answered 503", false, Mode::Refuse, false},
        {"online save whose answer was lost", true, Mode::LoseAnswer, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay.setMode(Mode::Pass);
        ASSERT_TRUE(run(scope->read(obtenirEleveUseCaseProvider)->call(id)).isSuccess());
        const QString avant = lieuInStore(id);
        const QString lieu = QStringLiteral("Dogondoutchi %1").arg(++n);
        const qint64 dernier = run(db->query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync_queue")))[0].at(0).integer();
        relay.refuseOnly({}, 503);
        if (c.online) {
            relay.setMode(c.premier);
            ASSERT_TRUE(saveLieu(id, lieu).isSuccess());
        } else {
            source->up = false;
            ASSERT_TRUE(saveLieu(id, lieu).isSuccess());
            source->up = true;
            relay.setMode(c.premier);
            synchronize();
        }
        ASSERT_EQ(lieuOnService(id) == lieu, c.gardee) << "what the service took of the first send";
        relay.refuseOnly({}, 422);
        relay.setMode(Mode::RefuseUnread);
        relay.answerReadsWith(403);
        for (int i = 0; i < 3 && run(db->query(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE id > ? AND "
                                                             "status IN ('pending', 'failed')"),
                                              {dernier}))[0].at(0).integer() > 0; ++i)
            synchronize();
        EXPECT_EQ(lieuInStore(id), c.gardee ? lieu : avant);
        const auto lignes = run(db->query(QStringLiteral("SELECT status, last_error FROM sync_queue WHERE id > ? AND "
                                                         "entity_type = 'eleve' AND status NOT IN ('pending', 'failed')"),
                                          {dernier}));
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_EQ(lignes[0].at(1).text().endsWith(SyncQueueDao::mayHoldText()), c.gardee)
            << lignes[0].at(1).text().toStdString();
        relay.setMode(Mode::Pass);
        relay.answerReadsWith(503);
        signInAs("directeur@korvane.test");
    }
}

// A grade typed over the one the grid showed, online, its answer lost, refused when a run sends it
// again while the service refuses to read the grid: the grade stays as typed, told as one the
// service may hold.
TEST_F(RefusalSettlement, AGradeTheServiceMayHoldStaysAsTypedWhenItsGridIsRefusedToBeRead) {
    signInAs("directeur@korvane.test");
    Note note = noteDeLaGrille();
    note.valeur = note.valeur == 13.5 ? 14.25 : 13.5;
    relay.setMode(Mode::LoseAnswer);
    const auto lot = run(scope->read(enregistrerNotesEnLotUseCaseProvider)->call({note}));
    ASSERT_TRUE(lot.isSuccess());
    ASSERT_EQ(lot.value().deferred, 1);

    relay.setMode(Mode::RefuseUnread);
    relay.answerReadsWith(403);
    EXPECT_EQ(synchronize().failedCount, 1);
    EXPECT_EQ(noteEnStock(note), std::optional(note.valeur)) << "never put back on a guess";
    const auto lignes = run(db->query(QStringLiteral("SELECT status, last_error FROM sync_queue WHERE entity_type = 'note'")));
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].at(0).text(), QStringLiteral("kept_unread")) << "read again until the service says";
    EXPECT_TRUE(lignes[0].at(1).text().endsWith(SyncQueueDao::mayHoldText()));
}

// A grade typed twice offline, the first refused in a run and the second then taken by the
// service: the grade is read again, the store may still show the refused one. Its grid refused to
// be read (403), or left unanswered (503) before it is refused, the grade stays as the service took
// it; answered, it is the service's.
TEST_F(RefusalSettlement, AGradeTakenAfterARefusedOneStaysWhenItsGridIsRefusedToBeRead) {
    signInAs("directeur@korvane.test");
    Note note = noteDeLaGrille();
    const QString cle = SyncQueueDao::gradeKey(note.eleveId, note.matiereClasseId, note.periodeId);
    const auto enregistrer = [&](double valeur) {
        note.valeur = valeur;
        ASSERT_TRUE(run(scope->read(enregistrerNotesEnLotUseCaseProvider)->call({note})).isSuccess());
    };
    struct Case {
        const char* name;
        std::vector<int> lectures; // how each run's reads are answered (0: by the service)
    };
    double valeur = 4;
    for (const Case& c : {Case{"grid refused", {403}}, Case{"grid unanswered, then refused", {503, 403}},
                          Case{"grid answered", {0}}}) {
        SCOPED_TRACE(c.name);
        source->up = false;
        enregistrer(valeur);
        const double prise = valeur + 10;
        enregistrer(prise);
        valeur += 1;
        source->up = true;

        bool premier = true;
        for (const int lecture : c.lectures) {
            relay.setMode(lecture ? Mode::RefuseUnread : Mode::Refuse);
            relay.refusePushes(premier ? 1 : 0);
            relay.answerReadsWith(lecture);
            synchronize();
            premier = false;
        }
        relay.setMode(Mode::Pass);
        relay.answerReadsWith(503);
        EXPECT_EQ(noteDuService(note), std::optional(prise));
        EXPECT_EQ(noteEnStock(note), std::optional(prise)) << "as the service took it";
        for (const std::string& ligne : queueRowsOf(db, cle))
            EXPECT_TRUE(ligne == "note put_back") << ligne;
    }
}

// A parent's telephone put back to the number held before while the service could not be read,
// its change sent before without an answer: settled again, the student's read refused (403), the
// store shows the change, as it shows any change the service may hold; answered, the service's
// number; unanswered again (503), the number held before, the row left to be read.
TEST_F(RefusalSettlement, AParentsChangeTheServiceMayHoldIsShownAgainWhenItsStudentIsRefusedToBeRead) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const RecordSettlement* parents = scope->read(recordSettlementsProvider)->find(QStringLiteral("parent"));
    ASSERT_TRUE(parents);
    EleveLocalDataSourceImpl stock(db);
    const auto telephoneEnStock = [&](const QString& parentId) {
        const std::optional<Eleve> tenu = run(stock.obtenirParId(id));
        for (const ParentEleve& p : tenu->parents)
            if (p.id == parentId)
                return p.telephone;
        return QStringLiteral("none");
    };
    struct Case {
        int lecture; // how the student's read is answered (0: by the service)
        bool change; // the store shows the change, else the number held before
        bool lue;    // the row is settled, else it awaits the read
    };
    int n = 0;
    for (const Case& c : {Case{403, true, true}, Case{0, true, true}, Case{503, false, false}}) {
        SCOPED_TRACE(c.lecture);
        relay.setMode(Mode::Pass);
        Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        ParentDto avant = EleveEntityMapper::toDto(eleve).parents.front();
        // The change the service took, its answer lost.
        eleve.parents.front().telephone = QStringLiteral("9628810%1").arg(++n);
        ASSERT_TRUE(run(scope->read(modifierEleveUseCaseProvider)->call(eleve)).isSuccess());
        const ParentDto change = EleveEntityMapper::toDto(eleve).parents.front();
        // Put back to what was held before, the student unread.
        run(stock.remettreParentsAvant(id, {avant}, Json{{"parents", Json::array({change.toJson()})}}, {}));
        ASSERT_EQ(telephoneEnStock(change.id), avant.telephone);

        RefusedChange refus;
        refus.entityType = QStringLiteral("parent");
        refus.entityId = change.id;
        refus.operation = QStringLiteral("update");
        refus.payload = parentChangeJson(id, change);
        refus.recordKey = SyncQueueDao::recordKey(QStringLiteral("eleve"), id);
        refus.mayRepeat = true;
        refus.guessed = true;
        refus.rowId = 7;
        refus.before = Json{{"parents", Json::array({avant.toJson()})}};
        std::set<qint64> nonLues;
        PutBackRules regles;
        regles.unanswered = [&nonLues](qint64 row) { nonLues.insert(row); };
        relay.setMode(c.lecture ? Mode::RefuseUnread : Mode::Pass);
        relay.answerReadsWith(c.lecture);
        run((*parents)({refus}, regles));
        relay.setMode(Mode::Pass);
        EXPECT_EQ(telephoneEnStock(change.id), c.change ? change.telephone : avant.telephone);
        EXPECT_EQ(nonLues.empty(), c.lue);
    }
}

// A class renamed offline (refused), then its capacity changed on the form, which sends the class
// without its active flag and with the name it showed: the refused name is put back in the store
// and in the waiting change, and the service gets the capacity under the name it held.
TEST_F(RefusalSettlement, AFormSavedOverARefusedNameDoesNotCarryItWhateverFieldsItSends) {
    signInAs("directeur@korvane.test");
    const auto classes = run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
    ASSERT_TRUE(classes.isSuccess());
    ASSERT_FALSE(classes.value().empty());
    Classe classe = classes.value().front();
    const QString nom = classe.nom;
    const int effectif = classe.effectifMax + 5;
    source->up = false;
    classe.nom = QStringLiteral("Nom refusé");
    ASSERT_TRUE(run(scope->read(modifierClasseUseCaseProvider)->call({classe, false})).isSuccess());
    classe.effectifMax = effectif;
    ASSERT_TRUE(run(scope->read(modifierClasseUseCaseProvider)->call({classe, false})).isSuccess());
    source->up = true;

    relay.setMode(Mode::Refuse);
    relay.refusePushes(1);
    const SyncReport enRefus = synchronize();
    EXPECT_EQ(enRefus.failedCount, 1) << "the name";
    EXPECT_EQ(enRefus.pushedCount, 1) << "the capacity, once the name is put back";
    ClasseLocalDataSourceImpl stock(db);
    std::optional<Classe> enStock = run(stock.obtenirParId(classe.id));
    ASSERT_TRUE(enStock);
    EXPECT_EQ(enStock->nom, nom);
    EXPECT_EQ(enStock->effectifMax, effectif);

    relay.setMode(Mode::Pass);
    const Classe relue = run(scope->read(obtenirClasseUseCaseProvider)->call(classe.id)).value();
    EXPECT_EQ(relue.nom, nom) << "the refused name never reached the service";
    EXPECT_EQ(relue.effectifMax, effectif);
}

// A parent's telephone changed offline through the student's form, then the student saved again
// from the form that showed it: the parent refused in a run, neither the store nor the later save
// keeps the refused number, whether the student's read after the refusal is answered, left
// unanswered or refused; nor when the parent went with a refused change of the student it followed
// (never sent), the student's change being one the service may hold (sent before, its answer
// lost). The later save reaches the service without the refused number.
TEST_F(RefusalSettlement, ARefusedParentIsCarriedByNoLaterSaveOfItsStudent) {
    const QString id = student();
    signInAs("directeur@korvane.test");
    const QString parentId = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value().parents.front().id;
    const auto telephones = [&] {
        const Json session = signIn("directeur@korvane.test");
        const QString token = QString::fromStdString(session["tokens"]["accessToken"].get<std::string>());
        const auto answer = run(raw->get(QStringLiteral("/eleves/") + id, bearer(token)));
        std::string service = "none";
        for (const Json& p : answer.data.value("parents", Json::array()))
            if (p.value("id", std::string()) == parentId.toStdString())
                service = p.value("telephone", std::string());
        std::string store = "none";
        if (const auto tenu = run(EleveLocalDataSourceImpl(db).obtenirParId(id)))
            for (const ParentEleve& p : tenu->parents)
                if (p.id == parentId)
                    store = p.telephone.toStdString();
        return std::make_pair(service, store);
    };
    const std::string tenu = telephones().first;
    struct Case {
        const char* name;
        bool followed; // refused with the student's change, after a send whose answer was lost
        Mode mode;
        int readStatus;
        std::string telephone;
    };
    for (const Case& c : {Case{"read answered", false, Mode::Refuse, 503, "95288107"},
                          Case{"read unanswered", false, Mode::RefuseUnread, 503, "95288108"},
                          Case{"read refused", false, Mode::RefuseUnread, 403, "95288109"},
                          Case{"with the student's change", true, Mode::RefuseUnread, 403, "95288110"}}) {
        SCOPED_TRACE(c.name);
        const QString lieu = QStringLiteral("Agadez ") + QString::fromLatin1(c.name);
        relay.setMode(Mode::Pass);
        relay.refuseOnly({});
        relay.refuseRecords({});
        source->up = false;
        // The parent changed goes first behind the student: a run sends one change of a record.
        Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(id)).value();
        const auto parent = std::find_if(eleve.parents.begin(), eleve.parents.end(),
                                         [&](const ParentEleve& p) { return p.id == parentId; });
        ASSERT_NE(parent, eleve.parents.end());
        std::rotate(eleve.parents.begin(), parent, parent + 1);
        eleve.parents.front().telephone = QString::fromStdString(c.telephone);
        ASSERT_TRUE(run(scope->read(modifierEleveUseCaseProvider)->call(eleve)).isSuccess());
        if (!c.followed)
            ASSERT_TRUE(saveLieu(id, lieu).isSuccess());
        ASSERT_EQ(telephones().second, c.telephone);

        source->up = true;
        if (c.followed) {
            relay.setMode(Mode::LoseAnswer);
            synchronize();
        } else {
            relay.refuseOnly("/parents", 422);
            relay.refuseRecords("parent");
        }
        relay.setMode(c.mode);
        relay.answerReadsWith(c.readStatus);
        synchronize();
        relay.answerReadsWith(503);
        EXPECT_EQ(telephones().second, tenu) << "the store shows the number held before";
        if (c.followed) {
            source->up = false;
            ASSERT_TRUE(saveLieu(id, lieu).isSuccess());
            source->up = true;
        }
        EXPECT_EQ(lieuInStore(id), lieu);

        relay.setMode(Mode::Pass);
        for (int i = 0; i < 3; ++i)
            synchronize();
        EXPECT_EQ(telephones(), std::make_pair(tenu, tenu));
        EXPECT_EQ(lieuOnService(id), lieu);
    }
}
