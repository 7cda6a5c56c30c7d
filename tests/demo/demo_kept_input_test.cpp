// The program behind a relay whose answers come late: a grid, a form or a dialog shown from the store,
// then typed in, meets the service's late answer. What the user typed and has not saved stays; the lines
// left alone take the service's values; a kept line whose service value differs says so; the
// save then writes over the service's records, never beside them.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "features/bulletins/presentation/widgets/periode_dialog.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/stale_line.h"
#include "framework/ui/text_field.h"
#include "service-relay/service_relay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

class DemoKeptInput : public DemoAppFixture {
protected:
    DemoKeptInput() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
        config.probeInterval = std::chrono::minutes(10);
    }
    ~DemoKeptInput() override {
        relais.setMode(RelayMode::Pass);
        run_.reset();
        drainEvents();
    }

    template <typename P> P* affichee() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }

    // The grade entry of 6e A, mathematics, second term, chosen as a user does, its lines shown.
    SaisieNotesPage* grille() {
        app()->router()->go(AppRoutes::dashboard);
        if (!spinUntil([&] { return affichee<DashboardPage>() != nullptr; }))
            return nullptr;
        app()->router()->go(AppRoutes::bulletinsSaisieNotes);
        SaisieNotesPage* page = nullptr;
        if (!spinUntil([&] { return (page = affichee<SaisieNotesPage>()) != nullptr; }) ||
            !chooseOnceListed(page->choixClasse(),
                              QStringLiteral("6e A · ") + DateUtils::anneeAcademiqueCourante()) ||
            !spinUntil([&] { return page->choixMatiere(); }, 15000) ||
            !chooseOnceListed(page->choixMatiere(), QStringLiteral("Mathématiques (coef. ")) ||
            !chooseOnceListed(page->choixPeriode(), QStringLiteral("2ᵉ Trimestre")) ||
            !spinUntil([&] { return !page->chargement() && page->lignes().size() >= 5; }, 15000))
            return nullptr;
        return page;
    }
    static bool depuisLePoste(const SaisieNotesPage* page) {
        auto* ligne = page->findChild<ui::StaleLine*>(QStringLiteral("ligneDonneesLocales"));
        return ligne && ligne->isVisible();
    }
    static QString avis(const SaisieNotesPage::LigneSaisie& ligne) {
        return ligne.avis && ligne.avis->isVisibleTo(ligne.tuile) ? ligne.avis->text() : QString();
    }

    // Another computer gives the student `valeur` on the service, over its grade there if any.
    void noteSurLeService(const QString& eleve, double valeur) {
        Json note{{"id", "note_kept_" + eleve.toStdString()},
                  {"eleveId", eleve.toStdString()},
                  {"matiereClasseId", affectation.toStdString()},
                  {"periodeId", periode.toStdString()},
                  {"valeur", valeur},
                  {"dateAttribution", "2027-01-20T08:00:00.000Z"},
                  {"encodeePar", "usr_censeur"},
                  {"observation", nullptr},
                  {"absent", false}};
        for (const demo::DemoRecord& tenue : notesDuService(eleve))
            note["id"] = tenue.data["id"];
        service.school().putRecord(demo::collectionNotes, std::move(note), QDateTime::currentDateTimeUtc());
    }
    // The service's grades of the student for the grid's assignment and period.
    std::vector<demo::DemoRecord> notesDuService(const QString& eleve) {
        std::vector<demo::DemoRecord> out;
        for (const demo::DemoRecord& tenue : service.school().records(demo::collectionNotes))
            if (demo::textOf(tenue.data, "eleveId") == eleve &&
                demo::textOf(tenue.data, "matiereClasseId") == affectation &&
                demo::textOf(tenue.data, "periodeId") == periode)
                out.push_back(tenue);
        return out;
    }

    relay::ServiceRelay relais{QUrl(service.baseUrl())};
    QString affectation;
    QString periode;
};

} // namespace

