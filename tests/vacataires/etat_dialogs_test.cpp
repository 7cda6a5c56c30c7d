// The statement's columns, reopening, payment and paid-line dialogs, offscreen against the
// stand-in service.

#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Kept as a named piece so that the no-break spaces inside expected amounts can be seen in the
// source.
const QString insecable(QChar(0x00A0));

// Gross and net are equal, so expected totals can be read straight from the net passed in. Without
// a payment the key is left out, which makes the line one still to be paid.
Json ligneJson(const char* contrat, const char* nom, qint64 net, Json paiement = nullptr) {
    Json l = {{"contratId", contrat}, {"nomComplet", nom}, {"brut", net}, {"net", net}, {"saisie", true}};
    if (!paiement.is_null())
        l["paiement"] = paiement;
    return l;
}

// The amount is 50000 whatever line the payment belongs to. On the fourth line, whose net is
// 10000, this shows which of the two figures a dialog displays.
Json paiementJsonEtatDialogs(const char* id, const char* numero, const char* contrat) {
    return {{"id", id}, {"numeroQuittance", numero}, {"contratId", contrat}, {"montantNet", 50000}, {"mode", "especes"},
            {"datePaiement", "2026-03-05T14:30:00"}};
}

class EtatDialogs : public ScopeFixture {
protected:
    // The statement reply is registered before the session starts, then read through the real
    // repository, so the tests work on a statement parsed from JSON. This read counts as one GET
    // in the server's record, which a later test relies on.
    EtatDialogs()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        server.on("GET", "/vacataires/etat-mensuel", Reply::json(etatJson()));
        demarrer(utilisateur("u1"));
        const auto lu = run(scope->read(vacatairesRepositoryProvider)->etatMensuel("2026-02", std::nullopt));
        etat = lu.value();
    }

    // Three lines to pay, one paid before.
    static Json etatJson(Json lignes = nullptr) {
        if (lignes.is_null())
            lignes = Json::array({ligneJson("c1", "Awa Diallo", 20000), ligneJson("c2", "Ibrahim Souley", 30000),
                                  ligneJson("c3", "Aminata Kountché", 40000),
                                  ligneJson("c4", "Moussa Issa", 10000, paiementJsonEtatDialogs("p0", "Q-0", "c4"))});
        return {{"moisPaie", "2026-02"},
                {"etablissement", {{"nom", "Institut Les Palmiers"}}},
                {"colonnes", {"LES PALMIERS", "ANNEXE", "AUTRES"}},
                {"lignes", lignes},
                {"cloture", {{"le", "2026-03-01T10:00:00Z"}}}};
    }
    static Json corpsDe(const RecordedRequest& r) { return Json::parse(r.body.toStdString()); }
    // Waits until the route has been called, then returns the body of its latest request. Earlier
    // requests count too: a test that calls the same route again must clear them first, or it may
    // get the old body. If nothing came, it returns null instead of reading the back of an empty
    // list.
    Json envoi(const char* methode, const char* chemin) {
        EXPECT_TRUE(spinUntil([&] { return server.count(methode, chemin) >= 1; }));
        const auto r = server.requestsTo(methode, chemin);
        return r.empty() ? Json() : corpsDe(r.back());
    }
    static QStringList libelles(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    EtatVacation etat;
    // The order of these two members matters: they are initialised as declared, and the scoped
    // object below needs the sink to exist. It is held for the life of the fixture, so receipts
    // land in memory where tests can read them.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

TEST_F(EtatDialogs, ColumnsAreSentTrimmedInCapitalsAndFailuresReplaceEachOther) {
    // This reply serves a single request. The first two attempts are each refused with a different
    // message, and the third gets the lasting success reply.
    server.once("PUT", "/vacataires/colonnes-etat", Reply::json(422, {{"message", "Libellé refusé"}}));
    ColonnesDialog d(*scope, etat.colonnes);
    EXPECT_EQ(d.colonne(0)->text(), QStringLiteral("LES PALMIERS"));
    d.colonne(1)->clear();
    // keyClicks sends real key events, which make a QLineEdit report a user edit as well as a
    // change; setText reports only the change.
    QTest::keyClicks(d.colonne(1), QStringLiteral("  annexe plateau "));
    d.colonne(2)->setText(QStringLiteral("   "));
    // Capitals appear while typing, but the outer spaces stay in the field and are removed only in
    // what is sent.
    EXPECT_EQ(d.colonne(1)->text(), QStringLiteral("  ANNEXE PLATEAU "));
    EXPECT_EQ(d.colonne(1)->maxLength(), 40);
    d.boutonEnregistrer()->click();
    // The blank column is sent as an empty string, not dropped, so the remaining labels keep their
    // positions.
    EXPECT_EQ(envoi("PUT", "/vacataires/colonnes-etat")["colonnes"], Json({"LES PALMIERS", "ANNEXE PLATEAU", ""}));
    ASSERT_TRUE(spinUntil([&] { return !d.texteErreur().isEmpty(); }));
    EXPECT_EQ(d.texteErreur(), QStringLiteral("Libellé refusé"));

    server.once("PUT", "/vacataires/colonnes-etat", Reply::json(409, {{"message", "État clôturé"}}));
    d.boutonEnregistrer()->click();
    // Waiting for the new text, not just for some text, because the first error may still be on
    // display when the second request starts.
    ASSERT_TRUE(spinUntil([&] { return d.texteErreur() == QStringLiteral("État clôturé"); }));
    server.on("PUT", "/vacataires/colonnes-etat", Reply::json({{"colonnes", {"A", "B", "C"}}}));
    d.boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return d.result() == QDialog::Accepted; }));
}

