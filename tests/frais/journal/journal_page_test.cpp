// The cash journal page offscreen over a temporary store, the stand-in web service and a fixed
// clock (3 March 2025, 10:00 local time).

#include "core/utils/currency_formatter.h"
#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/annulation_paiement_dialog.h"
#include "features/frais/journal/presentation/widgets/journal_widgets.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/ui/date_range_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "support/app_scope.h"
#include "support/fake_frais_repository.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Without a time specification QDateTime uses local time, the same basis as the day bounds the
// tests compare with.
const QDateTime kMaintenant(QDate(2025, 3, 3), QTime(10, 0));

// By default the payment is dated an hour before the fixed time, at 09:00, and so falls within
// today's range. The receipt number is "R-" plus the id, which is how the tests recognise rows,
// and the single allocation carries the whole amount.
Paiement unPaiement(const QString& id, ModePaiement mode, StatutPaiement statut, qint64 montant,
                    const QDateTime& quand = kMaintenant.addSecs(-3600)) {
    Paiement p;
    p.id = id;
    p.numeroRecu = QStringLiteral("R-") + id;
    p.eleveId = QStringLiteral("e1");
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.etablissementId = QStringLiteral("etab_1");
    p.montantTotal = montant;
    p.mode = mode;
    p.statut = statut;
    p.datePaiement = quand;
    p.encaissePar = QStringLiteral("u1");
    p.allocations = {AllocationPaiement{QStringLiteral("l1"), montant}};
    return p;
}

class JournalPage : public AppScopeFixture {
protected:
    // The fixed time goes to the base so that the end of today's filter can be compared to the
    // second.
    JournalPage()
        : AppScopeFixture({}, kMaintenant) {}

    // Writes straight to the local store, without the service and without reloading the list, so
    // the tests call it before opening the page.
    void stocker(const Paiement& p) { run(read(fraisLocalDataSourceProvider)->cacherPaiement(p)); }
    FiltrePaiements filtre() { return read(filtrePaiementsProvider); }
    void definir(FiltrePaiements f) { scope->read(filtrePaiementsProvider.notifier()).definir(std::move(f)); }

    // The order of the waits matters: a list loaded before the day's filter is in place could
    // belong to the earlier filter. The caller owns the page, and as a local of the test body it
    // is destroyed before the fixture's scope.
    std::unique_ptr<JournalCaissePage> ouvrir() {
        auto page = std::make_unique<JournalCaissePage>(*scope);
        page->resize(1000, 700);
        page->show();
        EXPECT_TRUE(
            spinUntil([&] { return filtre() == FiltrePaiements(JournalCaissePage::filtreDuJour()); }));
        EXPECT_TRUE(attendreListe(*page));
        return page;
    }
    // A provider that reloads can still hold its previous value, so having a value is not enough:
    // the load must be over, and the page must also have left its loading state.
    bool attendreListe(JournalCaissePage& page) {
        return spinUntil([&] {
            const auto v = read(paiementsListeProvider);
            return v.hasValue() && !v.isLoading() && page.etatCorps() != QLatin1String("chargement");
        });
    }
    // Receipt numbers in the order of the model's rows.
    static QStringList numeros(JournalCaissePage& page) {
        QStringList out;
        for (int r = 0; r < page.modele()->rowCount(); ++r)
            out << page.modele()->paiement(r).numeroRecu;
        return out;
    }
    // Flattens each item to "label=value", with "/caption" added when there is one, so a whole bar
    // compares as a list, for example "Annulés=1".
    static QStringList figures(JournalCaissePage& page) {
        QStringList out;
        for (StatItem* item : page.barreStats()->items())
            out << item->label() + "=" + item->value() +
                       (item->caption().isEmpty() ? "" : "/" + item->caption());
        return out;
    }
};

