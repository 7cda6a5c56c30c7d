// The fees hub of the real client against the demonstration service: two payments taken by the
// accountant show in today's figures, the journal tile opens the journal, and the cash report
// printed from its print button names the demo students.

#include "demo_app_fixture.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/utils/currency_formatter.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/clock.h"
#include "framework/pdf/memory_print_sink.h"
#include "support/pdf_reader.h"

#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Payments are recorded through the running client's own provider scope, while the pages are
// reached by router and mouse. What the hub and the journal show is therefore checked apart from
// the call that wrote it.
class DemoFraisHub : public DemoAppFixture {
protected:
    // Throws when the student is missing because a function returning a value cannot use
    // ASSERT_TRUE; googletest then reports the exception as the test's failure.
    Eleve eleve(const QString& id) {
        const auto trouve = run(run_->scope().read(obtenirEleveUseCaseProvider)->call(id));
        if (!trouve.isSuccess())
            throw std::runtime_error("élève de démonstration introuvable");
        return trouve.value();
    }

    // Null both when no page is shown and when the page shown is of another type, so it can be
    // polled until a navigation lands. Ask again after each navigation rather than keep the
    // pointer.
    template <typename P> P* page() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }
};

TEST_F(DemoFraisHub, TodaysPaymentsShowOnTheHubAndTheReportNamesTheStudents) {
    demarrer(QStringLiteral("comptable@korvane.test"));
    // The header is a shared optional filled some time after sign-in. The printed report is later
    // searched for the establishment's name, so nothing goes on before it is there.
    ASSERT_TRUE(spinUntil([] { return EnTeteEtablissement::courant.has_value(); }, 15000));
    state::ProviderScope& scope = run_->scope();
    const Eleve premier = eleve(QStringLiteral("eleve_lp_0014"));
    const Eleve second = eleve(QStringLiteral("eleve_lp_0028"));
    const auto repository = scope.read(fraisRepositoryProvider);
    for (const Paiement& p :
         {paiementDemo(premier, 25000, ModePaiement::especes, "can", "usr_comptable"),
          paiementDemo(second, 30000, ModePaiement::airtelMoney, "tra", "usr_comptable")}) {
        const auto pris = run(repository->enregistrerPaiement(p));
        ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
    }

    app()->router()->go(QStringLiteral("/frais"));
    ASSERT_TRUE(spinUntil([&] { return page<FraisHubPage>() != nullptr; }));
    FraisHubPage* hub = page<FraisHubPage>();
    // Reads the three labels again at each call, so the wait polls live values and a failure
    // prints the last ones seen.
    const auto chiffres = [&] {
        return QStringList{hub->stats()->total()->valeur(), hub->stats()->especes()->valeur(),
                           hub->stats()->mobileMoney()->valeur()};
    };
    // 25 000 in cash and 30 000 by mobile money make 55 000, then one payment for each mode. The
    // equality is exact: a further demo payment counted today would break it.
    EXPECT_TRUE(spinUntil([&] {
        return chiffres() == QStringList{CurrencyFormatter::formatCompact(55000), "1", "1"};
    })) << chiffres().join(" | ").toStdString();

    // The tile is taken by position, so its title is checked before the click.
    frais_hub::ActionTile* journal = hub->tuiles()[1];
    ASSERT_EQ(journal->titre(), "Journal");
    QTest::mouseClick(journal, Qt::LeftButton, {}, journal->rect().center());
    ASSERT_TRUE(spinUntil([&] { return page<JournalCaissePage>() != nullptr; }));
    EXPECT_EQ(app()->router()->location(), "/frais/journal");

    auto sink = std::make_shared<pdf::MemoryPrintSink>();
    // Must be installed before the print click, so that the document lands in memory, where its
    // bytes and job name can be read.
    pdf::ScopedPrintSink installe(sink);
    ASSERT_TRUE(spinUntil([&] { return scope.read(paiementsListeProvider).hasValue(); }));
    QToolButton* imprimer = page<JournalCaissePage>()->boutonImprimer();
    QTest::mouseClick(imprimer, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }, 15000));
    ASSERT_EQ(sink->printed.size(), 1u);
    const QDate aujourdhui = async::clock().nowLocal().date();
    EXPECT_EQ(sink->printed[0].jobName,
              QStringLiteral("Rapport_caisse_") + aujourdhui.toString(QStringLiteral("yyyy-MM-dd")));
    const PdfReader pdf(sink->printed[0].pdf);
    QString texte = pdf.text(0);
    // No-break spaces become plain ones, and runs of white space, line breaks included, shrink to
    // one space. "TOTAL ENCAISSÉ 55 000 FCFA" then matches however the layout spaced or wrapped
    // it.
    texte.replace(QChar(0x00A0), QLatin1Char(' '));
    texte = texte.simplified();
    for (const QString& attendu :
         {premier.nomComplet(), second.nomComplet(), QStringLiteral("TOTAL ENCAISSÉ 55 000 FCFA"),
          QStringLiteral("Complexe scolaire Les Palmiers")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
}

} // namespace
