/*
 * Drives the employee form like a user and checks both what it shows and what it sends. A test
 * opens a dialog, types into its fields and clicks the submit button; input that the form refuses
 * must show a message and send nothing, while accepted input closes the dialog and leaves one JSON
 * body to inspect. The scripted server is shared state: the fixture registers a successful
 * creation, a test can register another answer for the same route, and requests pile up until they
 * are cleared.
 */
#include "core/theme/palette.h"
#include "core/widgets/page_parts.h"
#include "features/rh/presentation/widgets/employe_form_dialog.h"
#include "rh_ui_fixture.h"

#include <QComboBox>
#include <QPointer>

using namespace korvane;
using namespace korvane::test;
using rh_dialogs::ChampPaie;

namespace {

class EmployeForm : public RhUiFixture {
protected:
    EmployeForm() {
        server.on("GET", "/rh/employes", Reply::json(Json::array()));
        server.on("POST", "/rh/employes", Reply::json(201, employeJson("emp_9", "Issa", "Moussa", "RH-009")));
        demarrer(utilisateur("u1", UserRole::comptable, QStringLiteral("etab_1")));
    }

    // No employee gives the creation form, an employee the edit form. show returns at once, so the
    // test goes on to click inside the open dialog.
    std::unique_ptr<EmployeFormDialog> ouvrir(std::optional<Employe> employe = std::nullopt) {
        auto d = std::make_unique<EmployeFormDialog>(*scope, std::move(employe));
        d->show();
        return d;
    }
    // The three required fields and a CNSS choice.
    static void remplir(EmployeFormDialog& d, bool choixCnss = true) {
        saisir(d.champ("nom"), "MOUSSA");
        saisir(d.champ("prenoms"), "Issa");
        saisir(d.champ("fonction"), "Gardien");
        // The segments toggle: calling this again with the choice already made would clear it.
        if (choixCnss)
            d.choixCnss()->segmentDeclare()->click();
    }
    static QString erreur(EmployeFormDialog& d, const char* cle) {
        return d.champ(QString::fromLatin1(cle))->champ()->errorText();
    }
};

// Belongs to E1, not to the user's etab_1, and has a rate of 0 and an explicit "not declared", two
// values that could be mistaken for missing ones.
Employe awaAvecEtablissement() {
    Employe e;
    e.id = "emp_1";
    e.nom = "DIALLO";
    e.prenoms = "Awa";
    e.fonction = "Comptable";
    e.declareCnss = false;
    e.tauxAbattementFamille = 0;
    e.etablissementId = "E1";
    e.dateEmbauche = "2019-09-02";
    e.nombreEnfants = 3;
    return e;
}

} // namespace

// Comma and point both work as decimal mark, 50 itself is allowed and a blank means 0. NaN, inf
// and 1e1 are refused although common number parsers accept them.
TEST_F(EmployeForm, TheFamilyRateIsReadStrictlyWithinZeroToFifty) {
    struct Case {
        const char* saisi;
        std::optional<double> envoye; // nothing: refused with the field's message
    };
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5},   {"50", 50},         {"50,01", {}},  {"-1", {}},
        {"abc", {}},    {"NaN", {}},      {"inf", {}},        {"1e1", {}},    {"12,5,1", {}},
        {"", 0.0},      {"   ", 0.0},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        auto d = ouvrir();
        remplir(*d);
        saisir(d->champ("taux"), QString::fromUtf8(c.saisi));
        d->boutonValider()->click();
        if (!c.envoye) {
            EXPECT_EQ(erreur(*d, "taux"), "Entre 0 et 50 %") << c.saisi;
            // Gives a request sent by mistake the time to arrive before the log is found empty.
            drainEvents();
            EXPECT_TRUE(server.requests().empty()) << c.saisi;
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return !d->isVisible(); })) << c.saisi;
        const auto envois = corps("POST", "/rh/employes");
        ASSERT_EQ(envois.size(), 1u) << c.saisi;
        EXPECT_EQ(envois[0]["tauxAbattementFamille"].get<double>(), *c.envoye) << c.saisi;
    }
}

