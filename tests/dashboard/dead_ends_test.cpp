// No page is a dead end: every built page's back arrow and every stand-in page lead back to the dashboard,
// and Alt+Left and the mouse's back button pop a stacked page anywhere in the application.
#include "core/routing/placeholder_page.h"
#include "core/widgets/kpi_card.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class SansImpasse : public AppFixture {
protected:
    SansImpasse() { server.on("GET", "/dashboard/snapshot", Reply::json(Json::object())); }

    PlaceholderPage* remplacante() const {
        return qobject_cast<PlaceholderPage*>(app->routerView()->currentPage());
    }
    // The back arrow of a page that is no longer a stand-in.
    QAbstractButton* retourDePage() const {
        QWidget* courante = app->routerView()->currentPage();
        if (!courante)
            return nullptr;
        for (QToolButton* b : courante->findChildren<QToolButton*>())
            if (b->accessibleName() == QStringLiteral("Retour") && b->isVisible())
                return b;
        return nullptr;
    }
    // Follows the page's own way out (back arrow, else "Tableau de bord") until the dashboard.
    bool revenir() {
        for (int pas = 0; pas < 3; ++pas) {
            drainEvents();
            if (router()->location() == "/dashboard")
                return attendreCorps("zoneDonnees");
            PlaceholderPage* p = remplacante();
            if (!p) {
                QAbstractButton* retour = retourDePage();
                if (!retour)
                    return false;
                QTest::mouseClick(retour, Qt::LeftButton);
                continue;
            }
            EXPECT_NE(p->backButton()->isVisible(), p->homeButton()->isVisible()) << p->title().toStdString();
            QTest::mouseClick(p->backButton()->isVisible() ? p->backButton() : p->homeButton(),
                              Qt::LeftButton);
        }
        return false;
    }
};

} // namespace

TEST_F(SansImpasse, EveryModuleEntryAndTheTilesLeadToAPageThatComesBackToTheDashboard) {
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    ASSERT_EQ(page()->modules().size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        ModuleChip* chip = page()->modules()[i];
        SCOPED_TRACE(chip->text().toStdString());
        QTest::mouseClick(chip, Qt::LeftButton);
        drainEvents();
        ASSERT_TRUE(remplacante() || retourDePage());
        // Replaced pages offer the way home, not a back arrow leading nowhere.
        if (remplacante() && router()->stack().size() == 1) {
            EXPECT_TRUE(remplacante()->homeButton()->isVisible());
            EXPECT_EQ(remplacante()->homeButton()->text(), "Tableau de bord");
        }
        ASSERT_TRUE(revenir());
    }
    for (KpiCard* tuile : page()->tuiles()) {
        SCOPED_TRACE(tuile->label().toStdString());
        QTest::mouseClick(tuile, Qt::LeftButton);
        drainEvents();
        if (router()->location() == "/dashboard")
            continue; // an inert tile
        ASSERT_TRUE(remplacante() || retourDePage());
        if (remplacante()) {
            EXPECT_TRUE(remplacante()->backButton()->isVisible());
        }
        ASSERT_TRUE(revenir());
        EXPECT_EQ(router()->stack().size(), 1u);
    }
}

TEST_F(SansImpasse, AltLeftAndTheMouseBackButtonPopAStackedPage) {
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    app->activateWindow();
    QApplication::setActiveWindow(app.get());

    router()->push("/annonces");
    drainEvents();
    QTest::keyClick(app.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(router()->location(), "/dashboard");

    router()->push("/frais/statistiques");
    drainEvents();
    // Pressed over a child of the page, which does not handle that button itself.
    QWidget* dessous = app->routerView()->currentPage()->findChild<QLabel*>();
    ASSERT_TRUE(dessous);
    QTest::mousePress(dessous, Qt::BackButton);
    QTest::mouseRelease(dessous, Qt::BackButton);
    EXPECT_EQ(router()->location(), "/dashboard");

    // Nothing under the dashboard: both do nothing.
    QTest::keyClick(app.get(), Qt::Key_Left, Qt::AltModifier);
    QTest::mousePress(page(), Qt::BackButton);
    drainEvents();
    EXPECT_EQ(router()->location(), "/dashboard");
    EXPECT_EQ(router()->stack().size(), 1u);
}
