// The student account page against the demonstration service: the account worked out from the
// demo fees, a discount added and withdrawn by an accountant, and what a cashier may not do.

#include "demo_fixture.h"

#include "core/core_providers.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/compte/presentation/widgets/reduction_dialog.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::compte_eleve_ui;

namespace {

// In CP A, has paid part of the year and holds a State scholarship.
const QString eleveIdCompte = QStringLiteral("eleve_lp_0014");

// Holds one page and the scope it reads from, both rebuilt by each ouvrir(). The tests look
// widgets up through page->contenu() each time, since the content can be rebuilt when the account
// changes.
class DemoCompteEleve : public DemoFixture {
protected:
    // The page was built on a reference to the scope, so it is destroyed first. Pending events
    // then run while the base fixture still exists.
    ~DemoCompteEleve() override {
        page.reset();
        scope.reset();
        drainEvents();
    }

    // The page as `email` sees it, once loaded.
    CompteElevePage* ouvrir(const char* email, UserRole role) {
        // A second call replaces the previous page, in the same order as the destructor: page,
        // then scope.
        page.reset();
        scope.reset();
        const Json session = signIn(email);
        User user;
        user.id = QString::fromStdString(session["user"]["id"].get<std::string>());
        // The role is the caller's and is not read from the session, so it has to match the
        // account signed in. The page goes by this role, the service by the session.
        user.role = role;
        // The client belongs to the fixture. The shared pointer made here has a deleter that does
        // nothing, so dropping the scope does not destroy it.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
        });
        page = std::make_unique<CompteElevePage>(*scope, eleveIdCompte);
        page->resize(1280, 720);
        page->show();
        // Loading may end in a list or in an error; the next check tells them apart and prints the
        // page's error text.
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() != "chargement"; }));
        EXPECT_EQ(page->etatCorps(), "liste") << page->texteErreur().toStdString();
        return page.get();
    }
    // Gives an empty string when the page has no net line, which the test rules out before
    // comparing amounts.
    QString net() const {
        auto* ligne = page->contenu()->findChild<QWidget*>("ligneNet");
        return ligne ? ligne->findChild<QLabel*>("montant")->text() : QString();
    }
    // Returns null when no tile has this subtitle. The waits below use that to see a reduction
    // appear and then go.
    ReductionTile* tile(const QString& sousTitre) const {
        for (auto* t : page->contenu()->findChildren<ReductionTile*>("reductionTile"))
            if (t->sousTitre() == sousTitre)
                return t;
        return nullptr;
    }

    // Declared before the page so that, by reverse order of destruction, it also outlives it.
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<CompteElevePage> page;
};

} // namespace

TEST_F(DemoCompteEleve, AnAccountantAddsAndWithdrawsADiscount) {
    auto* p = ouvrir("comptable@korvane.test", UserRole::comptable);
    EXPECT_FALSE(p->contenu()->findChildren<QWidget*>("trancheCard").empty());
    EXPECT_FALSE(p->contenu()->findChildren<QWidget*>("paiementTile").empty());
    const QString avant = net();
    ASSERT_FALSE(avant.isEmpty());

    auto* ajouter = p->contenu()->findChild<QPushButton*>("boutonAjouterReduction");
    ASSERT_TRUE(ajouter);
    QTest::mouseClick(ajouter, Qt::LeftButton);
    ReductionDialog* d = nullptr;
    // The dialog is looked up inside the condition because it may not exist yet when the click
    // returns. It must also be visible before its fields are used.
    ASSERT_TRUE(spinUntil([&] { return (d = p->findChild<ReductionDialog*>()) && d->isVisible(); }));
    d->champValeur()->edit()->setText("10");
    QTest::mouseClick(d->puceFrais("scolarite"), Qt::LeftButton);
    QTest::mouseClick(d->boutonAjouter(), Qt::LeftButton);
    // The subtitle is built from the entries just made: the value 10 and the fee chosen. It
    // therefore identifies the new tile among the reductions already there.
    const QString sousTitre = QStringLiteral("Remise · 10 % · sur Scolarité");
    ASSERT_TRUE(spinUntil([&] { return tile(sousTitre) != nullptr; }));
    auto* snack = ui::currentSnackBar(p);
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->text(), "Réduction ajoutée");
    EXPECT_NE(net(), avant);
    // The test picks no type in the dialog, so this title comes from the choice it opens with.
    EXPECT_EQ(tile(sousTitre)->titre(), "Réduction fratrie");

    QTest::mouseClick(tile(sousTitre)->boutonRetirer(), Qt::LeftButton);
    ui::ConfirmDialog* confirmation = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (confirmation = p->findChild<ui::ConfirmDialog*>()) && confirmation->isVisible(); }));
    QTest::mouseClick(confirmation->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tile(sousTitre) == nullptr; }));
    // The displayed net must be back to the exact text read before the discount was added.
    EXPECT_EQ(net(), avant);
}

TEST_F(DemoCompteEleve, ACashierSeesTheAccountWithoutChangingIt) {
    auto* p = ouvrir("caissier@korvane.test", UserRole::caissier);
    // The button must be absent, not just disabled: findChild returns null. The same goes for the
    // withdraw button of each tile below.
    EXPECT_FALSE(p->contenu()->findChild<QPushButton*>("boutonAjouterReduction"));
    for (auto* t : p->contenu()->findChildren<ReductionTile*>("reductionTile"))
        EXPECT_FALSE(t->boutonRetirer());
    // The service refuses a cashier's reduction as well.
    const auto [statut, corps] =
        refusal(client().post("/frais/bourses-remises", {{"categorie", "remise"},
                                                         {"type", "fratrie"},
                                                         {"eleveId", eleveIdCompte.toStdString()},
                                                         {"anneeAcademique", anneeCourante().toStdString()},
                                                         {"pourcentage", 10}}));
    // The body has the same fields as base in the next test, so the refusal is about the account
    // and not about a missing field.
    EXPECT_EQ(statut, 403);
}

TEST_F(DemoCompteEleve, TheServiceChecksReductions) {
    signIn("comptable@korvane.test");
    // Each case copies this body and spoils one field, so the key expected in "details" can only
    // come from that field.
    const Json base = {{"categorie", "remise"},
                       {"type", "fratrie"},
                       {"eleveId", eleveIdCompte.toStdString()},
                       {"anneeAcademique", anneeCourante().toStdString()},
                       {"pourcentage", 10}};
    Json sansType = base;
    sansType.erase("type");
    auto [statut, corps] = refusal(client().post("/frais/bourses-remises", sansType));
    EXPECT_EQ(statut, 422);
    EXPECT_TRUE(corps["details"].contains("type"));
    Json tropGrand = base;
    tropGrand["pourcentage"] = 150;
    // std::tie assigns the new pair to the two names already bound above.
    std::tie(statut, corps) = refusal(client().post("/frais/bourses-remises", tropGrand));
    EXPECT_EQ(statut, 422);
    EXPECT_TRUE(corps["details"].contains("pourcentage"));
    std::tie(statut, corps) = refusal(client().del("/frais/bourses-remises/br_inconnue"));
    EXPECT_EQ(statut, 404);
}