TEST_F(EmployeForm, ANewEmployeeStartsBlankAndNeedsTheCnssChoice) {
    auto d = ouvrir();
    EXPECT_EQ(d->windowTitle(), "Nouvel employé");
    EXPECT_EQ(d->champ("enfants")->text(), "0");
    EXPECT_EQ(d->sexe()->currentData().toString(), "M");
    EXPECT_EQ(d->situation()->currentIndex(), -1);
    EXPECT_EQ(d->dateEmbauche(), QDate(2026, 3, 5));
    // The CNSS value has three states: declared, not declared and no choice yet. A new form starts
    // in the last one, which blocks the submit.
    EXPECT_EQ(d->choixCnss()->valeur(), std::nullopt);
    EXPECT_EQ(d->boutonValider()->text(), "Créer");

    remplir(*d, false);
    // From here the log holds just what the click causes.
    server.clearRequests();
    d->boutonValider()->click();
    EXPECT_EQ(d->texteErreur(), "Indiquez si l'agent est déclaré ou non à la CNSS.");
    drainEvents();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(EmployeForm, RequiredFieldsRefuseBlanksUnderTheirOwnField) {
    auto d = ouvrir();
    remplir(*d);
    // Three spaces count as empty, and the valid first name must stay without a message while the
    // two fields around it are refused.
    saisir(d->champ("nom"), "   ");
    saisir(d->champ("fonction"), "");
    d->boutonValider()->click();
    EXPECT_EQ(erreur(*d, "nom"), "Nom requis");
    EXPECT_EQ(erreur(*d, "prenoms"), "");
    EXPECT_EQ(erreur(*d, "fonction"), "Fonction requis");
    drainEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EmployeForm, ASecondClickOnTheChosenSegmentClearsTheChoiceAndBlocksAgain) {
    auto d = ouvrir();
    ChoixCnss* choix = d->choixCnss();
    const QString amber = "Choisissez : l'agent sortira dans l'état correspondant en fin de mois.";
    EXPECT_EQ(choix->note(), amber);
    EXPECT_EQ(choix->teinte(), palette::amber);
    choix->segmentNonDeclare()->click();
    EXPECT_EQ(choix->valeur(), false);
    EXPECT_EQ(choix->note(), "Pas de CNSS — figure dans le LIVRE DE PAIE (2).");
    choix->segmentDeclare()->click();
    EXPECT_EQ(choix->valeur(), true);
    EXPECT_EQ(choix->note(), "CNSS 5,25 % retenue — figure dans le LIVRE DE PAIE.");
    EXPECT_EQ(choix->teinte(), palette::green);
    // The second click on the same segment, so the choice returns to nothing instead of switching
    // to the other value.
    choix->segmentDeclare()->click();
    EXPECT_EQ(choix->valeur(), std::nullopt);
    EXPECT_EQ(choix->note(), amber);
    EXPECT_EQ(choix->teinte(), palette::amber);

    remplir(*d, false);
    d->boutonValider()->click();
    EXPECT_EQ(d->texteErreur(), "Indiquez si l'agent est déclaré ou non à la CNSS.");
}

TEST_F(EmployeForm, AUserWithoutEstablishmentCannotCreateButEditsAnEmployeeThatHasOne) {
    seConnecter(utilisateur("sa", UserRole::superAdmin, std::nullopt));
    auto d = ouvrir();
    remplir(*d);
    d->boutonValider()->click();
    EXPECT_EQ(d->texteErreur(), "Votre compte n'est rattaché à aucun établissement.");
    drainEvents();
    EXPECT_TRUE(server.requests().empty());

    server.on("PUT", "/rh/employes/emp_1", Reply::json(employeJson("emp_1", "Awa", "DIALLO")));
    // Editing takes the establishment from the employee, E1, so the same account without one can
    // save.
    auto edite = ouvrir(awaAvecEtablissement());
    edite->boutonValider()->click();
    ASSERT_TRUE(spinUntil([&] { return !edite->isVisible(); }));
    EXPECT_EQ(server.count("PUT", "/rh/employes/emp_1"), 1);
}

// Zero is displayed as an empty field, and an empty field is read back as zero, so saving without
// touching it keeps the rate. The comma shown in "12,5" is likewise accepted on input.
TEST_F(EmployeForm, AnEditedRateOfZeroShowsEmptyAndIsSentAsZero) {
    server.on("PUT", "/rh/employes/emp_1", Reply::json(employeJson("emp_1", "Awa", "DIALLO")));
    auto d = ouvrir(awaAvecEtablissement());
    EXPECT_EQ(d->windowTitle(), "Modifier — Awa DIALLO");
    EXPECT_EQ(d->champ("taux")->text(), "");
    EXPECT_EQ(d->champ("enfants")->text(), "3");
    EXPECT_EQ(d->choixCnss()->valeur(), false);
    EXPECT_EQ(d->dateEmbauche(), QDate(2019, 9, 2));
    d->boutonValider()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->isVisible(); }));
    const auto envois = corps("PUT", "/rh/employes/emp_1");
    ASSERT_EQ(envois.size(), 1u);
    EXPECT_EQ(envois[0]["tauxAbattementFamille"].get<double>(), 0.0);
    EXPECT_EQ(envois[0]["declareCnss"], false);
    EXPECT_EQ(envois[0]["dateEmbauche"], "2019-09-02");

    Employe douze = awaAvecEtablissement();
    douze.tauxAbattementFamille = 12.5;
    EXPECT_EQ(ouvrir(douze)->champ("taux")->text(), "12,5");
}

