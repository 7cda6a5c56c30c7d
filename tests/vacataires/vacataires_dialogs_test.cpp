// The contract, sessions and receipts dialogs, offscreen against the stand-in service.

#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_form_dialog.h"
#include "features/vacataires/presentation/widgets/quittances_contrat_dialog.h"
#include "features/vacataires/presentation/widgets/seances_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/text_field.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// A body that is not valid JSON makes parse throw, which GoogleTest reports as a failure of the
// running test.
Json corpsDe(const RecordedRequest& r) {
    return Json::parse(r.body.toStdString());
}

// Shared ground for the dialog tests: a pinned clock, a signed-in user, default answers for the
// three lists and a print sink kept in memory. A test that needs another answer sets the route
// again with server.on, and invalidates the provider when an earlier read must not be reused.
class VacDialogs : public ScopeFixture {
protected:
    VacDialogs()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // Many expectations hang on this instant: the academic year 2025-2026, the default dates
        // and the last day that can be picked. Noon UTC stays on 5 March in zones from twelve
        // hours behind to just under twelve ahead.
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        // Routes are set before demarrer, so any read started by the sign-in already finds its
        // answer.
        server.on("GET", "/vacataires/enseignants",
                  Reply::json(Json::array({{{"id", "ens1"}, {"nom", "Diallo"}, {"prenoms", "Awa"}},
                                           {{"id", "ens2"}, {"nom", "Issa"}, {"prenoms", "Moussa"}}})));
        server.on("GET", "/vacataires/contrats", Reply::json(Json::array()));
        server.on("GET", "/vacataires/seances", Reply::json(Json::array()));
        demarrer(utilisateur("u1"));
    }

    // The id and the reference come back in routes and print job names below ("c1", "CTR-7"), so
    // changing them here means changing those expectations.
    static ContratVacation contrat() {
        ContratVacation c;
        c.id = QStringLiteral("c1");
        c.reference = QStringLiteral("CTR-7");
        c.enseignantNom = QStringLiteral("Awa Diallo");
        c.etablissementId = QStringLiteral("etab-1");
        return c;
    }

    // Must stay declared before sinkActif, which is built from it: members are initialised in
    // declaration order and destroyed in reverse. The shared pointer lets tests read what was
    // printed while the scoped sink is in force.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

// ---- Contract form ----

class ContratForm : public VacDialogs {
protected:
    // The teachers load asynchronously, so this waits until either the list or the status text
    // replacing it is shown. It uses EXPECT because ASSERT returns without a value and cannot be
    // used in a function that returns the dialog.
    std::unique_ptr<ContratFormDialog> ouvrir() {
        auto d = std::make_unique<ContratFormDialog>(*scope);
        EXPECT_TRUE(spinUntil([&] { return !d->enseignants()->isHidden() || !d->etatEnseignants()->isHidden(); }));
        return d;
    }
    // Index 0 is "ens1" in the fixture's list. The rate is the other field a contract cannot do
    // without.
    static void remplir(ContratFormDialog& d, const QString& taux = QStringLiteral("2500")) {
        d.enseignants()->setCurrentIndex(0);
        d.champTaux()->edit()->setText(taux);
    }
};

