/*
 * Drives the payroll page against a scripted server: payslip and staff cards, month and
 * establishment choice, cancelling, paying, batch generation and printing. The fixture's
 * constructor scripts default replies, which a test may replace; ouvrir then signs a user in,
 * shows the page, waits for both lists and forgets the requests made so far, so that later counts
 * start at zero. Tests act by clicking the page's own buttons and read the outcome from the snack
 * bar, the recorded requests or an in-memory print sink. The payslip's text functions are tested
 * without a page.
 */
#include "features/rh/presentation/pages/rh_page.h"
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "features/rh/presentation/widgets/rh_cards.h"
#include "core/theme/palette.h"
#include "framework/ui/app_bar.h"
#include "core/widgets/page_parts.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "rh_ui_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Serves the list as it stands and is the prefix of the detail, cancel, pay and batch routes.
const QString kFichesPage = "/rh/fiches-paie";

// One payslip per status: prepare, which is ficheJson's default, then payee and annulee. The
// status decides which buttons and which extra line a card shows.
Json troisFiches() {
    return Json::array({
        ficheJson("fp_1", "FP-001", 81750,
                  {{"brutFcfa", 100000}, {"cnssSalarieFcfa", 5250}, {"itsFcfa", 3000}, {"avancesFcfa", 10000},
                   {"etablissementId", "E1"}}),
        ficheJson("fp_2", "FP-002", 60000,
                  {{"employeId", "emp_2"}, {"statut", "payee"}, {"modeVersement", "especes"},
                   {"dateVersement", "2026-03-05T09:30:00Z"}, {"etablissementId", "E1"}}),
        ficheJson("fp_3", "FP-003", 50000,
                  {{"employeId", "emp_3"}, {"statut", "annulee"}, {"motifAnnulation", "Erreur de jours"},
                   {"etablissementId", "E1"}}),
    });
}

// There is no emp_3 here, so payslip FP-003 has no name to show. Awa has a contract and nothing
// optional; Issa has no contract but carries a category, an allowance rate and a CNSS exemption,
// which lengthen the job line.
Json employes() {
    Json awa = employeJson("emp_1", "Awa", "Diallo", "RH-001");
    awa["etablissementId"] = "E1";
    awa["contratActif"] = {{"type", "cdi"}, {"salaireBaseFcfa", 100000}};
    Json issa = employeJson("emp_2", "Issa", "Moussa", "RH-002");
    issa["etablissementId"] = "E1";
    issa["declareCnss"] = false;
    issa["tauxAbattementFamille"] = 12.5;
    issa["categorie"] = "CAT.10";
    return Json::array({awa, issa});
}

class PageRh : public RhUiFixture {
protected:
    // Scripted before any page exists. A test overrides a route by calling on again for it, before
    // ouvrir if the first load must see the change.
    PageRh() {
        server.on("GET", "/rh/employes", Reply::json(employes()));
        server.on("GET", kFichesPage, Reply::json(troisFiches()));
        server.on("GET", "/etablissements/E1", Reply::json({{"nom", "Lycée de la Paix"}}));
        server.on("GET", "/etablissements/E2", Reply::json({{"nom", "Collège B"}}));
        server.on("GET", "/etablissements",
                  Reply::json(Json::array({{{"id", "E1"}, {"nom", "Lycée de la Paix"}},
                                           {{"id", "E2"}, {"nom", "Collège B"}}})));
    }
    // The window is the page's Qt parent, so this one delete frees both, and it runs before the
    // base fixture's own state goes.
    ~PageRh() override { delete fenetre; }

