// The subjects and periods pages and their dialogs, offscreen, over a repository held in memory.

#include "core/auth/record_access.h"
#include "core/auth/session_providers.h"
#include "faux_bulletins.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "features/bulletins/presentation/widgets/periode_dialog.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/async_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using state::ProviderScope;

// No establishment and an empty one are kept distinct, since the tests use both to stand for a
// user without an establishment.
std::optional<User> utilisateur(std::optional<QString> etab) {
    User u;
    u.id = QStringLiteral("u1");
    u.etablissementId = std::move(etab);
    return u;
}

// Gives an empty string both when there is no bar and when it is hidden, so one comparison covers
// the text and its visibility.
QString snackBar(QWidget* w) {
    auto* s = ui::currentSnackBar(w);
    return s && s->isVisible() ? s->text() : QString();
}

// Differs on purpose from the session that demarrer() installs, etab_A and 2026-2027: an edit that
// stamped the session's values on the period would be noticed.
PeriodeEvaluation periodeB() {
    PeriodeEvaluation p;
    p.id = QStringLiteral("per_b");
    p.type = TypePeriode::trimestre;
    p.ordre = 1;
    p.libelle = QStringLiteral("1ᵉʳ Trimestre");
    p.dateDebut = json::PreciseDateTime(QDateTime(QDate(2025, 9, 15), QTime(0, 0), Qt::UTC));
    p.dateFin = json::PreciseDateTime(QDateTime(QDate(2025, 12, 19), QTime(0, 0), Qt::UTC));
    p.anneeAcademique = QStringLiteral("2025-2026");
    p.etablissementId = QStringLiteral("etab_B");
    p.statut = StatutPeriode::cloturee;
    return p;
}

// Each page runs over a scope whose repository, user and year are replaced, so no store or service
// is involved. The repository belongs to the fixture and outlives each scope; its recorded calls
// therefore add up across the pages opened in one test.
class PagesGestion : public ::testing::Test {
protected:
    // Pages are destroyed and their remaining events run while the scope they were built on still
    // exists.
    ~PagesGestion() override {
        matieres.reset();
        periodes.reset();
        drainEvents();
    }
    // Builds a new scope in place of the current one. What the repository should answer is best
    // set before this, as a page reads its list as soon as it opens.
    void demarrer(std::optional<QString> etab = QStringLiteral("etab_A")) {
        scope = std::make_unique<ProviderScope>(std::vector<state::Override>{
            bulletinsRepositoryProvider.overrideWithValue(repo),
            currentUserProvider.overrideWithValue(utilisateur(std::move(etab))),
            anneeAcademiqueBulletinsProvider.overrideWithValue(QStringLiteral("2026-2027"))});
    }
    // Returns once the first read has ended, whatever its outcome. It uses EXPECT because the
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer.
    MatieresPage* pageMatieres(std::optional<QString> etab = QStringLiteral("etab_A")) {
        demarrer(std::move(etab));
        matieres = std::make_unique<MatieresPage>(*scope);
        matieres->resize(1000, 700);
        matieres->show();
        EXPECT_TRUE(spinUntil([&] { return matieres->etatCorps() != "chargement"; }));
        return matieres.get();
    }
    PeriodesPage* pagePeriodes(std::optional<QString> etab = QStringLiteral("etab_A")) {
        demarrer(std::move(etab));
        periodes = std::make_unique<PeriodesPage>(*scope);
        periodes->resize(1000, 700);
        periodes->show();
        EXPECT_TRUE(spinUntil([&] { return periodes->etatCorps() != "chargement"; }));
        return periodes.get();
    }
    // Setting the index from code does not emit `activated`, which Qt keeps for a choice made by
    // the user, so the signal is sent by hand to act as such a choice.
    static void activer(QComboBox* liste, int index) {
        liste->setCurrentIndex(index);
        emit liste->activated(index);
    }
    // Counts entries equal to the whole text. The reads of periods are recorded with their year,
    // so the year has to be part of the argument.
    int lectures(const QString& appel) const { return int(repo->appels.count(appel)); }

    std::shared_ptr<FauxBulletins> repo = std::make_shared<FauxBulletins>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<MatieresPage> matieres;
    std::unique_ptr<PeriodesPage> periodes;
};

} // namespace

