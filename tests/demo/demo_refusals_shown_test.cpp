// What the author of a change is told, through the real client against the demonstration service
// (the relay refusing, or not answering, in the service's stead): the sync button lists the
// account's refused changes, each naming its record, until they are seen; a subject or a period
// saved here says so, and its waiting change outlives the lists' refreshes; a student's parents
// each go by their own requests, a refused one holding back none of the others; parents that got
// no answer are said to wait.

#include "demo_refusal_fixture.h"

#include "core/utils/date_utils.h"
#include "core/utils/montant.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/bulletins/domain/usecases/matieres_usecases.h"
#include "features/bulletins/domain/usecases/periodes_usecases.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/refused_changes_dialog.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/ui/snack_bar.h"

#include "support/scoped_theme.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// A student of a class with a fee schedule this year.
const QString kPayeur = QStringLiteral("eleve_lp_0014");

class RefusalsShown : public DemoRefusalFixture {
protected:
    RefusalsShown() {
        if (!qEnvironmentVariableIsEmpty("KORVANE_CAPTURE_DIR"))
            theme = std::make_unique<ScopedAppTheme>();
    }
    ~RefusalsShown() override {
        hote.reset();
        drainEvents();
    }

    // With KORVANE_CAPTURE_DIR (a walk-through under Xvfb), the screen as it stands, saved there.
    void capture(const char* name) {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE_DIR");
        if (dossier.isEmpty())
            return;
        drainEvents();
        if (QScreen* ecran = QGuiApplication::primaryScreen())
            ecran->grabWindow(0).save(dossier + QLatin1Char('/') + QString::fromLatin1(name));
    }

    // A page of the program over the session, in a window of its own.
    template <typename Page, typename... Args> Page* montrer(Args&&... args) {
        hote.reset();
        drainEvents();
        hote = std::make_unique<QWidget>();
        hote->resize(1280, 720);
        auto* colonne = new QVBoxLayout(hote.get());
        auto* page = new Page(*scope, std::forward<Args>(args)...);
        colonne->addWidget(page);
        hote->show();
        drainEvents();
        return page;
    }
    QString snack() const {
        auto* s = hote ? ui::currentSnackBar(hote.get()) : nullptr;
        return s ? s->text() : QString();
    }
    // A record of the service's as it holds it, read under the head's account.
    Json onService(const QString& path) {
        const Json session = signIn("directeur@korvane.test");
        const QString token = QString::fromStdString(session["tokens"]["accessToken"].get<std::string>());
        return run(raw->get(path, bearer(token))).data;
    }
    std::unique_ptr<ScopedAppTheme> theme;
    std::unique_ptr<QWidget> hote;
};

const QString kKeptHere =
    QStringLiteral("Modifications enregistrées sur ce poste. Le serveur ne les a pas reçues : "
                   "elles seront envoyées à la prochaine synchronisation.");

} // namespace