TEST_F(EmployeForm, ARefusalKeepsEveryFieldAndEnablesTheButtonAgain) {
    server.on("POST", "/rh/employes", Reply::json(422, {{"message", "Matricule déjà pris"}}));
    auto d = ouvrir();
    remplir(*d);
    saisir(d->champ("taux"), "12,5");
    saisir(d->champ("telephone"), "90 00 00 00");
    d->situation()->setCurrentIndex(1);
    d->boutonValider()->click();
    // Checked right after the click, before the answer is waited for: a disabled button keeps a
    // second click from sending the form again meanwhile.
    EXPECT_FALSE(d->boutonValider()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !d->texteErreur().isEmpty(); }));
    EXPECT_EQ(d->texteErreur(), "Matricule déjà pris");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->boutonValider()->isEnabled());
    EXPECT_EQ(d->champ("nom")->text(), "MOUSSA");
    EXPECT_EQ(d->champ("taux")->text(), "12,5");
    EXPECT_EQ(d->champ("telephone")->text(), "90 00 00 00");
    EXPECT_EQ(d->situation()->currentData().toString(), "marie");
    EXPECT_EQ(d->choixCnss()->valeur(), true);
}

TEST_F(EmployeForm, ADialogClosedBeforeTheAnswerIgnoresIt) {
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/rh/employes", Reply::json(422, {{"message", "Refusé"}}).heldBy(gate));
    auto d = ouvrir();
    remplir(*d);
    d->boutonValider()->click();
    // Cancelling has to wait until the request has reached the server, or there might be no answer
    // to ignore.
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/rh/employes") == 1; }));
    d->boutonAnnuler()->click();
    gate->release();
    // Waits for the action to come to rest after the release; an empty message checked earlier
    // could simply mean that the 422 had not come yet. The dialog object is still alive, merely
    // hidden, so it can be read.
    ASSERT_TRUE(spinUntil([&] { return scope->read(rhActionProvider).is<RhIdle>(); }));
    drainEvents();
    EXPECT_EQ(d->texteErreur(), "");
    EXPECT_FALSE(d->isVisible());
}