TEST_F(EtatDialogs, ReopeningSendsTheTrimmedMotiveABlankOneEmpty) {
    // Each pair holds the text typed and the motive expected in the request.
    for (const auto& [tape, envoye] : std::vector<std::pair<const char*, const char*>>{{"  Erreur d'heures ", "Erreur d'heures"},
                                                                                       {"   ", ""}}) {
        // Without this, the second round could be handed the request of the first, since the wait
        // inside envoi would already be satisfied.
        server.clearRequests();
        // A refusal keeps the dialog open, which lets the test see its buttons come back to life.
        server.once("POST", "/vacataires/etat-mensuel/reouverture", Reply::json(409, {{"message", "Motif requis"}}));
        RouvrirDialog d(*scope);
        d.motif()->setText(QString::fromUtf8(tape));
        d.boutonRouvrir()->click();
        // Read straight after the click, before the reply has been handled: cancelling is locked
        // while the request is pending.
        EXPECT_FALSE(d.boutonAnnuler()->isEnabled());
        // A missing key would read as null and differ from "", so the blank motive has to be
        // present in the body.
        EXPECT_EQ(envoi("POST", "/vacataires/etat-mensuel/reouverture")["motif"], envoye);
        ASSERT_TRUE(spinUntil([&] { return !d.texteErreur().isEmpty(); }));
        EXPECT_EQ(d.texteErreur(), QStringLiteral("Motif requis"));
        EXPECT_TRUE(d.boutonRouvrir()->isEnabled());
        EXPECT_TRUE(d.boutonAnnuler()->isEnabled());
    }
}

