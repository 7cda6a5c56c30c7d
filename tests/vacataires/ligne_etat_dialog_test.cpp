// The statement line dialog, offscreen against the stand-in service.

#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/ligne_etat_dialog.h"
#include "framework/ui/busy_button.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Amounts in the preview are grouped with U+00A0, so an expected string typed with plain spaces
// would not compare equal.
const QString nbsp(QChar(0x00A0));

// Holds one statement and one line of it as plain members. A test changes them first and then
// calls ouvrir(), so each dialog starts from exactly the figures the test wrote.
class LigneDialog : public ScopeFixture {
protected:
    // The clock and the GET reply are set before demarrer(), so anything read at start-up already
    // finds them. A clock in March 2026 goes with the statement of the month before, 2026-02.
    LigneDialog()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        server.on("GET", "/vacataires/etat-mensuel", Reply::json({{"moisPaie", "2026-02"}}));
        demarrer(utilisateur("u1"));
        etat.moisPaie = QStringLiteral("2026-02");
        // Three columns, so the heures, taux and montants of a line are indexed 0 to 2 in this
        // same order.
        etat.colonnes = {QStringLiteral("LES PALMIERS"), QStringLiteral("ANNEXE"), QStringLiteral("AUTRES")};
        ligne.contratId = QStringLiteral("c1");
        ligne.nomComplet = QStringLiteral("Awa Diallo");
        // Most expected amounts come from this rate: a site with no rate of its own is shown with
        // 2500, so 8 hours give 20000.
        ligne.tauxContratFcfa = 2500;
    }

    std::unique_ptr<LigneEtatDialog> ouvrir() { return std::make_unique<LigneEtatDialog>(*scope, etat, ligne); }

    // Waits until exactly one PUT has been counted, then returns the first entry of its "lignes".
    // If none arrived it returns an empty Json, so the caller's comparison fails instead of back()
    // being called on an empty list. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    Json envoi() {
        EXPECT_TRUE(spinUntil([&] { return server.count("PUT", "/vacataires/etat-mensuel") == 1; }));
        const auto r = server.requestsTo("PUT", "/vacataires/etat-mensuel");
        return r.empty() ? Json() : Json::parse(r.back().body.toStdString())["lignes"][0];
    }

    EtatVacation etat;
    LigneEtatVacation ligne;
};

TEST_F(LigneDialog, FieldsAreFilledOnceFromTheLine) {
    ligne.discipline = QStringLiteral("Anatomie");
    ligne.heures = {7.5, 0, 2};
    ligne.taux = {3000, 0, 0};
    // 7.5 × 3000 would be 22500, so reading back 22000 proves that opening the dialog computes
    // nothing.
    ligne.montants = {22000, 0, 5000};
    ligne.tauxIsbPourcent = 2.5;
    ligne.avances = 1000;
    auto d = ouvrir();
    EXPECT_EQ(d->heures(0)->text(), QStringLiteral("7,5"));
    EXPECT_EQ(d->heures(1)->text(), QString());
    EXPECT_EQ(d->taux(0)->text(), QStringLiteral("3000"));
    EXPECT_EQ(d->taux(1)->text(), QStringLiteral("2500")); // the contract's rate
    // The line's own amounts stand, even where hours × rate differ.
    EXPECT_EQ(d->montant(0)->text(), QStringLiteral("22000"));
    EXPECT_EQ(d->montant(2)->text(), QStringLiteral("5000"));
    EXPECT_EQ(d->isb()->text(), QStringLiteral("2,5"));
    EXPECT_EQ(d->autres()->text(), QString());
    // These buttons are null when they do not apply, not just hidden. The tests that need them set
    // saisie for the removal and heuresSeances for the takeover, so code using either pointer must
    // check it first.
    EXPECT_EQ(d->boutonRetirer(), nullptr);
    EXPECT_EQ(d->boutonReprendre(), nullptr);

    // With neither a site rate nor a contract rate the field shows "0", whereas zero hours show as
    // blank.
    ligne.tauxContratFcfa = 0;
    EXPECT_EQ(ouvrir()->taux(1)->text(), QStringLiteral("0"));
}

