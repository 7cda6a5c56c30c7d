// The deliberation minutes' dialog over the stand-in service and the memory print sink.

#include "features/lmd/presentation/pages/proces_verbal_dialog.h"

#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "support/app_scope.h"
#include "support/pixels.h"
#include "support/scoped_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Prints deliberation minutes from the dialog, with a scripted server giving the lines and a
// memory sink standing in for the printer. ouvrir() shows the dialog on a two-level programme,
// choisir() sets level and deliberation, and imprimer() fetches the minutes and hands a document
// to the sink. Success closes the dialog, while a failure shows in it or, once it is closed, on
// the parent window. Several tests hold the answer behind a gate to look at the dialog while it is
// busy.
ProgrammeDetail programmeInfo() {
    ProgrammeDetail p;
    p.id = "P";
    p.code = "INFO";
    p.niveaux = {{.id = "P_l1", .niveau = "l1", .semestres = {{"P_s1", 1, {}}, {"P_s2", 2, {}}}},
                 {.id = "P_l2", .niveau = "l2", .semestres = {{"P_s3", 3, {}}, {"P_s4", 4, {}}}}};
    return p;
}

// A "semestre" entry makes the minutes those of a semester; without it they are annual. Its number
// is 1 whatever semester was asked for, and lignes = 0 gives an answer with no student.
Json minutes(bool semestre, int lignes = 2) {
    Json corps{{"niveau", "L2"}, {"anneeAcademique", "2025-2026"}, {"lignes", Json::array()}};
    if (semestre)
        corps["semestre"] = {{"numero", 1}};
    for (int i = 0; i < lignes; ++i)
        corps["lignes"].push_back({{"nomComplet", "Étudiant " + std::to_string(i)}, {"moyenne", 12}});
    return corps;
}

class DialogueProcesVerbal : public AppScopeFixture {
protected:
    // The clock is set to 10 November 2025, which fixes the academic years offered and makes
    // 2025-2026 the current one.
    DialogueProcesVerbal()
        : AppScopeFixture({}, QDateTime(QDate(2025, 11, 10), QTime(8, 0), Qt::UTC)) {
        fenetre.resize(900, 700);
        fenetre.show();
    }

    // The dialog deletes itself on closing, so callers keep it in a QPointer, which then turns
    // null.
    ProcesVerbalDialog* ouvrir() {
        auto* d = new ProcesVerbalDialog(*scope, programmeInfo(), &fenetre);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    }
    // The level must come first: changing it refills the deliberations and would undo a choice
    // made before.
    void choisir(ProcesVerbalDialog* d, int niveau, const QString& deliberation) {
        d->niveaux()->setCurrentIndex(niveau);
        d->deliberations()->setCurrentIndex(d->deliberations()->findText(deliberation));
    }
    QStringList entrees(QComboBox* c) const {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
        return t;
    }
    // Query of the latest request; at least one must have been sent.
    QString query() const { return server.requests().back().query; }

    QWidget fenetre;
    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    // Declared after memoire because it is built from it; members are destroyed in reverse order,
    // so the sink is taken down first.
    pdf::ScopedPrintSink sink{memoire};
};

} // namespace

TEST_F(DialogueProcesVerbal, ChoicesYearsAndTheLevelResettingTheDeliberation) {
    QPointer<ProcesVerbalDialog> d = ouvrir();
    // The current year and the three before it, oldest first, with the current one selected.
    EXPECT_EQ(entrees(d->annees()), (QStringList{"2022-2023", "2023-2024", "2024-2025", "2025-2026"}));
    EXPECT_EQ(d->annees()->currentText(), "2025-2026");
    EXPECT_EQ(entrees(d->niveaux()), (QStringList{"L1", "L2"}));
    EXPECT_EQ(entrees(d->deliberations()), (QStringList{"Semestre 1", "Semestre 2", "Résultats annuels"}));
    EXPECT_EQ(d->deliberations()->currentText(), "Résultats annuels");
    // Moves off the default to "Semestre 2", so that the return to "Résultats annuels" after the
    // level change is a real reset.
    d->deliberations()->setCurrentIndex(1);
    d->niveaux()->setCurrentIndex(1);
    EXPECT_EQ(entrees(d->deliberations()), (QStringList{"Semestre 3", "Semestre 4", "Résultats annuels"}));
    EXPECT_EQ(d->deliberations()->currentText(), "Résultats annuels");
    // Saves a picture of the dialog when the variable names a folder; otherwise the test does
    // nothing here.
    if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
        d->grab().save(dossier + "/proces_verbal_dialog.png");
    }
    d->close();
}

TEST_F(DialogueProcesVerbal, SemesterAndAnnualMinutesReachThePrintDialog) {
    server.once("GET", "/lmd/deliberation", Reply::json(minutes(true)));
    QPointer<ProcesVerbalDialog> d = ouvrir();
    choisir(d, 1, "Semestre 3");
    QTest::mouseClick(d->boutonImprimer(), Qt::LeftButton);
    // A successful print closes the dialog, and closing deletes it.
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }));
    ASSERT_EQ(memoire->printed.size(), 1u);
    // The "S1" comes from the number in the answer, not from the "Semestre 3" chosen; the choice
    // shows in the query, as semestreId=P_s3.
    EXPECT_EQ(memoire->printed[0].jobName, "PV_INFO_L2_S1_2025-2026");
    EXPECT_EQ(query(), "programmeId=P&niveauId=P_l2&anneeAcademique=2025-2026&semestreId=P_s3");

    server.once("GET", "/lmd/deliberation", Reply::json(minutes(false)));
    d = ouvrir();
    choisir(d, 1, "Résultats annuels");
    d->imprimer();
    // The sink keeps the first document, so the second brings the count to 2.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 2; }));
    EXPECT_EQ(memoire->printed[1].jobName, "PV_INFO_L2_annuel_2025-2026");
    // Annual minutes are requested by leaving semestreId out.
    EXPECT_EQ(query(), "programmeId=P&niveauId=P_l2&anneeAcademique=2025-2026");
}