// The cashier's payment taken offline and refused in a run: the sync button opens the list of the
// account's refused changes, the payment named by its provisional receipt number, its student and
// its amount, in the service's words. Once seen, it no longer holds the button, though its row
// stays (its record is gone and no later change of it will ever come).
TEST_F(RefusalsShown, TheSyncButtonListsARefusedPaymentUntilItsAuthorHasSeenIt) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    // The journal opened online: the service grants the cashier the fees.
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    source->up = false;
    const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)->call(paiementDemo(eleve, 15000)));
    ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
    ASSERT_TRUE(pris.value().deferred);
    const QString numero = pris.value().value.numeroRecu;
    ASSERT_TRUE(numero.startsWith(QLatin1String("PROV-")));
    source->up = true;
    relay.setMode(Mode::Refuse);
    EXPECT_EQ(synchronize().failedCount, 1);
    relay.setMode(Mode::Pass);

    auto* tableau = montrer<DashboardPage>();
    SyncButton* bouton = tableau->boutonSync();
    ASSERT_TRUE(spinUntil([&] { return bouton->texteStatut() == "Modifications refusées"; }, 15000))
        << bouton->texteStatut().toStdString();
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tableau->dialogueRefus() != nullptr; }, 15000));
    RefusedChangesDialog* liste = tableau->dialogueRefus();
    ASSERT_EQ(liste->refusals().size(), 1u);
    EXPECT_EQ(liste->refusals()[0].record, QStringLiteral("Paiement ") + numero + QStringLiteral(" — ") +
                                               eleve.prenoms + QLatin1Char(' ') + eleve.nom.toUpper() +
                                               QStringLiteral(" — ") + Montant(15000).text());
    EXPECT_EQ(liste->refusals()[0].words, AnswerRelay::refusal());
    EXPECT_TRUE(liste->isVisible());
    capture("liste-modifications-refusees.png");

    QTest::mouseClick(liste->boutonFermer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bouton->texteStatut() == "Synchronisé"; }, 15000))
        << bouton->texteStatut().toStdString();
    EXPECT_EQ(run(engine->ownState()).refused, 0);
    EXPECT_TRUE(run(engine->refusalsToShow()).empty());
    EXPECT_EQ(run(db->query(QStringLiteral("SELECT COUNT(*) FROM sync_queue")))[0].at(0).integer(), 0)
        << "seen and put back, the row leaves the queue";
    // Pressed again, the button runs and lists nothing.
    QTest::mouseClick(bouton, Qt::LeftButton);
    settle();
    EXPECT_FALSE(tableau->dialogueRefus());
}