    // Passing nullopt as the establishment gives a user who has to pick one on the page.
    RhPage* ouvrir(std::optional<QString> etablissement = QStringLiteral("E1"),
                   UserRole role = UserRole::comptable) {
        demarrer(utilisateur("u1", role, std::move(etablissement)));
        fenetre = new QWidget;
        fenetre->resize(1280, 720);
        page = new RhPage(*scope, fenetre);
        page->resize(1280, 720);
        fenetre->show();
        // Tab 1 holds the payslips, whose buttons the tests click.
        page->onglets()->setCurrentIndex(1);
        // Both lists must have left the loading state before the requests are cleared; a load
        // still under way could otherwise be counted against the test.
        EXPECT_TRUE(spinUntil([&] { return page->etatFiches() != "chargement" && page->etatEmployes() != "chargement"; }));
        server.clearRequests();
        return page;
    }
    // Gives an empty string when no bar is showing, so that attendreSnackBar can poll it.
    QString snackBar() const {
        auto* s = ui::currentSnackBar(fenetre);
        return s ? s->text() : QString();
    }
    // Call it only while a bar is showing, for instance after attendreSnackBar has succeeded: the
    // bar is used directly.
    ui::SnackBarKind genreSnackBar() const { return ui::currentSnackBar(fenetre)->kind(); }
    bool attendreSnackBar(const QString& texte) {
        return spinUntil([&] { return snackBar() == texte; });
    }
    // Waits until a visible child of the page has this object name and type. Visibility matters
    // when the same dialog is opened twice, since a closed one may still be a child for a while.
    // On timeout it records a failure and returns the last search result, possibly null, hence the
    // ASSERT_TRUE in tests that keep the pointer.
    template <typename D = QDialog> D* dialogue(const char* nom) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            d = page->findChild<D*>(QString::fromLatin1(nom));
            return d && d->isVisible();
        })) << nom;
        return d;
    }
    std::vector<QString> taches() const {
        std::vector<QString> noms;
        for (const auto& t : imprimante->printed)
            noms.push_back(t.jobName);
        return noms;
    }

    // Declared before sink because members are built in order and sink is constructed from it. The
    // shared pointer lets the tests read the jobs while the sink is installed.
    std::shared_ptr<pdf::MemoryPrintSink> imprimante = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sink{imprimante};
    QWidget* fenetre = nullptr;
    RhPage* page = nullptr;
};

} // namespace

TEST_F(PageRh, PayslipCardsShowTheirFiguresStatusAndActions) {
    ouvrir();
    EXPECT_EQ(page->appBar()->title(), "RH / Paie");
    EXPECT_EQ(page->onglets()->tabText(0), "Employés");
    EXPECT_EQ(page->onglets()->tabText(1), "Fiches de paie");
    EXPECT_EQ(page->titreMois(), "Paie de mars 2026");
    ASSERT_EQ(page->etatFiches(), "liste");
    // The cancelled payslip counts in neither figure: 81750 + 60000 = 141750, for two payslips out
    // of three. Amounts are written with no-break spaces, so a plain space in the expected text
    // would not match.
    EXPECT_EQ(page->resume(), QString::fromUtf8("2 fiche(s) · total net 141\u00a0750\u00a0FCFA"));
    const auto cartes = page->cartesFiches();
    ASSERT_EQ(cartes.size(), 3u);

    const TextesFiche& prepare = cartes[0]->textes();
    EXPECT_EQ(prepare.nom, "DIALLO AWA");
    EXPECT_EQ(prepare.mois, "Paie de mars 2026");
    // The three deductions add up to 5250 + 3000 + 10000 = 18250, which is also gross minus net,
    // 100000 - 81750.
    EXPECT_EQ(prepare.retenues, QString::fromUtf8("18\u00a0250\u00a0FCFA"));
    EXPECT_EQ(prepare.brut, QString::fromUtf8("100\u00a0000\u00a0FCFA"));
    EXPECT_EQ(cartes[0]->badge()->text(), "À verser");
    EXPECT_EQ(cartes[0]->badge()->couleur(), palette::amber);
    EXPECT_TRUE(cartes[0]->boutonAnnuler() && cartes[0]->boutonVerser());

    EXPECT_EQ(cartes[1]->textes().versement, "Versée Espèces le 05/03/2026");
    EXPECT_EQ(cartes[1]->badge()->couleur(), palette::green);
    // A payslip already paid has no pay button at all, rather than a disabled one.
    EXPECT_EQ(cartes[1]->boutonVerser(), nullptr);

    // The employee is missing from the staff list, which leaves the name empty but does not remove
    // the card.
    EXPECT_EQ(cartes[2]->textes().nom, "");
    EXPECT_EQ(cartes[2]->textes().motif, "Motif : Erreur de jours");
    EXPECT_EQ(cartes[2]->badge()->text(), "Annulée");
    EXPECT_EQ(cartes[2]->badge()->couleur(), palette::red);
    // Cancelling takes away the pay and cancel buttons, while the payslip can still be printed.
    EXPECT_TRUE(cartes[2]->boutonPdf());
    EXPECT_EQ(cartes[2]->boutonAnnuler(), nullptr);
    EXPECT_EQ(cartes[2]->boutonVerser(), nullptr);
}