// One dialog goes through all rows, so each row also proves that the errors of the row before it
// are cleared. The second row, for instance, expects no rate error right after "99" was refused.
TEST_F(ContratForm, RateAndOptionalWholeNumbersAreCheckedOnCreate) {
    struct Cas {
        const char* taux;
        const char* hebdo;
        const char* plafond;
        const char* erreurTaux;
        const char* erreurHebdo;
        const char* erreurPlafond;
    };
    const char* invalide = "Taux invalide (100 FCFA minimum)";
    const char* eleve = "Taux trop élevé";
    // Accepted ranges include their ends: 100 to 100000 for the rate, 1 to 50 for weekly hours, 1
    // to 2000 for the ceiling. Blank optional fields pass and surrounding spaces are ignored. A
    // 25-digit rate is called too high rather than invalid, although it fits no 64-bit integer,
    // while the overlong weekly figure gets its usual range message.
    const std::vector<Cas> cas{
        {"99", "", "", invalide, "", ""},
        {"100", "50", "2000", "", "", ""},
        {"100000", " 1 ", "1", "", "", ""},
        {"100001", "", "", eleve, "", ""},
        {"1500,5", "", "", invalide, "", ""},
        {"1234567890123456789012345", "", "", eleve, "", ""},
        {"-5", "", "", invalide, "", ""},
        {"abc", "0", "2001", invalide, "Entre 1 et 50", "Entre 1 et 2000"},
        {"", "99999999999999999999", "-1", invalide, "Entre 1 et 50", "Entre 1 et 2000"},
        {"2500", "1,5", "x", "", "Entre 1 et 50", "Entre 1 et 2000"},
    };
    auto d = ouvrir();
    d->enseignants()->setCurrentIndex(0);
    for (const Cas& c : cas) {
        d->champTaux()->edit()->setText(QString::fromUtf8(c.taux));
        d->champHebdo()->edit()->setText(QString::fromUtf8(c.hebdo));
        d->champPlafond()->edit()->setText(QString::fromUtf8(c.plafond));
        // Valid cases would send: the answer keeps the dialog open for the next case.
        server.once("POST", "/vacataires/contrats", Reply::json(409, {{"message", "Doublon"}}));
        d->boutonCreer()->click();
        // Read straight after the click: the field errors are set synchronously, before any answer
        // from the service.
        EXPECT_EQ(d->champTaux()->errorText(), QString::fromUtf8(c.erreurTaux)) << c.taux;
        EXPECT_EQ(d->champHebdo()->errorText(), QString::fromUtf8(c.erreurHebdo)) << c.hebdo;
        EXPECT_EQ(d->champPlafond()->errorText(), QString::fromUtf8(c.erreurPlafond)) << c.plafond;
        // For a row that was sent, the button comes back once the 409 has been handled; going on
        // earlier would click a disabled button and skip the next row's check.
        ASSERT_TRUE(spinUntil([&] { return d->boutonCreer()->isEnabled(); }));
    }
    // Two rows have no error at all, rates 100 and 100000, and they alone may reach the service.
    EXPECT_EQ(server.count("POST", "/vacataires/contrats"), 2);
}

TEST_F(ContratForm, SendsTheContractOfTheOpeningYearAndCloses) {
    server.on("POST", "/vacataires/contrats", Reply::json(201, {{"id", "c9"}, {"reference", "CTR-2026-009"}}));
    auto d = ouvrir();
    // The year follows from the clock: 5 March 2026 belongs to the academic year begun in 2025.
    // The start date opens on the same clock day.
    EXPECT_EQ(d->annee(), QStringLiteral("2025-2026"));
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("annee"))->text(),
              QStringLiteral("Année 2025-2026 — établissement de votre compte."));
    EXPECT_EQ(d->boutonDate()->text(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(d->enseignants()->count(), 2);
    // No teacher is preselected, so a contract cannot go to the first name in the list by
    // oversight.
    EXPECT_EQ(d->enseignants()->currentIndex(), -1);

    d->champTaux()->edit()->setText(QStringLiteral(" 2500 "));
    d->champDiscipline()->edit()->setText(QStringLiteral("   "));
    // The rate is valid here, so the missing teacher alone stops the sending, and its message sits
    // by the field.
    d->boutonCreer()->click();
    EXPECT_EQ(d->erreurEnseignant()->text(), QStringLiteral("Choisissez un enseignant"));
    EXPECT_EQ(server.count("POST", "/vacataires/contrats"), 0);

    d->enseignants()->setCurrentIndex(1);
    d->boutonCreer()->click();
    // Checked before events run again: the button is disabled within the click, so a second click
    // cannot create a second contract while the first is on its way.
    EXPECT_FALSE(d->boutonCreer()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return d->result() == QDialog::Accepted; }));
    const auto envois = server.requestsTo("POST", "/vacataires/contrats");
    ASSERT_EQ(envois.size(), 1u);
    // The id changes at each sending. Its prefix is checked, then it is removed so that the rest
    // can be compared as one object.
    Json corps = corpsDe(envois[0]);
    EXPECT_TRUE(QString::fromStdString(corps["id"].get<std::string>()).startsWith(QStringLiteral("ctr_")));
    corps.erase("id");
    // Comparing the whole object also proves what is absent: the untouched weekly hours and
    // ceiling and the blank discipline send no key. " 2500 " arrives as a number, not as text.
    EXPECT_EQ(corps, Json({{"enseignantId", "ens2"},
                           {"etablissementId", "etab-1"},
                           {"anneeAcademique", "2025-2026"},
                           {"tauxHoraireFcfa", 2500},
                           {"dateDebut", "2026-03-05"}}));
}