// The head of establishment opens the grid under a service answering 12 s late: the lines come
// from the store; they type on four of them; the service's answer then fills the grid again.
TEST_F(DemoKeptInput, GradesTypedOverTheStoreOutliveTheServicesLateAnswer) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    SaisieNotesPage* page = grille();
    ASSERT_TRUE(page);
    affectation = page->choixMatiere()->currentData().toString();
    periode = page->choixPeriode()->currentData().toString();
    std::vector<QString> eleves;
    std::vector<QString> stockees;
    for (const auto& l : page->lignes()) {
        eleves.push_back(l.eleve.id);
        stockees.push_back(l.champ->text());
    }

    struct Cas {
        const char* nom;
        std::optional<double> service; // given on the service meanwhile
        const char* tape;              // typed over the stored grade; null: left alone
        QString affiche;               // once the late answer is read
        QString avis;
        double enregistree; // on the service after "Enregistrer tout"
    };
    const QString garde = QStringLiteral(" ; votre saisie est gardée.");
    const std::vector<Cas> cas{
        {"typed, the service changed it", 15, "17", "17", "Le service indique 15,00" + garde, 17},
        {"typed, the service gave one", 14, "8", "8", "Le service indique 14,00" + garde, 8},
        {"left alone", 11, nullptr, "11,00", {}, 11},
        {"typed, the service unchanged", std::nullopt, "9", "9", {}, 9},
        {"typed as the service has it", 13, "13", "13,00", {}, 13},
    };
    for (std::size_t i = 0; i < cas.size(); ++i)
        if (cas[i].service)
            noteSurLeService(eleves[i], *cas[i].service);

    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    page = grille();
    ASSERT_TRUE(page);
    ASSERT_TRUE(depuisLePoste(page));
    for (std::size_t i = 0; i < cas.size(); ++i) {
        ASSERT_EQ(page->lignes()[i].champ->text(), stockees[i]) << cas[i].nom;
        if (cas[i].tape)
            page->lignes()[i].champ->setText(QString::fromLatin1(cas[i].tape));
    }

    ASSERT_TRUE(spinUntil([&] { return !depuisLePoste(page) && !page->chargement(); }, 40000));
    ASSERT_EQ(page->etatCorps(), QStringLiteral("lignes"));
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(cas[i].nom);
        EXPECT_EQ(page->lignes()[i].eleve.id, eleves[i]);
        EXPECT_EQ(page->lignes()[i].champ->text(), cas[i].affiche);
        EXPECT_EQ(avis(page->lignes()[i]), cas[i].avis);
    }

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(page->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return std::holds_alternative<SaisieNotesIdle>(run_->scope().read(saisieNotesNotifierProvider)) &&
                   !page->chargement();
        },
        15000));
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(cas[i].nom);
        const auto tenues = notesDuService(eleves[i]);
        ASSERT_EQ(tenues.size(), 1u);
        EXPECT_EQ(tenues[0].data["valeur"].get<double>(), cas[i].enregistree);
        EXPECT_EQ(avis(page->lignes()[i]), QString());
    }
}

// A student's form opened under a service answering 12 s late shows the stored record; another
// computer changed the student on the service meanwhile. The fields the user left take the
// service's values; those typed stay, one saying the service holds yet another value; the save
// then keeps the service's changes the user never saw.
TEST_F(DemoKeptInput, AStudentFormTypedOverTheStoreOutlivesTheServicesLateAnswer) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    const QString id = QStringLiteral("eleve_lp_0014");
    // The students' list read online: the store holds them.
    app()->router()->go(AppRoutes::inscriptions);
    ElevesListPage* liste = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (liste = affichee<ElevesListPage>()) && liste->etatCorps() == "liste"; }, 15000));
    const demo::DemoRecord* tenu = service.school().findRecord(QStringLiteral("eleves"), id);
    ASSERT_TRUE(tenu);
    Json ailleurs = tenu->data;
    ASSERT_NE(ailleurs["nom"], "ISSOUFOU");
    ailleurs["prenoms"] = "Mariama Zeinabou";
    ailleurs["lieuNaissance"] = "Maradi";
    service.school().putRecord(QStringLiteral("eleves"), std::move(ailleurs),
                               QDateTime::currentDateTimeUtc());

    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    app()->router()->go(AppRoutes::dashboard);
    ASSERT_TRUE(spinUntil([&] { return affichee<DashboardPage>() != nullptr; }));
    app()->router()->go(AppRoutes::inscriptionsModifier(id));
    EleveFormPage* formulaire = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (formulaire = affichee<EleveFormPage>()) && formulaire->etatCorps() == "formulaire"; },
        15000));
    const auto champ = [&](const char* cle) { return formulaire->champ(QString::fromLatin1(cle))->edit(); };
    ASSERT_NE(champ("prenoms")->text(), QStringLiteral("Mariama Zeinabou"));
    champ("nom")->setText(QStringLiteral("ISSOUFOU"));
    champ("lieuNaissance")->setText(QStringLiteral("Agadez"));

    const auto note = [&](const char* cle) {
        for (auto* l : formulaire->findChildren<QLabel*>(QStringLiteral("noteSaisieGardee")))
            if (l->property("champ").toString() == QLatin1String(cle))
                return l->isVisibleTo(formulaire) ? l->text() : QString();
        return QStringLiteral("(aucune ligne)");
    };
    ASSERT_TRUE(
        spinUntil([&] { return champ("prenoms")->text() == QStringLiteral("Mariama Zeinabou"); }, 40000));
    EXPECT_EQ(champ("nom")->text(), QStringLiteral("ISSOUFOU"));
    EXPECT_EQ(note("nom"), QString());
    EXPECT_EQ(champ("lieuNaissance")->text(), QStringLiteral("Agadez"));
    EXPECT_EQ(note("lieuNaissance"),
              QStringLiteral("Le service indique « Maradi » ; votre saisie est gardée."));
    EXPECT_EQ(note("prenoms"), QString());

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            const demo::DemoRecord* r = service.school().findRecord(QStringLiteral("eleves"), id);
            return r && r->data["nom"] == "ISSOUFOU";
        },
        15000));
    const Json& enregistre = service.school().findRecord(QStringLiteral("eleves"), id)->data;
    EXPECT_EQ(enregistre["lieuNaissance"], "Agadez");
    EXPECT_EQ(enregistre["prenoms"], "Mariama Zeinabou");
}

