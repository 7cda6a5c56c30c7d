// No page is a dead end: every page's back arrow leads back to the dashboard, and Alt+Left and the
// mouse's back button pop a stacked page anywhere in the application.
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

    // The page's back arrow.
    QAbstractButton* retourDePage() const {
        QWidget* courante = app->routerView()->currentPage();
        if (!courante)
            return nullptr;
        for (QToolButton* b : courante->findChildren<QToolButton*>())
            if (b->accessibleName() == QStringLiteral("Retour") && b->isVisible())
                return b;
        return nullptr;
    }
    // Follows the pages' back arrows until the dashboard.
    bool revenir() {
        for (int pas = 0; pas < 3; ++pas) {
            drainEvents();
            if (router()->location() == "/dashboard")
                return attendreCorps("zoneDonnees");
            QAbstractButton* retour = retourDePage();
            if (!retour)
                return false;
            QTest::mouseClick(retour, Qt::LeftButton);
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
        ASSERT_TRUE(retourDePage());
        ASSERT_TRUE(revenir());
    }
    for (KpiCard* tuile : page()->tuiles()) {
        SCOPED_TRACE(tuile->label().toStdString());
        QTest::mouseClick(tuile, Qt::LeftButton);
        drainEvents();
        if (router()->location() == "/dashboard")
            continue; // an inert tile
        ASSERT_TRUE(retourDePage());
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