TEST_F(ContratForm, OptionalFiguresAndDisciplineAreSentWhenFilled) {
    server.on("POST", "/vacataires/contrats", Reply::json(201, {{"id", "c9"}, {"reference", "CTR-2026-009"}}));
    auto d = ouvrir();
    remplir(*d);
    d->champHebdo()->edit()->setText(QStringLiteral("6"));
    // The leading space must be dropped before the number is read, since 120 is expected as a JSON
    // number below.
    d->champPlafond()->edit()->setText(QStringLiteral(" 120"));
    d->champDiscipline()->edit()->setText(QStringLiteral("Anatomie"));
    d->boutonCreer()->click();
    ASSERT_TRUE(spinUntil([&] { return d->result() == QDialog::Accepted; }));
    const Json corps = corpsDe(server.requestsTo("POST", "/vacataires/contrats").at(0));
    EXPECT_EQ(corps["heuresHebdoPrevu"], 6);
    EXPECT_EQ(corps["heuresMaxContrat"], 120);
    EXPECT_EQ(corps["discipline"], "Anatomie");
}

TEST_F(ContratForm, RefusedBeforeSendingWithoutTeachersOrEstablishment) {
    // Leaves the read pending, which holds the dialog in its loading state. The provider is
    // invalidated as well, or a list already fetched could be shown at once.
    server.on("GET", "/vacataires/enseignants", Reply::noAnswer());
    scope->invalidate(enseignantsProvider);
    {
        // The inner block destroys this dialog before the route and the user change. While the
        // list is hidden, the missing teacher is reported in the dialog's general error.
        ContratFormDialog d(*scope);
        EXPECT_FALSE(d.chargementEnseignants()->isHidden());
        EXPECT_TRUE(d.enseignants()->isHidden());
        d.champTaux()->edit()->setText(QStringLiteral("2500"));
        d.boutonCreer()->click();
        EXPECT_EQ(d.texteErreur(), QStringLiteral("Sélectionnez un enseignant."));
    }
    server.on("GET", "/vacataires/enseignants", Reply::json(Json::array()));
    // This user has no establishment. With an empty teacher list both requirements fail, and the
    // message expected below shows that the establishment is checked before the teacher.
    seConnecter(utilisateur("u2", UserRole::superAdmin, std::nullopt));
    auto d = ouvrir();
    EXPECT_EQ(d->etatEnseignants()->text(),
              QStringLiteral("Aucun enseignant actif. Créez son compte dans Utilisateurs (rôle Enseignant)."));
    d->champTaux()->edit()->setText(QStringLiteral("2500"));
    d->boutonCreer()->click();
    EXPECT_EQ(d->texteErreur(), QStringLiteral("Votre compte n'est rattaché à aucun établissement."));
    // Lets a request sent by mistake reach the server before the count; otherwise zero could just
    // mean "not yet".
    drainEvents();
    EXPECT_EQ(server.count("POST", "/vacataires/contrats"), 0);
}

TEST_F(ContratForm, AFailureKeepsEveryFieldAndReenablesCreate) {
    // A plain text inside "details" takes the place of the general "message", so the user reads
    // "Taux hors barème" and not "Invalide".
    server.on("POST", "/vacataires/contrats",
              Reply::json(422, {{"message", "Invalide"}, {"details", {{"taux", "Taux hors barème"}}}}));
    auto d = ouvrir();
    remplir(*d, QStringLiteral("3000"));
    d->champHebdo()->edit()->setText(QStringLiteral("6"));
    d->boutonCreer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), QStringLiteral("Taux hors barème"));
    EXPECT_TRUE(d->boutonCreer()->isEnabled());
    // The dialog has not closed as accepted, so the values checked below are still there for a
    // second try. The teacher is compared through currentData, which holds the id, not the
    // displayed name.
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->champTaux()->text(), QStringLiteral("3000"));
    EXPECT_EQ(d->champHebdo()->text(), QStringLiteral("6"));
    EXPECT_EQ(d->enseignants()->currentData().toString(), QStringLiteral("ens1"));
}

// ---- Sessions ----

class Seances : public VacDialogs {
protected:
    // Waits for either the status label or a first session title, so it works with an empty and a
    // filled list. After it returns, the rows can be looked up directly.
    std::unique_ptr<SeancesDialog> ouvrir() {
        auto d = std::make_unique<SeancesDialog>(*scope, contrat());
        EXPECT_TRUE(spinUntil([&] { return d->findChild<QLabel*>(QStringLiteral("etatSeances")) ||
                                           d->findChild<QLabel*>(QStringLiteral("titreSeance")); }));
        return d;
    }
};

