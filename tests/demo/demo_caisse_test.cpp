// The cash desk of the real client against the demonstration service: the demo cashier finds a
// student without any payment, takes 10 000 in cash and sees the receipt and the reloaded file.

#include "demo_app_fixture.h"

#include "core/utils/currency_formatter.h"
#include "demo-service/demo_school.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/ui/snack_bar.h"

#include <QLabel>
#include <QListView>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

using DemoCaisse = DemoAppFixture;
using demo::Json;

// A student of the demo school with a class and no payment at all.
std::optional<demo::DemoRecord> eleveSansPaiement(demo::DemoSchool& school) {
    // Payers are gathered first: each payment's eleveId goes into a set, an absent one as the
    // empty string, so that a single lookup per student then tells whether he has paid.
    std::set<QString> payeurs;
    for (const demo::DemoRecord& p : school.records(QStringLiteral("paiements")))
        payeurs.insert(QString::fromStdString(p.data.value("eleveId", std::string())));
    for (const demo::DemoRecord& e : school.records(QStringLiteral("eleves"))) {
        const Json& d = e.data;
        // A null or absent classeId fails is_string and rules the student out. The name needs a
        // length of two because the test types its first two letters into the search.
        if (d.value("etablissementId", std::string()) == demo::DemoSchool::etablissementId.toStdString() &&
            d.value("classeId", Json()).is_string() && d.value("statut", std::string()) == "inscrit" &&
            !payeurs.count(e.id()) && d.value("nom", std::string()).size() >= 2)
            return e;
    }
    // With no match the caller gets nullopt, and the test stops at its first assertion, before it
    // signs anyone in.
    return std::nullopt;
}

TEST_F(DemoCaisse, TheCashierTakesACashPaymentFromTheSearchToTheReceipt) {
    // The record is held by value, so the name and id used below stay as they were before the
    // payment.
    const auto eleve = eleveSansPaiement(service.school());
    ASSERT_TRUE(eleve);
    demarrer(QStringLiteral("caissier@korvane.test"));
    auto* dashboard = qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    ASSERT_TRUE(dashboard);
    ModuleChip* caisse = nullptr;
    // The condition is polled and sets the pointer on the way: it stays null until a chip labelled
    // Caisse is on the dashboard.
    ASSERT_TRUE(spinUntil([&] {
        for (ModuleChip* m : dashboard->modules())
            if (m->text() == QLatin1String("Caisse"))
                caisse = m;
        return caisse != nullptr;
    }));
    QTest::mouseClick(caisse, Qt::LeftButton);
    EncaissementPage* page = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (page = qobject_cast<EncaissementPage*>(app()->routerView()->currentPage())); }));

    const QString nom = QString::fromStdString(eleve->data["nom"].get<std::string>());
    RechercheElevePane* recherche = page->recherche();
    recherche->champ()->setText(nom.left(2));
    // -1 means not found yet; afterwards this is the row clicked in the list, so the results and
    // the list's model must keep the same order. Two letters can match several students, hence the
    // match by id.
    int rang = -1;
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto trouves = recherche->resultats();
            for (std::size_t i = 0; i < trouves.size(); ++i)
                if (trouves[i].id == eleve->id())
                    rang = int(i);
            return rang >= 0;
        },
        15000))
        << recherche->etat().toStdString();
    QListView* liste = recherche->liste();
    const QModelIndex index = liste->model()->index(rang, 0);
    // visualRect answers in viewport coordinates, so the row must be scrolled into view before its
    // centre is clicked.
    liste->scrollTo(index);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(index).center());

    // The wait ends on whatever state follows "chargement", so a load that fails shows its state
    // in the comparison with "dossier" instead of using up the 15 seconds.
    ASSERT_TRUE(
        spinUntil([&] { return page->paiement() && page->paiement()->etat() != "chargement"; }, 15000));
    PaiementPane* pane = page->paiement();
    ASSERT_EQ(pane->etat(), "dossier");
    ASSERT_TRUE(pane->carte());
    // Zero paid is the starting point eleveSansPaiement chose; without it, the 10 000 awaited
    // below would not show the effect of this payment.
    EXPECT_EQ(pane->carte()->montant("blocPaye"), CurrencyFormatter::formatCompact(0));
    EXPECT_FALSE(pane->tuiles().empty());
    PaiementFormWidget* form = pane->formulaire();
    ASSERT_TRUE(form);
    form->champMontant()->edit()->setText(QStringLiteral("10000"));
    QTest::mouseClick(form->boutonEncaisser(), Qt::LeftButton);

    RecuPaiementDialog* recu = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (recu = page->findChild<RecuPaiementDialog*>()) && recu->isVisible(); }, 15000));
    // The text is copied now because the dialog is closed before the message quoting this number
    // is checked.
    const QString numero = recu->numero()->text();
    EXPECT_TRUE(numero.startsWith(QStringLiteral("REC-"))) << numero.toStdString();
    EXPECT_FALSE(numero.startsWith(QStringLiteral("PROV-")));
    // The card is asked for again at each poll, and may be null meanwhile, because the file is
    // reloaded after the payment: 0 plus 10 000 must show as 10 000.
    ASSERT_TRUE(spinUntil(
        [&] {
            return pane->carte() &&
                   pane->carte()->montant("blocPaye") == CurrencyFormatter::formatCompact(10000);
        },
        15000));
    QTest::mouseClick(recu->boutonFermer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        auto* s = ui::currentSnackBar(page);
        return s && s->isVisible() &&
               s->text() == QStringLiteral("Paiement ") + numero + QStringLiteral(" enregistré");
    }));
}

} // namespace