TEST_F(PagesGestion, SubjectDialogChecksItsFieldsAndASaveReloadsTheList) {
    auto* page = pageMatieres();
    EXPECT_EQ(page->etatCorps(), "vide");
    QTest::mouseClick(page->boutonCreerVide(), Qt::LeftButton);
    MatiereDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Nouvelle matière");
    EXPECT_TRUE(d->interrupteurActif()->isChecked());
    EXPECT_EQ(d->sousTitreActif(), "Disponible pour la saisie de notes");

    struct Cas {
        const char* code;
        const char* libelle;
        const char* erreurCode;
        const char* erreurLibelle;
    };
    // The first case fails on both fields at once: a code of spaces counts as missing, and one
    // letter is under the minimum of two. The second has nine letters against a maximum of eight
    // and a valid label, whose earlier error must be gone.
    for (const Cas& c : {Cas{"  ", "M", "Code requis", "Min 2 caractères"},
                         Cas{"ABCDEFGHI", "Maths", "Max 8 caractères", ""}}) {
        d->champCode()->edit()->setText(QString::fromLatin1(c.code));
        d->champLibelle()->edit()->setText(QString::fromLatin1(c.libelle));
        QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
        EXPECT_EQ(d->champCode()->errorText(), QString::fromUtf8(c.erreurCode));
        EXPECT_EQ(d->champLibelle()->errorText(), QString::fromUtf8(c.erreurLibelle));
    }
    EXPECT_TRUE(repo->appels.filter("creer").isEmpty());

    QTest::keyClicks(d->champCode()->edit(), QString());
    d->champCode()->edit()->clear();
    // Typed key by key to go through the field's conversion to capitals. The ten characters all
    // stay in the field; the limit of eight applies to the trimmed code, which is also what gets
    // sent.
    QTest::keyClicks(d->champCode()->edit(), QStringLiteral(" abcdefgh "));
    EXPECT_EQ(d->champCode()->text(), " ABCDEFGH ");
    d->champLibelle()->edit()->setText(QStringLiteral("Mathématiques"));
    // The repository does not add a created subject to its list, so the list that the reload will
    // find is prepared before saving.
    repo->matieres = {Matiere{.id = "mat_1", .code = "ABCDEFGH", .libelle = "Mathématiques", .etablissementId = "etab_A"}};
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->dialogue(); }));
    ASSERT_EQ(repo->matieresRecues.size(), 1u);
    EXPECT_EQ(repo->matieresRecues[0].code, "ABCDEFGH");
    EXPECT_EQ(repo->matieresRecues[0].etablissementId, "etab_A");
    EXPECT_FALSE(repo->matieresRecues[0].observations.has_value());
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
    // One read when the page opened and one after the save.
    EXPECT_EQ(lectures("listerMatieres"), 2);
    ASSERT_EQ(page->tuiles().size(), 1);
    EXPECT_EQ(page->tuiles()[0]->findChild<QLabel*>("etat")->text(), "Active");
}

TEST_F(PagesGestion, TheListShowsTheUsersSubjectsAndAnEditKeepsTheSubjectsEstablishment) {
    repo->matieres = {Matiere{.id = "m_a", .code = "FR", .libelle = "Français", .etablissementId = "etab_A"},
                      Matiere{.id = "m_b", .code = "HG", .libelle = "Histoire", .etablissementId = "etab_B",
                              .actif = false}};
    auto* page = pageMatieres();
    // The repository returns both subjects; the page itself keeps only those of the user's
    // establishment.
    ASSERT_EQ(page->tuiles().size(), 1);
    EXPECT_EQ(page->tuiles()[0]->property("matiereId").toString(), "m_a");
    page->activateWindow();
    // The key press is meant for the active window, so the page is activated before F5 is sent.
    QApplication::setActiveWindow(page);
    QTest::keyClick(page, Qt::Key_F5);
    EXPECT_TRUE(spinUntil([&] { return lectures("listerMatieres") == 2; }));

    // Another establishment's subject reached by an older list: it stays in its establishment.
    page->ouvrirFormulaire(repo->matieres[1]);
    MatiereDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Modifier la matière");
    EXPECT_EQ(d->sousTitreActif(), "Masquée mais conserve les notes existantes");
    d->champLibelle()->edit()->setText(QStringLiteral("Histoire-Géo"));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !repo->matieresRecues.empty(); }));
    EXPECT_EQ(repo->appels.filter("Matiere").last(), "modifierMatiere");
    EXPECT_EQ(repo->matieresRecues[0].id, "m_b");
    EXPECT_EQ(repo->matieresRecues[0].etablissementId, "etab_B");
}