TEST_F(Seances, HoursAreReadStrictlyBetweenHalfAnHourAndTwelve) {
    // Comma and point are both decimal signs, spaces around are ignored and both bounds are
    // accepted. "NaN", "inf" and "1e1" are refused as text, even though 1e1 would be 10 and within
    // the range.
    const std::vector<std::pair<const char*, std::optional<double>>> cas{
        {"1,5", 1.5}, {"0.5", 0.5}, {"12", 12}, {" 2 ", 2}, {"0.25", {}}, {"12.5", {}}, {"abc", {}},
        {"NaN", {}}, {"inf", {}}, {"1e1", {}}, {"", {}}, {"-1", {}}};
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(SeancesDialog::lireHeures(QString::fromUtf8(texte)), attendu) << texte;

    // The same rule seen through the dialog: each refused text gives the message within the click,
    // and nothing may be sent.
    auto d = ouvrir();
    for (const char* refuse : {"0.25", "12.5", "abc", "NaN"}) {
        d->champHeures()->setText(QString::fromUtf8(refuse));
        d->boutonAjouter()->click();
        EXPECT_EQ(d->texteErreur(), QStringLiteral("Nombre d'heures invalide (entre 0,5 et 12).")) << refuse;
    }
    drainEvents();
    EXPECT_EQ(server.count("POST", "/vacataires/seances/lot"), 0);
}

// A message that appears (the service's refusal, a saved session's note) makes the dialog taller;
// nothing under it is squeezed: "Fermer" keeps its height and its gap under the list.
TEST_F(Seances, AMessageThatAppearsLeavesTheCloseButtonItsRoom) {
    auto d = ouvrir();
    d->show();
    // Positions and heights mean little before the window is shown and laid out, so the test waits
    // for exposure and then drains pending events before measuring.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    auto* liste = d->findChild<QScrollArea*>();
    ASSERT_TRUE(liste);
    // Distance from the bottom of the list to the top of "Fermer", both in dialog coordinates
    // since the widgets may have different parents. A list at y 100 and 200 high with the button
    // at y 312 gives 12.
    const auto gapUnderTheList = [&] {
        return d->boutonFermer()->mapTo(d.get(), QPoint(0, 0)).y() -
               (liste->mapTo(d.get(), QPoint(0, 0)).y() + liste->height());
    };
    drainEvents();
    const int gap = gapUnderTheList();
    const int height = d->boutonFermer()->height();

    const QString clos = QStringLiteral("Le mois de mars 2026 est clôturé : aucune séance ne peut y être ajoutée.");
    server.on("POST", "/vacataires/seances/lot", Reply::json(409, {{"code", "CONFLICT"}, {"message", clos.toStdString()}}));
    d->champHeures()->setText(QStringLiteral("3"));
    d->boutonAjouter()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    // The message is set before the layout has settled; without this the old geometry could be
    // measured and the check would pass for nothing.
    drainEvents();
    EXPECT_EQ(d->boutonFermer()->height(), height) << "under the refusal";
    EXPECT_EQ(gapUnderTheList(), gap) << "under the refusal";

    // Replaces the refusal for the second half, so the same window goes from the error to the note
    // and is held to the same reference sizes.
    server.on("POST", "/vacataires/seances/lot", Reply::json(201, {{"saisies", 1}}));
    d->champHeures()->setText(QStringLiteral("3"));
    d->boutonAjouter()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->note().isEmpty(); }));
    drainEvents();
    EXPECT_EQ(d->boutonFermer()->height(), height) << "under the note";
    EXPECT_EQ(gapUnderTheList(), gap) << "under the note";
}