TEST_F(JournalPage, OpeningShowsTodayWhateverFilterWasSetBefore) {
    // Dated 2 March at 10:00, so only the date keeps it out of today's list.
    stocker(unPaiement("hier", ModePaiement::especes, StatutPaiement::valide, 1000, kMaintenant.addDays(-1)));
    stocker(unPaiement("ajd", ModePaiement::cheque, StatutPaiement::enregistre, 2000));
    FiltrePaiements ancien;
    ancien.mode = ModePaiement::virement;
    // From 1 to 11 February, and for transfers only: neither stored payment matches, so a list
    // that kept this filter would be empty.
    ancien.dateDebut = kMaintenant.addDays(-30);
    ancien.dateFin = kMaintenant.addDays(-20);
    definir(ancien);

    auto page = ouvrir();
    const FiltrePaiements f = filtre();
    EXPECT_EQ(f.dateDebut, QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
    // Today's range ends at the current time, whereas a range chosen by hand ends at 23:59:59.
    EXPECT_EQ(f.dateFin, kMaintenant);
    EXPECT_FALSE(f.mode);
    EXPECT_FALSE(f.statut);
    EXPECT_EQ(page->boutonPlage()->text(), "03/03/2025");
    EXPECT_EQ(numeros(*page), QStringList{"R-ajd"});
    EXPECT_EQ(page->etatCorps(), "liste");
    EXPECT_EQ(page->filtreMode()->combo()->currentText(), "Tous");
    EXPECT_EQ(page->boutonImprimer()->toolTip(), "Rapport de caisse PDF");
}

// The label needs both bounds. With only a start it still reads "Toutes dates"; with both on one
// day it shows that day once; otherwise it shows the two dates with an arrow.
TEST_F(JournalPage, TheRangeLabelFollowsTheFilter) {
    FiltrePaiements f;
    EXPECT_EQ(JournalCaissePage::libellePlage(f), "Toutes dates");
    f.dateDebut = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    EXPECT_EQ(JournalCaissePage::libellePlage(f), "Toutes dates");
    f.dateFin = QDateTime(QDate(2025, 3, 1), QTime(23, 59, 59));
    EXPECT_EQ(JournalCaissePage::libellePlage(f), "01/03/2025");
    f.dateFin = QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59));
    EXPECT_EQ(JournalCaissePage::libellePlage(f), "01/03/2025 → 15/03/2025");
}

TEST_F(JournalPage, AChosenRangeEndsAtTheLastSecondAndKeepsModeAndStatus) {
    auto page = ouvrir();
    // The dates are not named, so they stay as they were; the picker's initial range below
    // confirms it.
    definir(filtre().copyWith({.mode = ModePaiement::especes, .statut = StatutPaiement::valide}));

    page->boutonPlage()->click();
    auto* picker = page->findChild<ui::DateRangePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    // Tomorrow by the fixed clock, 3 March plus one day.
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2025, 3, 4));
    EXPECT_EQ(picker->range(), (ui::DateRange{QDate(2025, 3, 3), QDate(2025, 3, 3)}));
    picker->pickDay(QDate(2025, 3, 1));
    // The first day picked starts a new range, and it cannot be confirmed until a second day
    // closes it.
    EXPECT_FALSE(picker->okButton()->isEnabled());
    picker->pickDay(QDate(2025, 3, 5)); // beyond tomorrow: ignored
    // The refused day left the range open, so this pick is the one that closes it.
    picker->pickDay(QDate(2025, 3, 4));
    EXPECT_EQ(picker->rangeText(), "01/03/2025 → 04/03/2025");
    picker->okButton()->click();
    drainEvents();

    FiltrePaiements f = filtre();
    EXPECT_EQ(f.dateDebut, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    // The end is moved to the last second of the chosen day, so payments taken during that day are
    // included.
    EXPECT_EQ(f.dateFin, QDateTime(QDate(2025, 3, 4), QTime(23, 59, 59)));
    EXPECT_EQ(f.mode, ModePaiement::especes);
    EXPECT_EQ(f.statut, StatutPaiement::valide);
    ASSERT_TRUE(spinUntil([&] { return page->boutonPlage()->text() == "01/03/2025 → 04/03/2025"; }));

    // 15 March lies beyond the picker's last day: that limit belongs to the dialog, and
    // appliquerPlage takes the range as given.
    page->appliquerPlage({QDate(2025, 3, 1), QDate(2025, 3, 15)});
    f = filtre();
    EXPECT_EQ(f.dateFin, QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59)));
    EXPECT_EQ(f.mode, ModePaiement::especes);
    ASSERT_TRUE(spinUntil([&] { return page->boutonPlage()->text() == "01/03/2025 → 15/03/2025"; }));

    // A cancelled picker changes nothing.
    page->boutonPlage()->click();
    // The dialog is looked up again because the earlier pointer may no longer be valid once that
    // dialog was closed.
    picker = page->findChild<ui::DateRangePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    picker->pickDay(QDate(2025, 2, 1));
    picker->cancelButton()->click();
    drainEvents();
    // f still holds the filter after appliquerPlage, so neither the day picked nor the cancel has
    // altered any of it.
    EXPECT_EQ(filtre(), f);
}