TEST_F(LigneDialog, SiteAmountFollowsHoursAndRateButAHandTypedOneStands) {
    auto d = ouvrir();
    d->heures(1)->setText(QStringLiteral("8"));
    EXPECT_EQ(d->montant(1)->text(), QStringLiteral("20000"));
    d->montant(1)->setText(QStringLiteral("21000"));
    // Neither the ISB nor the hours of another site may recompute site 1, so its typed 21000 has
    // to survive both edits.
    d->isb()->setText(QStringLiteral("0"));
    d->heures(0)->setText(QStringLiteral("1"));
    EXPECT_EQ(d->montant(1)->text(), QStringLiteral("21000"));
    // Editing the site's own rate does replace the typed amount: 8 × 2000 = 16000.
    d->taux(1)->setText(QStringLiteral("2000"));
    EXPECT_EQ(d->montant(1)->text(), QStringLiteral("16000"));

    // 7.5 × 2333 = 17497.5, which is rounded up to 17498. The hours are typed with a point and
    // then with a comma, and both must give the same amount.
    d->taux(2)->setText(QStringLiteral("2333"));
    d->heures(2)->setText(QStringLiteral("7.5"));
    EXPECT_EQ(d->montant(2)->text(), QStringLiteral("17498"));
    d->heures(2)->setText(QStringLiteral("7,5"));
    EXPECT_EQ(d->montant(2)->text(), QStringLiteral("17498"));
    // Two commas make the hours unreadable; they count as zero and the amount goes blank rather
    // than keeping 17498.
    d->heures(2)->setText(QStringLiteral("1,5,2"));
    EXPECT_EQ(d->montant(2)->text(), QString());
}

TEST_F(LigneDialog, PreviewOfGrossIsbAndNet) {
    struct Cas {
        const char* montant;
        const char* isb;
        const char* avances;
        const char* attendu;
        bool rouge;
    };
    // ISB is rounded to a whole franc before it is subtracted: 2 % of 12345 is 246.9, so 247 is
    // withheld and 12098 is left. A blank ISB drops its part of the first line. In the last row
    // 10000 − 15000 = −5000, the one case where the negative flag is expected.
    const std::vector<Cas> cas{
        {"100000", "2", "", "Brut 100~000~FCFA − ISB 2~000~FCFA\nNet à payer : 98~000~FCFA", false},
        {"100000", "", "", "Brut 100~000~FCFA\nNet à payer : 100~000~FCFA", false},
        {"12345", "2", "", "Brut 12~345~FCFA − ISB 247~FCFA\nNet à payer : 12~098~FCFA", false},
        {"125000", "2,5", "", "Brut 125~000~FCFA − ISB 3~125~FCFA\nNet à payer : 121~875~FCFA", false},
        {"10000", "", "15000", "Brut 10~000~FCFA\nNet à payer : -5~000~FCFA", true},
    };
    auto d = ouvrir();
    // One dialog serves all the rows, so each pass writes all three fields, blanks included;
    // otherwise a figure from the previous row would leak into the next.
    for (const Cas& c : cas) {
        d->montant(0)->setText(QString::fromUtf8(c.montant));
        d->isb()->setText(QString::fromUtf8(c.isb));
        d->avances()->setText(QString::fromUtf8(c.avances));
        // "~" stands for the no-break space of the amounts; "−" is U+2212.
        const QString attendu = QString::fromUtf8(c.attendu).replace(QLatin1Char('~'), nbsp);
        EXPECT_EQ(d->apercu()->text(), attendu) << c.montant << " " << c.isb;
        EXPECT_EQ(d->apercuNegatif(), c.rouge) << c.montant;
    }
    // A negative net is still sent.
    d->boutonEnregistrer()->click();
    // The fields still hold the last row of the loop, hence 15000.
    EXPECT_EQ(envoi()["avancesFcfa"], 15000);
}