namespace {

// The line under a field of `form` named `cle`, as the user sees it: empty when hidden.
QString ligneGardee(const QWidget* form, const char* cle) {
    for (auto* l : form->findChildren<QLabel*>(QStringLiteral("noteSaisieGardee")))
        if (l->property("champ").toString() == QLatin1String(cle))
            return l->isVisibleTo(form) ? l->text() : QString();
    return QStringLiteral("(aucune ligne)");
}

} // namespace

// A class's form opened under a service answering 12 s late shows the stored class; another
// computer changed its name and capacity on the service meanwhile. The capacity the user left
// takes the service's value; the name typed stays, saying the service's; the save keeps both.
TEST_F(DemoKeptInput, AClassFormTypedOverTheStoreOutlivesTheServicesLateAnswer) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    const QString id = QStringLiteral("cls_lp_6a");
    app()->router()->go(AppRoutes::classes);
    ClassesListPage* liste = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (liste = affichee<ClassesListPage>()) && liste->etatCorps() == "liste"; }, 15000));
    const demo::DemoRecord* tenue = service.school().findRecord(QStringLiteral("classes"), id);
    ASSERT_TRUE(tenue);
    Json ailleurs = tenue->data;
    ASSERT_NE(ailleurs["effectifMax"], 52);
    const QString effectifStocke = QString::number(ailleurs["effectifMax"].get<int>());
    ailleurs["effectifMax"] = 52;
    ailleurs["nom"] = "6e A bis";
    service.school().putRecord(QStringLiteral("classes"), std::move(ailleurs),
                               QDateTime::currentDateTimeUtc());

    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    app()->router()->go(AppRoutes::dashboard);
    ASSERT_TRUE(spinUntil([&] { return affichee<DashboardPage>() != nullptr; }));
    app()->router()->go(AppRoutes::classeModifier(id));
    ClasseFormPage* formulaire = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (formulaire = affichee<ClasseFormPage>()) && formulaire->etatCorps() == "formulaire"; },
        15000));
    ASSERT_EQ(formulaire->champEffectif()->text(), effectifStocke);
    formulaire->champNom()->edit()->setText(QStringLiteral("6e A1"));
    formulaire->champAnnee()->edit()->setText(formulaire->champAnnee()->text() + QStringLiteral(" "));

    ASSERT_TRUE(
        spinUntil([&] { return formulaire->champEffectif()->text() == QStringLiteral("52"); }, 40000));
    EXPECT_EQ(formulaire->champNom()->text(), QStringLiteral("6e A1"));
    EXPECT_EQ(ligneGardee(formulaire, "nom"),
              QStringLiteral("Le service indique « 6e A bis » ; votre saisie est gardée."));
    // Typed as it was: nothing to keep, nothing to say.
    EXPECT_EQ(ligneGardee(formulaire, "anneeAcademique"), QString());
    EXPECT_EQ(ligneGardee(formulaire, "effectifMax"), QString());

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            const demo::DemoRecord* r = service.school().findRecord(QStringLiteral("classes"), id);
            return r && r->data["nom"] == "6e A1";
        },
        15000));
    EXPECT_EQ(service.school().findRecord(QStringLiteral("classes"), id)->data["effectifMax"], 52);
}