TEST_F(PagesGestion, WithoutAnEstablishmentTheSubjectsPageSaysSoAndThePeriodsPageOpensNothing) {
    auto* page = pageMatieres(std::nullopt);
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    EXPECT_FALSE(page->dialogue());
    EXPECT_EQ(snackBar(page), "Établissement introuvable.");
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);

    // Here the user has an establishment, but an empty one: it counts as none, and no dialog
    // opens.
    auto* autre = pagePeriodes(QString());
    QTest::mouseClick(autre->boutonAjouter(), Qt::LeftButton);
    EXPECT_FALSE(autre->dialogue());
}

// A list the account may not read says why, and invites no creation; any other failed read still
// shows the empty list with its create button.
TEST_F(PagesGestion, ARefusedListSaysWhyWithoutInvitingToCreate) {
    // The kind of failure decides the state: a refusal or data not yet opened online gives "refus"
    // with the failure's message, while a cache failure looks like an empty list and leaves both
    // create buttons available.
    const struct {
        FailurePtr echec;
        const char* etat;
    } cas[] = {
        {ForbiddenFailure::make(QStringLiteral("Accès réservé aux enseignants et à la direction.")), "refus"},
        {RecordAccess::notOpenedYet(), "refus"},
        {CacheFailure::standard(), "vide"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.echec->message().toStdString());
        // Set before either page is built, since the failure has to meet the first read.
        repo->echecListes = c.echec;
        const bool refus = QLatin1String(c.etat) == QLatin1String("refus");
        // Takes the base class that both pages share, so the same checks serve for subjects and
        // periods.
        auto verifier = [&](ManagementListPage* page) {
            EXPECT_EQ(page->etatCorps(), c.etat);
            EXPECT_EQ(page->texteRefus(), refus ? c.echec->message() : QString());
            EXPECT_EQ(page->boutonCreerVide()->isVisible(), !refus);
            EXPECT_EQ(page->boutonAjouter()->isVisible(), !refus);
        };
        verifier(pagePeriodes());
        // Destroyed before the next helper replaces the scope this page was built on.
        periodes.reset();
        verifier(pageMatieres());
        matieres.reset();
    }
}

TEST_F(PagesGestion, ASubjectDialogClosedWhileSavingLetsTheSaveEndAndThePageDoesNotReload) {
    // The repository keeps only a raw pointer to this gate, so it must stay alive until the held
    // save has gone through.
    Gate<int> porte;
    repo->porteEcriture = &porte;
    auto* page = pageMatieres();
    page->ouvrirFormulaire(std::nullopt);
    MatiereDialog* d = page->dialogue();
    d->champCode()->edit()->setText(QStringLiteral("SVT"));
    d->champLibelle()->edit()->setText(QStringLiteral("Sciences"));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    // Checked without spinning: the click itself takes the save as far as the gate, after the
    // repository has recorded the call.
    ASSERT_TRUE(porte.waited());
    EXPECT_TRUE(d->boutonEnregistrer()->isBusy());
    EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
    // Cancel is disabled during the save, but Escape still closes the dialog. The save then goes
    // on without it.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !page->dialogue(); }));
    porte.open(1);
    // Lets the released save run to its end. The counts below then show one creation, neither lost
    // nor repeated, and only the read made when the page opened.
    drainEvents();
    EXPECT_EQ(repo->appels.count("creerMatiere"), 1);
    EXPECT_EQ(lectures("listerMatieres"), 1);
}