TEST(RhFicheTextes, PaymentLineAndMonthFollowWhatIsReadable) {
    FichePaie f;
    f.statut = "payee";
    f.modeVersement = "cheque";
    struct Case {
        std::optional<QString> date;
        std::optional<QString> reference;
        const char* ligne;
    };
    // The date and the reference drop out independently. An unreadable date such as "hier" and an
    // empty reference leave only "Versée Chèque", while a missing date with CH-1 still gives the
    // reference. A timestamp is cut down to its day, so 23:30 at +01:00 stays on the fifth.
    const Case cases[] = {
        {"2026-03-05", std::nullopt, "Versée Chèque le 05/03/2026"},
        {"2026-03-05T23:30:00+01:00", "CH-12", "Versée Chèque le 05/03/2026 · réf. CH-12"},
        {"hier", "", "Versée Chèque"},
        {std::nullopt, "CH-1", "Versée Chèque · réf. CH-1"},
    };
    for (const Case& c : cases) {
        f.dateVersement = c.date;
        f.referenceVersement = c.reference;
        EXPECT_EQ(ligneVersement(f), c.ligne) << c.ligne;
    }
    // A mode without a label of its own is shown as it came. An absent mode empties the whole
    // line, even though the status is still payee.
    f.modeVersement = "troc";
    f.dateVersement.reset();
    f.referenceVersement.reset();
    EXPECT_EQ(ligneVersement(f), "Versée troc");
    f.modeVersement.reset();
    EXPECT_EQ(ligneVersement(f), "");
    EXPECT_EQ(moisDeFiche("2025-12"), "décembre 2025");
    // Text that is not in year-month form comes back untouched.
    EXPECT_EQ(moisDeFiche("13/2025"), "13/2025");
}

TEST_F(PageRh, StaffCardsShowTheirLines) {
    ouvrir();
    const auto cartes = page->cartesEmployes();
    ASSERT_EQ(cartes.size(), 2u);
    EXPECT_EQ(cartes[0]->ligneFonction(), "Comptable");
    EXPECT_EQ(cartes[0]->ligneContrat(), QString::fromUtf8("CDI · 100\u00a0000\u00a0FCFA"));
    // Optional parts follow the job in a fixed order: category, allowance, CNSS exemption. The
    // rate 12.5 is written with a decimal comma.
    EXPECT_EQ(cartes[1]->ligneFonction(), "Comptable · CAT.10 · abatt. 12,5 % · Hors CNSS");
    EXPECT_EQ(cartes[1]->ligneContrat(), "Aucun contrat");
    EXPECT_EQ(cartes[1]->boutonModifier()->toolTip(), "Modifier");
}

