// The schedule list and the schedule editor driven offscreen against the demonstration service:
// the demo classes' schedules listed by class name, an amount changed in the editor reaching the
// service, and schedules changed offline, then online, or while the service is stopped, reaching
// it in the order they were made at the next synchronisation.

#include "demo_app_fixture.h"

#include "core/sync/sync_engine.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoGrilles : public DemoRoutedFixture {
protected:
    Json grillesDuService(const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee},
                        {QStringLiteral("actif"), QStringLiteral("true")}};
        return run(client().get(QStringLiteral("/frais/grilles"), params)).data;
    }
    // The service's schedules of a class this year.
    std::vector<Json> grillesDeClasse(const QString& annee, const char* classeId) {
        std::vector<Json> trouvees;
        for (const Json& g : grillesDuService(annee))
            if (g["classeId"] == classeId)
                trouvees.push_back(g);
        return trouvees;
    }
    static qint64 montantLigne(const Json& grille, const QString& ligneId) {
        for (const Json& l : grille["lignes"])
            if (l["id"] == ligneId.toStdString())
                return l["montant"].get<qint64>();
        return -1;
    }
    qint64 montantLocal(const QString& ligneId) {
        const auto rows =
            run(db->query(QStringLiteral("SELECT montant FROM grilles_lignes WHERE id = ?"), {ligneId}));
        return rows.empty() ? -1 : rows[0].at(0).integer();
    }
    // The store brought up to date with the service's schedules of the year (the first read of an
    // empty store waits for them; a later one refreshes in the background).
    std::vector<GrilleTarifaire> grillesLocales(const QString& annee) {
        const auto repository = scope->read(fraisRepositoryProvider);
        const auto lues = run(repository->listerGrilles(annee));
        EXPECT_TRUE(lues.isSuccess());
        return lues.isSuccess() ? lues.value() : std::vector<GrilleTarifaire>{};
    }
    void synchroniser() {
        SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"),
                          std::chrono::hours(1));
        run(engine.synchronize());
        run(engine.dispose());
        EXPECT_TRUE(run(queue->findPending()).empty());
    }
};

} // namespace

TEST_F(DemoGrilles, TheDirectorSeesTheSchedulesByClassNameAndChangesAnAmount) {
    ouvrir("directeur@korvane.test", QStringLiteral("/frais/grilles"));
    auto* liste = page<GrillesListePage>();
    ASSERT_TRUE(liste);
    const QString annee = scope->read(anneeAcademiqueCouranteProvider);
    const Json service = grillesDuService(annee);
    ASSERT_FALSE(service.empty());

    // The first reload shows the store; the refresh it started brings the service's schedules
    // in for the next one.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (liste->cartes().size() == service.size())
                return true;
            if (liste->etatCorps() != "chargement")
                liste->boutonActualiser()->click();
            return false;
        },
        15000));
    // Every card names its class: the classes of the service are known.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* c : liste->cartes())
            if (c->titre().startsWith("Classe "))
                return false;
        return true;
    }, 15000));

    auto* carte = liste->cartes().front();
    const QString id = carte->grilleId();
    QTest::mouseClick(carte, Qt::LeftButton);
    auto* editeur = page<GrilleFormPage>();
    ASSERT_TRUE(editeur);
    ASSERT_TRUE(spinUntil([&] { return !editeur->occupe() && !editeur->lignes().empty(); }, 15000));
    const qint64 nouveau = editeur->lignes()[0]->montant() + 2500;
    editeur->editeurs()[0]->champMontant()->edit()->setText(QString::number(nouveau));
    QTest::mouseClick(editeur->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/frais/grilles"; }, 15000));
    EXPECT_EQ(snackBar(), "Grille tarifaire modifiée.");

    bool trouvee = false;
    for (const Json& g : grillesDuService(annee)) {
        if (g["id"] != id.toStdString())
            continue;
        trouvee = true;
        EXPECT_EQ(g["lignes"][0]["montant"].get<qint64>(), nouveau);
    }
    EXPECT_TRUE(trouvee);
}