TEST_F(Seances, AnAddedSessionLeavesItsNoteAndKeepsDateAndType) {
    server.on("POST", "/vacataires/seances/lot", Reply::json(201, {{"saisies", 1}}));
    auto d = ouvrir();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Awa Diallo"));
    // The button shows a two-digit year while the note below writes it in full.
    EXPECT_EQ(d->boutonDate()->text(), QStringLiteral("05/03/26"));
    // Moves off the first type, so that finding "remplacement" after the save proves the choice
    // was kept and not reset.
    d->types()->setCurrentIndex(1);
    d->champHeures()->setText(QStringLiteral("2"));
    d->boutonAjouter()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->note().isEmpty(); }));
    EXPECT_EQ(d->note(), QStringLiteral("2 h enregistrée(s) le 05/03/2026."));
    // The hours alone are emptied. Keeping date and type lets several sessions be entered in a
    // row, and the empty field guards against saving the same one twice.
    EXPECT_TRUE(d->champHeures()->text().isEmpty());
    EXPECT_EQ(d->types()->currentData().toString(), QStringLiteral("remplacement"));
    EXPECT_EQ(d->dateSeance().date(), QDate(2026, 3, 5));
    EXPECT_TRUE(d->boutonAjouter()->isEnabled());
    const Json corps = corpsDe(server.requestsTo("POST", "/vacataires/seances/lot").at(0));
    EXPECT_EQ(corps["contratId"], "c1");
    // A single session still goes through the batch route, as a list of one. The date is sent as
    // an ISO day with no time.
    EXPECT_EQ(corps["seances"][0]["date"], "2026-03-05");
    EXPECT_EQ(corps["seances"][0]["heures"], 2.0);
    EXPECT_EQ(corps["seances"][0]["type"], "remplacement");

    // A refusal (a closed month) shows the service's sentence and keeps every field for a retry.
    const QString clos = QStringLiteral("Le mois de mars 2026 est clôturé : aucune séance ne peut y être ajoutée.");
    server.on("POST", "/vacataires/seances/lot", Reply::json(409, {{"code", "CONFLICT"}, {"message", clos.toStdString()}}));
    d->champHeures()->setText(QStringLiteral("3"));
    d->boutonAjouter()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), clos);
    // The note of the earlier success must go when a refusal arrives, or the dialog would report a
    // saved session beside the error.
    EXPECT_TRUE(d->note().isEmpty());
    EXPECT_EQ(d->champHeures()->text(), QStringLiteral("3"));
    EXPECT_EQ(d->dateSeance().date(), QDate(2026, 3, 5));
    EXPECT_EQ(d->types()->currentData().toString(), QStringLiteral("remplacement"));
    EXPECT_TRUE(d->boutonAjouter()->isEnabled());
}

TEST_F(Seances, ListShowsStatusIconsDatesAndDeleteOnlyForUnpaid) {
    server.on("GET", "/vacataires/seances",
              Reply::json(Json::array({{{"id", "s1"}, {"contratId", "c1"}, {"heures", 2}, {"type", "cours_regulier"},
                                        {"statut", "payee"}, {"date", "2026-03-02"}},
                                       {{"id", "s2"}, {"contratId", "c1"}, {"heures", 1.5}, {"type", "surveillance"},
                                        {"statut", "annulee"}, {"date", "2026-03-03T08:00:00Z"}},
                                       {{"id", "s3"}, {"contratId", "c1"}, {"heures", 3}, {"type", "atelier"},
                                        {"statut", "saisie"}},
                                       {{"id", "s4"}, {"contratId", "c1"}, {"heures", 1}, {"type", "cours_extra"},
                                        {"statut", "saisie"}, {"date", "hier"}}})));
    // Drops any list read earlier under the fixture's empty answer, so that the dialog reads the
    // four sessions set above.
    scope->invalidate(seancesProvider);
    auto d = ouvrir();
    struct Attendu {
        const char* id;
        const char* pictogramme;
        bool supprimable;
        const char* titre;
        const char* sousTitre;
    };
    // Deletion is withheld for the paid session alone; the cancelled one keeps it. A timestamp is
    // shortened to its day, a missing date becomes a dash and an unreadable one is shown as
    // received. The unknown type "atelier" also appears as it came, and hours use a comma with no
    // trailing zero: 2 h, 1,5 h.
    for (const Attendu& a : std::vector<Attendu>{{"s1", "check_circle", false, "02/03/2026 — 2 h", "Cours régulier · Payée"},
                                                 {"s2", "horloge", true, "03/03/2026 — 1,5 h", "Surveillance · Annulée"},
                                                 {"s3", "horloge", true, "— — 3 h", "atelier · À payer"},
                                                 {"s4", "horloge", true, "hier — 1 h", "Cours extra · À payer"}}) {
        auto* ligne = d->liste()->findChild<QWidget*>(QStringLiteral("seance_") + QString::fromLatin1(a.id));
        ASSERT_NE(ligne, nullptr) << a.id;
        // The icon's name is read from a property, since the drawn picture cannot be compared by
        // name.
        EXPECT_EQ(ligne->findChild<QLabel*>(QStringLiteral("pictogramme"))->property("pictogramme").toString(),
                  QString::fromLatin1(a.pictogramme));
        // The button must be absent, not just disabled, when deletion is not offered.
        EXPECT_EQ(ligne->findChild<QToolButton*>(QStringLiteral("boutonSupprimer")) != nullptr, a.supprimable) << a.id;
        EXPECT_EQ(ligne->findChild<QLabel*>(QStringLiteral("titreSeance"))->text(), QString::fromUtf8(a.titre));
        EXPECT_EQ(ligne->findChild<QLabel*>(QStringLiteral("sousTitreSeance"))->text(), QString::fromUtf8(a.sousTitre));
    }
}