namespace {

// The Qt warnings printed while alive.
class AvertissementsQtRh {
public:
    // Qt takes a plain function as handler, so noter reaches the list through a static pointer,
    // set before the handler is installed. Only one recorder may live at a time: a second would
    // redirect the lines to itself and clear the pointer when it goes.
    AvertissementsQtRh() {
        lignes_ = &lignes;
        precedent_ = qInstallMessageHandler(&AvertissementsQtRh::noter);
    }
    // The former handler is put back first, so that new messages no longer arrive at noter when
    // the pointer is cleared and the list destroyed.
    ~AvertissementsQtRh() {
        qInstallMessageHandler(precedent_);
        lignes_ = nullptr;
    }
    QStringList lignes;

private:
    // Keeps warnings only and forwards nothing to the former handler, so Qt's messages do not
    // reach their usual output while the recorder lives.
    static void noter(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (lignes_ && type == QtWarningMsg)
            lignes_->append(message);
    }
    static inline QStringList* lignes_ = nullptr;
    QtMessageHandler precedent_;
};

} // namespace

// The staff cards' fixed-width figures take the size of the text they replace, without a warning.
TEST_F(PageRh, RenderingTheStaffCardsPrintsNoFontWarning) {
    // Has to exist before the page, so that warnings raised while the cards are being built are
    // caught as well.
    AvertissementsQtRh avertissements;
    ouvrir();
    page->onglets()->setCurrentIndex(0);
    // Each tab is grabbed while it is the current one, because the cards of a hidden tab are not
    // painted and a font warning may come only at painting.
    page->grab();
    page->onglets()->setCurrentIndex(1);
    page->grab();
    // Filtering on QFont keeps unrelated Qt warnings, which can depend on the platform, from
    // failing the test.
    EXPECT_EQ(avertissements.lignes.filter(QStringLiteral("QFont")), QStringList());
    ASSERT_EQ(page->cartesEmployes().size(), 2u);
    ASSERT_FALSE(page->cartesFiches().empty());
    const QFont matricule = page->cartesEmployes()[0]->findChild<QLabel*>("matricule")->font();
    const QFont numero = page->cartesFiches()[0]->findChild<QLabel*>("numero")->font();
    EXPECT_EQ(matricule.pixelSize(), ui::textFont(ui::Text::Caption).pixelSize());
    EXPECT_EQ(numero.pixelSize(), ui::textFont(ui::Text::Body).pixelSize());
    // QFontInfo describes the font really resolved, not the one requested, so this also fails when
    // no fixed-width font was found.
    EXPECT_TRUE(QFontInfo(numero).fixedPitch());
    EXPECT_TRUE(numero.bold());
}

TEST_F(PageRh, EmptyListsSayTheirOwnSentence) {
    server.on("GET", "/rh/employes", Reply::json(Json::array()));
    server.on("GET", kFichesPage, Reply::json(Json::array()));
    ouvrir();
    EXPECT_EQ(page->messageEmployes()->texte(), "Aucun employé enregistré.");
    EXPECT_EQ(page->messageFiches()->texte(),
              "Aucune fiche ce mois-ci.\nUtilisez « Paie du mois » pour tout le personnel.");
}

