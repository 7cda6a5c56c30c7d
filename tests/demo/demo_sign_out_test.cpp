// A sign-out after the report cards, then the next account's session, over the demonstration
// service: what the deputy head's pages fetched stays theirs and is never asked for again.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "framework/state/scope_work.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the application through a deputy head's session that opens a report card, then a parent's
// session, and reads the recorded requests to see what the second session asked for. The record
// keeps growing across both sessions, so the test marks its length between them and looks only at
// what was added after. The program must have come to rest before that part is read, since a
// request still on its way would not be in it yet.
class DemoSignOut : public DemoAppFixture {
protected:
    template <typename P> P* shown() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }

    // Until nothing the program started is still running.
    bool quiet() const {
        // False when something is still running after 20 s, so the caller has to assert on the
        // result.
        return spinUntil([&] { return state::workEnded(run_->scope()); }, 20000);
    }

    static bool isGradesRequest(const Answered& a) {
        // Matching on the start of the path takes in everything below it, so "/notes/12" counts as
        // well as "/notes", while "/frais/notes" would not.
        for (const char* prefix : {"/notes", "/matieres", "/periodes", "/bulletins"})
            if (a.path.startsWith(QLatin1String(prefix)))
                return true;
        return false;
    }
};

} // namespace

TEST_F(DemoSignOut, AfterTheReportCardsTheParentsSessionSendsNoGradesRequest) {
    demarrer(QStringLiteral("censeur@korvane.test"));
    auto* dashboard = shown<DashboardPage>();
    ASSERT_TRUE(dashboard);
    for (ModuleChip* chip : dashboard->modules())
        if (chip->route() == AppRoutes::bulletins)
            QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown<BulletinsHubPage>(); }, 15000));
    auto* hub = shown<BulletinsHubPage>();
    // The click below takes index 1, so two tiles at least must be there; the page can be on view
    // before they are.
    ASSERT_TRUE(spinUntil([&] { return hub->tuiles().size() > 1; }, 15000));
    QTest::mouseClick(hub->tuiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown<ConsultationBulletinPage>(); }, 15000));
    auto* consultation = shown<ConsultationBulletinPage>();
    ASSERT_TRUE(chooseOnceListed(consultation->selecteurClasse()->liste(), QStringLiteral("Tle C")));
    ASSERT_TRUE(chooseOnceListed(consultation->selecteurEleve()->liste(), QString()));
    ASSERT_TRUE(chooseOnceListed(consultation->selecteurPeriode()->liste(), QStringLiteral("1ᵉʳ Trimestre")));
    // Looks the label up afresh at each poll and gives an empty text while the view or the label
    // is missing, so the wait can start before the report card is built.
    const auto rang = [&] {
        auto* l =
            consultation->vue() ? consultation->vue()->findChild<QLabel*>(QStringLiteral("rang")) : nullptr;
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return !rang().isEmpty(); }, 20000));
    // Shows that the first session did send such requests and that the filter recognises them;
    // without it, an empty list at the end would prove nothing.
    ASSERT_TRUE(std::any_of(answered.begin(), answered.end(), isGradesRequest));

    // Back to the dashboard, whose menu signs out; then the parent signs in.
    app()->router()->go(AppRoutes::dashboard);
    ASSERT_TRUE(spinUntil([&] { return shown<DashboardPage>(); }));
    // Taken before the sign-out is triggered, so that requests set off by the sign-out itself are
    // checked too.
    const std::size_t signOut = answered.size();
    shown<DashboardPage>()->avatar()->actionDeconnexion()->trigger();
    ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("parent@korvane.test")));
    ASSERT_TRUE(quiet());

    QStringList grades, refused;
    for (std::size_t i = signOut; i < answered.size(); ++i) {
        const Answered& a = answered[i];
        const QString line = QStringLiteral("%1 %2 -> %3").arg(a.method, a.path).arg(a.status);
        if (isGradesRequest(a))
            grades << line;
        // Refusals are gathered whatever their path: one would show a request sent without a valid
        // session or beyond the account's rights.
        if (a.status == 401 || a.status == 403)
            refused << line;
    }
    EXPECT_TRUE(grades.isEmpty()) << grades.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QStringLiteral("\n")).toStdString();
}