TEST_F(EtatDialogs, PaymentModesNoteAndReferenceLabel) {
    // Without a line, the dialog pays the whole statement. Cheque and transfer are missing from
    // its list, leaving six of the eight modes, and a note says to pay those person by person.
    PayerEtatDialog tout(*scope, etat);
    EXPECT_EQ(tout.windowTitle(), QStringLiteral("Payer l'état"));
    EXPECT_EQ(libelles(tout.modes()),
              QStringList({"Espèces", "Nita transfert", "Amanata", "Airtel Money", "Mobile Money (autre)", "Carte"}));
    ASSERT_NE(tout.noteCheques(), nullptr);
    EXPECT_EQ(tout.noteCheques()->text(), QStringLiteral("Chèque / virement : payer vacataire par vacataire."));
    // 20000 + 30000 + 40000 = 90000 for three people. The fourth line is already paid and enters
    // neither the count nor the total.
    EXPECT_EQ(tout.resume()->text(), QStringLiteral("3 vacataire(s) · net total 90") + insecable + QStringLiteral("000") + insecable +
                                         QStringLiteral("FCFA\nUne quittance par vacataire."));
    EXPECT_TRUE(tout.imprimer()->isChecked());

    // For a single line, all eight modes are offered and the note is not created at all.
    PayerEtatDialog une(*scope, etat, etat.lignes[1]);
    EXPECT_EQ(une.windowTitle(), QStringLiteral("Payer Ibrahim Souley"));
    EXPECT_EQ(une.modes()->count(), 8);
    EXPECT_EQ(une.noteCheques(), nullptr);
    EXPECT_EQ(une.resume()->text(), QStringLiteral("Net à payer : 30") + insecable + QStringLiteral("000") + insecable + QStringLiteral("FCFA"));
    EXPECT_EQ(une.libelleReference()->text(), QStringLiteral("Référence (facultatif)"));
    // The label follows the selected mode in both directions: the star appears with the transfer
    // and goes away again with cash.
    une.modes()->setCurrentIndex(une.modes()->findData(QStringLiteral("virement")));
    EXPECT_EQ(une.libelleReference()->text(), QStringLiteral("N° de chèque / référence *"));
    une.modes()->setCurrentIndex(une.modes()->findData(QStringLiteral("especes")));
    EXPECT_EQ(une.libelleReference()->text(), QStringLiteral("Référence (facultatif)"));
}

TEST_F(EtatDialogs, PayingTheWholeStatementPrintsTheCreatedReceiptsInStatementOrder) {
    // The receipts come back in the order 2, 3, 1 on purpose, so printing them as received would
    // fail the order check below.
    server.on("POST", "/vacataires/etat-mensuel/payer",
              Reply::json({{"quittances", Json::array({paiementJsonEtatDialogs("p2", "Q-2", "c2"), paiementJsonEtatDialogs("p3", "Q-3", "c3"),
                                                       paiementJsonEtatDialogs("p1", "Q-1", "c1")})}}));
    // Replaces the reply used by the fixture: after paying, the dialog reloads the statement,
    // which now has a payment on each line.
    server.on("GET", "/vacataires/etat-mensuel",
              Reply::json(etatJson(Json::array({ligneJson("c1", "Awa Diallo", 20000, paiementJsonEtatDialogs("p1", "Q-1", "c1")),
                                                 ligneJson("c2", "Ibrahim Souley", 30000, paiementJsonEtatDialogs("p2", "Q-2", "c2")),
                                                 ligneJson("c3", "Aminata Kountché", 40000, paiementJsonEtatDialogs("p3", "Q-3", "c3")),
                                                 ligneJson("c4", "Moussa Issa", 10000, paiementJsonEtatDialogs("p0", "Q-0", "c4"))}))));
    PayerEtatDialog d(*scope, etat);
    // A blank reference must not reach the service. The body is compared as a whole below, so an
    // extra reference or contratIds key would fail.
    d.reference()->setText(QStringLiteral("   "));
    d.boutonPayer()->click();
    EXPECT_FALSE(d.boutonPayer()->isEnabled());
    EXPECT_EQ(envoi("POST", "/vacataires/etat-mensuel/payer"), Json({{"moisPaie", "2026-02"}, {"mode", "especes"}}));
    // Printing comes after both the payment reply and the reload, so a filled sink shows that the
    // whole sequence has run.
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(sink->printed.size(), 1u);
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittances_vacations_2026-02"));
    QStringList beneficiaires;
    // Collects the names in page order. A name can occur more than once on a receipt, and
    // removeDuplicates keeps its first place. Moussa Issa is searched for as well, to prove that
    // the receipt paid earlier is not printed again.
    for (const auto& page : sink->printed[0].document.pages)
        for (const auto& item : page.textItems())
            if (item.text == QStringLiteral("Awa Diallo") || item.text == QStringLiteral("Ibrahim Souley") ||
                item.text == QStringLiteral("Aminata Kountché") || item.text == QStringLiteral("Moussa Issa"))
                beneficiaires << item.text;
    beneficiaires.removeDuplicates();
    EXPECT_EQ(beneficiaires, QStringList({"Awa Diallo", "Ibrahim Souley", "Aminata Kountché"}));
    // One page for each of the three new receipts.
    EXPECT_EQ(sink->printed[0].document.pageCount(), 3);
}

