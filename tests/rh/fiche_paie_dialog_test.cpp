/*
 * Checks the payslip preparation dialog through the requests it sends. Submitting valid input
 * sends one or two POSTs: a contract first, when the employee has none or when the salary, type or
 * allowances differ from the active contract, then the payslip. The contract notice is the visible
 * sign of that decision, so tests read it before and after a submit. The fixture answers both
 * routes with success and clears the log after starting; a test that needs a refusal registers its
 * own answer, and the dialog must then keep its content for another try.
 */
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "rh_ui_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

using namespace korvane;
using namespace korvane::test;
using rh_dialogs::ChampPaie;

namespace {

const QString kContrats = "/rh/contrats-emploi";
const QString kFiches = "/rh/fiches-paie";

// Hired well before the fixture's today, 5 March 2026, so the hiring date can serve as the start
// of the first contract.
Employe sansContrat() {
    Employe e;
    e.id = "emp_2";
    e.nom = "MOUSSA";
    e.prenoms = "Issa";
    e.fonction = "Gardien";
    e.etablissementId = "E1";
    e.dateEmbauche = "2024-01-15";
    e.tauxAbattementFamille = 12.5;
    return e;
}

Employe avecContrat() {
    Employe e = sansContrat();
    e.id = "emp_1";
    ContratEmploi c;
    c.type = "cdd";
    c.salaireBaseFcfa = 150000;
    // Three kinds of allowance: a standard label with an amount, a standard label at 0, which
    // shows as blank, and a label of its own, which gets an extra field at the end.
    c.indemnitesFixes = {{"Logement", 20000}, {"Sursalaire", 0}, {"Prime de craie", 7500}};
    c.dateDebut = "2025-09-01";
    e.contratActif = c;
    return e;
}

class FichePaie_ : public RhUiFixture {
protected:
    FichePaie_() {
        server.on("GET", "/rh/employes", Reply::json(Json::array()));
        server.on("GET", "/rh/fiches-paie", Reply::json(Json::array()));
        server.on("POST", kContrats, Reply::json(201, {{"id", "cte_9"}}));
        server.on("POST", kFiches, Reply::json(201, ficheJson("fp_9", "FP-009")));
        demarrer(utilisateur("u1", UserRole::comptable, QStringLiteral("E1")));
        server.clearRequests();
    }

    std::unique_ptr<FichePaieDialog> ouvrir(Employe e) {
        auto d = std::make_unique<FichePaieDialog>(*scope, std::move(e));
        d->show();
        return d;
    }
    // Presses "Générer la fiche" and waits for the dialog to close.
    void genererEtFermer(FichePaieDialog& d) {
        d.boutonGenerer()->click();
        // A failed ASSERT leaves this helper only; the calling test goes on, and a
        // corps(...).at(0) there then fails on the missing request.
        ASSERT_TRUE(spinUntil([&] { return !d.isVisible(); })) << d.texteErreur().toStdString();
    }
    // Keeps the order of the log, which is what shows the contract going before the payslip; GETs
    // are skipped so that loading lists does not disturb the comparison.
    std::vector<QString> chemins() {
        std::vector<QString> vus;
        for (const auto& r : server.requests())
            if (r.method == "POST")
                vus.push_back(r.path);
        return vus;
    }
};

} // namespace

// What is typed is split between the two bodies: the fixed allowance Logement goes into the
// contract, the one-off Congés into the payslip's gainsAdditionnels, and the 0 typed for heuresSup
// leaves no entry among the gains.
TEST_F(FichePaie_, AnEmployeeWithoutContractGetsOneBeforeThePayslip) {
    auto d = ouvrir(sansContrat());
    EXPECT_EQ(d->windowTitle(), "Paie — Issa MOUSSA");
    EXPECT_EQ(d->titreSection(), "Salaire (aucun contrat : il sera créé)");
    EXPECT_EQ(d->champ("salaire")->text(), "");
    EXPECT_EQ(d->typeContrat()->currentData().toString(), "cdi");
    EXPECT_EQ(d->noticeContrat(), "Nouveau contrat à partir du :");
    EXPECT_EQ(d->dateDebut(), QDate(2024, 1, 15));
    EXPECT_EQ(d->champDebut()->texte(), "15/01/2024");
    EXPECT_EQ(d->champMois()->texte(), "mars 2026");
    EXPECT_EQ(d->rubriques().size(), 8);

    saisir(d->champ("salaire"), "90000");
    saisir(d->champ("Logement"), "10000");
    saisir(d->champ("conges"), "5000");
    saisir(d->champ("heuresSup"), "0");
    saisir(d->champ("avances"), "2000");
    EXPECT_EQ(d->ligneTotal(), QString::fromUtf8("Salaire total du mois (30 jours) : 100\u00a0000\u00a0FCFA"));
    genererEtFermer(*d);
    EXPECT_EQ(chemins(), (std::vector<QString>{kContrats, kFiches}));
    const Json contrat = corps("POST", kContrats).at(0);
    EXPECT_EQ(contrat["employeId"], "emp_2");
    EXPECT_EQ(contrat["type"], "cdi");
    EXPECT_EQ(contrat["dateDebut"], "2024-01-15");
    EXPECT_EQ(contrat["salaireBaseFcfa"], 90000);
    EXPECT_EQ(contrat["etablissementId"], "E1");
    EXPECT_EQ(contrat["indemnitesFixes"], (Json{{"Logement", 10000}}));
    const Json fiche = corps("POST", kFiches).at(0);
    EXPECT_EQ(fiche["moisPaie"], "2026-03");
    EXPECT_EQ(fiche["gainsAdditionnels"], (Json::array({{{"libelle", "Congés"}, {"montantFcfa", 5000}}})))
        << fiche.dump();
    EXPECT_EQ(fiche["avancesFcfa"], 2000);
}