TEST_F(Seances, DeletionAsksFirstAndRetourSendsNothing) {
    server.on("GET", "/vacataires/seances",
              Reply::json(Json::array({{{"id", "s2"}, {"contratId", "c1"}, {"heures", 1.5}, {"type", "surveillance"},
                                        {"statut", "saisie"}, {"date", "2026-03-03"}}})));
    server.on("DELETE", "/vacataires/seances/s2", Reply::json(200, Json::object()));
    scope->invalidate(seancesProvider);
    auto d = ouvrir();
    // Relies on the confirmation opening without blocking: click has to return before findChild
    // can look for the question. A question opened with exec would hold the test inside the click.
    const auto supprimer = [&] {
        d->liste()->findChild<QToolButton*>(QStringLiteral("boutonSupprimer"))->click();
        auto* question = d->findChild<ui::ConfirmDialog*>(QStringLiteral("confirmationSuppression"));
        EXPECT_NE(question, nullptr);
        return question;
    };
    auto* question = supprimer();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->titleLabel()->text(), QStringLiteral("Supprimer cette séance ?"));
    // The question repeats the row's title, so the user can see which session is about to go.
    EXPECT_EQ(question->textLabel()->text(), QStringLiteral("03/03/2026 — 1,5 h"));
    EXPECT_EQ(question->cancelButton()->text(), QStringLiteral("Retour"));
    question->cancelButton()->click();
    // Gives a wrongly sent deletion time to arrive before the count is taken.
    drainEvents();
    EXPECT_EQ(server.count("DELETE", "/vacataires/seances/s2"), 0);

    // Asks again from the start, which shows that going back left the row and its button usable.
    // This time the action button must lead to exactly one DELETE.
    supprimer()->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return server.count("DELETE", "/vacataires/seances/s2") == 1; }));
}

TEST_F(Seances, NoDayAfterNowCanBePicked) {
    auto d = ouvrir();
    d->boutonDate()->click();
    auto* picker = d->findChild<ui::DatePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    // The upper limit comes from the pinned clock, not from the machine's date, so a session
    // cannot be dated after "today". The lower limit is 1 January 2025.
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2026, 3, 5));
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2025, 1, 1));
    // Choosing a day in the calendar is confirmed with the OK button before the dialog's own date
    // text is checked.
    picker->calendar()->setSelectedDate(QDate(2026, 2, 27));
    picker->okButton()->click();
    EXPECT_EQ(d->boutonDate()->text(), QStringLiteral("27/02/26"));
}