TEST_F(EtatDialogs, PayingOneLineSendsItsContractAndPrintsItsReceipt) {
    server.on("POST", "/vacataires/etat-mensuel/payer",
              Reply::json({{"quittances", Json::array({paiementJsonEtatDialogs("p1", "Q-1", "c1")})}}));
    server.on("GET", "/vacataires/etat-mensuel",
              Reply::json(etatJson(Json::array({ligneJson("c1", "Awa Diallo", 20000, paiementJsonEtatDialogs("p1", "Q-1", "c1"))}))));
    // Passing a line limits the payment to its contract: the body gains contratIds, and the print
    // job is named after the receipt number instead of the month.
    PayerEtatDialog d(*scope, etat, etat.lignes[0]);
    d.modes()->setCurrentIndex(d.modes()->findData(QStringLiteral("virement")));
    d.boutonPayer()->click();
    EXPECT_EQ(envoi("POST", "/vacataires/etat-mensuel/payer"),
              Json({{"moisPaie", "2026-02"}, {"contratIds", {"c1"}}, {"mode", "virement"}}));
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }));
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittance_Q-1"));
}

// Three ways to end without a printout, checked together: all of them use the same sink, and it is
// inspected once at the end.
TEST_F(EtatDialogs, NothingIsPrintedUntickedOnAFailedReloadOrAFailedPayment) {
    server.on("POST", "/vacataires/etat-mensuel/payer",
              Reply::json({{"quittances", Json::array({paiementJsonEtatDialogs("p1", "Q-1", "c1")})}}));
    {
        PayerEtatDialog d(*scope, etat, etat.lignes[0]);
        // With the box unticked the payment still goes through and the dialog is accepted.
        d.imprimer()->setChecked(false);
        d.boutonPayer()->click();
        ASSERT_TRUE(spinUntil([&] { return d.result() == QDialog::Accepted; }));
    }
    // From here on the statement cannot be reloaded. The payment itself has succeeded, so the
    // dialog must still be accepted; only the printing is given up.
    server.on("GET", "/vacataires/etat-mensuel", Reply::json(500, {{"message", "Base indisponible"}}));
    {
        PayerEtatDialog d(*scope, etat, etat.lignes[0]);
        d.boutonPayer()->click();
        ASSERT_TRUE(spinUntil([&] { return d.result() == QDialog::Accepted; }));
        // The fixture's own read is the first of these requests, so a second one is needed to show
        // that a reload was attempted.
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/vacataires/etat-mensuel") >= 2; }));
    }
    // Now the payment itself is refused: the message is shown, the buttons work again and the
    // dialog stays unaccepted.
    server.on("POST", "/vacataires/etat-mensuel/payer", Reply::json(409, {{"message", "Clôturez d'abord l'état."}}));
    PayerEtatDialog d(*scope, etat);
    d.boutonPayer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d.texteErreur().isEmpty(); }));
    EXPECT_EQ(d.texteErreur(), QStringLiteral("Clôturez d'abord l'état."));
    EXPECT_TRUE(d.boutonPayer()->isEnabled());
    EXPECT_TRUE(d.boutonAnnuler()->isEnabled());
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Gives a late print job the chance to reach the sink before it is declared empty.
    drainEvents();
    EXPECT_TRUE(sink->printed.empty());
}