// Today itself and an unreadable date both give today as the start.
TEST_F(FichePaie_, AHiringDateFromTodayOnStartsTheContractToday) {
    Employe e = sansContrat();
    e.dateEmbauche = "2026-03-05";
    EXPECT_EQ(ouvrir(e)->dateDebut(), QDate(2026, 3, 5));
    e.dateEmbauche = "pas une date";
    EXPECT_EQ(ouvrir(e)->dateDebut(), QDate(2026, 3, 5));
}

TEST_F(FichePaie_, AnUnchangedContractSendsThePayslipOnly) {
    auto d = ouvrir(avecContrat());
    EXPECT_EQ(d->titreSection(), "Salaire du contrat (CDD depuis le 01/09/2025)");
    EXPECT_EQ(d->champ("salaire")->text(), "150000");
    EXPECT_EQ(d->champ("Logement")->text(), "20000");
    EXPECT_EQ(d->champ("Sursalaire")->text(), "");
    EXPECT_EQ(d->rubriques().last(), "Prime de craie");
    EXPECT_EQ(d->champ("Prime de craie")->text(), "7500");
    EXPECT_EQ(d->noticeContrat(), "");
    EXPECT_EQ(d->ligneTotal(), QString::fromUtf8("Salaire total du mois (30 jours) : 177\u00a0500\u00a0FCFA"));
    genererEtFermer(*d);
    EXPECT_EQ(chemins(), (std::vector<QString>{kFiches}));
}

// One changed term is enough, and the proposed start becomes today rather than the old contract's
// 1 September 2025. The contract body carries the complete set of allowances, unchanged ones
// included, and an allowance at 0 is left out.
TEST_F(FichePaie_, EachChangeOfTheTermsAsksForANewContract) {
    const QString notice =
        "Salaire ou rubriques modifiés : nouveau contrat à partir du (l'ancien sera clos la veille) :";
    struct Case {
        const char* name;
        std::function<void(FichePaieDialog&)> changer;
        Json indemnites;
    };
    const std::vector<Case> cases{
        {"salary", [](FichePaieDialog& d) { saisir(d.champ("salaire"), "160000"); },
         {{"Logement", 20000}, {"Prime de craie", 7500}}},
        {"type only", [](FichePaieDialog& d) { d.typeContrat()->setCurrentIndex(0); },
         {{"Logement", 20000}, {"Prime de craie", 7500}}},
        {"allowance to 0", [](FichePaieDialog& d) { saisir(d.champ("Logement"), "0"); }, {{"Prime de craie", 7500}}},
        {"allowance added", [](FichePaieDialog& d) { saisir(d.champ("Sursalaire"), "3000"); },
         {{"Sursalaire", 3000}, {"Logement", 20000}, {"Prime de craie", 7500}}},
        {"own label changed", [](FichePaieDialog& d) { saisir(d.champ("Prime de craie"), "8000"); },
         {{"Logement", 20000}, {"Prime de craie", 8000}}},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        auto d = ouvrir(avecContrat());
        c.changer(*d);
        EXPECT_EQ(d->noticeContrat(), notice) << c.name;
        EXPECT_EQ(d->dateDebut(), QDate(2026, 3, 5)) << c.name;
        genererEtFermer(*d);
        EXPECT_EQ(chemins(), (std::vector<QString>{kContrats, kFiches})) << c.name;
        EXPECT_EQ(corps("POST", kContrats).at(0)["indemnitesFixes"], c.indemnites) << c.name;
    }
    // Typed back to the contract's terms: no new contract.
    auto d = ouvrir(avecContrat());
    saisir(d->champ("salaire"), "1");
    EXPECT_FALSE(d->noticeContrat().isEmpty());
    // Terms are compared as numbers, not as text: "150 000" equals the contract's 150000 and the
    // notice goes away.
    saisir(d->champ("salaire"), "150 000");
    EXPECT_EQ(d->noticeContrat(), "");
}

