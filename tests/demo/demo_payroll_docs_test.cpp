// Payroll documents laid out from what the demonstration service answers.

#include "core/core_providers.h"
#include "core/utils/currency_formatter.h"
#include "demo-service/demo_school.h"
#include "demo_fixture.h"
#include "features/rh/data/repositories/rh_repository.h"
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"
#include "features/rh/presentation/pdf/livre_paie_pdf_generator.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "framework/state/provider_scope.h"
#include "support/pdf_reader.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Reads payroll through the application's repository, with the fixture's client in place of the
// default one, and checks the generated documents by reading their text back.
class DemoPayrollDocs : public DemoFixture {
protected:
    // The scope goes first and pending events run next, while the base fixture's client and clock
    // still exist.
    ~DemoPayrollDocs() override {
        scope.reset();
        drainEvents();
    }

    std::shared_ptr<RhRepository> repository() { return scope->read(rhRepositoryProvider); }
    // Follows the fixture's clock. On 31 March, addMonths(-1) gives the last day of February, so
    // the code is still that of the month before.
    QString moisPrecedent() const { return moisCode(clock.nowLocal().date().addMonths(-1)); }

    // The provider wants a shared pointer but the fixture owns the client, hence the deleter that
    // does nothing. Declared before the scope, whose initializer uses it.
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::unique_ptr<state::ProviderScope> scope = std::make_unique<state::ProviderScope>(
        std::vector<state::Override>{apiClientProvider.overrideWithValue(shared)});
};

} // namespace

TEST_F(DemoPayrollDocs, LastMonthsPayslipsAndLedgerLaidOut) {
    signIn("comptable@korvane.test");
    const auto fiches = run(repository()->listerFiches(moisPrecedent(), true));
    ASSERT_TRUE(fiches.isSuccess());
    const auto etablissement = run(repository()->etablissement(demo::DemoSchool::etablissementId));
    ASSERT_TRUE(etablissement.isSuccess()) << etablissement.failure()->message().toStdString();

    // The cancelled payslip of the month is not handed out.
    std::vector<FichePaie> aImprimer;
    for (const FichePaie& f : fiches.value())
        if (!f.estAnnulee())
            aImprimer.push_back(f);
    const PdfReader bulletins(BulletinPaiePdfGenerator().generer(etablissement.value(), aImprimer).toPdf());
    // Fatal, because with no pages the loop below would check nothing and still pass.
    ASSERT_EQ(bulletins.pageCount(), 7);
    for (int page = 0; page < bulletins.pageCount(); ++page) {
        const QString t = bulletins.text(page);
        // Each page must carry the school's name and the title twice.
        EXPECT_EQ(t.count(QStringLiteral("« Complexe scolaire Les Palmiers »")), 2) << page;
        EXPECT_EQ(t.count(QStringLiteral("BULLETIN INDIVIDUEL DE SALAIRE")), 2) << page;
    }

    const auto livre =
        run(repository()->livrePaie(moisPrecedent(), demo::DemoSchool::etablissementId, "declares"));
    ASSERT_TRUE(livre.isSuccess());
    const PdfReader ledger(LivrePaiePdfGenerator().generer(livre.value()).toPdf());
    QString t;
    // No-break spaces become plain ones and runs of blanks collapse, so the searches below do not
    // depend on the layout. The added space keeps words from joining across pages.
    for (int page = 0; page < ledger.pageCount(); ++page)
        t += ledger.text(page).replace(QChar(0x00A0), QLatin1Char(' ')).simplified() + QLatin1Char(' ');
    EXPECT_TRUE(t.contains(QStringLiteral("Total (5 employés)")));
    // The expected figure comes from the answer itself, so no amount is fixed here.
    const QString nets =
        CurrencyFormatter::formatDocument(montantDe(livre.value().recapitulatif, "salairesNets"));
    // Rules out a zero total, which the text search could match by chance.
    EXPECT_GT(montantDe(livre.value().recapitulatif, "salairesNets"), 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Salaires NETS")));
    EXPECT_TRUE(t.contains(nets)) << nets.toStdString();
}