TEST_F(LigneDialog, FiguresBeyondSixtyFourBitsCountAsZero) {
    auto d = ouvrir();
    // This is the largest signed 64-bit value, so the rate itself can be read; it is the product
    // with the hours that no longer fits, and the amount is left blank.
    d->taux(0)->setText(QStringLiteral("9223372036854775807"));
    d->heures(0)->setText(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(d->montant(0)->text(), QString());
    // Each amount fits on its own but their sum does not, so the gross falls back to 0 instead of
    // wrapping to a negative number.
    for (int i = 0; i < 3; ++i)
        d->montant(i)->setText(QStringLiteral("9223372036854775807"));
    EXPECT_TRUE(d->apercu()->text().startsWith(QStringLiteral("Brut 0") + nbsp + QStringLiteral("FCFA\n")))
        << d->apercu()->text().toStdString();
    // With one site left the gross fits again, but 99999 % of it does not. The ISB then counts as
    // zero and disappears from the preview, as it does for a blank rate.
    d->montant(1)->setText({});
    d->montant(2)->setText({});
    d->isb()->setText(QStringLiteral("99999"));
    d->avances()->setText(QStringLiteral("9223372036854775807"));
    EXPECT_FALSE(d->apercu()->text().contains(QStringLiteral("ISB")));
    EXPECT_EQ(LigneEtatDialog::_lireEntier(QStringLiteral("99999999999999999999")), 0);
    EXPECT_EQ(LigneEtatDialog::_lireEntier(QStringLiteral("12 500")), 12500);
    // In a whole-number field the point is skipped like the space in "12 500", so "1.5" reads as
    // 15 and not as 1.
    EXPECT_EQ(LigneEtatDialog::_lireEntier(QStringLiteral("1.5")), 15);
    for (const char* illisible : {"NaN", "inf", "1e1", "1,5,2", ""})
        EXPECT_EQ(LigneEtatDialog::_lireHeures(QString::fromLatin1(illisible)), 0) << illisible;
}

TEST_F(LigneDialog, ReprendreWritesTheRecordedHoursOnTheFirstSiteOnly) {
    ligne.heuresSeances = 12.5;
    // Site 1 has hours but no amount. After the click it must still have none, although 3 × 2500
    // would be 7500, because only site 0 is written: 12.5 × 2500 = 31250.
    ligne.heures = {0, 3, 0};
    auto d = ouvrir();
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("seances"))->text(),
              QStringLiteral("Séances saisies par l'enseignant ce mois : 12,5 h"));
    d->boutonReprendre()->click();
    EXPECT_EQ(d->heures(0)->text(), QStringLiteral("12,5"));
    EXPECT_EQ(d->montant(0)->text(), QStringLiteral("31250"));
    EXPECT_EQ(d->heures(1)->text(), QStringLiteral("3"));
    EXPECT_EQ(d->montant(1)->text(), QString());
}

TEST_F(LigneDialog, RemovingSendsZerosWithRatesDisciplineAndMotiveAsTheyStand) {
    server.on("PUT", "/vacataires/etat-mensuel", Reply::json({{"enregistrees", 0}}));
    // The removal button exists only for a line marked as entered.
    ligne.saisie = true;
    ligne.discipline = QStringLiteral("Anatomie");
    ligne.heures = {4, 0, 0};
    ligne.taux = {3000, 0, 0};
    ligne.montants = {12000, 0, 0};
    ligne.tauxIsbPourcent = 2;
    ligne.avances = 500;
    ligne.autresRetenues = 700;
    ligne.autresRetenuesLibelle = QStringLiteral("Trop-perçu");
    auto d = ouvrir();
    ASSERT_NE(d->boutonRetirer(), nullptr);
    d->boutonRetirer()->click();
    // Checked straight after the click, before any waiting: the three buttons are disabled while
    // the request is under way, so a second click cannot send another PUT.
    EXPECT_FALSE(d->boutonRetirer()->isEnabled());
    EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
    EXPECT_FALSE(d->boutonEnregistrer()->isEnabled());
    // Hours, amounts, ISB, advances and other deductions go out as zero. The rates are those shown
    // in the fields, so sites 1 and 2 send the contract's 2500 although the line itself held 0 for
    // them.
    EXPECT_EQ(envoi(), Json({{"contratId", "c1"},
                             {"heures", {0.0, 0.0, 0.0}},
                             {"taux", {3000, 2500, 2500}},
                             {"montants", {0, 0, 0}},
                             {"discipline", "Anatomie"},
                             {"tauxIsbPourcent", 0.0},
                             {"avancesFcfa", 0},
                             {"autresRetenuesFcfa", 0},
                             {"autresRetenuesLibelle", "Trop-perçu"}}));
    // The dialog is accepted only once the reply has been handled, which comes after the request
    // envoi() waited for.
    ASSERT_TRUE(spinUntil([&] { return d->result() == QDialog::Accepted; }));
}

TEST_F(LigneDialog, AFailureKeepsTheInputAndReenablesTheButtons) {
    server.on("PUT", "/vacataires/etat-mensuel", Reply::json(409, {{"message", "État clôturé : rouvrez-le d'abord."}}));
    // Needed for the removal button to exist, since its state is checked at the end.
    ligne.saisie = true;
    auto d = ouvrir();
    d->heures(0)->setText(QStringLiteral("6"));
    d->boutonEnregistrer()->click();
    const Json corps = envoi();
    EXPECT_EQ(corps["heures"], Json({6.0, 0.0, 0.0}));
    EXPECT_EQ(corps["montants"], Json({15000, 0, 0}));
    // The server has the request before the dialog has the reply, so the error text needs a wait
    // of its own.
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), QStringLiteral("État clôturé : rouvrez-le d'abord."));
    EXPECT_EQ(d->heures(0)->text(), QStringLiteral("6"));
    EXPECT_TRUE(d->boutonEnregistrer()->isEnabled());
    EXPECT_TRUE(d->boutonRetirer()->isEnabled());
    EXPECT_TRUE(d->boutonAnnuler()->isEnabled());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

} // namespace