TEST_F(JournalPage, TousClearsOneCriterionAndResetBringsBackToday) {
    auto page = ouvrir();
    page->appliquerPlage({QDate(2025, 3, 1), QDate(2025, 3, 2)});
    // QComboBox emits activated for a user's choice and not for a change made by code, so the test
    // emits it itself. The entry is found by its text, independent of its position.
    emit page->filtreMode()->combo()->activated(page->filtreMode()->combo()->findText("Chèque"));
    emit page->filtreStatut()->combo()->activated(page->filtreStatut()->combo()->findText("Annulé"));
    FiltrePaiements f = filtre();
    EXPECT_EQ(f.mode, ModePaiement::cheque);
    EXPECT_EQ(f.statut, StatutPaiement::annule);

    // Entry 0 is "Tous": it removes this one criterion, while the status and the dates stay as
    // they were.
    emit page->filtreMode()->combo()->activated(0);
    f = filtre();
    EXPECT_FALSE(f.mode);
    EXPECT_EQ(f.statut, StatutPaiement::annule);
    EXPECT_EQ(f.dateDebut, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_EQ(f.dateFin, QDateTime(QDate(2025, 3, 2), QTime(23, 59, 59)));
    emit page->filtreStatut()->combo()->activated(0);
    EXPECT_FALSE(filtre().statut);
    EXPECT_EQ(filtre().dateDebut, f.dateDebut);

    // Unlike "Tous", the reset replaces the whole filter, the chosen dates included.
    page->boutonReinitialiser()->click();
    EXPECT_EQ(filtre(), JournalCaissePage::filtreDuJour());
    ASSERT_TRUE(spinUntil([&] { return page->boutonPlage()->text() == "03/03/2025"; }));
}

// Recorded and validated payments make the sums: 10000 + 5000 + 20000 = 35000. The cancelled 7000
// and the refunded 3000 are left out, yet the caption counts all five rows. Cash is therefore
// 10000 without the refunded payment, and transfers 5000 without the cancelled one.
TEST_F(JournalPage, TheBarSumsTheListedPayments) {
    stocker(unPaiement("a", ModePaiement::especes, StatutPaiement::valide, 10000));
    stocker(unPaiement("b", ModePaiement::nitaTransfert, StatutPaiement::enregistre, 5000));
    stocker(unPaiement("c", ModePaiement::cheque, StatutPaiement::valide, 20000));
    stocker(unPaiement("d", ModePaiement::airtelMoney, StatutPaiement::annule, 7000));
    stocker(unPaiement("e", ModePaiement::especes, StatutPaiement::rembourse, 3000));
    auto page = ouvrir();
    ASSERT_NE(page->barreStats(), nullptr);
    using C = CurrencyFormatter;
    EXPECT_EQ(figures(*page), (QStringList{"Total=" + C::formatCompact(35000) + "/5 paiements",
                                           "Espèces=" + C::formatCompact(10000),
                                           "Transferts=" + C::formatCompact(5000), "Annulés=1"}));

    emit page->filtreStatut()->combo()->activated(page->filtreStatut()->combo()->findText("Validé"));
    // The filter changes at once but the list is read again afterwards, so the row count is
    // awaited before the bar is read.
    ASSERT_TRUE(spinUntil([&] { return page->modele()->rowCount() == 2; }));
    // "a" and "c" remain, 10000 + 20000. With no cancelled payment in the list, the "Annulés" item
    // is gone rather than shown as zero.
    EXPECT_EQ(figures(*page),
              (QStringList{"Total=" + C::formatCompact(30000) + "/2 paiements",
                           "Espèces=" + C::formatCompact(10000), "Transferts=" + C::formatCompact(0)}));
    // The criteria add up: the status is still "Validé", so only the cheque of 20000 is left, and
    // the caption turns singular.
    emit page->filtreMode()->combo()->activated(page->filtreMode()->combo()->findText("Chèque"));
    ASSERT_TRUE(spinUntil([&] { return page->modele()->rowCount() == 1; }));
    EXPECT_EQ(figures(*page).front(), "Total=" + C::formatCompact(20000) + "/1 paiement");

    emit page->filtreMode()->combo()->activated(page->filtreMode()->combo()->findText("Virement"));
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "vide"; }));
    // An empty list keeps its bar, with a zero total and the singular form for 0.
    EXPECT_EQ(figures(*page).front(), "Total=" + C::formatCompact(0) + "/0 paiement");
}

