// The cash desk's card, line tile and payment form, built on files made in the test, under a
// fixed clock (1 March 2025).
#include "caisse_fixture.h"

#include "core/utils/currency_formatter.h"
#include "features/frais/domain/entities/ventilation_automatique.h"

#include <QPlainTextEdit>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::caisse_ui;

namespace {

// Exercises the cash desk's file card, line tile and payment form through what they expose: texts,
// colours, visibility and the data handed to the submit callback. Small builders turn a list of
// lines, payments and scholarships into a financial file, which a widget receives at construction.
// The fixture pins the clock, so which due dates count as late does not depend on the day of the
// run. The form tests type and click as a cashier would, then read either the field errors or the
// submissions collected by a small holder around the form.
const QString kNbsp = QString(QChar(0x00A0));
// Swaps ordinary spaces for no-break ones and puts another before the unit, so expected amounts
// can be typed readably. An expectation written with plain spaces would look identical in a
// failure message and still compare unequal.
QString fcfa(const char* montant) {
    return QString::fromUtf8(montant).replace(QLatin1Char(' '), kNbsp) + kNbsp + QStringLiteral("FCFA");
}

// Builds a payment allocated wholly to one line, so its total and its single allocation always
// agree. The id joins line and amount: paye("a", 1000) gives p_a1000, and a second identical call
// would give the same id.
Paiement paye(const char* ligne, qint64 montant) {
    return Paiement{.id = QStringLiteral("p_") + QString::fromUtf8(ligne) + QString::number(montant),
                    .eleveId = QStringLiteral("e1"),
                    .anneeAcademique = QStringLiteral("2024-2025"),
                    .etablissementId = QStringLiteral("etab_1"),
                    .montantTotal = montant,
                    .datePaiement = QDateTime(QDate(2024, 10, 1), QTime(9, 0), Qt::UTC),
                    .encaissePar = QStringLiteral("u1"),
                    .allocations = {AllocationPaiement{QString::fromUtf8(ligne), montant}}};
}

// Moves scholarships and payments into the file; the third constructor argument stays empty, so no
// test here covers it through this helper.
DossierFinancier dossier(const std::vector<LigneCaisse>& lignes, std::vector<Paiement> paiements = {},
                         std::vector<BourseElement> bourses = {}) {
    return DossierFinancier(grilleCaisse(lignes), std::move(bourses), {}, std::move(paiements));
}

class Caisse : public ::testing::Test {
protected:
    // Must stay declared before useClock, which is built from it and, members being destroyed in
    // reverse order, is gone before the clock is.
    async::FixedClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
};

// ---- card ----

TEST_F(Caisse, TheCardRoundsTheShareHalfUpAndKeepsThePartialChipBelowAHundred) {
    struct Cas {
        qint64 du, paye;
        const char* acquitte;
    };
    // 1330 of 2000 is 66.5%, which rounds up to 67. 9960 of 10000 is 99.6% and reads as 100%, yet
    // 40 are still owed, so status and colour must follow the amounts and not the rounded figure.
    // A payment of 0 also counts as partial. The line is given no due date, which keeps lateness
    // out of these cases.
    for (const Cas c :
         {Cas{2000, 1330, "67% acquitté"}, Cas{10000, 9960, "100% acquitté"}, Cas{10000, 0, "0% acquitté"}}) {
        const DossierFinancierCard carte(dossier({{"l1", "Scolarité", c.du}}, {paye("l1", c.paye)}));
        EXPECT_EQ(carte.acquitte(), QString::fromUtf8(c.acquitte)) << c.paye;
        EXPECT_EQ(carte.statut(), "Paiement partiel");
        EXPECT_EQ(carte.couleur(), palette::amber);
    }
}

TEST_F(Caisse, TheAlertLineCountsLateLinesOrNamesTheNextInstalment) {
    // One date on each side of the fixed 1 March 2025: the first makes an unpaid line late, the
    // second makes it the next instalment.
    const QDate passe(2024, 10, 15), futur(2025, 4, 15);
    const DossierFinancierCard une(
        dossier({{"a", "Tranche 1", 1000, passe}, {"b", "Tranche 2", 1000, futur}}));
    EXPECT_EQ(une.alerte(), "1 ligne en retard de paiement");
    EXPECT_EQ(une.couleur(), palette::red);
    EXPECT_EQ(une.statut(), "En retard");
    // Due on 15 October, 15 November and 15 December 2024, all before the fixed day, which brings
    // out the plural wording.
    const DossierFinancierCard trois(dossier({{"a", "T1", 1000, passe},
                                              {"b", "T2", 1000, passe.addMonths(1)},
                                              {"c", "T3", 1000, passe.addMonths(2)}}));
    EXPECT_EQ(trois.alerte(), "3 lignes en retard de paiement");
    // Paying 1000 on "a" clears the only late line, so the alert moves on to the next due date.
    // Net stays at 2000 while the remainder falls to 1000.
    const DossierFinancierCard aucune(
        dossier({{"a", "Tranche 1", 1000, passe}, {"b", "Tranche 2", 1000, futur}}, {paye("a", 1000)}));
    EXPECT_EQ(aucune.alerte(), "Prochaine échéance : Tranche 2 (15/04/2025)");
    EXPECT_TRUE(aucune.aides().isEmpty());
    EXPECT_EQ(aucune.montant("blocNet"), CurrencyFormatter::formatCompact(2000));
    EXPECT_EQ(aucune.montant("blocReste"), CurrencyFormatter::formatCompact(1000));
}

TEST_F(Caisse, AnExemptFileIsBlueAtAHundredAndShowsItsScholarshipChip) {
    // The 100% scholarship covers the whole 50 000 with no payment at all, which separates an
    // exempt file from one settled by paying.
    const DossierFinancierCard carte(
        dossier({{"l1", "Scolarité", 50000}}, {}, {BourseElement{.pourcentage = 100.0}}));
    EXPECT_EQ(carte.couleur(), palette::blue);
    EXPECT_EQ(carte.statut(), "Exonéré");
    EXPECT_EQ(carte.acquitte(), "100% acquitté");
    EXPECT_EQ(carte.aides(), QStringList{QStringLiteral("Bourse : ") + fcfa("50 000")});
}

// ---- line tile ----

TEST_F(Caisse, LineTilesShowStateLatenessSharesAndWhatRemains) {
    // What remains is the amount less scholarship, discount and payments: 30000 - 5000 - 2000 -
    // 3000 = 20000. The tile still shows the gross 30 000 as its amount.
    EtatLigneTarifaire tard{.ligne = {.id = "a",
                                      .libelle = "Tranche 1",
                                      .dateEcheance = QDateTime(QDate(2024, 10, 5), QTime(0, 0))},
                            .montant = 30000,
                            .bourse = 5000,
                            .remise = 2000,
                            .paye = 3000};
    const LigneEtatTile t(tard);
    EXPECT_EQ(t.couleur(), palette::red);
    EXPECT_EQ(t.echeance(), "Échéance : 05/10/2024 — DÉPASSÉE");
    EXPECT_EQ(t.aides(), QStringLiteral("Bourse ") + CurrencyFormatter::formatCompact(5000) +
                             QStringLiteral(" • Remise ") + CurrencyFormatter::formatCompact(2000));
    EXPECT_EQ(t.montant(), fcfa("30 000"));
    EXPECT_FALSE(t.montantBarre());
    EXPECT_EQ(t.reste(), QStringLiteral("Reste : ") + fcfa("20 000"));

    // Same line and same past date, but 23000 paid plus 7000 of aid reaches 30000. With nothing
    // left to pay, the overdue mark and the remainder text disappear and the amount is struck
    // through.
    EtatLigneTarifaire solde = tard;
    solde.paye = 23000;
    const LigneEtatTile s(solde);
    EXPECT_EQ(s.couleur(), kVertSucces);
    EXPECT_EQ(s.echeance(), "Échéance : 05/10/2024");
    EXPECT_TRUE(s.montantBarre());
    EXPECT_EQ(s.reste(), "");

    // With no due date and no aid the matching texts are empty strings, and an unpaid line that is
    // not late is amber.
    const LigneEtatTile avenir(
        EtatLigneTarifaire{.ligne = {.id = "b", .libelle = "Cantine"}, .montant = 8000});
    EXPECT_EQ(avenir.couleur(), palette::amber);
    EXPECT_EQ(avenir.echeance(), "");
    EXPECT_EQ(avenir.aides(), "");
}

// ---- form ----

struct Formulaire {
    // Both callbacks capture this, so the holder must stay where it was built: a copy or move
    // would leave them pointing at the old object. The form is sized and shown so that simulated
    // clicks land on a laid-out widget.
    explicit Formulaire(DossierFinancier d)
        : widget(
              std::move(d), [this](const PaiementFormData& data) { envois.push_back(data); },
              [this] { ++annulations; }, false, std::nullopt) {
        widget.resize(600, 800);
        widget.show();
    }
    QString erreur(ui::TextField* champ) const { return champ->errorText(); }
    // Declared ahead of the two members its callbacks write to, so those do not exist yet while
    // the form is being constructed; a callback fired from its constructor would touch them too
    // early.
    PaiementFormWidget widget;
    std::vector<PaiementFormData> envois;
    int annulations = 0;
};

// Owes 50 000 in total. The dated line is listed second on purpose, so a test can tell allocation
// by due date from allocation in grid order.
DossierFinancier cinquanteMille() {
    return dossier({{"a", "Inscription", 20000}, {"b", "Tranche 1", 30000, QDate(2025, 4, 1)}});
}

TEST_F(Caisse, TheAmountIsCheckedOnSubmitOnly) {
    Formulaire f(cinquanteMille());
    f.widget.champMontant()->edit()->setText(QStringLiteral("0"));
    EXPECT_EQ(f.erreur(f.widget.champMontant()), "") << "not while typing";
    // setText puts "abc" in the field directly, whereas typed letters are dropped, as the preview
    // test shows. 50001 is one above the balance, the smallest amount to be refused as too high.
    const std::vector<std::pair<QString, QString>> cas{
        {"", "Saisir un montant"},
        {"0", "Montant invalide"},
        {"abc", "Montant invalide"},
        {"50001", QStringLiteral("Montant supérieur au reste dû (") + fcfa("50 000") + QStringLiteral(")")},
    };
    for (const auto& [texte, message] : cas) {
        f.widget.champMontant()->edit()->setText(texte);
        QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
        EXPECT_EQ(f.erreur(f.widget.champMontant()), message) << texte.toStdString();
    }
    EXPECT_TRUE(f.envois.empty());
    // Exactly the balance is accepted, so the upper limit is inclusive, and the error left by the
    // previous attempt is cleared.
    f.widget.champMontant()->edit()->setText(QStringLiteral("50000"));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    EXPECT_EQ(f.erreur(f.widget.champMontant()), "");
    ASSERT_EQ(f.envois.size(), 1u);
    EXPECT_EQ(f.envois[0].montant, 50000);
    // The dated line "b" is served first with 30000, then the undated "a" takes the other 20000.
    EXPECT_EQ(f.envois[0].allocations,
              (std::vector<AllocationPaiement>{{QStringLiteral("b"), 30000}, {QStringLiteral("a"), 20000}}));
    EXPECT_EQ(f.envois[0].mode, ModePaiement::especes);
}

TEST_F(Caisse, ThePreviewFollowsTheTypingAndWarnsOfASurplusWithoutPromisingACredit) {
    Formulaire f(cinquanteMille());
    EXPECT_TRUE(f.widget.apercu().isEmpty());
    // The typed x is discarded, leaving 35000: 30000 fill Tranche 1 and the last 5000 go to
    // Inscription.
    QTest::keyClicks(f.widget.champMontant()->edit(), QStringLiteral("35x000"));
    EXPECT_EQ(f.widget.champMontant()->text(), "35000");
    EXPECT_EQ(f.widget.apercu(), (QStringList{QStringLiteral("Tranche 1|") + fcfa("30 000"),
                                              QStringLiteral("Inscription|") + fcfa("5 000")}));
    EXPECT_EQ(f.widget.tropPercu(), "");
    f.widget.champMontant()->edit()->setText(QStringLiteral("50001"));
    EXPECT_EQ(f.widget.tropPercu(), QStringLiteral("Trop-perçu : ") + fcfa("1"));
    EXPECT_EQ(PaiementFormWidget::libelleLigne(f.widget.dossier(), QStringLiteral("b")), "Tranche 1");
    // An id that matches no line of the file is shown as it is, so a label is never blank.
    EXPECT_EQ(PaiementFormWidget::libelleLigne(f.widget.dossier(), QStringLiteral("disparue")), "disparue");
}

TEST_F(Caisse, ANumberTooLongForSixtyFourBitsIsAboveWhatIsOwed) {
    Formulaire f(cinquanteMille());
    // Twenty nines exceed the largest signed 64-bit value, 9223372036854775807. The amount is held
    // at that maximum, so the surplus shown is the maximum less the 50 000 owed. Submitting then
    // reports an amount above the balance, not an invalid one.
    QTest::keyClicks(f.widget.champMontant()->edit(), QStringLiteral("99999999999999999999"));
    EXPECT_EQ(f.widget.apercu(), (QStringList{QStringLiteral("Tranche 1|") + fcfa("30 000"),
                                              QStringLiteral("Inscription|") + fcfa("20 000")}));
    EXPECT_EQ(f.widget.tropPercu(), QStringLiteral("Trop-perçu : ") + fcfa("9 223 372 036 854 725 807"));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    EXPECT_EQ(f.erreur(f.widget.champMontant()),
              QStringLiteral("Montant supérieur au reste dû (") + fcfa("50 000") + QStringLiteral(")"));
    EXPECT_TRUE(f.envois.empty());
}

TEST_F(Caisse, MobileMoneyAsksForAReferenceAndAnEightDigitTelephone) {
    Formulaire f(cinquanteMille());
    // isVisibleTo asks whether the field would show if the form did, so the answer does not depend
    // on the window's own state.
    EXPECT_FALSE(f.widget.champReference()->isVisibleTo(&f.widget));
    QTest::mouseClick(f.widget.puceMode(ModePaiement::airtelMoney), Qt::LeftButton);
    EXPECT_EQ(f.widget.mode(), ModePaiement::airtelMoney);
    EXPECT_TRUE(f.widget.champReference()->isVisibleTo(&f.widget));
    EXPECT_TRUE(f.widget.champTelephone()->isVisibleTo(&f.widget));
    // A valid amount leaves only the reference and the telephone to hold the submission back.
    f.widget.champMontant()->edit()->setText(QStringLiteral("1000"));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    EXPECT_EQ(f.erreur(f.widget.champReference()), "Référence obligatoire pour ce mode");
    EXPECT_EQ(f.erreur(f.widget.champTelephone()), "Téléphone obligatoire pour Mobile Money");
    QTest::keyClicks(f.widget.champTelephone()->edit(), QStringLiteral("9012345"));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    EXPECT_EQ(f.erreur(f.widget.champTelephone()), "Doit contenir exactement 8 chiffres");
    // Seven digits are already there, so the 6 completes the number and the 7, a ninth digit, is
    // refused: 9012345 becomes 90123456.
    QTest::keyClicks(f.widget.champTelephone()->edit(), QStringLiteral("67"));
    EXPECT_EQ(f.widget.champTelephone()->text(), "90123456");
    QTest::keyClicks(f.widget.champReference()->edit(), QStringLiteral(" MP42 "));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    ASSERT_EQ(f.envois.size(), 1u);
    EXPECT_EQ(f.envois[0].reference, "MP42");
    EXPECT_EQ(f.envois[0].telephone, "90123456");
}

TEST_F(Caisse, WhatWasTypedUnderAnotherModeIsNotSent) {
    Formulaire f(cinquanteMille());
    QTest::mouseClick(f.widget.puceMode(ModePaiement::airtelMoney), Qt::LeftButton);
    QTest::keyClicks(f.widget.champReference()->edit(), QStringLiteral("MP42"));
    QTest::keyClicks(f.widget.champTelephone()->edit(), QStringLiteral("90123456"));
    // Going back to cash hides the fields but keeps their text. The submission must therefore
    // blank reference and telephone according to the current mode, not according to what the
    // fields contain.
    QTest::mouseClick(f.widget.puceMode(ModePaiement::especes), Qt::LeftButton);
    EXPECT_FALSE(f.widget.champReference()->isVisibleTo(&f.widget));
    EXPECT_EQ(f.widget.champReference()->text(), "MP42");
    f.widget.champMontant()->edit()->setText(QStringLiteral("1000"));
    f.widget.champObservations()->setPlainText(QStringLiteral("  Reliquat  "));
    QTest::mouseClick(f.widget.boutonEncaisser(), Qt::LeftButton);
    ASSERT_EQ(f.envois.size(), 1u);
    EXPECT_EQ(f.envois[0].reference, "");
    EXPECT_EQ(f.envois[0].telephone, "");
    EXPECT_EQ(f.envois[0].observations, "Reliquat");
}

TEST_F(Caisse, SettleAllWritesTheBalanceAndIsAbsentWhenNothingIsOwed) {
    Formulaire f(dossier({{"a", "Scolarité", 100000}}));
    EXPECT_EQ(f.widget.solde(), fcfa("100 000"));
    ASSERT_TRUE(f.widget.boutonSolderTout()->isVisibleTo(&f.widget));
    QTest::mouseClick(f.widget.boutonSolderTout(), Qt::LeftButton);
    // The field receives bare digits without separators, the form in which an amount is typed.
    EXPECT_EQ(f.widget.champMontant()->text(), "100000");
    EXPECT_EQ(f.widget.montant(), 100000);

    // Optional lines lie outside the balance.
    Formulaire zero(
        dossier({{"a", "Scolarité", 1000}, {"o", "Cantine", 500, std::nullopt, false}}, {paye("a", 1000)}));
    // 1000 owed less 1000 paid gives 0, even with the 500 of the second line unpaid, and the
    // button is then hidden.
    EXPECT_EQ(zero.widget.solde(), fcfa("0"));
    EXPECT_FALSE(zero.widget.boutonSolderTout()->isVisibleTo(&zero.widget));
}

TEST_F(Caisse, TheFormKeepsWhatWasTypedAcrossANewFileAndShowsTheServiceFieldErrors) {
    Formulaire f(cinquanteMille());
    QTest::mouseClick(f.widget.puceMode(ModePaiement::amanata), Qt::LeftButton);
    f.widget.champMontant()->edit()->setText(QStringLiteral("1500"));
    // Swapping the file recomputes the balance, 20000 - 5000 = 15000, but must leave the entry in
    // progress alone.
    f.widget.setDossier(dossier({{"a", "Inscription", 20000}}, {paye("a", 5000)}));
    EXPECT_EQ(f.widget.champMontant()->text(), "1500");
    EXPECT_EQ(f.widget.mode(), ModePaiement::amanata);
    EXPECT_EQ(f.widget.solde(), fcfa("15 000"));

    // Errors are routed by key: montantTotal lands on the amount field and mode has its own error
    // text.
    f.widget.setFieldErrors(FieldErrors{{QStringLiteral("montantTotal"), QStringLiteral("Trop tard")},
                                        {QStringLiteral("mode"), QStringLiteral("Mode fermé")}});
    EXPECT_EQ(f.erreur(f.widget.champMontant()), "Trop tard");
    EXPECT_EQ(f.widget.erreurMode(), "Mode fermé");
    f.widget.setEnCours(true);
    EXPECT_EQ(f.widget.boutonEncaisser()->text(), "Enregistrement...");
    EXPECT_FALSE(f.widget.boutonEncaisser()->isEnabled());
    EXPECT_FALSE(f.widget.boutonAnnuler()->isEnabled());
    // The busy state has to be lifted first, because a disabled button ignores the click and the
    // cancellation would not be counted.
    f.widget.setEnCours(false);
    QTest::mouseClick(f.widget.boutonAnnuler(), Qt::LeftButton);
    EXPECT_EQ(f.annulations, 1);
}

TEST_F(Caisse, AFileWithNothingOpenStopsAtTheRedMessage) {
    QWidget fenetre;
    fenetre.resize(700, 900);
    std::vector<PaiementFormData> envois;
    // The window is the Qt parent and deletes the form, hence the bare pointer. It is also where
    // the snack bar is looked up below.
    auto* w = new PaiementFormWidget(
        dossier({{"a", "Scolarité", 1000}}, {paye("a", 1000)}),
        [&](const PaiementFormData& d) { envois.push_back(d); }, {}, false, std::nullopt, &fenetre);
    fenetre.show();
    // 500 exceeds the zero balance, yet the expected outcome is the message about a settled file,
    // shown in the snack bar with nothing sent.
    w->champMontant()->edit()->setText(QStringLiteral("500"));
    w->soumettre();
    EXPECT_TRUE(envois.empty());
    auto* s = ui::currentSnackBar(&fenetre);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(), "Aucune ligne à payer — le dossier semble entièrement soldé.");
    EXPECT_EQ(s->kind(), ui::SnackBarKind::Error);
}

} // namespace
