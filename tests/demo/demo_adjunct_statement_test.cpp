// The adjunct-teachers page and the statement pushed over it, against the demonstration service:
// a director pays last month's line left to pay and sees the success above the statement; a session
// dated in a closed month is refused in the sessions dialog.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pages/vacataires_page.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "features/vacataires/presentation/widgets/seances_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Opens the adjunct-teachers page for a director at its route and works it through its own buttons
// and dialogs. One test goes on to the statement page, pays the one line left and follows the
// count of paid lines; the other closes the current month through the repository and then tries to
// add a session to it in the dialog. Both wait on what the screen shows, since loading and saving
// end later than the click that starts them.
class DemoAdjunctStatement : public DemoRoutedFixture {
protected:
    // The memory sink stands in for the printer while the payment dialog prints; it comes first
    // because `sinkActif` takes it when built.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

TEST_F(DemoAdjunctStatement, TheDirectorPaysLastMonthsLineInCashFromTheStatementPage) {
    ouvrir("directeur@korvane.test", AppRoutes::vacataires);
    auto* liste = page<VacatairesPage>();
    ASSERT_NE(liste, nullptr);
    // The cards come with the service's answer, after the page itself is current.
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
    // Looked up by the start of its label, since the number of lines to pay follows the bracket;
    // the whole label is checked just below.
    QPushButton* payer = etat->bouton(QStringLiteral("Payer ("));
    ASSERT_NE(payer, nullptr);
    EXPECT_EQ(payer->text(), QStringLiteral("Payer (1)"));

    const auto aPayer = etat->etatAffiche()->lignesAPayer();
    ASSERT_EQ(aPayer.size(), 1u);
    const auto& lignes = etat->etatAffiche()->lignes;
    // The row is counted among all the lines, not among those to pay: with the paid line at 0, the
    // one to pay is at 1 although it is alone in `aPayer`.
    const int rang = int(std::find(lignes.begin(), lignes.end(), aPayer.front()) - lignes.begin());
    etat->toucherLigne(rang);
    auto* d = etat->findChild<PayerEtatDialog*>();
    ASSERT_NE(d, nullptr);
    d->modes()->setCurrentIndex(d->modes()->findData(QStringLiteral("especes")));
    d->boutonPayer()->click();
    // Only the start is awaited, because the receipt's number is given during the test.
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith(QStringLiteral("Quittance ")); }, 15000));
    EXPECT_TRUE(snackBar().contains(QStringLiteral(" : net "))) << snackBar().toStdString();
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Success);
    // The same page object is still current: the payment neither left the statement nor opened
    // another one over it.
    EXPECT_EQ(view->currentPage(), etat);
    // The label is tested for null at each turn, as the page may not have it when asked.
    ASSERT_TRUE(spinUntil([&] { return etat->texte("payees") && etat->texte("payees")->text().startsWith(
                                                                    QStringLiteral("Payées : 2 / 2")); },
                          15000));
    // With nothing left to pay the button is gone, not merely disabled or reading zero.
    EXPECT_EQ(etat->bouton(QStringLiteral("Payer (")), nullptr);
}

// The month of the clock is closed; a session dated today is then refused, the dialog keeps what was
// typed and the contract's hours to report stay as they were.
TEST_F(DemoAdjunctStatement, ASessionDatedInAClosedMonthIsRefusedAndTheDialogKeepsItsFields) {
    ouvrir("directeur@korvane.test", AppRoutes::vacataires);
    auto* liste = page<VacatairesPage>();
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !liste->cartes().empty(); }, 15000));
    // Searches the listed cards at each call, so a text read later comes from the card then on the
    // page and not from a pointer kept since the start.
    const auto carteDe = [&](const QString& reference) -> ContratCard* {
        for (ContratCard* c : liste->cartes())
            if (c->contrat().reference == reference)
                return c;
        return nullptr;
    };
    // A missing card or label gives a fixed text, so "nothing to report" can be compared before
    // and after like a figure.
    const auto aReporter = [&] {
        ContratCard* c = carteDe(QStringLiteral("CTR-2025-001"));
        QLabel* l = c ? c->texte("aReporter") : nullptr;
        return l ? l->text() : QStringLiteral("(aucune séance à reporter)");
    };
    ContratCard* carte = carteDe(QStringLiteral("CTR-2025-001"));
    ASSERT_NE(carte, nullptr);
    const QString avant = aReporter();
    const auto depot = scope->read(vacatairesRepositoryProvider);
    // The id is copied into the lambda, which then no longer needs the card. The hours come from
    // the repository, beside the screen; -1 stands for a failed read or a contract not found.
    const auto heuresAPayer = [&, id = carte->contrat().id] {
        const auto contrats = run(depot->listerContrats());
        if (contrats.isSuccess())
            for (const ContratVacation& c : contrats.value())
                if (c.id == id)
                    return c.heuresAPayer;
        return -1.0;
    };
    // Read before the statement is entered and closed, so the comparison at the end covers those
    // two steps as well as the refused session.
    const double heuresAvant = heuresAPayer();

    const QDate aujourdhui = clock.nowLocal().date();
    const QString mois = moisCodeVacation(aujourdhui);
    const SaisieLigneVacation ligne{carte->contrat().id, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, "", 2, 0, 0, ""};
    // The contract's line is entered before the closing. Both steps go through the repository, so
    // the page is not told of them by a click of its own.
    ASSERT_TRUE(run(depot->saisirEtat(mois, {ligne}, std::nullopt)).isSuccess());
    const auto cloture = run(depot->cloturerEtat(mois, std::nullopt));
    ASSERT_TRUE(cloture.isSuccess()) << cloture.failure()->message().toStdString();

    carte->boutonSeances()->click();
    SeancesDialog* d = nullptr;
    // The pointer is assigned inside the condition: the wait ends once the dialog exists and is
    // visible, and `d` then holds it.
    ASSERT_TRUE(spinUntil([&] { return (d = liste->findChild<SeancesDialog*>()) && d->isVisible(); }));
    // The dialog proposes today's date, which lies in the month just closed; the test relies on it
    // and sets no date.
    ASSERT_EQ(d->dateSeance().date(), aujourdhui);
    d->types()->setCurrentIndex(d->types()->findData(QStringLiteral("remplacement")));
    d->champHeures()->setText(QStringLiteral("3"));
    d->boutonAjouter()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }, 15000)) << d->note().toStdString();
    EXPECT_EQ(
        d->texteErreur(),
        QStringLiteral("Le mois de ") +
            QLocale(QLocale::French, QLocale::France).toString(aujourdhui, QStringLiteral("MMMM yyyy")) +
            QStringLiteral(" est clôturé : aucune séance ne peut y être ajoutée."));
    // From here on the refusal must have cost the user nothing: hours, date and type are as
    // entered, and the button can be pressed again.
    EXPECT_TRUE(d->note().isEmpty());
    EXPECT_EQ(d->champHeures()->text(), QStringLiteral("3"));
    EXPECT_EQ(d->dateSeance().date(), aujourdhui);
    EXPECT_EQ(d->types()->currentData().toString(), QStringLiteral("remplacement"));
    EXPECT_TRUE(d->boutonAjouter()->isEnabled());
    d->boutonFermer()->click();
    // What the closing of the dialog set off is run before the card is read again.
    drainEvents();
    EXPECT_EQ(aReporter(), avant);
    EXPECT_EQ(heuresAPayer(), heuresAvant);
}

} // namespace