TEST_F(PageRh, TheChevronsAndThePickerChangeTheMonth) {
    ouvrir();
    // Starting in January makes one step back cross the year: 2026-01 becomes 2025-12 in the
    // title, the provider and the query.
    scope->read(moisPaieProvider.notifier()).set(QDate(2026, 1, 1));
    ASSERT_TRUE(spinUntil([&] { return page->titreMois() == "Paie de janvier 2026"; }));
    page->boutonPrecedent()->click();
    ASSERT_TRUE(spinUntil([&] { return page->titreMois() == "Paie de décembre 2025"; }));
    EXPECT_EQ(scope->read(moisPaieProvider), QDate(2025, 12, 1));
    ASSERT_TRUE(spinUntil([&] {
        const auto lus = server.requestsTo("GET", kFichesPage);
        // Only the last request is compared, since the load for January may have been recorded
        // before it.
        return !lus.empty() && lus.back().query == "moisPaie=2025-12";
    }));
    // Two steps forward from December 2025 cross the year again and end in February 2026.
    page->boutonSuivant()->click();
    page->boutonSuivant()->click();
    ASSERT_TRUE(spinUntil([&] { return page->titreMois() == "Paie de février 2026"; }));

    // Beyond the picker's last day it opens on that day.
    scope->read(moisPaieProvider.notifier()).set(QDate(2026, 7, 1));
    page->boutonMois()->click();
    ui::DatePickerDialog* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = fenetre->findChild<ui::DatePickerDialog*>()) != nullptr; }));
    EXPECT_EQ(picker->helpText(), "Mois de paie (n'importe quel jour)");
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(picker->date(), QDate(2026, 4, 28));
    // Any day stands for its month: the 17th is picked and the provider holds the 1st.
    picker->calendar()->setSelectedDate(QDate(2026, 2, 17));
    picker->okButton()->click();
    EXPECT_EQ(scope->read(moisPaieProvider), QDate(2026, 2, 1));
}

TEST_F(PageRh, TheCancellationNeedsThreeCharactersOfReason) {
    server.on("POST", kFichesPage + "/fp_1/annuler",
              Reply::json(ficheJson("fp_1", "FP-001", 1, {{"statut", "annulee"}})));
    ouvrir();
    page->cartesFiches()[0]->boutonAnnuler()->click();
    QDialog* d = dialogue("annulationFicheDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Annuler FP-001 ?");
    auto* motif = d->findChild<QLineEdit*>("motif");
    auto* confirmer = d->findChild<QPushButton*>("boutonConfirmer");
    // Four characters as typed but two once trimmed, so the dialog refuses and stays open.
    motif->setText(" ab ");
    confirmer->click();
    EXPECT_TRUE(d->isVisible());
    motif->setText("abc");
    confirmer->click();
    ASSERT_TRUE(attendreSnackBar("Fiche annulée : vous pouvez la refaire."));
    EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Success);
    // The first body recorded is already "abc", which shows that the refused click sent nothing.
    EXPECT_EQ(corps("POST", kFichesPage + "/fp_1/annuler").at(0), (Json{{"motif", "abc"}}));
}

TEST_F(PageRh, ThePaymentsOutcomeIsThePagesSnackBar) {
    server.on("POST", kFichesPage + "/fp_1/verser", Reply::json(422, {{"message", "Déjà versée"}}));
    ouvrir();
    page->cartesFiches()[0]->boutonVerser()->click();
    auto* d = dialogue<VerserFicheDialog>("verserFicheDialog");
    ASSERT_TRUE(d);
    // The pointer turns null if the dialog is deleted, so the last check holds whether the dialog
    // was only hidden or is already destroyed.
    QPointer<VerserFicheDialog> garde(d);
    d->boutonConfirmer()->click();
    // A refusal closes the dialog too, and the server's own message is shown by the page.
    ASSERT_TRUE(attendreSnackBar("Déjà versée"));
    EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Error);
    EXPECT_TRUE(garde.isNull() || !garde->isVisible());
}