TEST(SeancesTextes, ReadableDate) {
    // Three outcomes: no date gives a dash, an ISO day is rewritten as day/month/year, and any
    // other text is returned untouched so that nothing received is hidden.
    EXPECT_EQ(SeancesDialog::_dateLisible(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(SeancesDialog::_dateLisible(QStringLiteral("2026-03-05")), QStringLiteral("05/03/2026"));
    EXPECT_EQ(SeancesDialog::_dateLisible(QStringLiteral("5 mars")), QStringLiteral("5 mars"));
}

// ---- Receipts of a contract ----

Json paiementVacatairesDialogs(const char* id, const char* numero, const char* statut = "paye") {
    // A row of the contract's list, flat, unlike the nested receipt below. The start of the period
    // gives the displayed month, "Février 2026". The payment time carries no offset, so its day
    // does not shift with the zone.
    return {{"id", id},           {"numeroQuittance", numero}, {"contratId", "c1"},     {"montantNet", 50000},
            {"mode", "especes"},  {"statut", statut},          {"periodeDebut", "2026-02-01"},
            {"datePaiement", "2026-03-05T10:00:00"}};
}

// The full receipt, fetched by payment id when printing. Its status is set apart from the list
// row's, so a test with a cancelled payment has to mark both.
Json quittanceJson(const char* numero, const char* statut = "paye") {
    return {{"paiement", {{"numeroQuittance", numero}, {"statut", statut}, {"mode", "especes"}}},
            {"etablissement", {{"nom", "Institut Les Palmiers"}}},
            {"beneficiaire", "Awa Diallo"},
            {"periode", "MOIS DE FÉVRIER 2026"},
            {"detail", Json::array({{{"libelle", "Campus"}, {"heures", 20}, {"tauxFcfa", 2500}, {"montantFcfa", 50000}}})},
            {"netFcfa", 50000},
            {"brutFcfa", 50000}};
}

// Opens the receipts dialog on the fixture's contract and reads printed pages back from the memory
// sink.
class Quittances : public VacDialogs {
protected:
    // Waits for the row of "p1" or for the status label. A non-empty list given here must
    // therefore contain a payment "p1", or the wait runs out and the test fails.
    std::unique_ptr<QuittancesContratDialog> ouvrir(Json paiements) {
        server.on("GET", "/vacataires/contrats/c1/quittances", Reply::json(paiements));
        auto d = std::make_unique<QuittancesContratDialog>(*scope, contrat());
        EXPECT_TRUE(spinUntil([&] { return d->findChild<QWidget*>(QStringLiteral("quittance_p1")) ||
                                           d->findChild<QLabel*>(QStringLiteral("etatQuittances")); }));
        return d;
    }
    // Takes the texts starting with "N° " and cuts each at its first double space, leaving the
    // number alone. Repeats are removed because a receipt's number may be printed more than once;
    // the first occurrences stay in page order, so the result also shows the order of the
    // receipts.
    static QStringList numerosImprimes(const pdf::MemoryPrintSink::PrintJob& job) {
        QStringList out;
        for (const auto& page : job.document.pages)
            for (const auto& item : page.textItems())
                if (item.text.startsWith(QStringLiteral("N° ")))
                    out << item.text.section(QStringLiteral("  "), 0, 0);
        out.removeDuplicates();
        return out;
    }
};

TEST_F(Quittances, OnePaymentPrintsItsReceiptAlone) {
    server.on("GET", "/vacataires/paiements/p1/quittance", Reply::json(quittanceJson("Q-1")));
    auto d = ouvrir(Json::array({paiementVacatairesDialogs("p1", "Q-1")}));
    EXPECT_EQ(d->soustitre(), QStringLiteral("Awa Diallo · CTR-7"));
    // With a single payment there is no "print all" button, so callers must expect a null pointer
    // here.
    EXPECT_EQ(d->boutonToutImprimer(), nullptr);
    const QString detail = d->ligne(QStringLiteral("p1"))->findChild<QLabel*>(QStringLiteral("detail"))->text();
    EXPECT_EQ(detail, QStringLiteral("Février 2026\n50\u00A0000\u00A0FCFA · Espèces\npayée le 05/03/2026"));
    d->ligne(QStringLiteral("p1"))->findChild<QToolButton*>(QStringLiteral("boutonImprimer"))->click();
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }));
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittance_Q-1"));
    EXPECT_FALSE(d->enCours());
}