// The head changes the canteen line of CP A to 26 000 offline, then to 27 000 online: the online
// change goes behind the waiting one, the next run sends both in that order, and the service and
// the store end with 27 000.
TEST_F(DemoGrilles, AScheduleChangedOfflineThenOnlineEndsWithTheLaterValueThereAndHere) {
    ouvrir("directeur@korvane.test", QStringLiteral("/frais/grilles"));
    const QString annee = scope->read(anneeAcademiqueCouranteProvider);
    const QString id = QStringLiteral("grl_cls_lp_cp_") + annee.left(4);
    const QString cantine = id + QStringLiteral("_can");
    std::optional<GrilleTarifaire> grille;
    for (const GrilleTarifaire& g : grillesLocales(annee))
        if (g.id == id)
            grille = g;
    ASSERT_TRUE(grille);
    auto ligne = std::find_if(grille->lignes.begin(), grille->lignes.end(),
                              [&](const LigneTarifaire& l) { return l.id == cantine; });
    ASSERT_NE(ligne, grille->lignes.end());
    const auto repository = scope->read(fraisRepositoryProvider);

    source->up = false;
    ligne->montant = 26000;
    const auto horsLigne = run(repository->modifierGrille(*grille));
    ASSERT_TRUE(horsLigne.isSuccess());
    EXPECT_TRUE(horsLigne.value().deferred);
    source->up = true;
    ligne->montant = 27000;
    const auto enLigne = run(repository->modifierGrille(*grille));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    EXPECT_TRUE(enLigne.value().deferred);
    ASSERT_EQ(grillesDeClasse(annee, "cls_lp_cp").size(), 1u);
    EXPECT_EQ(montantLigne(grillesDeClasse(annee, "cls_lp_cp")[0], cantine), 25000);

    synchroniser();
    ASSERT_EQ(grillesDeClasse(annee, "cls_lp_cp").size(), 1u);
    EXPECT_EQ(montantLigne(grillesDeClasse(annee, "cls_lp_cp")[0], cantine), 27000);
    // A file read keeps the service's schedule in the store.
    ASSERT_TRUE(run(repository->obtenirDossierEleve(annee, QStringLiteral("eleve_lp_0014"))).isSuccess());
    EXPECT_EQ(montantLocal(cantine), 27000);
}