// Only a recorded payment can be validated, and a cancelled one can no longer be cancelled.
// Viewing the student's file is offered in every status.
TEST_F(JournalPage, TheMenuOfATileFollowsTheStatus) {
    using A = std::vector<QString>;
    auto valeurs = [](StatutPaiement s) {
        A out;
        for (const ActionPaiement& a : actionsPaiement(s))
            out.push_back(a.libelle);
        return out;
    };
    EXPECT_EQ(valeurs(StatutPaiement::enregistre), (A{"Valider", "Annuler", "Voir le dossier"}));
    EXPECT_EQ(valeurs(StatutPaiement::valide), (A{"Annuler", "Voir le dossier"}));
    EXPECT_EQ(valeurs(StatutPaiement::rembourse), (A{"Annuler", "Voir le dossier"}));
    EXPECT_EQ(valeurs(StatutPaiement::annule), (A{"Voir le dossier"}));

    stocker(unPaiement("a", ModePaiement::especes, StatutPaiement::annule, 1000));
    auto page = ouvrir();
    QMenu* menu = page->menuPaiement(0);
    // The same rule checked through the page's real menu for row 0.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Voir le dossier");
    // The label is for the reader; the action's data holds the key, of the kind executerAction
    // takes.
    EXPECT_EQ(menu->actions()[0]->data().toString(), "voir_eleve");
}

TEST_F(JournalPage, TheDetailLineShowsAReferenceOnlyWhenThereIsOne) {
    Paiement p = unPaiement("a", ModePaiement::airtelMoney, StatutPaiement::valide, 1000,
                            QDateTime(QDate(2025, 3, 3), QTime(9, 5)));
    EXPECT_EQ(ligneDetailPaiement(p), "Airtel Money • 03/03 09:05");
    // A reference that is present but empty is treated as none, so no bare "Réf" ends the line.
    p.referenceTransaction = QString();
    EXPECT_EQ(ligneDetailPaiement(p), "Airtel Money • 03/03 09:05");
    p.referenceTransaction = QStringLiteral("TX-9");
    EXPECT_EQ(ligneDetailPaiement(p), "Airtel Money • 03/03 09:05 • Réf TX-9");
}

TEST_F(JournalPage, ValidatingFromATileReloadsTheListAndSaysSo) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    // Signing in comes first because the validation carries the user's id; without a signed-in
    // user the action does nothing.
    signInAs(userJson("u9", "awa@ecole.ne"));
    server.on("POST", "/frais/paiements/p1/valider", Reply::json(200, {{"id", "p1"}, {"statut", "valide"}}));
    auto page = ouvrir();
    page->executerAction(0, QStringLiteral("valider"));
    // The message and the reloaded list are awaited separately, as neither is assumed to come
    // first.
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), "Paiement validé");
    EXPECT_EQ(ui::currentSnackBar(page.get())->kind(), ui::SnackBarKind::Success);
    ASSERT_TRUE(spinUntil([&] {
        return page->modele()->rowCount() == 1 &&
               page->modele()->paiement(0).statut == StatutPaiement::valide;
    }));
    // The service's answer above holds only the id and the status, so the validator's id shown
    // here was not taken from it.
    EXPECT_EQ(page->modele()->paiement(0).validePar, QStringLiteral("u9"));
    EXPECT_EQ(server.requestsTo("POST", "/frais/paiements/p1/valider").front().json(),
              Json({{"validePar", "u9"}}));
}