TEST_F(Quittances, PrintAllLeavesCancelledOnesOutAndKeepsTheListOrder) {
    server.on("GET", "/vacataires/paiements/p1/quittance", Reply::json(quittanceJson("Q-1")));
    server.on("GET", "/vacataires/paiements/p2/quittance", Reply::json(quittanceJson("Q-2", "annule")));
    server.on("GET", "/vacataires/paiements/p3/quittance", Reply::json(quittanceJson("Q-3")));
    // The cancelled payment sits between the other two, so leaving it out must not disturb the
    // order around it.
    Json annule = paiementVacatairesDialogs("p2", "Q-2", "annule");
    annule["motifAnnulation"] = "Doublon";
    // The list is given as p3, p2, p1: a print job sorted by number would come out the other way
    // round and fail the order check below.
    auto d = ouvrir(Json::array({paiementVacatairesDialogs("p3", "Q-3"), annule, paiementVacatairesDialogs("p1", "Q-1")}));
    ASSERT_NE(d->boutonToutImprimer(), nullptr);
    // The figure counts what will be printed, so 3 payments less 1 cancelled gives 2.
    EXPECT_EQ(d->boutonToutImprimer()->text(), QStringLiteral("Tout imprimer (2)"));
    auto* numero = d->ligne(QStringLiteral("p2"))->findChild<QLabel*>(QStringLiteral("numero"));
    EXPECT_TRUE(numero->font().strikeOut());
    EXPECT_TRUE(d->ligne(QStringLiteral("p2"))->findChild<QLabel*>(QStringLiteral("detail"))->text().endsWith(
        QStringLiteral("\nANNULÉE : Doublon")));

    d->boutonToutImprimer()->click();
    // The busy mark and the disabled button are checked before events run, so they must be set
    // within the click, ahead of the first answer.
    EXPECT_EQ(d->enCours(), QStringLiteral("tout"));
    EXPECT_FALSE(d->boutonToutImprimer()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }));
    ASSERT_EQ(sink->printed.size(), 1u);
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittances_CTR-7"));
    // Both receipts go out in one job, one page each, and not as two jobs.
    EXPECT_EQ(sink->printed[0].document.pageCount(), 2);
    EXPECT_EQ(numerosImprimes(sink->printed[0]), QStringList({QStringLiteral("N° Q-3"), QStringLiteral("N° Q-1")}));
    // The cancelled receipt is left out before reading, not fetched and then discarded.
    EXPECT_EQ(server.count("GET", "/vacataires/paiements/p2/quittance"), 0);

    // A cancelled payment still prints alone, with its mark.
    d->ligne(QStringLiteral("p2"))->findChild<QToolButton*>(QStringLiteral("boutonImprimer"))->click();
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 2; }));
    EXPECT_EQ(sink->printed[1].jobName, QStringLiteral("Quittance_Q-2"));
    int marques = 0;
    for (const auto& item : sink->printed[1].document.pages[0].textItems())
        marques += item.text == QStringLiteral("ANNULÉE");
    // The cancellation mark is expected twice on the page, so both places where it is printed have
    // to be kept.
    EXPECT_EQ(marques, 2);
}

// Printing all is all or nothing: "p1" can be read, but the 404 on "p3" must stop the whole job
// rather than send an incomplete set to the printer.
TEST_F(Quittances, AFailedReadPrintsNothingAndShowsItsMessage) {
    server.on("GET", "/vacataires/paiements/p1/quittance", Reply::json(quittanceJson("Q-1")));
    server.on("GET", "/vacataires/paiements/p3/quittance", Reply::json(404, {{"message", "Quittance introuvable"}}));
    auto d = ouvrir(Json::array({paiementVacatairesDialogs("p1", "Q-1"), paiementVacatairesDialogs("p3", "Q-3")}));
    d->boutonToutImprimer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->erreurImpression().isEmpty(); }));
    EXPECT_EQ(d->erreurImpression(), QStringLiteral("Quittance introuvable"));
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("erreurImpression"))->text(), QStringLiteral("Quittance introuvable"));
    // After the failure both the general button and the row's own must be usable again, or a retry
    // would need the dialog to be reopened.
    EXPECT_TRUE(d->boutonToutImprimer()->isEnabled());
    EXPECT_TRUE(d->ligne(QStringLiteral("p1"))->findChild<QToolButton*>(QStringLiteral("boutonImprimer"))->isEnabled());
    // Leaves time for a late print job to reach the sink before it is declared empty.
    drainEvents();
    EXPECT_TRUE(sink->printed.empty());
}

TEST_F(Quittances, EmptyListAndLoadFailure) {
    auto d = ouvrir(Json::array());
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("etatQuittances"))->text(),
              QStringLiteral("Aucune quittance pour ce contrat.\nLe paiement se fait depuis l'État du mois."));
    server.on("GET", "/vacataires/contrats/c1/quittances", Reply::json(500, {{"message", "Base indisponible"}}));
    // The dialog stays open and reads the list again, so the failure has to replace the text about
    // the empty list.
    scope->invalidate(quittancesContratProvider);
    ASSERT_TRUE(spinUntil([&] {
        // Looked up anew at each turn, because the label may be rebuilt when the state changes and
        // an old pointer could then dangle.
        auto* l = d->findChild<QLabel*>(QStringLiteral("etatQuittances"));
        return l && l->text() == QStringLiteral("Base indisponible");
    }));
    EXPECT_EQ(d->boutonToutImprimer(), nullptr);
}

} // namespace
