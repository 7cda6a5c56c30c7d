// The detail pages of a record the service holds, against the demonstration service behind a relay:
// another account changes the record on the service while the page is open; "Actualiser" (F5) and
// a new opening show the service's copy, and the lists that showed the older one follow. With the
// service answering 503, every page shown from this computer's copy says so with the same line.

#include "demo_relayed_app_fixture.h"

#include "core/routing/app_routes.h"
#include "demo-service/demo_school.h"
#include "features/classes/presentation/pages/classe_detail_page.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/http/http_client.h"
#include "framework/ui/stale_line.h"
#include "service-relay/service_relay.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

const QString classeId = QStringLiteral("cls_lp_6a");
// In CP A of Les Palmiers.
const QString eleveId = QStringLiteral("eleve_lp_0014");

const QString kIndisponible = QStringLiteral("Données enregistrées sur ce poste : le service est indisponible.");

class DemoDetailReads : public DemoRelayedAppFixture {
protected:
    void effectifDuCenseur(int effectif) {
        autreCompte("censeur@korvane.test", QStringLiteral("classes"), classeId,
                    QStringLiteral("/classes/") + classeId, [effectif](Json& c) { c["effectifMax"] = effectif; });
    }
    void nationaliteDuCenseur(const char* nationalite) {
        autreCompte("censeur@korvane.test", QStringLiteral("eleves"), eleveId,
                    QStringLiteral("/eleves/") + eleveId, [nationalite](Json& e) { e["nationalite"] = nationalite; });
    }

    // The page at `location` once `pret` holds of it, or null when it does not within 15 s.
    template <typename P> P* ouvrir(const QString& location, const std::function<bool(P*)>& pret) {
        app()->router()->go(location);
        P* page = nullptr;
        if (!spinUntil([&] { return (page = affichee<P>()) && pret(page); }, 15000))
            return nullptr;
        return page;
    }
    ClasseDetailPage* pageClasse() {
        return ouvrir<ClasseDetailPage>(AppRoutes::classeDetail(classeId),
                                        [](ClasseDetailPage* p) { return p->etatCorps() == "detail"; });
    }
    EleveDetailPage* ficheEleve() {
        return ouvrir<EleveDetailPage>(AppRoutes::inscriptionsDetail(eleveId),
                                       [](EleveDetailPage* p) { return p->etatCorps() == "fiche"; });
    }
    ElevesListPage* listeEleves() {
        return ouvrir<ElevesListPage>(AppRoutes::inscriptions,
                                      [](ElevesListPage* p) { return p->etatCorps() == "liste"; });
    }
    ClassesListPage* listeClasses() {
        return ouvrir<ClassesListPage>(AppRoutes::classes,
                                       [](ClassesListPage* p) { return p->etatCorps() == "liste"; });
    }
    ClasseFormPage* formulaireClasse() {
        return ouvrir<ClasseFormPage>(AppRoutes::classeModifier(classeId),
                                      [](ClasseFormPage* p) { return p->etatCorps() == "formulaire"; });
    }
    static QString effectifMax(const ClasseDetailPage* page) {
        return page ? page->occupation()->effectifMax()->text() : QString();
    }
    static bool montre(const EleveDetailPage* page, const QString& texte) {
        return page && page->textes().contains(texte);
    }
    // The student's nationality as the students' list holds it.
    QString nationaliteListe() {
        const auto valeur = run_->scope().read(elevesListeProvider);
        if (!valeur.isData() || !valeur.value().isSuccess())
            return {};
        for (const Eleve& e : valeur.value().value())
            if (e.id == eleveId)
                return e.nationalite;
        return {};
    }
    // F5 pressed on `page`, as a user does with the focus in it, once what its opening started has
    // ended (a user reads the page first; a refresh landing with the key is another case).
    void f5(QWidget* page) {
        ASSERT_TRUE(spinUntil([&] { return run_->scope().pendingTasks() == 0; }, 15000))
            << run_->scope().pendingTasks() << " tâches en cours";
        QApplication::setActiveWindow(page->window());
        ASSERT_TRUE(spinUntil([&] { return page->window()->isActiveWindow(); }));
        page->setFocus();
        ASSERT_TRUE(spinUntil([&] { return page->hasFocus(); }));
        QTest::keyClick(page, Qt::Key_F5);
    }
    // The page at `location`, then F5 on it once it is ready, or null.
    template <typename P> P* ouvrirPuisF5(P* page, const std::function<bool(P*)>& pret) {
        if (!page)
            return nullptr;
        f5(page);
        if (::testing::Test::HasFatalFailure() || !spinUntil([&] { return (page = affichee<P>()) && pret(page); }, 15000))
            return nullptr;
        return page;
    }
    // The line over a page shown from this computer's copy, when it shows.
    static QString ligneLocale(const QWidget* page) {
        auto* ligne = page ? page->findChild<ui::StaleLine*>(QStringLiteral("ligneDonneesLocales")) : nullptr;
        auto* texte = ligne ? ligne->findChild<QLabel*>(QStringLiteral("texteDonneesLocales")) : nullptr;
        return ligne && texte && ligne->isVisible() ? texte->text() : QString();
    }

};

} // namespace