// The head's refused changes of a student, a class, a subject and a period, each named as its
// author knows it.
TEST_F(RefusalsShown, EachRefusedRecordIsNamedAsItsAuthorKnowsIt) {
    signInAs("directeur@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    const auto matieres = run(scope->read(listerMatieresUseCaseProvider)->call());
    ASSERT_TRUE(matieres.isSuccess());
    ASSERT_FALSE(matieres.value().empty());
    const Matiere matiere = matieres.value().front();
    const auto classes = run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
    ASSERT_TRUE(classes.isSuccess());
    ASSERT_FALSE(classes.value().empty());
    const auto periodes = run(scope->read(listerPeriodesUseCaseProvider)->call(DateUtils::anneeAcademiqueCourante()));
    ASSERT_TRUE(periodes.isSuccess());
    ASSERT_FALSE(periodes.value().empty());
    source->up = false;
    Eleve change = eleve;
    change.lieuNaissance = QStringLiteral("Zinder");
    ASSERT_TRUE(run(scope->read(modifierEleveUseCaseProvider)->call(change)).isSuccess());
    Matiere renommee = matiere;
    renommee.libelle = QStringLiteral("Sciences refusées");
    ASSERT_TRUE(run(scope->read(creerOuModifierMatiereUseCaseProvider)->call(renommee)).isSuccess());
    Classe classe = classes.value().front();
    classe.nom = QStringLiteral("Classe refusée");
    ASSERT_TRUE(run(scope->read(modifierClasseUseCaseProvider)->call({classe, false})).isSuccess());
    PeriodeEvaluation periode = periodes.value().front();
    periode.libelle = QStringLiteral("Trimestre refusé");
    ASSERT_TRUE(run(scope->read(creerOuModifierPeriodeUseCaseProvider)->call(periode)).isSuccess());
    source->up = true;
    relay.setMode(Mode::Refuse);
    synchronize();
    relay.setMode(Mode::Pass);

    const auto refus = run(engine->refusalsToShow());
    QStringList noms;
    for (const RefusalShown& r : refus)
        noms << r.record;
    EXPECT_TRUE(noms.contains(QStringLiteral("Élève ") + eleve.prenoms + QLatin1Char(' ') + eleve.nom.toUpper() +
                              QStringLiteral(" (matricule ") + eleve.matricule + QLatin1Char(')')))
        << noms.join(" | ").toStdString();
    EXPECT_TRUE(
        noms.contains(QStringLiteral("Matière Sciences refusées (") + matiere.code + QLatin1Char(')')))
        << noms.join(" | ").toStdString();
    EXPECT_TRUE(noms.contains(QStringLiteral("Classe Classe refusée"))) << noms.join(" | ").toStdString();
    EXPECT_TRUE(noms.contains(QStringLiteral("Période Trimestre refusé ") + periode.anneeAcademique))
        << noms.join(" | ").toStdString();
}

// Records the store no longer holds, or never held, are named all the same, never by an id: the
// accountant's validation of a payment whose creation the cashier's run had refused (the payment
// gone from the store) by its receipt, student and amount, from the change's before; the head's
// assignment, made offline, of a student the service listed but the store does not hold (nor gets
// from the put-back, the service's copy unread), by the student's name and registration number and
// the class.
TEST_F(RefusalsShown, RecordsTheStoreDoesNotHoldAreNamedAsTheirAuthorKnewThem) {
    signInAs("comptable@korvane.test");
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    source->up = false;
    const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)->call(paiementDemo(eleve, 20000)));
    ASSERT_TRUE(pris.isSuccess() && pris.value().deferred);
    const Paiement paiement = pris.value().value;
    signInAs("comptable@korvane.test");
    const auto validation =
        run(scope->read(validerPaiementUseCaseProvider)->call({paiement.id, QStringLiteral("usr_comptable")}));
    ASSERT_TRUE(validation.isSuccess());
    signInAs("caissier@korvane.test");
    source->up = true;
    relay.setMode(Mode::Refuse);
    synchronize();
    relay.setMode(Mode::Pass);

    signInAs("comptable@korvane.test");
    const auto valide = run(engine->refusalsToShow());
    ASSERT_EQ(valide.size(), 1u);
    EXPECT_EQ(valide[0].record, QStringLiteral("Validation du paiement ") + paiement.numeroRecu +
                                    QStringLiteral(" — ") + eleve.prenoms + QLatin1Char(' ') +
                                    eleve.nom.toUpper() + QStringLiteral(" — ") + Montant(20000).text());

    signInAs("directeur@korvane.test");
    const auto classes = run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
    ASSERT_TRUE(classes.isSuccess());
    ASSERT_FALSE(classes.value().empty());
    const Classe classe = classes.value().front();
    const auto candidats = run(scope->read(obtenirElevesSansClasseUseCaseProvider)->call(kEtablissement));
    ASSERT_TRUE(candidats.isSuccess());
    ASSERT_FALSE(candidats.value().empty());
    // The list the service gave is stored; a store pruned since holds the student no longer.
    std::optional<Eleve> absent = candidats.value().front();
    run(EleveLocalDataSourceImpl(db).supprimer(absent->id));
    ASSERT_FALSE(run(EleveLocalDataSourceImpl(db).obtenirParId(absent->id))) << "a student the store does not hold";
    source->up = false;
    const auto affecte =
        run(scope->read(affecterElevesClasseUseCaseProvider)->call({classe.id, {absent->id}}));
    ASSERT_TRUE(affecte.isSuccess() && affecte.value().deferred);
    source->up = true;
    // Refused, and the student's copy not to be read: nothing of the student reaches the store.
    relay.setMode(Mode::RefuseUnread);
    synchronize();
    const auto affectation = run(engine->refusalsToShow());
    relay.setMode(Mode::Pass);
    EXPECT_FALSE(run(EleveLocalDataSourceImpl(db).obtenirParId(absent->id)));
    // The instalments the assignment queued for the student went with it, told as well.
    ASSERT_EQ(affectation.size(), 2u);
    EXPECT_EQ(affectation[1].words, SyncQueueDao::followedRefusedText());
    EXPECT_EQ(affectation[0].record, QStringLiteral("Affectation de l'élève ") + absent->prenoms + QLatin1Char(' ') +
                                         absent->nom.toUpper() + QStringLiteral(" (matricule ") +
                                         absent->matricule + QStringLiteral(") à la classe ") + classe.nom);
}

