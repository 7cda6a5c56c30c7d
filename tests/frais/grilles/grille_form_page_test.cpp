// The schedule editor: its default lines, its line editor, its checks, its total, the loading of
// a stored schedule and what a save stores, queues and shows.

#include "grilles_fixture.h"

#include "core/utils/currency_formatter.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/text_field.h"
#include "support/classes_ordre_scolaire.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <set>

using namespace korvane;
using namespace korvane::test;
using grilles_ui::LigneEditable;

namespace {

// Shortcuts over the editor page, shared by the tests below: they read the state of all its lines
// at once, and press its save button as a user would.
class EditeurGrille : public GrillesPagesTest {
protected:
    // One entry per line, in the order of the form; an empty text means that the line shows no
    // error.
    std::vector<QString> erreursMontant(GrilleFormPage* p) {
        std::vector<QString> out;
        for (auto* e : p->editeurs())
            out.push_back(e->champMontant()->errorText());
        return out;
    }
    // Read from the lines' data rather than their position, so a renumbering that was forgotten
    // would show.
    std::vector<qint64> ordres(GrilleFormPage* p) {
        std::vector<qint64> out;
        for (const auto& l : p->lignes())
            out.push_back(l->ordre);
        return out;
    }
    // The click only starts the save, whose outcome may come later: callers wait with spinUntil
    // for a change they expect, or use drainEvents before checking that nothing happened.
    void enregistrer(GrilleFormPage* p) { QTest::mouseClick(p->boutonEnregistrer(), Qt::LeftButton); }
    QString dernierSnack() { return snackBar(); }
};

} // namespace