// While a payment's validation is under way, its menu no longer offers "Valider", nor does a second
// press send or queue another: the list may still show it recorded until the service answers.
TEST_F(JournalPage, AValidationUnderWayIsNotOfferedAgain) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    signInAs(userJson("u9", "awa@ecole.ne"));
    // Holds the answer back until release, which freezes the moment between sending the validation
    // and learning its outcome.
    auto porte = std::make_shared<AnswerGate>();
    server.on("POST", "/frais/paiements/p1/valider",
              Reply::json(200, {{"id", "p1"}, {"statut", "valide"}}).heldBy(porte));
    auto page = ouvrir();
    // The menu is asked for again at each call, so the keys reflect the state at that moment.
    const auto offertes = [&] {
        QStringList out;
        for (QAction* a : page->menuPaiement(0)->actions())
            out << a->data().toString();
        return out;
    };
    ASSERT_EQ(offertes(), (QStringList{"valider", "annuler", "voir_eleve"}));
    page->executerAction(0, QStringLiteral("valider"));
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/frais/paiements/p1/valider") == 1; }));
    // The row still reads as recorded, so its status alone would keep "Valider" on offer; the page
    // has to take the validation under way into account.
    EXPECT_EQ(page->modele()->paiement(0).statut, StatutPaiement::enregistre);
    EXPECT_EQ(offertes(), (QStringList{"annuler", "voir_eleve"}));
    // Calls the action directly, past the menu, to check that the action itself refuses the repeat
    // and not just the list of choices.
    page->executerAction(0, QStringLiteral("valider"));
    drainEvents();
    // Looks into the store's queue while the answer is held: the first press has already placed
    // its row there, and the second must not add another.
    const qint64 enFile = run(database()->run([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = 'p1'")).integer();
    }));
    EXPECT_EQ(enFile, 1);

    porte->release();
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), "Paiement validé");
    // Counted again after the end, in case the second press had merely been delayed until the
    // first was settled.
    EXPECT_EQ(server.count("POST", "/frais/paiements/p1/valider"), 1);
    ASSERT_TRUE(spinUntil([&] { return page->modele()->paiement(0).statut == StatutPaiement::valide; }));
    EXPECT_EQ(offertes(), (QStringList{"annuler", "voir_eleve"}));
}

// A service that answers 503 has not received the validation: the journal says it will be sent later,
// and the payment shows validated from the store.
TEST_F(JournalPage, AValidationTheServiceDidNotReceiveIsToldAsSentLater) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    signInAs(userJson("u9", "awa@ecole.ne"));
    // A 503 is an answer, so the page can state that the validation was not received, unlike a
    // connection that breaks off.
    server.on("POST", "/frais/paiements/p1/valider", Reply::json(503, {{"message", "Indisponible"}}));
    auto page = ouvrir();
    page->executerAction(0, QStringLiteral("valider"));
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(),
              "Paiement validé sur ce poste. Le serveur ne l'a pas reçu : la validation sera envoyée à la "
              "prochaine synchronisation.");
    // The validation holds on this machine and will be sent later, so it is told as a success and
    // not as an error.
    EXPECT_EQ(ui::currentSnackBar(page.get())->kind(), ui::SnackBarKind::Success);
    ASSERT_TRUE(spinUntil([&] {
        return page->modele()->rowCount() == 1 &&
               page->modele()->paiement(0).statut == StatutPaiement::valide;
    }));
}

// A validation whose answer was lost may be on the service already: the journal says the service
// did not answer and that the validation goes again unless it arrived, never that it was not
// received.
TEST_F(JournalPage, AValidationLeftWithoutAnAnswerIsNotToldAsNotReceived) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    signInAs(userJson("u9", "awa@ecole.ne"));
    // No status comes back at all, so whether the service handled the request cannot be known, and
    // the wording has to leave both possibilities open.
    server.on("POST", "/frais/paiements/p1/valider", Reply::dropConnection());
    auto page = ouvrir();
    page->executerAction(0, QStringLiteral("valider"));
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(),
              "Paiement validé sur ce poste. Le serveur n'a pas répondu : la modification sera envoyée de "
              "nouveau, à moins qu'elle ne lui soit déjà parvenue.");
}

