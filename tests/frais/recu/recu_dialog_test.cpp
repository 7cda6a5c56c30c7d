// The receipt dialog, offscreen: its recap, the copy of the number, printing and sharing through a
// memory sink, the busy state, the error messages, and an action still running when it closes.

#include "support/recu_fixtures.h"

#include "features/frais/recu/presentation/widgets/ligne_recap.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/snack_bar.h"
#include "support/async_test.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>


#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Opens RecuPaiementDialog offscreen, clicks its buttons and checks the labels, the snack bar and
// what reached the print sink. Two sinks serve the tests: memoire records a job at once, while
// retenu stops it at a timer gate so the dialog can be examined in the middle of an action. A test
// that prints or shares installs its sink first, opens the dialog, clicks, and waits on the event
// loop until the job has got far enough. The test owns the dialog, so it can also destroy it while
// a job is running.
const QString kProvisoire = QStringLiteral("PROV-1728291900123456");

// A sink whose print and share wait until the test opens the gate, then keep what they got.
class SinkRetenu final : public pdf::PrintSink {
public:
    // The arguments are taken by value, so the coroutine frame keeps them alive while it waits.
    // The counter goes up before the wait, which tells a test that the job has reached the gate.
    QCoro::Task<> print(pdf::LaidOutDocument document, QString jobName) override {
        ++commences;
        auto ouverture = test::nextTimeout(porte);
        co_await std::move(ouverture);
        co_await memoire.print(std::move(document), std::move(jobName));
    }
    QCoro::Task<> share(QByteArray bytes, QString fileName) override {
        ++commences;
        auto ouverture = test::nextTimeout(porte);
        co_await std::move(ouverture);
        co_await memoire.share(std::move(bytes), std::move(fileName));
    }
    // Fires from the event loop, not inside this call. It is meant for a job already waiting, so
    // tests first wait for commences to go up.
    void ouvrir() { porte.start(0); }

    // Prints and shares started, counted together, whether or not they have ended.
    int commences = 0;
    QTimer porte;
    // Receives the job only after the gate, so a failure set on it before ouvrir() strikes when
    // the held job resumes.
    pdf::MemoryPrintSink memoire;
};

class RecuDialog : public ::testing::Test {
protected:
    // A repeating timer with a zero delay would keep firing and let later jobs through by
    // themselves. Single shot also makes isActive() turn false once the gate has fired.
    RecuDialog() { porte().setSingleShot(true); }
    // Lets work still queued run while the sinks and the timer exist.
    ~RecuDialog() override { drainEvents(); }

    QTimer& porte() { return retenu->porte; }

    // Events are drained after show() so that the layout is settled before a test reads widths.
    // The caller owns the dialog and decides when it dies.
    std::unique_ptr<RecuPaiementDialog> ouvrir(Paiement paiement) {
        auto dialog = std::make_unique<RecuPaiementDialog>(std::move(paiement), eleveRecu(), caissier());
        dialog->show();
        drainEvents();
        return dialog;
    }

    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    std::shared_ptr<SinkRetenu> retenu = std::make_shared<SinkRetenu>();
    EnTeteCharge sansEnTete{std::nullopt};
};

// Only the transaction reference brings the fifth recap line; the mode changes the text of the
// fourth.
Paiement mobileAvecReference() {
    Paiement p = paiementRecu(75000, 2, kProvisoire);
    p.mode = ModePaiement::airtelMoney;
    p.referenceTransaction = QStringLiteral("AM240915.1234");
    return p;
}