TEST_F(PageRh, TheBatchNeedsAConfirmationAndReportsItsOutcome) {
    server.on("POST", kFichesPage + "/lot",
              Reply::json({{"nbGenerees", 7}, {"dejaFaites", 0}, {"sansContrat", {"Issa Moussa"}}}));
    ouvrir();
    page->boutonPaieDuMois()->click();
    auto* d = dialogue<ui::ConfirmDialog>("paieDuMoisDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->text(), "Paie de mars 2026");
    EXPECT_EQ(d->cancelButton()->text(), "Retour");
    d->actionButton()->click();
    // The count and the names without a contract are reported; dejaFaites, being 0, adds nothing
    // to the sentence.
    ASSERT_TRUE(attendreSnackBar("7 fiche(s) générée(s) · sans contrat : Issa Moussa."));
    EXPECT_EQ(corps("POST", kFichesPage + "/lot").at(0), (Json{{"moisPaie", "2026-03"}, {"etablissementId", "E1"}}));
    // The requests were cleared in ouvrir, so this single GET is the reload that follows a
    // successful batch.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", kFichesPage) == 1; }));

    server.on("POST", kFichesPage + "/lot", Reply::json(403, {{"message", "Réservé à la comptabilité"}}));
    page->boutonPaieDuMois()->click();
    dialogue<ui::ConfirmDialog>("paieDuMoisDialog")->actionButton()->click();
    ASSERT_TRUE(attendreSnackBar("Réservé à la comptabilité"));
    EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Error);
}

TEST_F(PageRh, AUserWithoutEstablishmentMustChooseOneTheStaffNeverDecides) {
    ouvrir(std::nullopt, UserRole::superAdmin);
    ASSERT_TRUE(page->choixEtablissement()->isVisible());
    ASSERT_EQ(page->etatEmployes(), "liste"); // the first member is in E1
    // An index of -1 means no choice: staff belonging to E1 must not cause E1 to be preselected.
    EXPECT_EQ(page->choixEtablissement()->currentIndex(), -1);
    for (QPushButton* bouton : {page->boutonPaieDuMois(), page->boutonLivre(), page->boutonBulletins()}) {
        // The three buttons give the same sentence, so the former bar is hidden first; otherwise
        // it would satisfy the check for a button that did nothing.
        ui::hideSnackBar(fenetre);
        bouton->click();
        EXPECT_EQ(snackBar(), "Établissement inconnu.") << bouton->text().toStdString();
        EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Error);
    }
    // Lets queued work run before concluding that none of the three clicks sent a request.
    drainEvents();
    EXPECT_TRUE(server.requests().empty());

    // The establishments are not among the loads that ouvrir waits for, so they may still be on
    // their way.
    ASSERT_TRUE(spinUntil([&] { return page->choixEtablissement()->count() == 2; }));
    EXPECT_EQ(page->choixEtablissement()->itemText(1), "Collège B");
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test emits it
    // itself to act as the user.
    page->choixEtablissement()->activated(1);
    EXPECT_EQ(scope->read(etabPaieProvider), QString("E2"));
    server.on("POST", kFichesPage + "/lot", Reply::json({{"nbGenerees", 0}}));
    page->boutonPaieDuMois()->click();
    dialogue<ui::ConfirmDialog>("paieDuMoisDialog")->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", kFichesPage + "/lot") == 1; }));
    EXPECT_EQ(corps("POST", kFichesPage + "/lot").at(0)["etablissementId"], "E2");

    server.on("GET", "/rh/livre-paie", Reply::json({{"lignes", Json::array()}}));
    page->boutonLivre()->click();
    dialogue("choixLivreDialog")->findChild<QPushButton*>("livreDeclares")->click();
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/rh/livre-paie") == 1; }));
    EXPECT_EQ(server.requestsTo("GET", "/rh/livre-paie")[0].query,
              "moisPaie=2026-03&etablissementId=E2&groupe=declares");

    // Another super administrator starts without a choice.
    seConnecter(utilisateur("u2", UserRole::superAdmin, std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return page->choixEtablissement()->currentIndex() == -1; }));
    EXPECT_EQ(scope->read(etabPaieProvider), std::nullopt);
}

TEST_F(PageRh, AUserWithAnEstablishmentIsNeverOfferedTheList) {
    ouvrir();
    // A request for the list put off to a later turn of the event loop gets its chance to appear
    // before the count is read.
    drainEvents();
    EXPECT_FALSE(page->choixEtablissement()->isVisible());
    EXPECT_EQ(server.count("GET", "/etablissements"), 0);
}