// The sync button's run that finds the cashier's payment refused says so at once, without a second
// press, with a way to open the list; a later run tells only what is new, and the list holds all
// the refusals not seen yet.
TEST_F(RefusalsShown, ARunThatFindsRefusalsSaysSoAtOnceEachOnce) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    const auto prendre = [&](qint64 montant) {
        source->up = false;
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)->call(paiementDemo(eleve, montant)));
        source->up = true;
        EXPECT_TRUE(pris.isSuccess() && pris.value().deferred);
    };
    auto* tableau = montrer<DashboardPage>();
    SyncButton* bouton = tableau->boutonSync();
    prendre(15000);
    relay.setMode(Mode::Refuse);
    QTest::mouseClick(bouton, Qt::LeftButton);
    const QString une = QStringLiteral("Le serveur a refusé une modification faite sur ce poste.");
    ASSERT_TRUE(spinUntil([&] { return snack() == une; }, 15000)) << snack().toStdString();
    EXPECT_FALSE(tableau->dialogueRefus()) << "said, not listed unasked";
    capture("refus-annonce.png");

    // Already told: another run says nothing of it.
    ui::hideSnackBar(hote.get());
    synchronize();
    async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
    drainEvents();
    EXPECT_EQ(snack(), QString());

    // A new refusal is told alone; the list holds both.
    prendre(25000);
    synchronize();
    ASSERT_TRUE(spinUntil([&] { return snack() == une; }, 15000)) << snack().toStdString();
    ui::SnackBar* message = ui::currentSnackBar(hote.get());
    ASSERT_TRUE(message->action());
    EXPECT_EQ(message->action()->text(), QStringLiteral("Voir"));
    QTest::mouseClick(message->action(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tableau->dialogueRefus() != nullptr; }, 15000));
    EXPECT_EQ(tableau->dialogueRefus()->refusals().size(), 2u);
    capture("refus-liste.png");
    relay.setMode(Mode::Pass);
}

// A refusal seen, then another in the same words found by the sync button's run: it is told at
// once all the same, with the way to its list. What is told is the refusals not told yet, never
// their words.
TEST_F(RefusalsShown, ARefusalInTheWordsOfOneSeenBeforeIsToldAllTheSame) {
    signInAs("caissier@korvane.test");
    const Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    ASSERT_TRUE(run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{})).isSuccess());
    const auto prendre = [&](qint64 montant) {
        source->up = false;
        const auto pris = run(scope->read(encaisserPaiementUseCaseProvider)->call(paiementDemo(eleve, montant)));
        source->up = true;
        EXPECT_TRUE(pris.isSuccess() && pris.value().deferred);
    };
    auto* tableau = montrer<DashboardPage>();
    SyncButton* bouton = tableau->boutonSync();
    const QString une = QStringLiteral("Le serveur a refusé une modification faite sur ce poste.");
    relay.setMode(Mode::Refuse);
    for (const qint64 montant : {15000, 25000}) {
        SCOPED_TRACE(montant);
        prendre(montant);
        QTest::mouseClick(bouton, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return snack() == une; }, 15000)) << snack().toStdString();
        capture(montant == 15000 ? "refus-premier.png" : "refus-second-memes-mots.png");
        ui::SnackBar* message = ui::currentSnackBar(hote.get());
        ASSERT_TRUE(message->action());
        QTest::mouseClick(message->action(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return tableau->dialogueRefus() != nullptr; }, 15000));
        ASSERT_EQ(tableau->dialogueRefus()->refusals().size(), 1u);
        EXPECT_EQ(tableau->dialogueRefus()->refusals()[0].words, AnswerRelay::refusal());
        QTest::mouseClick(tableau->dialogueRefus()->boutonFermer(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return bouton->refusees() == 0; }, 15000));
        ui::hideSnackBar(hote.get());
        settle();
    }
    relay.setMode(Mode::Pass);
}

