// The class list and a class's detail through the route table against the demonstration service,
// signed in as the director: the level groups, the archived classes, a collège class with its
// roster and occupancy, its class list on the print sink, and an archive the service keeps.

#include "demo_app_fixture.h"

#include "support/pdf_reader.h"

#include "core/routing/app_routes.h"
#include "features/classes/presentation/pages/classe_detail_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "features/classes/presentation/widgets/filtre_classes_bar.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/list_view.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoClassesList : public DemoRoutedFixture {
protected:
    // Several rounds let answers that start further work finish while the page can still receive
    // them. The view then goes before the router and the scope it was opened with, and a last
    // round handles what their destruction posted. The sink, a member, outlives this body.
    ~DemoClassesList() override {
        for (int i = 0; i < 5; ++i)
            drainEvents();
        view.reset();
        router.reset();
        scope.reset();
        drainEvents();
    }

    // A class gives its name and year, a group row its heading, so the list can be compared whole
    // or printed when a wait fails.
    static QStringList lignes(ClassesListPage* p) {
        QStringList out;
        for (const LigneListeClasses& l : p->modele()->lignes())
            out << (l.classe ? l.classe->nom + QLatin1Char(' ') + l.classe->anneeAcademique : l.entete);
        return out;
    }
    // The result is a row of the model, group headings included, and not a rank among the classes;
    // headings give a null class and are skipped. -1 means the class is not listed.
    static int ligneDe(ClassesListPage* p, const QString& id) {
        for (int r = 0; r < p->modele()->rowCount(); ++r)
            if (const Classe* c = p->modele()->classe(r); c && c->id == id)
                return r;
        return -1;
    }
    // Both are needed: the page must show its list and the provider must hold data, so that a
    // filter change still being loaded is not taken for finished.
    bool listeChargee(ClassesListPage* p) {
        return p->etatCorps() == "liste" && scope->read(classesFiltreesProvider).isData();
    }
    // Reads the service directly with the signed-in client, and takes the content out of a "data"
    // envelope when there is one, so callers see the bare object or array.
    Json lire(const QString& path, http::Query query = {}) {
        http::RequestParams params;
        params.query = std::move(query);
        const Json data = run(client().get(path, params)).data;
        return data.is_object() && data.contains("data") ? data["data"] : data;
    }

    // Declared before useSink, which is built from it; members are destroyed in reverse, so the
    // sink is also there until printing has been handed back.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink useSink{sink};
};