TEST_F(DialogueProcesVerbal, NoLineARefusalOrAnUnreadableAnswerKeepsTheDialogOpen) {
    QPointer<ProcesVerbalDialog> d = ouvrir();
    choisir(d, 1, "Résultats annuels");
    // No student, a refusal with its own words, an answer without "lignes", and a line that is not
    // an object. The last two are successful answers that cannot be read, so they get the general
    // sentence.
    const std::pair<Reply, QString> cas[] = {
        {Reply::json(minutes(false, 0)), "Aucun étudiant inscrit en L2 pour 2025-2026."},
        {Reply::json(404, {{"message", "Niveau introuvable."}}), "Niveau introuvable."},
        {Reply::json({{"etablissement", "Institut"}}), "Erreur inattendue."},
        {Reply::json({{"lignes", Json::array({"Awa"})}}), "Erreur inattendue."},
    };
    // One dialog serves the four cases, which also shows that it can be used again after each
    // failure.
    for (const auto& [reponse, texte] : cas) {
        server.once("GET", "/lmd/deliberation", reponse);
        d->imprimer();
        // imprimer() returns before the answer arrives, so the busy state can be checked straight
        // away.
        EXPECT_TRUE(d->boutonImprimer()->isBusy());
        EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
        ASSERT_TRUE(spinUntil([&] { return !d->boutonImprimer()->isBusy(); }));
        EXPECT_EQ(d->erreur()->text(), texte);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->boutonAnnuler()->isEnabled());
    }
    EXPECT_TRUE(memoire->printed.empty());
    d->close();
}

TEST_F(DialogueProcesVerbal, ClosedWhileBusyThePrintGoesOnAndAFailureShowsOnTheWindow) {
    // With 2 lines the document must still be printed after the dialog is closed; with 0 there is
    // nothing to print.
    for (const int lignes : {2, 0}) {
        auto porte = std::make_shared<AnswerGate>();
        server.once("GET", "/lmd/deliberation", Reply::json(minutes(true, lignes)).heldBy(porte));
        QPointer<ProcesVerbalDialog> d = ouvrir();
        d->imprimer();
        // The request has reached the server and is held there, so Escape surely falls while the
        // dialog is busy.
        ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d.isNull() || !d->isVisible());
        porte->release();
        drainEvents();
        // With no line there is nothing to wait for, so half a second is given for a wrong print
        // to appear. With lines the limit is 15 s, and the wait ends as soon as a document
        // arrives.
        spinUntil([&] { return !memoire->printed.empty(); }, lignes > 0 ? 15000 : 500);
        EXPECT_EQ(memoire->printed.size(), lignes > 0 ? 1u : 0u) << lignes;
        // The sink outlives the round, so it is emptied for the next count.
        memoire->printed.clear();
    }

    auto porte = std::make_shared<AnswerGate>();
    server.once("GET", "/lmd/deliberation", Reply::json(minutes(true)).heldBy(porte));
    // The minutes arrive normally and the print itself fails, after the dialog has gone.
    memoire->failNext(QStringLiteral("Imprimante indisponible"));
    QPointer<ProcesVerbalDialog> d = ouvrir();
    d->imprimer();
    ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
    QTest::keyClick(d, Qt::Key_Escape);
    porte->release();
    // With the dialog closed, the parent window is where the message can still be seen.
    ASSERT_TRUE(spinUntil([&] { return fenetre.findChild<ui::SnackBar*>() != nullptr; }));
    const auto* barre = fenetre.findChild<ui::SnackBar*>();
    EXPECT_EQ(barre->text(), "Erreur PDF : Imprimante indisponible");
    EXPECT_EQ(barre->kind(), ui::SnackBarKind::Error);
}

TEST_F(DialogueProcesVerbal, PrintIsFilledAndKeepsItsLabelWhileTheRingTakesTheIconsPlace) {
    ScopedAppTheme theme;
    auto porte = std::make_shared<AnswerGate>();
    // An answer without lines keeps the dialog open, so the button can be checked again once it is
    // no longer busy.
    server.once("GET", "/lmd/deliberation", Reply::json(minutes(false, 0)).heldBy(porte));
    QPointer<ProcesVerbalDialog> d = ouvrir();
    // Lets pending layout and paint events run before the button is captured.
    drainEvents();
    ui::BusyButton* imprimer = d->boutonImprimer();
    // Green under the white print icon and label, as the dialog's one filled button.
    const QImage vu = imprimer->grab().toImage();
    // Four pixels from the left edge at mid-height, a point that shows the fill rather than the
    // icon or the label.
    EXPECT_EQ(vu.pixelColor(4, vu.height() / 2), QColor("#006B3C"));
    EXPECT_GT(pixelsNear(vu, Qt::white, 40), 40);

    d->imprimer();
    ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
    EXPECT_EQ(imprimer->text(), "Imprimer");
    EXPECT_TRUE(imprimer->spinner()->isVisible());
    EXPECT_EQ(imprimer->spinner()->size(), QSize(16, 16));
    // The ring's right edge lies in the left half of the button, on the icon's side, leaving the
    // label readable.
    EXPECT_LT(imprimer->spinner()->geometry().right(), imprimer->width() / 2);
    porte->release();
    ASSERT_TRUE(spinUntil([&] { return !imprimer->isBusy(); }));
    EXPECT_EQ(imprimer->text(), "Imprimer");
    EXPECT_FALSE(imprimer->spinner()->isVisible());
    d->close();
}