TEST_F(RecuDialog, TheRecapHasFourLinesOrFiveWithAReference) {
    const struct {
        Paiement paiement;
        QStringList libelles;
        QStringList valeurs;
    } cas[] = {
        {paiementRecu(25000),
         {"Élève", "Matricule", "Montant", "Mode"},
         {"Aïcha Mariam ISSOUFOU", "MAT-2024-0042", QString::fromUtf8("25\u00a0000\u00a0FCFA"), "Espèces"}},
        {mobileAvecReference(),
         {"Élève", "Matricule", "Montant", "Mode", "Référence"},
         {"Aïcha Mariam ISSOUFOU", "MAT-2024-0042", QString::fromUtf8("75\u00a0000\u00a0FCFA"),
          "Airtel Money", "AM240915.1234"}},
    };
    for (const auto& c : cas) {
        const auto dialog = ouvrir(c.paiement);
        const auto& lignes = dialog->lignesRecap();
        ASSERT_EQ(lignes.size(), c.libelles.size());
        for (int i = 0; i < lignes.size(); ++i) {
            EXPECT_EQ(lignes[i]->libelle()->text(), c.libelles[i]);
            EXPECT_EQ(lignes[i]->valeur()->text(), c.valeurs[i]);
            EXPECT_EQ(lignes[i]->libelle()->width(), 100);
            // With Qt's automatic format, a name or reference containing markup would be rendered
            // instead of shown as typed.
            EXPECT_EQ(lignes[i]->valeur()->textFormat(), Qt::PlainText);
        }
        // Only the amount takes the green.
        EXPECT_EQ(lignes[2]->valeur()->palette().color(QPalette::WindowText), QColor(0x00, 0x6B, 0x3C));
        EXPECT_NE(lignes[0]->valeur()->palette().color(QPalette::WindowText), QColor(0x00, 0x6B, 0x3C));
        EXPECT_LE(dialog->width(), 480);
        EXPECT_FALSE(dialog->occupe());
    }
}

TEST_F(RecuDialog, CopyPutsTheProvisionalNumberOnTheClipboard) {
    const auto dialog = ouvrir(paiementRecu(25000, 1, kProvisoire));
    EXPECT_EQ(dialog->numero()->text(), kProvisoire);
    EXPECT_EQ(dialog->boutonCopier()->toolTip(), "Copier");
    dialog->boutonCopier()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kProvisoire);
    ui::SnackBar* snack = ui::currentSnackBar(dialog.get());
    // The pointer is null when no bar is shown, so this must stop the test before the text is
    // read.
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->text(), "Numéro copié");
    EXPECT_EQ(snack->kind(), ui::SnackBarKind::Default);
}

TEST_F(RecuDialog, PrintAndShareHandTheReceiptUnderItsProvisionalNumber) {
    pdf::ScopedPrintSink sink(memoire);
    const auto dialog = ouvrir(paiementRecu(25000, 2, kProvisoire));

    dialog->boutonImprimer()->click();
    // The sink records the job before the dialog has resumed and left its busy state; waiting for
    // the record alone would check the buttons too early, and the share click below needs an
    // enabled button.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 1 && !dialog->occupe(); }));
    EXPECT_EQ(memoire->printed[0].jobName, QStringLiteral("recu-") + kProvisoire);
    EXPECT_EQ(memoire->printed[0].document.pageCount(), 1);
    EXPECT_EQ(PdfReader(memoire->printed[0].pdf).info(QStringLiteral("Title")),
              QStringLiteral("Reçu ") + kProvisoire);

    dialog->boutonPartager()->click();
    ASSERT_TRUE(spinUntil([&] { return memoire->shared.size() == 1 && !dialog->occupe(); }));
    EXPECT_EQ(memoire->shared[0].fileName, QStringLiteral("recu-") + kProvisoire + QStringLiteral(".pdf"));
    const PdfReader partage(memoire->shared[0].bytes);
    // The flattened text gives the row of labels, then the row of values: CAISSIER is the last
    // label and the number the first value.
    EXPECT_TRUE(texteAplati(partage, 0).contains(QStringLiteral("CAISSIER ") + kProvisoire));

    EXPECT_EQ(dialog->boutonImprimer()->text(), "Imprimer le reçu");
    EXPECT_TRUE(dialog->boutonImprimer()->isEnabled());
    EXPECT_TRUE(dialog->boutonPartager()->isEnabled());
    EXPECT_FALSE(ui::currentSnackBar(dialog.get()));
}