TEST_F(FichePaie_, FieldsAreCheckedOnSubmitOnly) {
    struct Case {
        const char* cle;
        QString saisi;
        const char* message; // nullptr: accepted
    };
    // Days accept both ends, 0 and 30, but no blank, exponent, NaN or inf. A salary of 0 is
    // refused. Twenty-five nines exceed 64 bits and have to be refused, not cut down to some other
    // amount.
    const std::vector<Case> cases{
        {"jours", "", "Entre 0 et 30"},
        {"jours", "30,5", "Entre 0 et 30"},
        {"jours", "-1", "Entre 0 et 30"},
        {"jours", "NaN", "Entre 0 et 30"},
        {"jours", "inf", "Entre 0 et 30"},
        {"jours", "1e1", "Entre 0 et 30"},
        {"jours", "12,5,1", "Entre 0 et 30"},
        {"jours", "0", nullptr},
        {"jours", "30", nullptr},
        {"salaire", QString(25, QLatin1Char('9')), "Salaire invalide"},
        {"salaire", "", "Salaire invalide"},
        {"salaire", "0", "Salaire invalide"},
        {"avances", QString(25, QLatin1Char('9')), "Montant invalide"},
        {"avances", "12a", "Montant invalide"},
        {"Logement", "-5", "Montant invalide"},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        auto d = ouvrir(avecContrat());
        // Set directly: the digits-only guard would stop some of these at the keyboard.
        d->champ(c.cle)->edit()->setText(c.saisi);
        d->boutonGenerer()->click();
        const QString erreur = d->champ(c.cle)->champ()->errorText();
        if (c.message) {
            EXPECT_EQ(erreur, c.message) << c.cle << " " << c.saisi.toStdString();
            drainEvents();
            EXPECT_TRUE(server.requests().empty()) << c.cle;
        } else {
            EXPECT_EQ(erreur, "") << c.cle << " " << c.saisi.toStdString();
            ASSERT_TRUE(spinUntil([&] { return !d->isVisible(); })) << c.cle;
        }
    }
    auto d = ouvrir(avecContrat());
    saisir(d->champ("jours"), "15,5");
    genererEtFermer(*d);
    EXPECT_EQ(corps("POST", kFiches).at(0)["joursTravailles"].get<double>(), 15.5);
}

// Blanks, no-break spaces and points are dropped as thousands marks, so "1.500" is 1500. A letter,
// a minus sign or a number one past the largest qint64 gives 0, the same as an empty text: a
// caller that must tell a wrong entry from a blank has to check separately, as the dialog does
// with "Montant invalide".
TEST(FichePaieMontants, AmountsDropBlanksAndPointsAndReadDigitsOnly) {
    const std::pair<QString, qint64> cases[] = {
        {QString::fromUtf8("1\u00a0500"), 1500}, {"1.500", 1500}, {QString::fromUtf8("1\u202f500"), 1500},
        {" 2 000 ", 2000}, {"", 0}, {"12a", 0}, {"-5", 0}, {QString(25, QLatin1Char('9')), 0},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
    };
    for (const auto& [saisi, attendu] : cases)
        EXPECT_EQ(rh_dialogs::entier(saisi), attendu) << saisi.toStdString();
}

TEST_F(FichePaie_, ARetryAfterARefusedPayslipSendsThePayslipOnly) {
    server.on("POST", kFiches, Reply::json(422, {{"message", "Période close"}}));
    auto d = ouvrir(sansContrat());
    saisir(d->champ("salaire"), "90000");
    d->boutonGenerer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), "Période close");
    // The contract was created although the payslip was refused; the form now matches it, so the
    // notice is empty and a second try must not create a duplicate.
    EXPECT_EQ(d->noticeContrat(), "");
    EXPECT_TRUE(d->boutonGenerer()->isEnabled());
    EXPECT_EQ(d->champ("salaire")->text(), "90000");
    EXPECT_EQ(server.count("POST", kContrats), 1);
    EXPECT_EQ(server.count("POST", kFiches), 1);

    server.on("POST", kFiches, Reply::json(201, ficheJson("fp_9", "FP-009")));
    genererEtFermer(*d);
    EXPECT_EQ(server.count("POST", kContrats), 1);
    EXPECT_EQ(server.count("POST", kFiches), 2);
}