TEST_F(EtatDialogs, PaidLineShowsItsPaymentAndPrintsItsReceipt) {
    LigneEtatVacation ligne = etat.lignes[3];
    ligne.paiement->referenceTransaction = QStringLiteral("CH-12");
    QuittanceLigneDialog d(*scope, etat, ligne);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Moussa Issa"));
    EXPECT_EQ(d.statut()->text(), QStringLiteral("Payée · Q-0"));
    // The 50000 comes from the payment; the line's own net is 10000. The reference set above
    // appears in brackets after the mode.
    EXPECT_EQ(d.detail()->text(), QStringLiteral("Net 50") + insecable + QStringLiteral("000") + insecable +
                                      QStringLiteral("FCFA · Espèces (réf. CH-12)\nle 05/03/2026 à 14:30"));
    EXPECT_EQ(d.noteRouvert(), nullptr);
    d.boutonQuittance()->click();
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }));
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittance_Q-0"));

    // Without a reference and a date the detail shrinks to amount and mode, with no empty brackets
    // and no second line. Removing the closing date makes the month count as reopened, which
    // brings up the note that was absent from the first dialog.
    ligne.paiement->referenceTransaction.reset();
    ligne.paiement->datePaiement.reset();
    etat.cloture.reset();
    QuittanceLigneDialog rouvert(*scope, etat, ligne);
    EXPECT_EQ(rouvert.detail()->text(), QStringLiteral("Net 50") + insecable + QStringLiteral("000") + insecable + QStringLiteral("FCFA · Espèces"));
    ASSERT_NE(rouvert.noteRouvert(), nullptr);
    EXPECT_EQ(rouvert.noteRouvert()->text(), QStringLiteral("Ligne payée : non modifiable même si le mois est rouvert."));
}

TEST_F(EtatDialogs, OnlyHeadsAndSuperAdministratorsCancelAReceipt) {
    const LigneEtatVacation ligne = etat.lignes[3];
    // The order of the roles matters: the last one stays signed in after the loop, and the
    // cancellation part below needs a role that has the button.
    for (const auto& [role, peut] : std::vector<std::pair<UserRole, bool>>{{UserRole::comptable, false},
                                                                            {UserRole::caissier, false},
                                                                            {UserRole::superAdmin, true},
                                                                            {UserRole::directeurEtablissement, true}}) {
        // The role is changed before the dialog is built, because a role without the right gets no
        // button at all: the pointer is null, not a hidden widget.
        seConnecter(utilisateur("u9", role));
        EXPECT_EQ(_peutRouvrir(*scope), peut) << role.code().toStdString();
        QuittanceLigneDialog d(*scope, etat, ligne);
        EXPECT_EQ(d.boutonAnnulerQuittance() != nullptr, peut) << role.code().toStdString();
    }

    server.once("POST", "/vacataires/paiements/p0/annuler", Reply::json(409, {{"message", "Quittance déjà annulée"}}));
    QuittanceLigneDialog d(*scope, etat, ligne);
    // The first click switches the dialog to cancellation: the motive field and the confirm button
    // replace the receipt and cancel buttons, while the close button stays.
    d.boutonAnnulerQuittance()->click();
    EXPECT_TRUE(d.modeAnnulation());
    // isHidden() is used because the dialog is never shown here; isVisible() would be false for
    // all of its widgets.
    EXPECT_FALSE(d.motif()->isHidden());
    EXPECT_FALSE(d.boutonConfirmer()->isHidden());
    EXPECT_FALSE(d.boutonFermer()->isHidden());
    EXPECT_TRUE(d.boutonQuittance()->isHidden());
    EXPECT_TRUE(d.boutonAnnulerQuittance()->isHidden());
    d.motif()->setText(QStringLiteral("  "));
    d.boutonConfirmer()->click();
    EXPECT_FALSE(d.boutonFermer()->isEnabled());
    // p0 in the path is the payment's identifier, not the contract's. The blank motive is trimmed
    // and sent as an empty string.
    EXPECT_EQ(envoi("POST", "/vacataires/paiements/p0/annuler")["motif"], "");
    ASSERT_TRUE(spinUntil([&] { return !d.texteErreur().isEmpty(); }));
    EXPECT_EQ(d.texteErreur(), QStringLiteral("Quittance déjà annulée"));
    // After a refusal the dialog stays in cancellation mode with its buttons enabled, so the user
    // can correct the motive and confirm again.
    EXPECT_TRUE(d.modeAnnulation());
    EXPECT_TRUE(d.boutonConfirmer()->isEnabled());
    EXPECT_TRUE(d.boutonFermer()->isEnabled());
}

// Needs no session or service, hence a plain test without the fixture. A missing date gives an
// empty text.
TEST(EtatTextesDialogues, Quand) {
    EXPECT_EQ(_quand(std::nullopt), QString());
    EXPECT_EQ(_quand(QDateTime(QDate(2026, 3, 5), QTime(14, 30))), QStringLiteral("05/03/2026 à 14:30"));
}

} // namespace
