// Two accounts one after the other in one program run, over the demonstration service: the
// dashboard's year selector holds the signed-in account's years, asked under its own token.

#include "demo_app_fixture.h"

#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"

#include <QAction>
#include <QComboBox>

using namespace korvane;
using namespace korvane::test;

namespace {

// Signs two accounts in one after the other in a single run of the program and compares the
// dashboard's year list with the log of requests the service answered. The screen and the log are
// both polled, since answers arrive while events are processed. A position in `answered`, taken
// before an action, separates the requests that follow it from earlier ones.
class DemoAccountChange : public DemoAppFixture {
protected:
    // Null while another page, such as the sign-in page, is current; years() then gives an empty
    // list, so polling it between pages is harmless.
    DashboardPage* dashboard() const { return qobject_cast<DashboardPage*>(app()->routerView()->currentPage()); }
    QStringList years() const {
        QStringList shown;
        if (auto* page = dashboard())
            for (int i = 0; i < page->selecteurAnnee()->count(); ++i)
                shown << page->selecteurAnnee()->itemText(i);
        return shown;
    }
    // The accounts that asked for the academic years since `from`.
    QStringList yearsAskedBy(std::size_t from) const {
        QStringList accounts;
        for (std::size_t i = from; i < answered.size(); ++i)
            if (answered[i].method == "GET" && answered[i].path == "/annees-academiques")
                accounts << answered[i].account;
        return accounts;
    }
};

} // namespace

TEST_F(DemoAccountChange, TheDirectorAfterTheAdministratorSeesOnlyTheirOwnYears) {
    demarrer(QStringLiteral("admin@korvane.test"));
    // More than two years are required here because the director's list has exactly two: the
    // administrator's list can then not pass for it later.
    ASSERT_TRUE(spinUntil([&] { return years().size() > 2; }, 15000)) << years().join(", ").toStdString();

    // Taken before the sign-out, so the administrator's own requests stay out of the count.
    const std::size_t signOut = answered.size();
    dashboard()->avatar()->actionDeconnexion()->trigger();
    ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("directeur@korvane.test")));
    ASSERT_TRUE(spinUntil([&] { return !yearsAskedBy(signOut).isEmpty(); }, 15000))
        << "the years were not asked again for the director";
    // The whole list is compared: a second request, or one answered under the administrator's
    // account, would make it differ.
    EXPECT_EQ(yearsAskedBy(signOut), QStringList{QStringLiteral("directeur@korvane.test")});
    const QStringList expected{QStringLiteral("2025-2026"), QStringLiteral("2026-2027")};
    EXPECT_TRUE(spinUntil([&] { return years() == expected; }, 15000)) << years().join(", ").toStdString();

    // F5 asks again.
    const std::size_t beforeRefresh = answered.size();
    QTest::keyClick(app()->window(), Qt::Key_F5);
    EXPECT_TRUE(spinUntil([&] { return !yearsAskedBy(beforeRefresh).isEmpty(); }, 15000))
        << "F5 did not ask for the years";
}