// The user is at the bottom of the form when the service refuses: the form scrolls up to the
// message, at the first refusal and at the next.
TEST_F(FichePaie_, ARefusalShowsWhereTheUserIsNotAboveIt) {
    server.on("POST", kFiches, Reply::json(409, {{"message", "Fiche déjà générée pour ce mois."}}));
    auto d = ouvrir(avecContrat());
    d->resize(540, 420);
    drainEvents();
    auto* zone = d->findChild<QScrollArea*>();
    ASSERT_TRUE(zone);
    auto* bande = d->findChild<QWidget*>("bandeErreur");
    ASSERT_TRUE(bande);
    // isVisible stays true for a widget scrolled out of the area, so the banner's rectangle is
    // mapped into the viewport and must lie wholly inside it.
    const auto enVue = [&] {
        const QRect place(bande->mapTo(zone->viewport(), QPoint(0, 0)), bande->size());
        return bande->isVisible() && zone->viewport()->rect().contains(place);
    };
    // The second round starts with a refusal already behind it, which is when the scroll could be
    // missed if it depended on the banner first appearing.
    for (int essai = 0; essai < 2; ++essai) {
        SCOPED_TRACE(essai);
        QScrollBar* barre = zone->verticalScrollBar();
        barre->setValue(barre->maximum());
        ASSERT_GT(barre->value(), 0);
        ASSERT_FALSE(enVue());
        d->boutonGenerer()->click();
        ASSERT_TRUE(spinUntil([&] { return d->boutonGenerer()->isEnabled() && !d->texteErreur().isEmpty(); }));
        EXPECT_EQ(d->texteErreur(), "Fiche déjà générée pour ce mois.");
        drainEvents();
        EXPECT_TRUE(enVue()) << "défilement " << barre->value();
    }
}

TEST_F(FichePaie_, ChangingTheTermsAfterThatAsksForANewContractAgain) {
    server.on("POST", kFiches, Reply::json(422, {{"message", "Période close"}}));
    auto d = ouvrir(sansContrat());
    saisir(d->champ("salaire"), "90000");
    d->boutonGenerer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    // The created contract holds 90000, so 95000 differs from it just as it would from one loaded
    // with the employee.
    saisir(d->champ("salaire"), "95000");
    EXPECT_FALSE(d->noticeContrat().isEmpty());
}

TEST_F(FichePaie_, AFailedContractKeepsEverythingAndSendsNoPayslip) {
    server.on("POST", kContrats, Reply::json(409, {{"message", "Contrat en double"}}));
    auto d = ouvrir(sansContrat());
    saisir(d->champ("salaire"), "90000");
    d->boutonGenerer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), "Contrat en double");
    // The notice still announces the contract, because none was created; the chain stops there and
    // the payslip is not sent.
    EXPECT_EQ(d->noticeContrat(), "Nouveau contrat à partir du :");
    EXPECT_EQ(server.count("POST", kFiches), 0);
}

// Order of choice: the employee's establishment, then the user's E1, then a refusal before
// anything is sent.
TEST_F(FichePaie_, AnEmployeeWithoutEstablishmentTakesTheUsersElseNone) {
    Employe e = avecContrat();
    e.etablissementId.reset();
    auto d = ouvrir(e);
    genererEtFermer(*d);
    EXPECT_EQ(corps("POST", kFiches).at(0)["etablissementId"], "E1");

    seConnecter(utilisateur("sa", UserRole::superAdmin, std::nullopt));
    server.clearRequests();
    auto sansEtab = ouvrir(e);
    sansEtab->boutonGenerer()->click();
    EXPECT_EQ(sansEtab->texteErreur(), "Établissement de l'employé inconnu.");
    drainEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FichePaie_, TheDialogsOwnMonthFollowsItsPickerNotThePage) {
    auto d = ouvrir(avecContrat());
    d->champMois()->bouton()->click();
    ui::DatePickerDialog* picker = nullptr;
    // The picker is looked up as a child of the dialog once the click has opened it; the
    // assignment inside the condition keeps the pointer for the lines below.
    ASSERT_TRUE(spinUntil([&] { return (picker = d->findChild<ui::DatePickerDialog*>()) != nullptr; }));
    EXPECT_EQ(picker->helpText(), "Mois de paie (n'importe quel jour)");
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2025, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2026, 4, 28));
    picker->calendar()->setSelectedDate(QDate(2026, 2, 17));
    picker->okButton()->click();
    // The chosen day stands for its month: 17 February is stored as the 1st, and sent as
    // "2026-02".
    EXPECT_EQ(d->moisPaie(), QDate(2026, 2, 1));
    EXPECT_EQ(d->champMois()->texte(), "février 2026");
    // The page's provider must stay at March, or preparing one payslip would change the month for
    // the page behind the dialog.
    EXPECT_EQ(scope->read(moisPaieProvider), QDate(2026, 3, 1));
    genererEtFermer(*d);
    EXPECT_EQ(corps("POST", kFiches).at(0)["moisPaie"], "2026-02");
}