TEST_F(PagesGestion, PeriodDialogRewritesItsLabelAndNeedsBothDates) {
    auto* page = pagePeriodes();
    EXPECT_EQ(page->appBar()->title(), "Trimestres · 2026-2027");
    page->ouvrirFormulaire(std::nullopt);
    PeriodeDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Nouvelle période");
    EXPECT_EQ(d->champLibelle()->text(), "1ᵉʳ Trimestre");
    EXPECT_EQ(d->choixOrdre()->count(), 3);
    EXPECT_EQ(d->boutonDebut()->text(), "—");

    // Index 1 is the semester, which has two orders instead of three. Each change of type or order
    // writes the label again from the two.
    activer(d->choixType(), 1);
    EXPECT_EQ(d->choixOrdre()->count(), 2);
    activer(d->choixOrdre(), 1);
    EXPECT_EQ(d->champLibelle()->text(), "2ᵉ Semestre");
    // Order 2 exists for both types, so it survives the change back to the term.
    activer(d->choixType(), 0);
    EXPECT_EQ(d->champLibelle()->text(), "2ᵉ Trimestre");
    // Order 3 does not exist for semesters. Changing type therefore falls back to order 1, and the
    // label typed by hand is overwritten as well.
    activer(d->choixOrdre(), 2);
    d->champLibelle()->edit()->setText(QStringLiteral("Mon trimestre"));
    activer(d->choixType(), 1);
    EXPECT_EQ(d->champLibelle()->text(), "1ᵉʳ Semestre");
    EXPECT_EQ(d->choixOrdre()->currentText(), "1");

    // The label is corrected before the dates are looked at: a blank one shows its error in the
    // field, and the missing dates are reported on the next attempt, by the snack bar.
    d->champLibelle()->edit()->setText(QStringLiteral(" "));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    EXPECT_EQ(d->champLibelle()->errorText(), "Libellé requis");
    d->champLibelle()->edit()->setText(QStringLiteral("1ᵉʳ Semestre"));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    EXPECT_EQ(snackBar(d), "Sélectionnez les dates de début et de fin.");
    EXPECT_TRUE(repo->periodesRecues.empty());

    // Gives both dates at once, in place of the pickers behind the buttons. With them the save
    // goes through and the dialog closes.
    d->choisirDates(QDate(2026, 9, 14), QDate(2027, 2, 5));
    EXPECT_EQ(d->boutonDebut()->text(), "14/09/2026");
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->dialogue(); }));
    ASSERT_EQ(repo->periodesRecues.size(), 1u);
    const PeriodeEvaluation& envoyee = repo->periodesRecues[0];
    EXPECT_EQ(envoyee.type, TypePeriode::semestre);
    EXPECT_EQ(envoyee.ordre, 1);
    EXPECT_EQ(envoyee.etablissementId, "etab_A");
    EXPECT_EQ(envoyee.anneeAcademique, "2026-2027");
    EXPECT_TRUE(spinUntil([&] { return lectures("listerPeriodes 2026-2027") == 2; }));
}

namespace {

// The snack bar shown in `d` leaves the dialog's title and its two action buttons in sight.
void snackBarDegageGestion(QDialog* d, QPushButton* annuler, QPushButton* enregistrer) {
    ui::SnackBar* bar = ui::currentSnackBar(d);
    ASSERT_TRUE(bar && bar->isVisible());
    QLabel* titre = nullptr;
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text() == d->windowTitle())
            titre = l;
    ASSERT_TRUE(titre);
    // Converts a widget's rectangle to the dialog's coordinates, whatever its depth in the layout,
    // so that it can be compared with the bar's geometry.
    const auto zone = [d](QWidget* w) { return QRect(w->mapTo(d, QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(bar->geometry().intersects(zone(titre))) << bar->text().toStdString();
    EXPECT_FALSE(bar->geometry().intersects(zone(annuler)));
    EXPECT_FALSE(bar->geometry().intersects(zone(enregistrer)));
    EXPECT_TRUE(d->rect().contains(bar->geometry()));
}

} // namespace

TEST_F(PagesGestion, AMessageInTheSubjectOrPeriodDialogLeavesItsTitleAndButtonsInSight) {
    // The creation is refused by the repository, so the dialog stays open and shows the failure's
    // message in its own snack bar.
    repo->echecMatiere = ValidationFailure::make(QStringLiteral("Ce code existe déjà."));
    auto* matieres = pageMatieres();
    matieres->ouvrirFormulaire(std::nullopt);
    MatiereDialog* m = matieres->dialogue();
    ASSERT_TRUE(m);
    ASSERT_TRUE(spinUntil([&] { return m->isVisible(); }));
    m->champCode()->edit()->setText(QStringLiteral("SVT"));
    m->champLibelle()->edit()->setText(QStringLiteral("Sciences"));
    QTest::mouseClick(m->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(m) == "Ce code existe déjà."; }));
    snackBarDegageGestion(m, m->boutonAnnuler(), m->boutonEnregistrer());
    m->reject();