// The four default lines are made within one tick of the frozen clock: their ids still differ,
// and the schedule is stored with its four lines.
TEST_F(EditeurGrille, ANewScheduleStartsWithFourEmptyLinesThatMustBeFilledThenSavesOfflineAndPops) {
    auto* p = editeur();
    EXPECT_EQ(p->appBar()->title(), "Nouvelle grille tarifaire");
    EXPECT_EQ(p->champAnnee()->text(), annee);
    EXPECT_TRUE(p->choixClasse()->isEnabled());
    ASSERT_EQ(p->lignes().size(), 4u);
    // The dash and the raised letters are written as escapes and read back with fromUtf8, so a
    // plain conversion from another encoding would not match them.
    const char* libelles[] = {"Inscription", "Scolarit\u00e9 \u2014 1\u02b3\u1d49 tranche",
                              "Scolarit\u00e9 \u2014 2\u1d49 tranche",
                              "Scolarit\u00e9 \u2014 3\u1d49 tranche"};
    // A set drops duplicates: four entries at the end mean four different ids.
    std::set<QString> ids;
    for (std::size_t i = 0; i < 4; ++i) {
        // Each line is checked twice, in its data and in the editor that shows it, since the two
        // could drift apart.
        const LigneEditable& l = *p->lignes()[i];
        EXPECT_EQ(l.libelle, QString::fromUtf8(libelles[i]));
        EXPECT_EQ(p->editeurs()[i]->champLibelle()->text(), QString::fromUtf8(libelles[i]));
        EXPECT_EQ(l.type, i == 0 ? TypeFrais::inscription : TypeFrais::scolarite);
        EXPECT_EQ(l.ordre, qint64(i));
        EXPECT_TRUE(l.obligatoire);
        EXPECT_FALSE(l.dateEcheance);
        EXPECT_TRUE(p->editeurs()[i]->champMontant()->text().isEmpty());
        EXPECT_EQ(p->editeurs()[i]->texteEcheance(), "Aucune");
        ids.insert(l.id);
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(p->editeurs()[0]->choixType()->count(), 10);
    EXPECT_EQ(p->editeurs()[0]->choixType()->currentText(), "Inscription");
    std::vector<QString> titres;
    for (auto* s : p->sections())
        titres.push_back(s->titre());
    EXPECT_EQ(titres,
              (std::vector<QString>{"Classe & année", "Lignes tarifaires", "Observations (facultatif)"}));

    // With the class chosen, the empty amounts are the only thing left to refuse.
    choisirClasse(p, "cls_6a");
    enregistrer(p);
    // All four lines get their message on the same click, not just the first one.
    EXPECT_EQ(erreursMontant(p), std::vector<QString>(4, "Montant > 0"));
    // Lets any queued work run first; otherwise the count of 0 could simply mean that a wrong save
    // had not been written yet.
    drainEvents();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM grilles_tarifaires"), "0");
    capture("editeur_nouvelle");

    // 10000, 20000, 30000 and 40000, which make the 100000 checked once the schedule is stored.
    for (std::size_t i = 0; i < 4; ++i)
        saisir(p, i, QString::number(10000 * (i + 1)));
    // The outer spaces are there to be removed: the stored text is compared without them further
    // down.
    p->champObservations()->setPlainText("  Paiement en trois fois  ");
    enregistrer(p);
    // The return to the list is the sign that the save went through, and the checks on the store
    // below rely on it.
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/frais/grilles"; }));
    // Offline, the page says where the schedule is and when it goes.
    EXPECT_EQ(dernierSnack(),
              "Grille tarifaire enregistrée sur ce poste. Le serveur ne l'a pas reçue : elle sera "
              "envoyée à la prochaine synchronisation.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    capture("liste_grille_differee");
    // The schedule, and the instalments of its class behind it.
    EXPECT_EQ(file(), (std::vector<std::string>{"grille|create", "echeancier|create"}));
    // The id is made during the save, so it is read from the only row of the table.
    const std::string id = scalar("SELECT id FROM grilles_tarifaires");
    EXPECT_TRUE(QString::fromStdString(id).startsWith("grille_"));
    const auto stockee_ = stockee(QString::fromStdString(id));
    ASSERT_TRUE(stockee_);
    ASSERT_EQ(stockee_->lignes.size(), 4u);
    // All four lines are compulsory, so each amount counts.
    EXPECT_EQ(stockee_->montantTotalObligatoire(), 100000);
    EXPECT_EQ(stockee_->observations, "Paiement en trois fois");
    // Nothing was entered for the establishment: it comes with the signed-in user, as the refusal
    // of a user without one shows further down.
    EXPECT_EQ(stockee_->etablissementId, "etab_1");
    EXPECT_EQ(stockee_->lignes[1].libelle, QString::fromUtf8(libelles[1]));

    // The list came back with the new schedule.
    auto* l = page<GrillesListePage>();
    // The cards are filled after the page appears, hence the wait before reading the first one.
    ASSERT_TRUE(spinUntil([&] { return l->cartes().size() == 1; }));
    EXPECT_EQ(l->cartes()[0]->titre(), QStringLiteral("6e A · ") + annee);
}

// "Enregistrer" with a mistake out of sight: the form scrolls to the first message in its order,
// down to an empty amount or up to the missing class.
TEST_F(EditeurGrille, TheFirstErrorShowsWhereTheUserIs) {
    // One situation of the form: what is left missing, where the user has scrolled to, and which
    // widgets must be entirely visible after the save is refused.
    struct Cas {
        const char* quoi;
        bool classe;
        std::vector<std::size_t> vides; // the lines left without an amount
        bool depuisLeBas;               // the user is at the bottom of the form
        std::function<std::vector<QWidget*>(GrilleFormPage*)> attendus; // to show whole
    };
    // Gives back a function instead of a widget, because the table is written before any page
    // exists; each case calls it on its own page.
    const auto montant = [](std::size_t i) {
        return [i](GrilleFormPage* p) -> std::vector<QWidget*> {
            return {p->editeurs().at(i)->champMontant()->findChild<QLabel*>("fieldError")};
        };
    };
    const std::vector<Cas> cas{
        {"the last amount, from the top", true, {5}, false, montant(5)},
        {"the first of two amounts, from the top", true, {3, 5}, false, montant(3)},
        {"the class, from the bottom",
         false,
         {5},
         true,
         [](GrilleFormPage* p) -> std::vector<QWidget*> {
             return {p->choixClasse(), p->findChild<QLabel*>("erreurClasse")};
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        auto* p = editeur();
        // A low window, so that the six lines do not fit and the form has to scroll.
        view->resize(1280, 560);
        // Two more lines than the four defaults, which puts the last ones well out of sight.
        QTest::mouseClick(p->boutonAjouter(), Qt::LeftButton);
        QTest::mouseClick(p->boutonAjouter(), Qt::LeftButton);
        drainEvents();
        ASSERT_EQ(p->editeurs().size(), 6u);
        if (c.classe)
            choisirClasse(p, "cls_6a");
        for (std::size_t i = 0; i < 6; ++i) {
            // The added lines come without a label. They get one here so that a missing label is
            // not the first error in place of the one under test.
            if (p->editeurs()[i]->champLibelle()->text().isEmpty())
                p->editeurs()[i]->champLibelle()->edit()->setText(QStringLiteral("Frais %1").arg(i));
            if (std::find(c.vides.begin(), c.vides.end(), i) == c.vides.end())
                saisir(p, i, QStringLiteral("5000"));
        }
        auto* zone = p->findChild<QScrollArea*>("formulaire");
        ASSERT_TRUE(zone);
        const std::vector<QWidget*> cibles = c.attendus(p);
        // findChild gives null when nothing matches, and the check below dereferences each target.
        // The message labels must therefore exist before the save, even if they are still hidden.
        ASSERT_TRUE(std::all_of(cibles.begin(), cibles.end(), [](QWidget* w) { return w; }));
        // The message itself, whole, in the form's visible part (with the list it is about).
        const auto enVue = [&] {
            return std::all_of(cibles.begin(), cibles.end(), [&](QWidget* cible) {
                // The widget's rectangle is brought into the viewport's coordinates, where a
                // widget scrolled past the top has a negative y. Since contains() wants the whole
                // rectangle, a message cut in half counts as out of sight.
                const QRect place(cible->mapTo(zone->viewport(), QPoint(0, 0)), cible->size());
                return cible->isVisible() && zone->viewport()->rect().contains(place);
            });
        };
        QScrollBar* barre = zone->verticalScrollBar();
        // Starts from the end of the form away from the expected error, so that only a scroll can
        // bring it into view.
        barre->setValue(c.depuisLeBas ? barre->maximum() : 0);
        drainEvents();
        // If everything fitted in the window, the test would prove nothing about scrolling.
        ASSERT_GT(barre->maximum(), 0);
        ASSERT_FALSE(enVue()) << "out of sight before";
        enregistrer(p);
        drainEvents();
        EXPECT_TRUE(enVue()) << "défilement " << barre->value() << " / " << barre->maximum();
        capture(c.classe ? "editeur_erreur_montant" : "editeur_erreur_classe");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM grilles_tarifaires"), "0");
        // The refused save leaves the editor open; going back to the list lets the next case start
        // on a new one.
        router->go(QStringLiteral("/frais/grilles"));
        drainEvents();
    }
}

TEST_F(EditeurGrille, LinesAreRemovedAndRenumberedAndOnlyWholeAmountsOfCompulsoryLinesCount) {
    auto* p = editeur();
    // The lines after the removed one move up and are renumbered without a gap: the one that was
    // third is now at index 1.
    p->supprimerLigne(1);
    EXPECT_EQ(ordres(p), (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(p->lignes()[1]->libelle, QString::fromUtf8("Scolarit\u00e9 \u2014 2\u1d49 tranche"));
    // Through the line's own bin.
    QTest::mouseClick(p->editeurs()[0]->boutonSupprimer(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(ordres(p), (std::vector<qint64>{0, 1}));
    // A line added by hand goes to the end, takes the next number and starts with the type autre.
    p->ajouterLigne();
    EXPECT_EQ(ordres(p), (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(p->lignes()[2]->type, TypeFrais::autre);
    EXPECT_NE(p->lignes()[2]->id, p->lignes()[1]->id);

    // The text typed, the amount it reads as, whether the line editor accepts it.
    const std::tuple<const char*, qint64, bool> cas[] = {
        {"1 500", 0, false}, {"12,5", 0, false}, {" 500 ", 500, true}, {"abc", 0, false},
        {"-3", -3, false},   {"0", 0, false},    {"", 0, false}};
    // The text must be a whole number apart from outer spaces: "1 500" reads as 0, not as 1 or
    // 1500. "-3" does read as -3 and shows in the total, but the line is refused because its
    // amount is not above 0.
    for (const auto& [texte, montant, accepte] : cas) {
        saisir(p, 0, QString::fromUtf8(texte));
        // The other two lines are emptied so that the total shows the first line alone.
        saisir(p, 1, QString());
        saisir(p, 2, QString());
        EXPECT_EQ(p->lignes()[0]->montant(), montant) << texte;
        EXPECT_EQ(p->texteTotal(), CurrencyFormatter::format(montant)) << texte;
        EXPECT_TRUE(p->editeurs()[0]->valider() == accepte) << texte;
        EXPECT_EQ(p->editeurs()[0]->champMontant()->errorText(), accepte ? "" : "Montant > 0") << texte;
    }

    saisir(p, 0, "50000");
    saisir(p, 1, "10000");
    p->editeurs()[1]->caseObligatoire()->setChecked(false);
    // An unreadable amount counts as 0 and the second line is now optional, so of 50000, 10000 and
    // "abc" only the 50000 remains.
    saisir(p, 2, "abc");
    EXPECT_FALSE(p->lignes()[1]->obligatoire);
    EXPECT_EQ(p->texteTotal(), CurrencyFormatter::format(50000));
    capture("editeur_total");

    choisirClasse(p, "cls_6a");
    // Index 0 is removed each time because the remaining lines move up after each removal.
    while (!p->lignes().empty())
        p->supprimerLigne(0);
    EXPECT_EQ(p->texteAucuneLigne(), "Aucune ligne. Ajoutez-en au moins une.");
    // The class is chosen, so the refusal can only be about the missing lines; it comes as an
    // error message and nothing is stored.
    enregistrer(p);
    EXPECT_EQ(dernierSnack(), "Ajoutez au moins une ligne tarifaire.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Error);
    drainEvents();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM grilles_tarifaires"), "0");
}

// The labels and amounts satisfy the form's own checks, so the save reaches the use case, and the
// duplicate is refused there.
TEST_F(EditeurGrille, TheUseCaseRefusalsAreListedOnePerLineAndTheFormKeepsItsInput) {
    auto* p = editeur();
    choisirClasse(p, "cls_6a");
    while (p->lignes().size() > 2)
        p->supprimerLigne(2);
    p->editeurs()[1]->choixType()->setCurrentIndex(TypeFrais(TypeFrais::inscription).index());
    // QComboBox emits activated() only when a user picks an entry, not on setCurrentIndex(), so
    // the signal is sent by hand to reach whatever listens to it.
    emit p->editeurs()[1]->choixType()->activated(TypeFrais(TypeFrais::inscription).index());
    p->editeurs()[1]->champLibelle()->edit()->setText("Inscription");
    saisir(p, 0, "1000");
    saisir(p, 1, "2000");
    enregistrer(p);
    // Both conditions are needed: the save must have ended and its message must be up before the
    // form is looked at again.
    ASSERT_TRUE(spinUntil([&] { return !p->occupe() && !dernierSnack().isEmpty(); }));
    // The general message comes first, then one bullet for each field error.
    EXPECT_EQ(dernierSnack(), "La grille tarifaire contient des erreurs.\n"
                              "• Doublon : « Inscription » (Inscription) existe déjà.");
    EXPECT_EQ(p->etatCorps(), "formulaire");
    EXPECT_EQ(p->editeurs()[1]->champMontant()->text(), "2000");
    EXPECT_EQ(router->location(), "/frais/grilles/creer");
}

TEST_F(EditeurGrille, AUserWithoutEstablishmentIsRefusedByTheUseCase) {
    auto* p = editeur(std::nullopt, directeur(std::nullopt));
    choisirClasse(p, "cls_5b");
    // Valid amounts everywhere, so the user's missing establishment is the only error in the list.
    for (std::size_t i = 0; i < 4; ++i)
        saisir(p, i, "1000");
    enregistrer(p);
    ASSERT_TRUE(spinUntil([&] { return !dernierSnack().isEmpty(); }));
    EXPECT_EQ(dernierSnack(),
              "La grille tarifaire contient des erreurs.\n• L'établissement est obligatoire.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM grilles_tarifaires"), "0");
}

TEST_F(EditeurGrille, AStoredScheduleLoadsWithItsLinesAndDatesAndTheChangeIsSaved) {
    GrilleTarifaire g = grilleDe("grille_1", "cls_5b", {30000, 40000, 50000});
    // The time is midnight, local time, and the editor shows only the day.
    g.lignes[1].dateEcheance = QDateTime(QDate(2025, 11, 15), QTime(0, 0));
    // Leaves the third line out of the total: 30000 + 40000 = 70000, without its 50000.
    g.lignes[2].obligatoire = false;
    g.observations = "Tarif 2";
    stocker(g);

    auto* p = editeur(QStringLiteral("grille_1"));
    EXPECT_EQ(p->appBar()->title(), "Modifier la grille tarifaire");
    // The class of a stored schedule is shown but cannot be changed.
    EXPECT_FALSE(p->choixClasse()->isEnabled());
    EXPECT_EQ(p->choixClasse()->currentData().toString(), "cls_5b");
    EXPECT_EQ(p->champObservations()->toPlainText(), "Tarif 2");
    ASSERT_EQ(p->lignes().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The ids must survive the loading, or a save would no longer point at the same lines.
        EXPECT_EQ(p->lignes()[i]->id, g.lignes[i].id);
        EXPECT_EQ(p->lignes()[i]->ordre, qint64(i));
        EXPECT_EQ(p->lignes()[i]->dateEcheance, g.lignes[i].dateEcheance);
    }
    EXPECT_EQ(p->editeurs()[1]->texteEcheance(), "15/11/2025");
    EXPECT_EQ(p->editeurs()[0]->champMontant()->text(), "30000");
    EXPECT_FALSE(p->editeurs()[2]->caseObligatoire()->isChecked());
    EXPECT_EQ(p->texteTotal(), CurrencyFormatter::format(70000));
    capture("editeur_modification");

    // Only one amount is touched; the checks after the save make sure that the line's id, its date
    // and the class came through unchanged.
    saisir(p, 1, "45000");
    enregistrer(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/frais/grilles"; }));
    EXPECT_EQ(dernierSnack(),
              "Modifications enregistrées sur ce poste. Le serveur ne les a pas reçues : elles "
              "seront envoyées à la prochaine synchronisation.");
    // The queue holds an update for the schedule this time, though its instalments are still
    // queued as a creation.
    EXPECT_EQ(file(), (std::vector<std::string>{"grille|update", "echeancier|create"}));
    const auto apres = stockee("grille_1");
    ASSERT_TRUE(apres);
    EXPECT_EQ(apres->lignes[1].montant, 45000);
    EXPECT_EQ(apres->lignes[1].id, g.lignes[1].id);
    EXPECT_EQ(apres->lignes[1].dateEcheance, g.lignes[1].dateEcheance);
    EXPECT_EQ(apres->classeId, "cls_5b");
}

TEST_F(EditeurGrille, AnIdNotAmongTheActiveSchedulesGivesAnEmptyFormRefusedForItsClass) {
    auto* p = editeur(QStringLiteral("grille_inconnue"));
    // No default lines here: those belong to a new schedule, opened without an id.
    EXPECT_TRUE(p->lignes().empty());
    EXPECT_FALSE(p->classeChoisie());
    EXPECT_EQ(p->choixClasse()->currentIndex(), -1);
    EXPECT_EQ(p->champAnnee()->text(), annee);
    enregistrer(p);
    EXPECT_EQ(p->erreurClasse(), "Sélectionnez une classe");
    drainEvents();
    EXPECT_TRUE(file().empty());
    // Nothing was saved, so the page stays on the route it was opened with.
    EXPECT_EQ(router->location(), "/frais/grilles/grille_inconnue/modifier");
}

TEST_F(EditeurGrille, TheDueDateIsPickedInTheBoundsAndCanBeReplacedButNotRemoved) {
    auto* p = editeur();
    auto* e = p->editeurs()[2];
    // Opens the picker from the line's date button and hands back the dialog. A lambda that
    // returns a value cannot use ASSERT, so each caller checks the pointer before using it.
    auto ouvrir = [&] {
        QTest::mouseClick(e->boutonEcheance(), Qt::LeftButton);
        ui::DatePickerDialog* d = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (d = p->window()->findChild<ui::DatePickerDialog*>()) != nullptr; }));
        return d;
    };
    auto* d = ouvrir();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(d->calendar()->maximumDate(), QDate(2035, 1, 1));
    // Without a date yet, the picker opens on the clock's current day, in local time.
    EXPECT_EQ(d->date(), clock.nowUtc().toLocalTime().date());
    d->calendar()->setSelectedDate(QDate(2025, 10, 5));
    d->okButton()->click();
    // The picker is looked up as the first dialog found in the window, so the closed one has to be
    // gone before the next opening.
    drainEvents();
    EXPECT_EQ(e->texteEcheance(), "05/10/2025");
    ASSERT_TRUE(p->lignes()[2]->dateEcheance);
    EXPECT_EQ(p->lignes()[2]->dateEcheance->date(), QDate(2025, 10, 5));

    d = ouvrir();
    ASSERT_TRUE(d);
    // The second opening starts from the date already chosen, and cancelling leaves that date as
    // it was.
    EXPECT_EQ(d->date(), QDate(2025, 10, 5));
    d->cancelButton()->click();
    drainEvents();
    EXPECT_EQ(e->texteEcheance(), "05/10/2025");
}

TEST_F(EditeurGrille, ClosingTheEditorReleasesItsLineEditors) {
    auto* p = editeur();
    // A QPointer turns null when its object is destroyed. It is taken on the first line before
    // that line is removed, so the test covers an editor taken out of the form while the page is
    // still open.
    QPointer<grilles_ui::LigneEditeur> ligne = p->editeurs()[0];
    p->ajouterLigne();
    p->supprimerLigne(0);
    QPointer<GrilleFormPage> page_ = p;
    QTest::mouseClick(p->appBar()->leading(), Qt::LeftButton);
    // Deletions put off to the event loop take place here, before the pointers are checked.
    drainEvents();
    EXPECT_FALSE(page_);
    EXPECT_FALSE(ligne);
    EXPECT_EQ(router->location(), "/frais/grilles");
}

// Shown without a router to pop, the page stays on the saved schedule: saving again modifies
// it rather than creating a second one.
TEST_F(EditeurGrille, ASecondSaveOfAPageThatStaysOpenModifiesTheSameSchedule) {
    ouvrir(QStringLiteral("/frais/grilles"), directeur());
    // The page is built directly, outside the router's view, so a successful save has nothing to
    // close.
    GrilleFormPage p(*scope, std::nullopt);
    p.resize(1000, 700);
    p.show();
    // The classes arrive after the page is shown, and choosing one before that would find an empty
    // list.
    ASSERT_TRUE(spinUntil([&] { return p.choixClasse()->count() > 0; }));
    // Looks for the message on this page, which is not the one in the router's view.
    auto snack = [&] {
        auto* s = ui::currentSnackBar(&p);
        return s ? s->text() : QString();
    };
    choisirClasse(&p, "cls_6a");
    for (std::size_t i = 0; i < 4; ++i)
        saisir(&p, i, "1000");
    enregistrer(&p);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Grille tarifaire enregistrée") && !p.occupe(); }));
    saisir(&p, 0, "2000");
    // Takes the first message away, so that the wait below can only be ended by the second save's
    // own.
    ui::hideSnackBar(&p);
    enregistrer(&p);
    ASSERT_TRUE(spinUntil([&] { return !snack().isEmpty() && !p.occupe(); }));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM grilles_tarifaires"), "1");
    // The second save queues an update, where a forgotten id would have queued another creation.
    EXPECT_EQ(file(),
              (std::vector<std::string>{"grille|create", "echeancier|create", "grille|update", "echeancier|create"}));
    EXPECT_EQ(scalar("SELECT montant FROM grilles_lignes ORDER BY ordre LIMIT 1"), "2000");
}

// Scrolling the form with the wheel over a drop-down leaves the line's type alone.
TEST_F(EditeurGrille, TheWheelOverAnUnfocusedTypeLeavesItAlone) {
    auto* p = editeur();
    QComboBox* type = p->editeurs()[1]->choixType();
    const int avant = type->currentIndex();
    // An angle of -120 is one notch of an ordinary wheel, downwards. The event is sent straight to
    // the drop-down, which was never given the focus; by default a QComboBox would move to another
    // entry.
    QWheelEvent molette(QPointF(10, 10), type->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(type, &molette);
    EXPECT_EQ(type->currentIndex(), avant);
    EXPECT_EQ(p->lignes()[1]->type, TypeFrais::scolarite);
}

// The store lists classes by their level's stored name; the picker of a new schedule offers them
// in school order, the Collège's after the Primaire's, Sixième before Cinquième.
TEST_F(EditeurGrille, TheClassPickerOffersTheClassesInSchoolOrder) {
    stockerClassesHorsOrdre(db, annee);
    auto* p = editeur();
    ASSERT_TRUE(p);
    // Waits for all seven classes, since the order of a partly filled list would mean little.
    ASSERT_TRUE(spinUntil([&] { return p->choixClasse()->count() == 7; }));
    EXPECT_EQ(classesOffertes(p->choixClasse()), kClassesEnOrdreScolaire);
    QStringList noms;
    // Each entry starts with the class name followed by " · "; only the part before it is kept for
    // the comparison.
    for (int i = 0; i < p->choixClasse()->count(); ++i)
        noms << p->choixClasse()->itemText(i).section(QStringLiteral(" · "), 0, 0);
    EXPECT_EQ(noms, (QStringList{"CI A", "CE1 A", "CE2 A", "CM1 A", "6e A", "5e A", "5e B"}));
}