// The head of establishment has 6e A's page open (capacity 45); the censor sets 52 on the service.
// F5 shows 52, and so do the class list and "Actualiser" after the censor's 53; left and opened
// again, the page shows the censor's 54.
TEST_F(DemoDetailReads, TheClassPageReadsTheClassAgainOnRefreshAndAtEachOpening) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_TRUE(listeClasses());
    ClasseDetailPage* page = pageClasse();
    ASSERT_TRUE(page);
    ASSERT_EQ(effectifMax(page), QStringLiteral("45"));

    ASSERT_NO_FATAL_FAILURE(effectifDuCenseur(52));
    ASSERT_NO_FATAL_FAILURE(f5(page));
    EXPECT_TRUE(spinUntil([&] { return effectifMax(affichee<ClasseDetailPage>()) == QStringLiteral("52"); }, 15000))
        << effectifMax(affichee<ClasseDetailPage>()).toStdString();
    EXPECT_TRUE(spinUntil([&] { return effectifListe(classesFiltreesProvider, classeId) == 52; }, 15000));

    ASSERT_NO_FATAL_FAILURE(effectifDuCenseur(53));
    page = affichee<ClasseDetailPage>();
    ASSERT_TRUE(page && page->boutonActualiser() && page->boutonActualiser()->isVisible());
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return effectifMax(affichee<ClasseDetailPage>()) == QStringLiteral("53"); }, 15000));

    ASSERT_TRUE(listeClasses());
    ASSERT_NO_FATAL_FAILURE(effectifDuCenseur(54));
    page = pageClasse();
    ASSERT_TRUE(page);
    EXPECT_TRUE(spinUntil([&] { return effectifMax(affichee<ClasseDetailPage>()) == QStringLiteral("54"); }, 15000))
        << effectifMax(affichee<ClasseDetailPage>()).toStdString();
    EXPECT_TRUE(spinUntil([&] { return effectifListe(classesFiltreesProvider, classeId) == 54; }, 15000));
}

// The head of establishment has a student's page open; the censor changes the nationality on the
// service. F5 shows it, the students' list read before follows; "Actualiser" and a new opening
// show the next change.
TEST_F(DemoDetailReads, TheStudentPageReadsTheStudentAgainOnRefreshAndAtEachOpening) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ASSERT_TRUE(listeEleves());
    EleveDetailPage* page = ficheEleve();
    ASSERT_TRUE(page);

    ASSERT_NO_FATAL_FAILURE(nationaliteDuCenseur("Béninoise"));
    ASSERT_NO_FATAL_FAILURE(f5(page));
    EXPECT_TRUE(spinUntil([&] { return montre(affichee<EleveDetailPage>(), QStringLiteral("Béninoise")); }, 15000));
    EXPECT_TRUE(spinUntil([&] { return nationaliteListe() == QStringLiteral("Béninoise"); }, 15000))
        << nationaliteListe().toStdString();

    ASSERT_NO_FATAL_FAILURE(nationaliteDuCenseur("Malienne"));
    page = affichee<EleveDetailPage>();
    ASSERT_TRUE(page && page->boutonActualiser() && page->boutonActualiser()->isVisible());
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return montre(affichee<EleveDetailPage>(), QStringLiteral("Malienne")); }, 15000));

    ASSERT_TRUE(listeEleves());
    ASSERT_NO_FATAL_FAILURE(nationaliteDuCenseur("Togolaise"));
    ASSERT_TRUE(ficheEleve());
    EXPECT_TRUE(spinUntil([&] { return montre(affichee<EleveDetailPage>(), QStringLiteral("Togolaise")); }, 15000));
}

// Each page read once online, then the service answers 503: opened again (and refreshed), each
// shows this computer's copy and says so with the same line.
TEST_F(DemoDetailReads, EveryPageShownFromThisComputersCopyUnder503SaysSo) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    struct Cas {
        const char* nom;
        std::function<QWidget*()> ouvrir;
    };
    const auto enListe = [](auto* p) { return p->etatCorps() == "liste"; };
    // A list opened again shows what it read before: F5 reads it again.
    const std::vector<Cas> cas{
        {"liste des élèves, F5",
         [&]() -> QWidget* { return ouvrirPuisF5<ElevesListPage>(listeEleves(), enListe); }},
        {"liste des classes, F5",
         [&]() -> QWidget* { return ouvrirPuisF5<ClassesListPage>(listeClasses(), enListe); }},
        {"page de la classe", [&]() -> QWidget* { return pageClasse(); }},
        {"page de la classe, F5",
         [&]() -> QWidget* {
             return ouvrirPuisF5<ClasseDetailPage>(pageClasse(),
                                                   [](ClasseDetailPage* p) { return p->etatCorps() == "detail"; });
         }},
        {"formulaire de la classe", [&]() -> QWidget* { return formulaireClasse(); }},
        {"fiche élève", [&]() -> QWidget* { return ficheEleve(); }},
        {"fiche élève, F5",
         [&]() -> QWidget* {
             return ouvrirPuisF5<EleveDetailPage>(ficheEleve(), [](EleveDetailPage* p) { return p->etatCorps() == "fiche"; });
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string("en ligne : ") + c.nom);
        QWidget* page = c.ouvrir();
        ASSERT_TRUE(page);
        EXPECT_TRUE(spinUntil([&] { return ligneLocale(page).isEmpty(); }, 15000)) << ligneLocale(page).toStdString();
    }

    // KORVANE_CAPTURE: a folder where the window is saved at each page (a walk under Xvfb).
    const QString capture = qEnvironmentVariable("KORVANE_CAPTURE");
    relais.setMode(RelayMode::Unavailable);
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QWidget* page = c.ouvrir();
        ASSERT_TRUE(page);
        EXPECT_TRUE(spinUntil([&] { return ligneLocale(page) == kIndisponible; }, 15000))
            << ligneLocale(page).toStdString();
        if (!capture.isEmpty()) {
            drainEvents();
            app()->grab().save(capture + QStringLiteral("/503_%1.png").arg(++n));
        }
    }
}