TEST_F(RecuDialog, WhileAPrintIsPreparedOnlyCloseAndCopyStayUsable) {
    pdf::ScopedPrintSink sink(retenu);
    const auto dialog = ouvrir(paiementRecu(25000));

    dialog->boutonImprimer()->click();
    // From here the job sits at the gate, so the busy state holds until ouvrir() and the checks do
    // not race with its end.
    ASSERT_TRUE(spinUntil([&] { return retenu->commences == 1; }));
    EXPECT_TRUE(dialog->occupe());
    EXPECT_EQ(dialog->boutonImprimer()->text(), "Génération...");
    EXPECT_FALSE(dialog->boutonImprimer()->isEnabled());
    EXPECT_FALSE(dialog->boutonPartager()->isEnabled());
    EXPECT_TRUE(dialog->boutonFermer()->isEnabled());
    EXPECT_TRUE(dialog->boutonCopier()->isEnabled());
    // A click on the disabled share button starts nothing.
    dialog->boutonPartager()->click();
    drainEvents();
    EXPECT_EQ(retenu->commences, 1);

    retenu->ouvrir();
    ASSERT_TRUE(spinUntil([&] { return !dialog->occupe(); }));
    EXPECT_EQ(retenu->memoire.printed.size(), 1u);
    EXPECT_TRUE(retenu->memoire.shared.empty());
    EXPECT_EQ(dialog->boutonImprimer()->text(), "Imprimer le reçu");
    EXPECT_TRUE(dialog->boutonPartager()->isEnabled());
}

TEST_F(RecuDialog, AFailingPrintShowsARedMessageAndAFailingShareADefaultOne) {
    pdf::ScopedPrintSink sink(memoire);
    const auto dialog = ouvrir(paiementRecu(25000));

    memoire->failNext(QStringLiteral("imprimante indisponible"));
    dialog->boutonImprimer()->click();
    // A failed print leaves no record to wait for, so the message itself is the signal.
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(dialog.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(dialog.get())->text(), "Erreur génération PDF : imprimante indisponible");
    EXPECT_EQ(ui::currentSnackBar(dialog.get())->kind(), ui::SnackBarKind::Error);
    EXPECT_FALSE(dialog->occupe());
    EXPECT_EQ(dialog->boutonImprimer()->text(), "Imprimer le reçu");
    EXPECT_TRUE(dialog->boutonImprimer()->isEnabled());

    memoire->failNext(QStringLiteral("aucune application de partage"));
    dialog->boutonPartager()->click();
    // The print error may still be on screen, so waiting for just any bar could match the old one;
    // the prefix tells them apart.
    ASSERT_TRUE(spinUntil([&] {
        auto* snack = ui::currentSnackBar(dialog.get());
        return snack && snack->text().startsWith(QStringLiteral("Erreur partage"));
    }));
    EXPECT_EQ(ui::currentSnackBar(dialog.get())->text(), "Erreur partage : aucune application de partage");
    EXPECT_EQ(ui::currentSnackBar(dialog.get())->kind(), ui::SnackBarKind::Default);
    EXPECT_TRUE(dialog->boutonPartager()->isEnabled());
    // A job that fails is not recorded, so both lists stay empty.
    EXPECT_TRUE(memoire->printed.empty());
    EXPECT_TRUE(memoire->shared.empty());
}

TEST_F(RecuDialog, AnActionEndingAfterTheDialogClosedShowsNothing) {
    pdf::ScopedPrintSink sink(retenu);

    // Closed, still alive: the print goes on and ends without a message or a state change.
    auto ferme = ouvrir(paiementRecu(25000));
    ferme->boutonImprimer()->click();
    ASSERT_TRUE(spinUntil([&] { return retenu->commences == 1; }));
    ferme->boutonFermer()->click();
    EXPECT_FALSE(ferme->isVisible());
    // A failure is the stricter case: on an open dialog it would raise the red message.
    retenu->memoire.failNext(QStringLiteral("annulé"));
    retenu->ouvrir();
    // The failed job leaves nothing in the sink, so the end of the single-shot timer shows that
    // the gate opened; the drain then runs the rest of the action.
    ASSERT_TRUE(spinUntil([&] { return !porte().isActive(); }));
    drainEvents();
    EXPECT_FALSE(ui::currentSnackBar(ferme.get()));

    // Closed and destroyed while sharing.
    auto detruit = ouvrir(paiementRecu(25000));
    detruit->boutonPartager()->click();
    // The counter carries on from the first half, so the second job brings it to 2.
    ASSERT_TRUE(spinUntil([&] { return retenu->commences == 2; }));
    detruit->close();
    // The share is still waiting at the gate. When it resumes it must complete without touching
    // the dialog that started it.
    detruit.reset();
    retenu->ouvrir();
    ASSERT_TRUE(spinUntil([&] { return retenu->memoire.shared.size() == 1; }));
    drainEvents();
}

} // namespace
