// The adjunct-teachers page and the statement pushed over it, against the demonstration service:
// a director pays last month's line left to pay and sees the success above the statement.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pages/vacataires_page.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

class DemoAdjunctStatement : public DemoRoutedFixture {
protected:
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

TEST_F(DemoAdjunctStatement, TheDirectorPaysLastMonthsLineInCashFromTheStatementPage) {
    ouvrir("directeur@korvane.test", AppRoutes::vacataires);
    auto* liste = page<VacatairesPage>();
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !liste->cartes().empty(); }, 15000));
    QStringList references;
    for (ContratCard* c : liste->cartes())
        references << c->contrat().reference;
    EXPECT_TRUE(references.contains(QStringLiteral("CTR-2025-001"))) << references.join(',').toStdString();
    EXPECT_TRUE(references.contains(QStringLiteral("CTR-2025-002")));

    liste->boutonEtat()->click();
    ASSERT_TRUE(spinUntil([&] { return page<EtatVacationPage>() != nullptr; }));
    auto* etat = page<EtatVacationPage>();
    ASSERT_TRUE(spinUntil([&] { return etat->etatCorps() == QLatin1String("contenu"); }, 15000));
    ASSERT_TRUE(etat->etatAffiche()->cloture.has_value());
    QPushButton* payer = etat->bouton(QStringLiteral("Payer ("));
    ASSERT_NE(payer, nullptr);
    EXPECT_EQ(payer->text(), QStringLiteral("Payer (1)"));

    const auto aPayer = etat->etatAffiche()->lignesAPayer();
    ASSERT_EQ(aPayer.size(), 1u);
    const auto& lignes = etat->etatAffiche()->lignes;
    const int rang = int(std::find(lignes.begin(), lignes.end(), aPayer.front()) - lignes.begin());
    etat->toucherLigne(rang);
    auto* d = etat->findChild<PayerEtatDialog*>();
    ASSERT_NE(d, nullptr);
    d->modes()->setCurrentIndex(d->modes()->findData(QStringLiteral("especes")));
    d->boutonPayer()->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith(QStringLiteral("Quittance ")); }, 15000));
    EXPECT_TRUE(snackBar().contains(QStringLiteral(" : net "))) << snackBar().toStdString();
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Success);
    EXPECT_EQ(view->currentPage(), etat);
    ASSERT_TRUE(spinUntil([&] { return etat->texte("payees") && etat->texte("payees")->text().startsWith(
                                                                    QStringLiteral("Payées : 2 / 2")); },
                          15000));
    EXPECT_EQ(etat->bouton(QStringLiteral("Payer (")), nullptr);
}

} // namespace