// A subject's label changed offline: back online, before any run, the list's refresh keeps it, in
// the list and in the store; a form saved over that list carries it; the run brings it to the
// service. The same for a period. Saved here, each says so in the other pages' words.
TEST_F(RefusalsShown, ASubjectsAndAPeriodsWaitingChangesOutliveTheListsRefreshes) {
    signInAs("censeur@korvane.test");
    const auto lister = [&] {
        const auto liste = run(scope->read(listerMatieresUseCaseProvider)->call());
        return liste.isSuccess() ? liste.value() : std::vector<Matiere>{};
    };
    const auto libelleListe = [&](const QString& id) {
        for (const Matiere& m : lister())
            if (m.id == id)
                return m.libelle;
        return QStringLiteral("none");
    };
    const auto libelleStock = [&](const QString& id) {
        const auto m = run(BulletinsLocalDataSourceImpl(db).obtenirMatiere(id));
        return m ? m->libelle : QStringLiteral("none");
    };
    const std::vector<Matiere> avant = lister();
    ASSERT_FALSE(avant.empty());
    const Matiere matiere = avant.front();

    // The subject's page: its dialog saved offline says where the change is.
    auto* page = montrer<MatieresPage>();
    source->up = false;
    page->ouvrirFormulaire(matiere);
    MatiereDialog* dialogue = page->dialogue();
    ASSERT_TRUE(dialogue);
    dialogue->champLibelle()->edit()->setText(QStringLiteral("Mathématiques appliquées"));
    QTest::mouseClick(dialogue->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->dialogue(); }, 15000));
    EXPECT_EQ(snack(), kKeptHere);
    capture("matiere-enregistree-hors-ligne.png");

    source->up = true;
    EXPECT_EQ(libelleListe(matiere.id), QStringLiteral("Mathématiques appliquées")) << "the refresh keeps it";
    settle();
    EXPECT_EQ(libelleStock(matiere.id), QStringLiteral("Mathématiques appliquées"));

    // A form saved over the list: its other change and the label it shows.
    Matiere liste;
    for (const Matiere& m : lister())
        if (m.id == matiere.id)
            liste = m;
    liste.observations = QStringLiteral("Coefficient revu");
    const auto seconde = run(scope->read(creerOuModifierMatiereUseCaseProvider)->call(liste));
    ASSERT_TRUE(seconde.isSuccess());
    EXPECT_TRUE(seconde.value().deferred) << "behind the first";

    // A period, the same way.
    const QString annee = DateUtils::anneeAcademiqueCourante();
    const auto periodes = run(scope->read(listerPeriodesUseCaseProvider)->call(annee));
    ASSERT_TRUE(periodes.isSuccess());
    ASSERT_FALSE(periodes.value().empty());
    PeriodeEvaluation periode = periodes.value().front();
    source->up = false;
    periode.libelle = QStringLiteral("Premier trimestre revu");
    const auto differee = run(scope->read(creerOuModifierPeriodeUseCaseProvider)->call(periode));
    ASSERT_TRUE(differee.isSuccess());
    EXPECT_TRUE(differee.value().deferred);
    source->up = true;
    const auto relues = run(scope->read(listerPeriodesUseCaseProvider)->call(annee));
    ASSERT_TRUE(relues.isSuccess());
    const auto relue = std::find_if(relues.value().begin(), relues.value().end(),
                                    [&](const PeriodeEvaluation& p) { return p.id == periode.id; });
    ASSERT_NE(relue, relues.value().end());
    EXPECT_EQ(relue->libelle, QStringLiteral("Premier trimestre revu"));
    settle();
    const auto stockee = run(BulletinsLocalDataSourceImpl(db).obtenirPeriode(periode.id));
    ASSERT_TRUE(stockee);
    EXPECT_EQ(stockee->libelle, QStringLiteral("Premier trimestre revu"));

    EXPECT_GE(synchronize().pushedCount, 3);
    const Json matieresServies = onService(QStringLiteral("/matieres"));
    const auto servie = std::find_if(matieresServies.begin(), matieresServies.end(), [&](const Json& m) {
        return m.value("id", std::string()) == matiere.id.toStdString();
    });
    ASSERT_NE(servie, matieresServies.end());
    EXPECT_EQ(servie->value("libelle", std::string()), "Mathématiques appliquées")
        << "the first edit is kept";
    EXPECT_EQ(servie->value("observations", Json()), "Coefficient revu");
    const Json periodesServies = onService(QStringLiteral("/periodes-evaluation?anneeAcademique=") + annee);
    const auto servieP = std::find_if(periodesServies.begin(), periodesServies.end(), [&](const Json& p) {
        return p.value("id", std::string()) == periode.id.toStdString();
    });
    ASSERT_NE(servieP, periodesServies.end());
    EXPECT_EQ(servieP->value("libelle", std::string()), "Premier trimestre revu");
}