TEST_F(PageRh, PrintJobsCarryTheirNamesAndFormats) {
    const Json detail = ficheJson("fp_1", "FP-001", 81750,
                                  {{"etablissementId", "E1"}, {"employe", employes()[0]}});
    server.on("GET", kFichesPage + "/fp_1", Reply::json(detail));
    Json moussa = employes()[1];
    // The plain and the detailed list share one path. Only a query containing "details" is
    // answered here; nullopt leaves other requests to the replies scripted with on.
    server.handle([moussa, detail](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/rh/fiches-paie" || !r.query.contains("details"))
            return std::nullopt;
        // Two of the five payslips should be printed, FP-001 and FP-002: FP-004 belongs to E2,
        // FP-003 is cancelled and FP-005 names no establishment.
        Json autre = ficheJson("fp_4", "FP-004", 1, {{"etablissementId", "E2"}});
        Json annulee = ficheJson("fp_3", "FP-003", 1, {{"etablissementId", "E1"}, {"statut", "annulee"}});
        Json sansEtab = ficheJson("fp_5", "FP-005", 1);
        Json issa = ficheJson("fp_2", "FP-002", 1, {{"etablissementId", "E1"}, {"employe", moussa}});
        return Reply::json(Json::array({detail, autre, annulee, sansEtab, issa}));
    });
    const Json ligne = {{"nomComplet", "Awa Diallo"}, {"joursTravailles", 30}, {"brut", 100000}};
    server.on("GET", "/rh/livre-paie",
              Reply::json({{"etablissement", {{"nom", "Lycée de la Paix"}}},
                           {"moisPaie", "2026-03"},
                           {"lignes", Json::array({ligne})}}));
    ouvrir();

    // Each job is awaited before the next click, which fixes the order of printed; the names and
    // indexes checked below depend on it.
    page->cartesFiches()[0]->boutonPdf()->click();
    ASSERT_TRUE(spinUntil([&] { return imprimante->printed.size() == 1; }));
    page->boutonBulletins()->click();
    ASSERT_TRUE(spinUntil([&] { return imprimante->printed.size() == 2; }));
    for (const char* option : {"livreDeclares", "livreNonDeclares"}) {
        const auto avant = imprimante->printed.size();
        page->boutonLivre()->click();
        dialogue("choixLivreDialog")->findChild<QPushButton*>(option)->click();
        ASSERT_TRUE(spinUntil([&] { return imprimante->printed.size() == avant + 1; })) << option;
    }
    // The book of undeclared staff carries an extra _2, so the two books of one month have
    // different job names.
    EXPECT_EQ(taches(), (std::vector<QString>{"Bulletin_FP-001", "Bulletins_2026-03", "Livre_de_paie_2026-03",
                                              "Livre_de_paie_2_2026-03"}));
    const auto& mois = imprimante->printed[1].document;
    ASSERT_EQ(mois.pageCount(), 2); // the E1 payslips not cancelled, by name
    EXPECT_TRUE(mois.pages[0].text().contains("DIALLO AWA"));
    EXPECT_TRUE(mois.pages[1].text().contains("MOUSSA ISSA"));
    // Payslips are printed upright: the width is smaller than the height.
    for (int i : {0, 1})
        EXPECT_LT(imprimante->printed[i].document.pages[0].format.size.width(),
                  imprimante->printed[i].document.pages[0].format.size.height());
    // The books are A4 on its side, about 841.9 by 595.3 points; the tolerance of one point allows
    // for rounding.
    for (int i : {2, 3}) {
        const QSizeF taille = imprimante->printed[i].document.pages[0].format.size;
        EXPECT_NEAR(taille.width(), 841.9, 1);
        EXPECT_NEAR(taille.height(), 595.3, 1);
    }
}

