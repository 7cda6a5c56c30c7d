// The schedule list: its cards, its empty and error faces, and where it leads.

#include "grilles_fixture.h"

#include "core/utils/currency_formatter.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/widgets/filtre_classes_bar.h"
#include "framework/ui/app_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::test;
using grilles_ui::GrilleCard;

namespace {

class ListeGrilles : public GrillesPagesTest {};

} // namespace

// Three class ids cover the cases of the title: one known to the class list, one unknown and
// shorter than six characters, one unknown and longer.
TEST_F(ListeGrilles, CardsNameTheirClassOrTheIdPrefixAndCountLinesAndTheCompulsoryTotal) {
    stocker(grilleDe("g_connue", "cls_6a", {25000}));
    stocker(grilleDe("g_courte", "ab12", {30000}));
    stocker(grilleDe("g_longue", "abcdefgh", {50000, 100000}));

    auto* p = liste();
    ASSERT_EQ(p->etatCorps(), "liste");
    EXPECT_EQ(p->appBar()->title(), QStringLiteral("Grilles tarifaires · ") + annee);
    std::map<QString, GrilleCard*> cartes;
    // Reads the cards afresh at each call, so a card the page has replaced is not kept in the map.
    const auto lireCartes = [&] {
        cartes.clear();
        for (GrilleCard* c : p->cartes())
            cartes[c->grilleId()] = c;
        return cartes.size() == 3u;
    };
    ASSERT_TRUE(lireCartes());
    // The class names come with the class list, which loads beside the schedules.
    ASSERT_TRUE(spinUntil([&] {
        // lireCartes comes first in the condition: it checks that three cards are there before
        // g_connue is looked up, where a missing key would insert a null pointer.
        return lireCartes() && cartes["g_connue"]->titre() == QStringLiteral("6e A · ") + annee;
    }));
    EXPECT_EQ(cartes["g_courte"]->titre(), QStringLiteral("Classe ab12\u2026"));
    EXPECT_EQ(cartes["g_courte"]->sousTitre(),
              QStringLiteral("1 ligne · ") + CurrencyFormatter::format(30000));
    // The unknown id is cut to six characters, abcdefgh giving abcdef; ab12 above is shorter and
    // stands whole.
    EXPECT_EQ(cartes["g_longue"]->titre(), QStringLiteral("Classe abcdef\u2026"));
    // Two lines take the plural, and the total is 50000 + 100000 = 150000.
    EXPECT_EQ(cartes["g_longue"]->sousTitre(),
              QStringLiteral("2 lignes · ") + CurrencyFormatter::format(150000));
    EXPECT_TRUE(cartes["g_connue"]->badge().isEmpty());
    capture("grilles_liste");

    QTest::mouseClick(cartes["g_courte"], Qt::LeftButton);
    EXPECT_EQ(router->location(), "/frais/grilles/g_courte/modifier");
}

// A search typed on the class list page narrows that page only: the cards still name every class.
TEST_F(ListeGrilles, TheClassListSearchLeavesTheCardsClassNames) {
    stocker(grilleDe("g_6a", "cls_6a", {25000}));
    stocker(grilleDe("g_5b", "cls_5b", {30000}));
    ouvrir(QStringLiteral("/classes"), directeur());
    auto* classes = page<ClassesListPage>();
    ASSERT_TRUE(classes);
    QTest::keyClicks(classes->filtreBar()->searchField(), QStringLiteral("6e A"));
    // Waiting for the count proves that the search is in force before leaving the page; without it
    // the test could pass with no filter applied.
    ASSERT_TRUE(spinUntil([&] { return classes->compteur()->text() == QStringLiteral("1 classe trouvée"); }))
        << classes->compteur()->text().toStdString();

    router->go(QStringLiteral("/frais/grilles"));
    drainEvents();
    auto* p = page<GrillesListePage>();
    ASSERT_TRUE(p);
    const auto titres = [&] {
        std::map<QString, QString> out;
        for (GrilleCard* c : p->cartes())
            out[c->grilleId()] = c->titre();
        return out;
    };
    const std::map<QString, QString> attendus{{"g_6a", QStringLiteral("6e A · ") + annee},
                                              {"g_5b", QStringLiteral("5e B · ") + annee}};
    // Both titles are compared together and polled, because the class names may load after the
    // cards have appeared.
    ASSERT_TRUE(spinUntil([&] { return titres() == attendus; })) << titres()["g_5b"].toStdString();
    // The search is still held by the provider, so the full names were not obtained by clearing
    // it.
    EXPECT_EQ(scope->read(filtreClassesProvider).recherche, QStringLiteral("6e A"));
}

TEST_F(ListeGrilles, AnInactiveScheduleIsMarkedArchivedAndAnEmptyOneIsSingular) {
    GrilleTarifaire archivee = grilleDe("g1", "cls_6a", {});
    archivee.actif = false;
    // The card is built directly from the record, without a page or a store behind it.
    const GrilleCard carte(archivee, {});
    EXPECT_EQ(carte.badge(), "Archivée");
    EXPECT_EQ(carte.sousTitre(), QStringLiteral("0 ligne · ") + CurrencyFormatter::format(0));
}

TEST_F(ListeGrilles, NoScheduleOffersACreationAndAStoreFailureShowsItsMessageWithoutRetry) {
    auto* p = liste();
    ASSERT_EQ(p->etatCorps(), "vide");
    const QWidget* vide = p->findChild<QWidget*>("vide");
    QStringList textes;
    for (const QLabel* l : vide->findChildren<QLabel*>())
        textes << l->text();
    EXPECT_TRUE(textes.contains("Aucune grille tarifaire"));
    EXPECT_TRUE(
        textes.contains("Créez une grille pour chaque classe afin de pouvoir\nencaisser des paiements."));
    EXPECT_EQ(p->boutonCreer()->text(), "Créer une grille");
    QTest::mouseClick(p->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(router->location(), "/frais/grilles/creer");
    // Back to the list, which is still under the editor.
    router->pop();
    drainEvents();

    // The flag acts on the next reading, so the refresh button has to be clicked for the failure
    // to show.
    fraisLocal->enPanne = true;
    p = page<GrillesListePage>();
    QTest::mouseClick(p->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "erreur"; }));
    // The text expected is that of the standard cache failure, not the message of the exception
    // thrown by GrillesLocal.
    EXPECT_EQ(p->texteErreur(), CacheFailure::standard()->message());
    // The error face holds no button of its own; refreshing stays with boutonActualiser.
    EXPECT_TRUE(p->findChild<QWidget*>("erreur")->findChildren<QPushButton*>().isEmpty());
    capture("grilles_liste_erreur");
    // Still usable: the new-schedule button leads to the editor.
    QTest::mouseClick(p->boutonNouvelle(), Qt::LeftButton);
    EXPECT_EQ(router->location(), "/frais/grilles/creer");
}
