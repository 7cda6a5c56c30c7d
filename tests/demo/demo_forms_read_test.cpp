// A form reopened after another account changed its record on the service: the class's form and
// the fee schedule's form read the record again, the fields the user left take the service's
// values and those typed stay, and the save sends the service's values, never the ones an earlier
// opening read. The class list then agrees with the form.

#include "demo_relayed_app_fixture.h"

#include "core/routing/app_routes.h"
#include "demo-service/demo_school.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "framework/http/http_client.h"
#include "framework/ui/text_field.h"
#include "service-relay/service_relay.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

const QString classeId = QStringLiteral("cls_lp_6a");

class DemoFormsRead : public DemoRelayedAppFixture {
protected:

    // The class's form opened by the head of establishment, read, and left for the class list.
    ClasseFormPage* formulaireClasse() {
        app()->router()->go(AppRoutes::classeModifier(classeId));
        ClasseFormPage* page = nullptr;
        if (!spinUntil(
                [&] { return (page = affichee<ClasseFormPage>()) && page->etatCorps() == "formulaire"; },
                15000))
            return nullptr;
        return page;
    }
    void premiereLectureDeLaClasse() {
        app()->router()->go(AppRoutes::classes);
        ClassesListPage* liste = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] { return (liste = affichee<ClassesListPage>()) && liste->etatCorps() == "liste"; }, 15000));
        ClasseFormPage* page = formulaireClasse();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->champEffectif()->text(), QStringLiteral("45"));
        app()->router()->go(AppRoutes::classes);
        ASSERT_TRUE(spinUntil([&] { return affichee<ClassesListPage>() != nullptr; }));
    }
    // The censor sets the capacity of 6e A to 52 on the service.
    void leCenseurChangeLEffectif() {
        autreCompte("censeur@korvane.test", QStringLiteral("classes"), classeId,
                    QStringLiteral("/classes/") + classeId, [](Json& c) { c["effectifMax"] = 52; });
    }
    std::size_t envoisDe(const QString& method, const QString& path, std::size_t depuis) const {
        std::size_t n = 0;
        for (std::size_t i = depuis; i < answered.size(); ++i)
            n += answered[i].method == method && answered[i].path == path;
        return n;
    }

    const QString grilleId = QStringLiteral("grl_cls_lp_6a_") + DateUtils::anneeAcademiqueCourante().left(4);
    const QString ligneInscription = grilleId + QStringLiteral("_ins");

    GrilleFormPage* formulaireGrille() {
        app()->router()->go(AppRoutes::fraisGrilleModifier(grilleId));
        GrilleFormPage* page = nullptr;
        if (!spinUntil(
                [&] {
                    return (page = affichee<GrilleFormPage>()) && !page->occupe() && !page->lignes().empty();
                },
                15000))
            return nullptr;
        return page;
    }
    static grilles_ui::LigneEditeur* editeur(GrilleFormPage* page, const QString& ligne) {
        for (auto* e : page->editeurs())
            if (e && e->ligne()->id == ligne)
                return e;
        return nullptr;
    }
    QString montantInscription(GrilleFormPage* page) const {
        auto* e = editeur(page, ligneInscription);
        return e ? e->champMontant()->text() : QString();
    }
    void premiereLectureDeLaGrille() {
        app()->router()->go(AppRoutes::fraisGrilles);
        GrillesListePage* liste = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] { return (liste = affichee<GrillesListePage>()) && !liste->cartes().empty(); }, 15000));
        GrilleFormPage* page = formulaireGrille();
        ASSERT_TRUE(page);
        ASSERT_EQ(montantInscription(page), QStringLiteral("10000"));
        app()->router()->go(AppRoutes::fraisGrilles);
        ASSERT_TRUE(spinUntil([&] { return affichee<GrillesListePage>() != nullptr; }));
    }
    // The accountant sets "Inscription" to 12 000 on the service.
    void leComptableChangeLInscription() {
        autreCompte("comptable@korvane.test", QStringLiteral("grilles"), grilleId,
                    QStringLiteral("/frais/grilles/") + grilleId, [this](Json& g) {
                        for (Json& l : g["lignes"])
                            if (l["id"] == ligneInscription.toStdString())
                                l["montant"] = 12000;
                    });
    }
    qint64 inscriptionDuService() {
        for (const Json& l : service.school().findRecord(QStringLiteral("grilles"), grilleId)->data["lignes"])
            if (l["id"] == ligneInscription.toStdString())
                return l["montant"].get<qint64>();
        return -1;
    }

};

} // namespace