// The subject and period dialogs opened from lists shown from the store under a service answering
// 12 s late: the service's later list fills again what the user left of the edited record, keeps
// what was typed, with its line where the service holds yet another value, and the save sends
// the service's values for the fields left.
TEST_F(DemoKeptInput, ASubjectDialogTypedOverTheStoreOutlivesTheServicesLateAnswer) {
    demarrer(QStringLiteral("censeur@korvane.test"));
    app()->router()->go(AppRoutes::bulletinsMatieres);
    MatieresPage* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = affichee<MatieresPage>()) && page->etatCorps() == "liste"; }, 15000));
    QString id;
    for (const demo::DemoRecord& m : service.school().records(demo::collectionMatieres))
        if (m.data.value("code", "") == "HG")
            id = demo::textOf(m.data, "id").value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    Json ailleurs = service.school().findRecord(demo::collectionMatieres, id)->data;
    ailleurs["code"] = "HGE";
    ailleurs["libelle"] = "Histoire, géographie et éducation civique";
    service.school().putRecord(demo::collectionMatieres, std::move(ailleurs),
                               QDateTime::currentDateTimeUtc());

    // "Actualiser" under a service answering late: the list comes from the store.
    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return run_->scope().read(matieresListeProvider).isProvisional(); }, 15000));
    const auto lue = run_->scope().read(matieresListeProvider);
    ASSERT_TRUE(lue.isData() && lue.value().isSuccess());
    for (const Matiere& m : lue.value().value())
        if (m.id == id)
            page->ouvrirFormulaire(m);
    MatiereDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->champCode()->text(), QStringLiteral("HG"));
    d->champCode()->edit()->setText(QStringLiteral("HIST"));
    d->champObservations()->setPlainText(QStringLiteral("Programme révisé"));

    ASSERT_TRUE(spinUntil(
        [&] {
            return d->champLibelle()->text() == QStringLiteral("Histoire, géographie et éducation civique");
        },
        40000));
    EXPECT_EQ(d->champCode()->text(), QStringLiteral("HIST"));
    EXPECT_EQ(ligneGardee(d, "code"),
              QStringLiteral("Le service indique « HGE » ; votre saisie est gardée."));
    EXPECT_EQ(d->champObservations()->toPlainText(), QStringLiteral("Programme révisé"));
    EXPECT_EQ(ligneGardee(d, "observations"), QString());
    EXPECT_EQ(ligneGardee(d, "libelle"), QString());

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return service.school().findRecord(demo::collectionMatieres, id)->data["code"] == "HIST"; },
        15000));
    const Json& enregistree = service.school().findRecord(demo::collectionMatieres, id)->data;
    EXPECT_EQ(enregistree["libelle"], "Histoire, géographie et éducation civique");
    EXPECT_EQ(enregistree["observations"], "Programme révisé");
}

TEST_F(DemoKeptInput, APeriodDialogTypedOverTheStoreOutlivesTheServicesLateAnswer) {
    demarrer(QStringLiteral("censeur@korvane.test"));
    app()->router()->go(AppRoutes::bulletinsPeriodes);
    PeriodesPage* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = affichee<PeriodesPage>()) && page->etatCorps() == "liste"; }, 15000));
    const QString id =
        QStringLiteral("per_lp_%1_t3").arg(DateUtils::anneeAcademiqueCourante().left(4).toInt());
    const demo::DemoRecord* tenue = service.school().findRecord(demo::collectionPeriodes, id);
    ASSERT_TRUE(tenue);
    Json ailleurs = tenue->data;
    ASSERT_EQ(ailleurs["statut"], "ouverte");
    ailleurs["statut"] = "cloturee";
    ailleurs["libelle"] = "Troisième trimestre";
    service.school().putRecord(demo::collectionPeriodes, std::move(ailleurs),
                               QDateTime::currentDateTimeUtc());

    // "Actualiser" under a service answering late: the list comes from the store.
    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return run_->scope().read(periodesListeProvider).isProvisional(); }, 15000));
    const auto lue = run_->scope().read(periodesListeProvider);
    ASSERT_TRUE(lue.isData() && lue.value().isSuccess());
    for (const PeriodeEvaluation& p : lue.value().value())
        if (p.id == id)
            page->ouvrirFormulaire(p);
    PeriodeDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->choixStatut()->currentText(), StatutPeriode(StatutPeriode::ouverte).libelle());
    d->champLibelle()->edit()->setText(QStringLiteral("T3 — fin d'année"));

    const QString cloturee = StatutPeriode(StatutPeriode::cloturee).libelle();
    ASSERT_TRUE(spinUntil([&] { return d->choixStatut()->currentText() == cloturee; }, 40000));
    EXPECT_EQ(d->champLibelle()->text(), QStringLiteral("T3 — fin d'année"));
    EXPECT_EQ(ligneGardee(d, "libelle"),
              QStringLiteral("Le service indique « Troisième trimestre » ; votre saisie est gardée."));
    EXPECT_EQ(ligneGardee(d, "statut"), QString());

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return service.school().findRecord(demo::collectionPeriodes, id)->data["libelle"] ==
                   "T3 — fin d'année";
        },
        15000));
    EXPECT_EQ(service.school().findRecord(demo::collectionPeriodes, id)->data["statut"], "cloturee");
}