TEST_F(PageRh, PrintsSayWhyNothingWasPrinted) {
    ouvrir();
    // The payslip's detail is unavailable.
    server.on("GET", kFichesPage + "/fp_1", Reply::json(500, {{"message", "Panne"}}));
    // The service's "Panne" is not passed on for a single payslip: a fixed sentence replaces it.
    // The month's payslips, further down, do show the service's message.
    page->cartesFiches()[0]->boutonPdf()->click();
    ASSERT_TRUE(attendreSnackBar("Bulletin indisponible (connexion ?)."));

    // The print dialog fails.
    server.on("GET", kFichesPage + "/fp_1", Reply::json(ficheJson("fp_1", "FP-001", 1, {{"etablissementId", "E1"}})));
    // The detail now loads, so the failure can come only from the printing step, whose reason is
    // added after "Erreur PDF".
    imprimante->failNext("Imprimante absente");
    page->cartesFiches()[0]->boutonPdf()->click();
    ASSERT_TRUE(attendreSnackBar("Erreur PDF : Imprimante absente"));

    // A failed detailed list is no empty month.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path == "/rh/fiches-paie" && r.query.contains("details"))
            return Reply::json(500, {{"message", "Service indisponible"}});
        return std::nullopt;
    });
    page->boutonBulletins()->click();
    ASSERT_TRUE(attendreSnackBar("Service indisponible"));
    EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Error);

    // Only cancelled payslips.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path == "/rh/fiches-paie" && r.query.contains("details"))
            return Reply::json(Json::array(
                {ficheJson("fp_3", "FP-003", 1, {{"etablissementId", "E1"}, {"statut", "annulee"}})}));
        return std::nullopt;
    });
    page->boutonBulletins()->click();
    ASSERT_TRUE(attendreSnackBar("Aucune fiche pour ce mois."));
    // A month with nothing to print is information and not an error, hence the default kind.
    EXPECT_EQ(genreSnackBar(), ui::SnackBarKind::Default);

    server.on("GET", "/rh/livre-paie", Reply::json({{"lignes", Json::array()}}));
    // The same empty reply gives a different sentence for each group. As the two differ, the bar
    // left by the first option cannot satisfy the wait for the second.
    const std::pair<const char*, const char*> vides[] = {
        {"livreNonDeclares", "Aucun agent non déclaré payé ce mois-ci."},
        {"livreDeclares", "Aucune fiche pour ce mois : générez d'abord la paie."},
    };
    for (const auto& [option, texte] : vides) {
        page->boutonLivre()->click();
        dialogue("choixLivreDialog")->findChild<QPushButton*>(option)->click();
        ASSERT_TRUE(attendreSnackBar(QString::fromUtf8(texte))) << option;
    }
    // The job that failed was not recorded as printed either.
    EXPECT_TRUE(imprimante->printed.empty());
}

TEST_F(PageRh, NothingIsShownOnceThePageHasClosed) {
    // Holds the answer back so that the page can be deleted between the request and its reply.
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", kFichesPage + "/fp_1/verser", Reply::json(422, {{"message", "Refusé"}}).heldBy(gate));
    ouvrir();
    page->cartesFiches()[0]->boutonVerser()->click();
    dialogue<VerserFicheDialog>("verserFicheDialog")->boutonConfirmer()->click();
    // The request has to have reached the server before the page goes, or there would be no late
    // answer to test.
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", kFichesPage + "/fp_1/verser") == 1; }));
    // Deleting a child removes it from its Qt parent, so the fixture's later delete of the window
    // does not free the page twice.
    delete page;
    page = nullptr;
    gate->release();
    // The action belongs to the scope and outlives the page. Waiting for it to leave RhSubmitting
    // makes sure the refusal was handled before the absence of a bar is checked.
    ASSERT_TRUE(spinUntil([&] { return !scope->read(rhActionProvider).is<RhSubmitting>(); }));
    drainEvents();
    // Looked up on the window, which is still alive and is where the other tests find the page's
    // messages.
    EXPECT_EQ(ui::currentSnackBar(fenetre), nullptr);
}