TEST_F(JournalPage, NothingHappensWithoutASignedInUser) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    // No signInAs before this, so the page opens without a user.
    auto page = ouvrir();
    page->executerAction(0, QStringLiteral("valider"));
    // Gives a request wrongly started the time to show up before its absence is checked.
    drainEvents();
    // The form is still idle, so the action stopped before the validation began rather than
    // failing in it.
    EXPECT_TRUE(std::holds_alternative<PaiementFormIdle>(read(paiementFormProvider)));
    EXPECT_TRUE(server.requestsTo("POST", "/frais/paiements/p1/valider").empty());
}

TEST_F(JournalPage, TheCancellationDialogKeepsATooShortMotiveAndSaysWhy) {
    stocker(unPaiement("p1", ModePaiement::especes, StatutPaiement::enregistre, 1000));
    signInAs(userJson("u9", "awa@ecole.ne"));
    auto page = ouvrir();
    // Unlike "valider", this key sends nothing yet: it opens a dialog, and the cancellation waits
    // for a motive and a confirmation.
    page->executerAction(0, QStringLiteral("annuler"));
    auto* dialog = page->findChild<AnnulationPaiementDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Annuler le paiement");
    EXPECT_EQ(dialog->texte(), "Voulez-vous vraiment annuler le reçu R-p1 ? Cette action est irréversible.");
    EXPECT_EQ(dialog->champMotif()->placeholderText(), "Ex: Erreur de saisie");
    EXPECT_EQ(dialog->boutonRetour()->text(), "Retour");
    EXPECT_EQ(dialog->erreurMotif(), "");

    // Blank, then 9 characters once trimmed: the dialog stays with the text and says why.
    for (const QString& motif : {QStringLiteral("   \n "), QStringLiteral("  Erreur 12 ")}) {
        // The second motive has 12 characters with its spaces and 9 without, so it is refused only
        // because the length is taken after trimming.
        dialog->champMotif()->setPlainText(motif);
        dialog->boutonConfirmer()->click();
        drainEvents();
        EXPECT_TRUE(dialog->isVisible()) << motif.toStdString();
        // The text is left exactly as typed, spaces included, for the user to complete.
        EXPECT_EQ(dialog->champMotif()->toPlainText(), motif);
        EXPECT_EQ(dialog->erreurMotif(), "Le motif d'annulation doit faire au moins 10 caractères.");
        EXPECT_TRUE(dialog->findChild<QLabel*>("erreurMotif")->isVisible());
    }
    EXPECT_EQ(ui::currentSnackBar(page.get()), nullptr);
    EXPECT_EQ(server.requests().size(), 1u); // the sign-in only
    // Typing again clears the message.
    dialog->champMotif()->setPlainText(QStringLiteral("Erreur 123"));
    // The message goes as soon as the text changes, without another press on the confirm button.
    EXPECT_EQ(dialog->erreurMotif(), "");
    dialog->boutonRetour()->click();
    drainEvents();

    // "Retour" confirms nothing.
    page->executerAction(0, QStringLiteral("annuler"));
    dialog = page->findChild<AnnulationPaiementDialog*>();
    ASSERT_NE(dialog, nullptr);
    // At 16 characters this motive would be accepted, so nothing but the choice of "Retour"
    // prevents the cancellation.
    dialog->champMotif()->setPlainText(QStringLiteral("Erreur de saisie"));
    dialog->boutonRetour()->click();
    drainEvents();
    // Still the sign-in alone, so neither the refused motives nor the two returns sent anything.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A cancelled or validated payment comes back as its student's, for 2024-2025.
std::shared_ptr<FakeFraisRepository> compteur() {
    auto fake = std::make_shared<FakeFraisRepository>();
    // The actions are called with a payment id, not a student. The student and year in the payment
    // returned here are what tell which file and account to reload.
    fake->apresChangement = [](const QString& id) {
        return Result<Paiement>::success(
            Paiement{.id = id, .eleveId = QStringLiteral("e1"), .anneeAcademique = QStringLiteral("2024-2025")});
    };
    return fake;
}

// A separate function, so the override's lambda just counts and hands back this task. A capturing
// lambda that is itself a coroutine loses its captures if the lambda object is destroyed before
// the coroutine ends.
QCoro::Task<CompteEleve> compteVide() {
    co_return CompteEleve{};
}

// A cancelled or validated payment changes what its student owes: the cash desk's file of that
// student and year and the student's account reload; other files stay as loaded.
TEST(JournalNotifier, ASuccessfulActionReloadsTheListAndThatStudentsFileAndAccount) {
    auto counting = compteur();
    // Declared before the scope, whose override holds a reference to it, so it outlives the scope.
    int comptes = 0;
    state::ProviderScope scope{
        {fraisRepositoryProvider.overrideWithValue(std::shared_ptr<FraisRepository>(counting)),
         compteEleveProvider(QStringLiteral("e1")).overrideWith([&comptes](state::Ref&) {
             ++comptes;
             return compteVide();
         })}};
    // The returned subscriptions are kept to the end of the test, so the list, the two files and
    // the account stay listened to while the actions run.
    auto s1 = scope.listen(paiementsListeProvider, [](auto&&...) {});
    auto s2 = scope.listen(
        dossierFinancierProvider(DossierEleveKey{QStringLiteral("e1"), QStringLiteral("2024-2025")}),
        [](auto&&...) {});
    auto s3 = scope.listen(
        dossierFinancierProvider(DossierEleveKey{QStringLiteral("e2"), QStringLiteral("2024-2025")}),
        [](auto&&...) {});
    auto s4 = scope.listen(compteEleveProvider(QStringLiteral("e1")), [](auto&&...) {});
    // Sets the starting point: one search, one file for each of the two students, one account
    // read. The later counts of 2 and 3 then belong to one action each.
    ASSERT_TRUE(spinUntil([&] { return counting->recherches == 1 && counting->dossiersParEleve.size() == 2 && comptes == 1; }));
    run(scope.read(paiementFormProvider.notifier()).valider(QStringLiteral("p1"), QStringLiteral("u1")));
    EXPECT_TRUE(std::holds_alternative<PaiementFormSuccess>(scope.read(paiementFormProvider)));
    ASSERT_TRUE(spinUntil([&] { return counting->recherches == 2; }));
    ASSERT_TRUE(spinUntil([&] { return counting->dossiersParEleve["e1/2024-2025"] == 2 && comptes == 2; }));
    // The arguments are ordered differently from valider: user, motive, then payment id, where
    // valider takes the payment id first. All are strings, so the compiler would not notice a
    // swap.
    run(scope.read(paiementFormProvider.notifier())
            .annuler(QStringLiteral("u1"), QStringLiteral("Erreur de saisie"), QStringLiteral("p1")));
    ASSERT_TRUE(spinUntil([&] { return counting->recherches == 3; }));
    ASSERT_TRUE(spinUntil([&] { return counting->dossiersParEleve["e1/2024-2025"] == 3 && comptes == 3; }));
    // Lets a late reload happen before checking that the second student's file was read just once.
    drainEvents();
    EXPECT_EQ(counting->dossiersParEleve["e2/2024-2025"], 1);
}

TEST(JournalNotifier, AFailedListShowsItsMessageOverAnEmptyBar) {
    auto counting = compteur();
    // Set before the page exists, so its very first load fails.
    counting->echec = true;
    state::ProviderScope scope{
        {fraisRepositoryProvider.overrideWithValue(std::shared_ptr<FraisRepository>(counting))}};
    // Declared after the scope it was built on, so it is destroyed first.
    JournalCaissePage page(scope);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "echec"; }));
    // Where the hub answers this failure with plain zero figures, the journal replaces the body of
    // the page with the message and keeps the bar.
    EXPECT_EQ(page.texteCorps(), "Erreur d'accès à la base de données locale.");
    ASSERT_NE(page.barreStats(), nullptr);
    // Three items, as with any list that has no cancelled payment.
    EXPECT_EQ(page.barreStats()->items().size(), 3u);
    EXPECT_EQ(page.barreStats()->items()[0]->caption(), "0 paiement");
}

} // namespace