// A fee schedule's form opened while its list comes from the store under a service answering
// 12 s late; another computer changed two of its amounts meanwhile. The line the user left takes
// the service's amount; the line typed stays, saying the service's; the save sends both.
TEST_F(DemoKeptInput, AFeeScheduleTypedOverTheStoreOutlivesTheServicesLateAnswer) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    app()->router()->go(AppRoutes::fraisGrilles);
    GrillesListePage* liste = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (liste = affichee<GrillesListePage>()) && !liste->cartes().empty(); }, 15000));
    const QString id = QStringLiteral("grl_cls_lp_cp_") + DateUtils::anneeAcademiqueCourante().left(4);
    const demo::DemoRecord* tenue = service.school().findRecord(QStringLiteral("grilles"), id);
    ASSERT_TRUE(tenue);
    Json ailleurs = tenue->data;
    ASSERT_GE(ailleurs["lignes"].size(), 2u);
    const QString tapee = QString::fromStdString(ailleurs["lignes"][0]["id"].get<std::string>());
    const QString laissee = QString::fromStdString(ailleurs["lignes"][1]["id"].get<std::string>());
    const QString libelleTapee = QString::fromStdString(ailleurs["lignes"][0]["libelle"].get<std::string>());
    const qint64 montantLaisse = ailleurs["lignes"][1]["montant"].get<qint64>() + 1000;
    ailleurs["lignes"][0]["montant"] = ailleurs["lignes"][0]["montant"].get<qint64>() + 500;
    ailleurs["lignes"][1]["montant"] = montantLaisse;
    service.school().putRecord(QStringLiteral("grilles"), std::move(ailleurs),
                               QDateTime::currentDateTimeUtc());

    // "Actualiser" under a service answering late: the list comes from the store.
    relais.setMode(RelayMode::Delay, std::chrono::seconds(12));
    liste->boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return run_->scope().read(grillesListeProvider).isProvisional(); }, 15000));
    grilles_ui::GrilleCard* carte = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (auto* c : liste->cartes())
                if (c->grilleId() == id)
                    carte = c;
            return carte != nullptr;
        },
        15000));
    QTest::mouseClick(carte, Qt::LeftButton);
    GrilleFormPage* formulaire = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            return (formulaire = affichee<GrilleFormPage>()) && !formulaire->occupe() &&
                   !formulaire->lignes().empty();
        },
        15000));
    const auto editeur = [&](const QString& ligne) -> grilles_ui::LigneEditeur* {
        for (auto* e : formulaire->editeurs())
            if (e->ligne()->id == ligne)
                return e;
        return nullptr;
    };
    ASSERT_TRUE(editeur(tapee) && editeur(laissee));
    ASSERT_NE(editeur(laissee)->champMontant()->text(), QString::number(montantLaisse));
    editeur(tapee)->champMontant()->edit()->setText(QStringLiteral("12345"));

    ASSERT_TRUE(spinUntil(
        [&] {
            auto* e = editeur(laissee);
            return e && e->champMontant()->text() == QString::number(montantLaisse);
        },
        40000));
    EXPECT_EQ(editeur(tapee)->champMontant()->text(), QStringLiteral("12345"));
    const QString dit = ligneGardee(formulaire, ("ligne/" + tapee).toUtf8().constData());
    EXPECT_TRUE(
        dit.startsWith(QStringLiteral("Le service indique « ") + libelleTapee + QStringLiteral(" · ")))
        << dit.toStdString();
    EXPECT_TRUE(dit.endsWith(QStringLiteral(" ; votre saisie est gardée."))) << dit.toStdString();
    EXPECT_EQ(ligneGardee(formulaire, ("ligne/" + laissee).toUtf8().constData()), QString());

    relais.setMode(RelayMode::Pass);
    QTest::mouseClick(formulaire->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return service.school().findRecord(QStringLiteral("grilles"), id)->data["lignes"][0]["montant"] ==
                   12345;
        },
        15000));
    EXPECT_EQ(service.school().findRecord(QStringLiteral("grilles"), id)->data["lignes"][1]["montant"],
              montantLaisse);
}