// The service stopped, the network up: the canteen line changed in the editor and the schedule of
// Tle C created (then saved again) are kept here and told as sent later. The service back, before
// any run, a refresh keeps them and the cash desk reckons with them; the run then sends them, and
// the service holds one schedule for Tle C.
TEST_F(DemoGrilles, SchedulesSavedWhileTheServiceIsStoppedWaitAndReachItOnce) {
    ouvrir("directeur@korvane.test", QStringLiteral("/frais/grilles"));
    const QString annee = scope->read(anneeAcademiqueCouranteProvider);
    const QString id = QStringLiteral("grl_cls_lp_cp_") + annee.left(4);
    const QString cantine = id + QStringLiteral("_can");
    ASSERT_FALSE(grillesLocales(annee).empty());
    const auto repository = scope->read(fraisRepositoryProvider);
    const quint16 port = service().port();
    service().stop();

    router->push(QStringLiteral("/frais/grilles/") + id + QStringLiteral("/modifier"));
    auto* editeur = page<GrilleFormPage>();
    ASSERT_TRUE(editeur);
    ASSERT_TRUE(spinUntil([&] { return !editeur->occupe() && !editeur->lignes().empty(); }, 15000));
    std::size_t i = 0;
    while (i < editeur->lignes().size() && editeur->lignes()[i]->id != cantine)
        ++i;
    ASSERT_LT(i, editeur->lignes().size());
    editeur->editeurs()[i]->champMontant()->edit()->setText(QStringLiteral("30000"));
    QTest::mouseClick(editeur->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith("Modifications"); }, 15000))
        << snackBar().toStdString();
    EXPECT_EQ(snackBar(),
              "Modifications enregistrées sur ce poste. Le serveur ne les a pas reçues : elles seront "
              "envoyées à la prochaine synchronisation.");
    EXPECT_EQ(montantLocal(cantine), 30000);

    GrilleTarifaire tleC{.classeId = QStringLiteral("cls_lp_tlc"),
                         .anneeAcademique = annee,
                         .etablissementId = QStringLiteral("etab_lespalmiers")};
    tleC.lignes = {LigneTarifaire{.id = QStringLiteral("ln_tlc_0"),
                                  .type = TypeFrais::inscription,
                                  .libelle = QStringLiteral("Inscription"),
                                  .montant = 15000,
                                  .ordre = 0},
                   LigneTarifaire{.id = QStringLiteral("ln_tlc_1"),
                                  .type = TypeFrais::scolarite,
                                  .libelle = QStringLiteral("Scolarité"),
                                  .montant = 180000,
                                  .ordre = 1}};
    const auto creation = run(repository->creerGrille(tleC));
    ASSERT_TRUE(creation.isSuccess()) << creation.failure()->message().toStdString();
    EXPECT_TRUE(creation.value().deferred);
    // Saved again as the page that stays open would: the same schedule, changed.
    GrilleTarifaire encore = creation.value().value;
    encore.lignes[1].montant = 185000;
    const auto resauvee = run(repository->modifierGrille(encore));
    ASSERT_TRUE(resauvee.isSuccess());
    EXPECT_TRUE(resauvee.value().deferred);
    // Each save followed by the generation of its class's instalments.
    std::vector<QString> file;
    for (const SyncQueueRow& r : run(queue->findPending()))
        file.push_back(r.entityType() + QLatin1Char('|') + r.entityId() + QLatin1Char('|') + r.operation());
    EXPECT_EQ(file, (std::vector<QString>{"grille|" + id + "|update", "echeancier|" + id + "|create",
                                          "grille|" + encore.id + "|create", "echeancier|" + encore.id + "|create",
                                          "grille|" + encore.id + "|update", "echeancier|" + encore.id + "|create"}));

    ASSERT_EQ(service().listen(port), port);
    grillesLocales(annee);
    drainEvents();
    const auto auService = run(client().get("/eleves", [] {
        http::RequestParams p;
        p.query = {{QStringLiteral("classeId"), QStringLiteral("cls_lp_tlc")}};
        return p;
    }()));
    ASSERT_FALSE(auService.data.empty());
    const QString eleveTleC = QString::fromStdString(auService.data[0]["id"].get<std::string>());
    const auto dossierTleC = run(repository->obtenirDossierEleve(annee, eleveTleC));
    ASSERT_TRUE(dossierTleC.isSuccess()) << dossierTleC.failure()->message().toStdString();
    EXPECT_EQ(dossierTleC.value().grille().id, encore.id);
    EXPECT_EQ(dossierTleC.value().montantTotalBrut(), 15000 + 185000);
    const auto dossierCp = run(repository->obtenirDossierEleve(annee, QStringLiteral("eleve_lp_0014")));
    ASSERT_TRUE(dossierCp.isSuccess()) << dossierCp.failure()->message().toStdString();
    for (const LigneTarifaire& l : dossierCp.value().grille().lignes)
        if (l.id == cantine)
            EXPECT_EQ(l.montant, 30000);
    // The refresh and the file reads kept both here; the service has neither yet.
    EXPECT_EQ(montantLocal(cantine), 30000);
    EXPECT_EQ(montantLocal(QStringLiteral("ln_tlc_1")), 185000);
    EXPECT_TRUE(grillesDeClasse(annee, "cls_lp_tlc").empty());
    EXPECT_EQ(montantLigne(grillesDeClasse(annee, "cls_lp_cp")[0], cantine), 25000);

    synchroniser();
    const auto tleCService = grillesDeClasse(annee, "cls_lp_tlc");
    ASSERT_EQ(tleCService.size(), 1u);
    EXPECT_EQ(tleCService[0]["id"], encore.id.toStdString());
    EXPECT_EQ(montantLigne(tleCService[0], QStringLiteral("ln_tlc_1")), 185000);
    EXPECT_EQ(montantLigne(grillesDeClasse(annee, "cls_lp_cp")[0], cantine), 30000);

    // The same creation sent again finds the schedule; another one under its id is refused.
    Json corps = tleCService[0];
    EXPECT_EQ(run(client().post("/frais/grilles", corps)).statusCode, 200);
    corps["lignes"][0]["montant"] = 1;
    EXPECT_EQ(refusal(client().post("/frais/grilles", corps)).first, 409);
    EXPECT_EQ(grillesDeClasse(annee, "cls_lp_tlc").size(), 1u);
}
