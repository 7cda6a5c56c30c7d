#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "rh_ui_fixture.h"

#include <QComboBox>

using namespace korvane;
using namespace korvane::test;

namespace {

class VerserFiche : public RhUiFixture {
protected:
    VerserFiche() {
        // Both replies are registered before demarrer(), so a list requested during the start
        // already finds its empty array.
        server.on("GET", "/rh/employes", Reply::json(Json::array()));
        server.on("GET", "/rh/fiches-paie", Reply::json(Json::array()));
        demarrer(utilisateur("u1", UserRole::comptable, QStringLiteral("E1")));
        fiche.id = "fp_1";
        fiche.numero = "FP-001";
        fiche.netFcfa = 98000;
    }

    std::unique_ptr<VerserFicheDialog> ouvrir() {
        auto d = std::make_unique<VerserFicheDialog>(*scope, fiche);
        d->show();
        return d;
    }
    static void choisir(VerserFicheDialog& d, const char* code) {
        // findData() gives -1 for a code the list lacks, and setCurrentIndex(-1) then clears the
        // selection without failing here.
        d.mode()->setCurrentIndex(d.mode()->findData(QString::fromLatin1(code)));
    }

    FichePaie fiche;
};

} // namespace

TEST_F(VerserFiche, TheReferenceIsRequiredForAChequeOrATransferOnly) {
    auto d = ouvrir();
    EXPECT_EQ(d->windowTitle(), "Verser — FP-001");
    EXPECT_EQ(d->mode()->currentData().toString(), "especes");
    EXPECT_EQ(d->mode()->count(), 8);
    EXPECT_EQ(d->reference()->libelle(), "Référence (facultatif)");
    choisir(*d, "cheque");
    EXPECT_EQ(d->reference()->libelle(), "N° de chèque / référence *");
    d->boutonConfirmer()->click();
    EXPECT_EQ(d->texteErreur(), "Indiquez le n° de chèque ou la référence du virement.");
    choisir(*d, "especes");
    EXPECT_EQ(d->reference()->libelle(), "Référence (facultatif)");
    // Changing the mode also clears the message left by the refused click.
    EXPECT_EQ(d->texteErreur(), "");

    choisir(*d, "virement");
    saisir(d->reference(), "   ");
    d->boutonConfirmer()->click();
    EXPECT_EQ(d->texteErreur(), "Indiquez le n° de chèque ou la référence du virement.");
    EXPECT_TRUE(d->isVisible());
    // A request queued by either refused click would reach the server while the events drain, so
    // the empty list is checked after it.
    drainEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(VerserFiche, APaymentClosesTheDialogBeforeTheAnswer) {
    // The gate holds the answer back, which leaves time to observe the state between the request
    // and its reply.
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/rh/fiches-paie/fp_1/verser",
              Reply::json(ficheJson("fp_1", "FP-001", 98000, {{"statut", "payee"}})).heldBy(gate));
    server.clearRequests();
    auto d = ouvrir();
    d->boutonConfirmer()->click();
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/rh/fiches-paie/fp_1/verser") == 1; }));
    // The whole body is compared: a cash payment with an empty reference sends no
    // referenceVersement key at all.
    EXPECT_EQ(corps("POST", "/rh/fiches-paie/fp_1/verser").at(0), (Json{{"modeVersement", "especes"}}));
    EXPECT_TRUE(scope->read(rhActionProvider).is<RhSubmitting>());

    // Another payment dialog opened meanwhile cannot confirm until the first is done.
    auto autre = ouvrir();
    // Both dialogs read the same scope, so the submission still held by the gate disables the
    // second one's button too.
    EXPECT_FALSE(autre->boutonConfirmer()->isEnabled());
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return autre->boutonConfirmer()->isEnabled(); }));
    const RhActionState etat = scope->read(rhActionProvider);
    ASSERT_TRUE(etat.is<RhSuccess>());
    EXPECT_EQ(etat.as<RhSuccess>()->message, "Fiche versée.");
}

TEST_F(VerserFiche, AChequeSendsItsTrimmedReference) {
    server.on("POST", "/rh/fiches-paie/fp_1/verser",
              Reply::json(ficheJson("fp_1", "FP-001", 98000, {{"statut", "payee"}})));
    server.clearRequests();
    auto d = ouvrir();
    choisir(*d, "cheque");
    saisir(d->reference(), "  CH-12 ");
    d->boutonConfirmer()->click();
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/rh/fiches-paie/fp_1/verser") == 1; }));
    EXPECT_EQ(corps("POST", "/rh/fiches-paie/fp_1/verser").at(0),
              (Json{{"modeVersement", "cheque"}, {"referenceVersement", "CH-12"}}));
}