    auto* periodes = pagePeriodes();
    periodes->ouvrirFormulaire(std::nullopt);
    PeriodeDialog* p = periodes->dialogue();
    ASSERT_TRUE(p);
    ASSERT_TRUE(spinUntil([&] { return p->isVisible(); }));
    // The label is filled in by default, so the missing dates are what stops the save. No
    // repository call is involved, and the message can be checked at once.
    QTest::mouseClick(p->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_EQ(snackBar(p), "Sélectionnez les dates de début et de fin.");
    snackBarDegageGestion(p, p->boutonAnnuler(), p->boutonEnregistrer());
}

TEST_F(PagesGestion, PeriodTilesFollowTheirStateAndAnEditKeepsThePeriodsEstablishmentAndYear) {
    PeriodeEvaluation ouverte = periodeB();
    ouverte.id = QStringLiteral("per_o");
    ouverte.ordre = 2;
    ouverte.statut = StatutPeriode::ouverte;
    // Copied from the open period, so it keeps order 2; with the semester type its code becomes S2
    // where the other shows T2.
    PeriodeEvaluation verrouillee = ouverte;
    verrouillee.id = QStringLiteral("per_v");
    verrouillee.type = TypePeriode::semestre;
    verrouillee.statut = StatutPeriode::verrouillee;
    repo->periodes = {periodeB(), ouverte, verrouillee};
    auto* page = pagePeriodes();
    // All three periods belong to etab_B while the user is in etab_A: unlike the subjects page,
    // this one shows what the repository returns without filtering by establishment.
    ASSERT_EQ(page->tuiles().size(), 3);
    struct Attendu {
        const char* code;
        const char* statut;
        QColor couleur;
    };
    // The square with the code and the chip with the status share one colour, set by the status
    // alone and not by the type.
    const Attendu attendus[] = {{"T1", "Clôturée", QColor(0x4B, 0x55, 0x63)},
                                {"T2", "Ouverte", QColor(0x15, 0x80, 0x3D)},
                                {"S2", "Verrouillée", QColor(0xD9, 0x77, 0x06)}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget* t = page->tuiles()[i];
        auto* carre = t->findChild<CarreCode*>("code");
        EXPECT_EQ(carre->texte(), attendus[i].code);
        EXPECT_EQ(carre->couleur(), attendus[i].couleur);
        auto* puce = t->findChild<Puce*>("statut");
        EXPECT_EQ(puce->text(), QString::fromUtf8(attendus[i].statut));
        EXPECT_EQ(puce->couleur(), attendus[i].couleur);
        EXPECT_EQ(t->findChild<QLabel*>("dates")->text(), "Du 15/09/2025 au 19/12/2025");
    }

    page->ouvrirFormulaire(periodeB());
    PeriodeDialog* d = page->dialogue();
    EXPECT_EQ(d->windowTitle(), "Modifier la période");
    EXPECT_EQ(d->choixStatut()->currentText(), "Clôturée");
    EXPECT_EQ(d->boutonFin()->text(), "19/12/2025");
    // Saved without touching a field: the label and dates come from the period, so the checks pass
    // and what is sent shows what an edit preserves.
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !repo->periodesRecues.empty(); }));
    EXPECT_EQ(repo->appels.filter("Periode").last(), "modifierPeriode");
    EXPECT_EQ(repo->periodesRecues[0].etablissementId, "etab_B");
    EXPECT_EQ(repo->periodesRecues[0].anneeAcademique, "2025-2026");
    EXPECT_EQ(repo->periodesRecues[0].statut, StatutPeriode::cloturee);
}