TEST_F(DemoClassesList, TheDirectorBrowsesTheClassesOpensOnePrintsItsListAndArchivesAnother) {
    ouvrir("directeur@korvane.test", AppRoutes::classes);
    auto* p = page<ClassesListPage>();
    ASSERT_TRUE(p);
    ASSERT_TRUE(spinUntil([&] { return listeChargee(p); }, 30000));
    EXPECT_EQ(p->compteur()->text(), "16 classes trouvées");
    QStringList entetes;
    for (const LigneListeClasses& l : p->modele()->lignes())
        if (l.estEntete())
            entetes << l.entete;
    EXPECT_EQ(entetes,
              QStringList({"Primaire  ·  6 classes", "Collège  ·  6 classes", "Lycée  ·  4 classes"}));

    // "Inclure archivées": the two classes of the year before, alone.
    QTest::mouseClick(p->filtreBar()->archiveesChip(), Qt::LeftButton);
    // Rows count headings too: one heading and two classes make 3 here, and the full list of 16
    // classes under three headings makes the 19 awaited further down.
    ASSERT_TRUE(spinUntil([&] { return listeChargee(p) && p->modele()->lignes().size() == 3; }, 30000))
        << lignes(p).join('|').toStdString();
    EXPECT_EQ(lignes(p), QStringList({"Collège  ·  2 classes", "6e A " + anneePrecedente(),
                                      "3e A " + anneePrecedente()}));
    EXPECT_EQ(p->compteur()->text(), "2 classes trouvées");
    QTest::mouseClick(p->filtreBar()->archiveesChip(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return listeChargee(p) && p->modele()->lignes().size() == 19; }, 30000));

    // A collège class opens with its roster and the service's head count.
    const QString id = QStringLiteral("cls_lp_6a");
    // The head count comes from the service rather than a fixed number, so the page is compared
    // with what the service holds at this moment.
    const Json service6a = lire(QStringLiteral("/classes/") + id);
    const qint64 effectif = service6a["effectifActuel"].get<qint64>();
    ASSERT_GT(effectif, 0);
    QListView* vue = p->liste()->view();
    const QModelIndex index = p->modele()->index(ligneDe(p, id));
    vue->scrollTo(index);
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
    ASSERT_EQ(router->location(), AppRoutes::classeDetail(id));
    auto* d = page<ClasseDetailPage>();
    ASSERT_TRUE(d);
    // The class and its roster have separate states, and the roster's rows are counted next, so
    // both must have arrived.
    ASSERT_TRUE(spinUntil([&] { return d->etatCorps() == "detail" && d->etatRoster() == "liste"; }, 30000));
    EXPECT_EQ(d->roster()->rowCount(), effectif);
    EXPECT_EQ(d->occupation()->effectifActuel()->text(), QString::number(effectif));
    EXPECT_EQ(d->occupation()->effectifMax()->text(), "45");
    // Free places stop at zero and the rate at 100: 30 students of 45 leave 15 places and give
    // 66.7, shown as 67 %; 50 students would give 0 places and 100 %.
    EXPECT_EQ(d->occupation()->placesLibres()->text(), QString::number(std::max<qint64>(0, 45 - effectif)));
    EXPECT_EQ(d->occupation()->pourcentage()->text(),
              QString::number(std::min(1.0, double(effectif) / 45) * 100, 'f', 0) + " % de remplissage");

    // Its class list reaches the print sink and lists the roster.
    d->imprimer("liste");
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }, 30000));
    EXPECT_EQ(sink->printed[0].jobName, "Liste de classe 6e A");
    const PdfReader pdf(sink->printed[0].pdf);
    // The pages are joined before searching because a long roster can run over more than one.
    QString texte;
    for (int i = 0; i < pdf.pageCount(); ++i)
        texte += pdf.text(i);
    for (int r = 0; r < d->roster()->rowCount(); ++r)
        EXPECT_TRUE(texte.contains(d->roster()->eleve(r).matricule))
            << d->roster()->eleve(r).matricule.toStdString();

    // Back to the list; archiving CI A takes it out of the service's active classes.
    QTest::mouseClick(d->boutonRetour(), Qt::LeftButton);
    ASSERT_EQ(router->location(), AppRoutes::classes);
    // The page is fetched again, since the earlier pointer may belong to a list page that was left
    // when the detail opened.
    p = page<ClassesListPage>();
    ASSERT_TRUE(spinUntil([&] { return listeChargee(p) && ligneDe(p, "cls_lp_ci") >= 0; }, 30000));
    p->actionCarte(ligneDe(p, "cls_lp_ci"), "delete");
    ui::ConfirmDialog* dialogue = nullptr;
    // The dialog is looked for among the application's top-level windows, visible ones alone; the
    // return both keeps the pointer and ends the wait.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<ui::ConfirmDialog*>(w); c && c->isVisible())
                return (dialogue = c) != nullptr;
        return false;
    }));
    EXPECT_TRUE(dialogue->textLabel()->text().endsWith("Pensez à les réaffecter ailleurs."));
    QTest::mouseClick(dialogue->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* s = ui::currentSnackBar(view.get());
            return s && s->text() == "Classe « CI A » archivée";
        },
        30000));
    // The card's "delete" action archives: the class can still be read by its id, with actif
    // false.
    EXPECT_FALSE(lire(QStringLiteral("/classes/cls_lp_ci"))["actif"].get<bool>());
    const Json actives =
        lire(QStringLiteral("/classes"), {{QStringLiteral("actif"), QStringLiteral("true")}});
    for (const Json& c : actives)
        EXPECT_NE(c["id"], "cls_lp_ci");
    // The 16 classes listed at first, less the two of the year before and CI A, leave 13.
    EXPECT_EQ(actives.size(), 13u);
}

} // namespace
