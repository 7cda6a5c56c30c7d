// The splash page while the stored session is checked: a check that lasts says the service is slow
// to answer, under "Vérification de la session…".

#include "features/splash/presentation/pages/splash_page.h"
#include "framework/state/provider_scope.h"
#include "support/async_test.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

QLabel* ligne(const SplashPage& page, const char* nom) {
    return page.findChild<QLabel*>(QString::fromLatin1(nom));
}

} // namespace

TEST(SplashPage, ACheckThatLastsSaysTheServiceIsSlowToAnswer) {
    state::ProviderScope scope;
    {
        // Until its delay, only the check's sentence.
        SplashPage page(scope);
        page.show();
        test::drainEvents();
        EXPECT_EQ(SplashPage::slowDelay(), 3000ms);
        EXPECT_TRUE(ligne(page, "splashMessage")->isVisible());
        ASSERT_TRUE(ligne(page, "splashLent"));
        EXPECT_FALSE(ligne(page, "splashLent")->isVisible());
    }
    const SplashPage::ScopedSlowDelay aussitot(0ms);
    SplashPage page(scope);
    page.show();
    ASSERT_TRUE(test::spinUntil([&] { return ligne(page, "splashLent")->isVisible(); }));
    EXPECT_EQ(ligne(page, "splashLent")->text(), QStringLiteral("Le service met du temps à répondre…"));
    EXPECT_EQ(ligne(page, "splashMessage")->text(), QStringLiteral("Vérification de la session…"));
}