// The head of establishment read 6e A's form, then the censor set its capacity to 52 from
// another computer. Reopened, the form asks the service, shows 52 and saves 52; the class list
// and the class's detail (the assignment page's) agree.
TEST_F(DemoFormsRead, AReopenedClassFormShowsAndSavesTheCapacityAnotherAccountSet) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_NO_FATAL_FAILURE(premiereLectureDeLaClasse());
    ASSERT_NO_FATAL_FAILURE(leCenseurChangeLEffectif());

    const std::size_t avant = answered.size();
    ClasseFormPage* formulaire = formulaireClasse();
    ASSERT_TRUE(formulaire);
    ASSERT_TRUE(
        spinUntil([&] { return formulaire->champEffectif()->text() == QStringLiteral("52"); }, 15000));
    EXPECT_GE(envoisDe(QStringLiteral("GET"), QStringLiteral("/classes/") + classeId, avant), 1u);
    EXPECT_TRUE(spinUntil([&] { return effectifListe(classesFiltreesProvider, classeId) == 52; }, 15000));
    const auto detail = run_->scope().read(classeDetailProvider(classeId));
    ASSERT_TRUE(detail.isData() && detail.value().isSuccess());
    EXPECT_EQ(detail.value().value().effectifMax, 52);

    formulaire->champNom()->edit()->setText(QStringLiteral("6e A1"));
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            const demo::DemoRecord* r = service.school().findRecord(QStringLiteral("classes"), classeId);
            return r && r->data["nom"] == "6e A1";
        },
        15000));
    EXPECT_EQ(service.school().findRecord(QStringLiteral("classes"), classeId)->data["effectifMax"], 52);
}

// The same form reopened under a service answering 12 s late: the store's copy shows first, the
// user renames the class; the service's late answer brings the capacity and leaves the name typed.
TEST_F(DemoFormsRead, AClassFormKeepsWhatWasTypedBeforeTheServicesAnswerCame) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_NO_FATAL_FAILURE(premiereLectureDeLaClasse());
    ASSERT_NO_FATAL_FAILURE(leCenseurChangeLEffectif());

    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    ClasseFormPage* formulaire = formulaireClasse();
    ASSERT_TRUE(formulaire);
    ASSERT_EQ(formulaire->champEffectif()->text(), QStringLiteral("45"));
    formulaire->champNom()->edit()->setText(QStringLiteral("6e A1"));

    ASSERT_TRUE(
        spinUntil([&] { return formulaire->champEffectif()->text() == QStringLiteral("52"); }, 40000));
    EXPECT_EQ(formulaire->champNom()->text(), QStringLiteral("6e A1"));

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            const demo::DemoRecord* r = service.school().findRecord(QStringLiteral("classes"), classeId);
            return r && r->data["nom"] == "6e A1";
        },
        15000));
    EXPECT_EQ(service.school().findRecord(QStringLiteral("classes"), classeId)->data["effectifMax"], 52);
}

// The head of establishment read 6e A's fee schedule, then the accountant set "Inscription" to
// 12 000 from another computer. Reopened, the form shows 12 000 and saves it.
TEST_F(DemoFormsRead, AReopenedFeeScheduleFormShowsAndSavesTheAmountAnotherAccountSet) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_NO_FATAL_FAILURE(premiereLectureDeLaGrille());
    ASSERT_NO_FATAL_FAILURE(leComptableChangeLInscription());

    GrilleFormPage* formulaire = formulaireGrille();
    ASSERT_TRUE(formulaire);
    ASSERT_TRUE(spinUntil([&] { return montantInscription(formulaire) == QStringLiteral("12000"); }, 15000));

    const std::size_t avant = answered.size();
    QTest::mouseClick(formulaire->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return envoisDe(QStringLiteral("PUT"), QStringLiteral("/frais/grilles/") + grilleId, avant) == 1;
        },
        15000));
    EXPECT_EQ(inscriptionDuService(), 12000);
}

// The same form reopened under a service answering 12 s late: the store's schedule shows first,
// the user writes a remark; the service's late answer brings "Inscription" and leaves the remark.
TEST_F(DemoFormsRead, AFeeScheduleFormKeepsWhatWasTypedBeforeTheServicesAnswerCame) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_NO_FATAL_FAILURE(premiereLectureDeLaGrille());
    ASSERT_NO_FATAL_FAILURE(leComptableChangeLInscription());

    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    GrilleFormPage* formulaire = formulaireGrille();
    ASSERT_TRUE(formulaire);
    ASSERT_EQ(montantInscription(formulaire), QStringLiteral("10000"));
    formulaire->champObservations()->setPlainText(QStringLiteral("Tarif voté en conseil"));

    ASSERT_TRUE(spinUntil([&] { return montantInscription(formulaire) == QStringLiteral("12000"); }, 40000));
    EXPECT_EQ(formulaire->champObservations()->toPlainText(), QStringLiteral("Tarif voté en conseil"));

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(formulaire->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return service.school()
                       .findRecord(QStringLiteral("grilles"), grilleId)
                       ->data.value("observations", Json()) == "Tarif voté en conseil";
        },
        15000));
    EXPECT_EQ(inscriptionDuService(), 12000);
}