// A student saved online with three parents, the second refused by the service: the first and the
// third reach the service all the same, the form says the parents were refused, and the store ends
// as the service holds them: the refused one is no longer linked.
TEST_F(RefusalsShown, ARefusedParentHoldsBackNoneOfTheOthers) {
    signInAs("directeur@korvane.test");
    Eleve eleve = run(scope->read(obtenirEleveUseCaseProvider)->call(kPayeur)).value();
    const auto parent = [&](const char* id, const char* prenoms, LienParente lien) {
        ParentEleve p;
        p.id = QString::fromLatin1(id);
        p.nom = QStringLiteral("Moussa");
        p.prenoms = QString::fromUtf8(prenoms);
        p.telephone = QStringLiteral("96 00 11 22");
        p.lien = lien;
        return p;
    };
    eleve.parents = {parent("par_shown_1", "Ali", LienParente::pere),
                     parent("par_shown_2", "Awa", LienParente::mere),
                     parent("par_shown_3", "Issa", LienParente::tuteur)};
    relay.setMode(Mode::Refuse);
    relay.refuseOnly("/parents/par_shown_2");
    const auto fait = run(scope->read(modifierEleveUseCaseProvider)->call(eleve));
    relay.setMode(Mode::Pass);
    relay.refuseOnly({});
    ASSERT_TRUE(fait.isSuccess()) << fait.failure()->message().toStdString();
    ASSERT_TRUE(fait.value().refusedPart);
    EXPECT_EQ(fait.value().refusedPart->message(), AnswerRelay::refusal());
    EXPECT_FALSE(fait.value().partDeferred);
    settle();

    const Json servi = onService(QStringLiteral("/eleves/") + kPayeur);
    QStringList auService;
    for (const Json& p : servi["parents"])
        auService << QString::fromStdString(p.value("id", std::string()));
    EXPECT_TRUE(auService.contains("par_shown_1")) << auService.join(' ').toStdString();
    EXPECT_TRUE(auService.contains("par_shown_3")) << "not held back by the refused one";
    EXPECT_FALSE(auService.contains("par_shown_2"));

    const auto stocke = run(EleveLocalDataSourceImpl(db).obtenirParId(kPayeur));
    ASSERT_TRUE(stocke);
    QStringList enStock;
    for (const ParentEleve& p : stocke->parents)
        enStock << p.id;
    enStock.sort();
    auService.sort();
    EXPECT_EQ(enStock, auService) << "the store ends as the service holds them";
    EXPECT_TRUE(run(queue->findPending()).empty());
}

// A student's edit taken online while the parents' requests get a 503: the form says the change
// reached the service and that the parents wait here for the next synchronisation; the run sends
// them.
TEST_F(RefusalsShown, ParentsLeftUnansweredAreSaidToWait) {
    signInAs("directeur@korvane.test");
    auto* form = montrer<EleveFormPage>(std::optional<QString>(kPayeur));
    ASSERT_TRUE(spinUntil([&] { return form->etatCorps() == "formulaire"; }, 15000));
    relay.setMode(Mode::Refuse);
    relay.refuseOnly("/parents", 503);
    form->champ("lieuNaissance")->edit()->setText(QStringLiteral("Tahoua"));
    QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Modifications"); }, 15000))
        << snack().toStdString();
    EXPECT_EQ(
        snack(),
        QStringLiteral("Modifications enregistrées. Parents enregistrés sur ce poste. Le serveur ne les a "
                       "pas reçus : ils seront envoyés à la prochaine synchronisation."));
    relay.setMode(Mode::Pass);
    relay.refuseOnly({});
    EXPECT_EQ(onService(QStringLiteral("/eleves/") + kPayeur).value("lieuNaissance", std::string()),
              "Tahoua");
    EXPECT_GE(run(engine->ownState()).waiting, 1);
    // The service's answers after its 503 start a run of their own; a run asked for meanwhile is
    // not needed, and is ignored while that one is under way.
    synchronize();
    ASSERT_TRUE(spinUntil([&] { return run(engine->ownState()).waiting == 0; }, 15000));
}
