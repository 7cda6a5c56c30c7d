// The programme page, its structure tab and its edit dialog over the stand-in service.

#include "features/lmd/presentation/pages/maquette_semestre_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "features/lmd/presentation/pages/proces_verbal_dialog.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/snack_bar.h"
#include "support/app_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the programme page through its widgets and judges it by the labels it shows and the
// requests the server records. The JSON builders nest from unit to semester to level to programme,
// and the fixture serves the result at one route, opens the page and waits for its first load.
// Tests of a write register the reply first; those about reloading note how often the programme,
// and mostly the list too, were fetched, act, then wait for one more fetch or rule it out. Labels
// are often found by object name.
Json ueJson(const char* code, Json ects, Json ecs = Json::array()) {
    return {{"code", code}, {"libelle", std::string("Unité ") + code}, {"ects", ects}, {"ecs", ecs}};
}

Json semestreProgrammeLmd(const std::string& programme, int numero, Json ues = Json::array()) {
    return {{"id", programme + "_s" + std::to_string(numero)}, {"numero", numero}, {"ues", ues}};
}

Json niveauProgrammeLmd(const std::string& programme, const std::string& code, Json semestres) {
    return {{"id", programme + "_" + code}, {"niveau", code}, {"semestres", semestres}};
}

// The id P is what the fixture's route ends in. There is no signataire key, so a signatory in the
// edit request comes from typing; the other text values go back as loaded unless their field is
// edited.
Json programmeProgrammeLmd(const char* cycle, Json niveaux = Json::array()) {
    return {{"id", "P"},
            {"code", "L-INFO"},
            {"libelle", "Licence Informatique"},
            {"cycle", cycle},
            {"specialite", "Réseaux"},
            {"departement", "Département des sciences"},
            {"modeleReleve", "bulletin"},
            {"entete", "MINISTÈRE"},
            {"arrondi", "arrondi"},
            {"niveaux", niveaux}};
}

// A licence with two levels: S1 complete, S2 short of credits, S3 and S4 empty.
Json licenceDeuxNiveaux() {
    // Semester 1 reaches 30 with one credit value as a number and one as the text "7.5", and both
    // have to be read. The outer braces around the element build an array holding a single object.
    return programmeProgrammeLmd("licence",
                     {niveauProgrammeLmd("P", "l1",
                             {semestreProgrammeLmd("P", 1,
                                       {ueJson("INF101", 22.5, {{{"libelle", "Algorithmique"}, {"coefficient", 4}}}),
                                        ueJson("INF102", "7.5")}),
                              semestreProgrammeLmd("P", 2, {ueJson("INF201", 29)})}),
                      niveauProgrammeLmd("P", "l2", {semestreProgrammeLmd("P", 3), semestreProgrammeLmd("P", 4)})});
}

// A missing label gives a marker text rather than a null dereference, so a check fails with a
// readable value and a test can also assert that the label is absent.
QString texte(QWidget* dans, const char* nom) {
    auto* l = dans->findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->text() : QStringLiteral("<absent>");
}

QString couleur(QWidget* dans, const char* nom) {
    auto* l = dans->findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->palette().color(QPalette::WindowText).name() : QStringLiteral("<absent>");
}

// The constructor registers the two list replies before it starts to listen, so a request set off
// by the listener finds an answer. The detail route is left to the tests, which register it
// through ouvrir or by hand.
class PageProgramme : public AppScopeFixture {
protected:
    PageProgramme() {
        server.on("GET", "/lmd/programmes", Reply::json(Json::array()));
        server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
        // The list as the list page keeps it, so its reloads show as requests.
        scope->listen(programmesListeProvider, &temoin, [](const auto&) {});
    }

    // Sets the detail reply, opens the page and waits until the body leaves its loading state. The
    // wait uses EXPECT because ASSERT returns without a value, which this return type does not
    // allow; after a timeout the page is still returned, in whatever state it reached.
    std::unique_ptr<ProgrammeLmdPage> ouvrir(const Json& reponse) {
        // A page closed before lets its programme go, so this one loads afresh.
        drainEvents();
        server.on("GET", "/lmd/programmes/P", Reply::json(reponse));
        auto p = std::make_unique<ProgrammeLmdPage>(*scope, "P", "L-INFO");
        p->resize(1000, 700);
        p->show();
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // Counts since the fixture was built, first load included, so tests compare with a value taken
    // just before the action.
    int chargements() const { return server.count("GET", "/lmd/programmes/P"); }
    int listes() const { return server.count("GET", "/lmd/programmes"); }

    QObject temoin;
};

} // namespace

TEST_F(PageProgramme, StructureCardFollowsTheSemesterCount) {
    struct Cas {
        const char* nom;
        Json reponse;
        const char* texte; // nullptr: no card
        const char* bouton;
    };
    // A licence is measured against 6 semesters and a master against 4. With none at all the
    // sentence changes instead of reading 0 out of a total, and a master's button names its two
    // levels.
    const std::vector<Cas> cas{
        {"licence, quatre semestres", licenceDeuxNiveaux(), "Il manque des semestres (4 / 6).",
         "Créer les niveaux et les semestres"},
        {"master complet",
         programmeProgrammeLmd("master", {niveauProgrammeLmd("P", "m1", {semestreProgrammeLmd("P", 1), semestreProgrammeLmd("P", 2)}),
                              niveauProgrammeLmd("P", "m2", {semestreProgrammeLmd("P", 3), semestreProgrammeLmd("P", 4)})}),
         nullptr, nullptr},
        {"master à moitié", programmeProgrammeLmd("master", {niveauProgrammeLmd("P", "m1", {semestreProgrammeLmd("P", 1), semestreProgrammeLmd("P", 2)})}),
         "Il manque des semestres (2 / 4).", "Créer M1, M2 et les semestres 1 à 4"},
        {"doctorat sans niveau", programmeProgrammeLmd("doctorat"), "Ce programme n'a pas encore de niveaux ni de semestres.",
         "Créer les niveaux et les semestres"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        auto p = ouvrir(c.reponse);
        OngletMaquette* onglet = p->ongletMaquette();
        ASSERT_NE(onglet, nullptr);
        // Without an expected text the card must not exist, so the checks below, which go through
        // it, are skipped.
        if (!c.texte) {
            EXPECT_EQ(onglet->carteStructure(), nullptr);
            continue;
        }
        ASSERT_NE(onglet->carteStructure(), nullptr);
        EXPECT_EQ(texte(onglet->carteStructure(), "texteStructure"), c.texte);
        EXPECT_EQ(onglet->boutonCreerStructure()->text(), c.bouton);
    }
}

TEST_F(PageProgramme, TheStructureTabShowsLevelsSemestersAndTemplates) {
    auto p = ouvrir(licenceDeuxNiveaux());
    EXPECT_EQ(p->appBar()->title(), "L-INFO");
    EXPECT_EQ(p->onglets()->tabText(0), "Maquette");
    EXPECT_EQ(p->onglets()->tabText(1), "Étudiants");
    EXPECT_EQ(p->onglets()->currentIndex(), 0);
    EXPECT_NE(p->ongletEtudiants(), nullptr);
    EXPECT_TRUE(p->boutonProcesVerbal()->isEnabled());
    EXPECT_TRUE(p->boutonModifier()->isEnabled());
    EXPECT_EQ(p->boutonProcesVerbal()->toolTip(), "Procès-verbal de délibération");
    EXPECT_EQ(p->boutonModifier()->toolTip(), "Modifier le programme");

    OngletMaquette* onglet = p->ongletMaquette();
    EXPECT_EQ(onglet->entete()->text(), "LICENCE INFORMATIQUE\nOption : Réseaux\nDépartement des sciences");
    QStringList niveaux;
    for (auto* l : onglet->findChildren<QLabel*>("niveau")) {
        niveaux << l->text();
        EXPECT_EQ(l->palette().color(QPalette::WindowText).name(), "#006b3c");
    }
    EXPECT_EQ(niveaux, QStringList({"L1", "L2"}));
    // The cards run through the levels in order, so index 0 is semester 1 and index 2 semester 3.
    const auto cartes = onglet->cartesSemestres();
    ASSERT_EQ(cartes.size(), 4u);
    EXPECT_EQ(texte(cartes[0], "titreSemestre"), "Semestre 1");
    const auto lignes = [](QWidget* carte, const char* nom) {
        QStringList t;
        for (auto* l : carte->findChildren<QLabel*>(QString::fromLatin1(nom)))
            t << l->text();
        return t;
    };
    // Credits show a decimal comma whether the service sent 22.5 as a number or "7.5" as text.
    EXPECT_EQ(lignes(cartes[0], "ue"),
              QStringList({"INF101 — Unité INF101  (22,5 cr.)", "INF102 — Unité INF102  (7,5 cr.)"}));
    EXPECT_EQ(lignes(cartes[0], "ec"), QStringList({"• Algorithmique  ·  4 cr."}));
    EXPECT_EQ(cartes[0]->findChild<QPushButton*>("boutonMaquette")->text(), "Modifier la maquette");
    EXPECT_EQ(texte(cartes[0], "maquetteNonSaisie"), "<absent>");
}

// Semester totals are compared with 30 at hundredths, in the card as in the editor.
TEST_F(PageProgramme, CreditTotalsAreGreenOnlyAtThirty) {
    struct Cas {
        Json ects;
        const char* carte;
        const char* editeur;
        const char* couleur;
    };
    // Added from left to right in doubles, 16.1 + 13.8 + 0.1 lands a hair above 30, so an exact
    // comparison would colour a full semester amber. Rounded to hundredths it is 30. The empty
    // array gives a semester whose template has not been entered.
    const std::vector<Cas> cas{
        {{22.5, 7.5}, "30 / 30 crédits", "Crédits du semestre : 30 / 30", "#15803d"},
        {{16.1, 13.8, 0.1}, "30 / 30 crédits", "Crédits du semestre : 30 / 30", "#15803d"},
        {{29}, "29 / 30 crédits", "Crédits du semestre : 29 / 30", "#d97706"},
        {Json::array(), "0 / 30 crédits", "Crédits du semestre : 0 / 30", "#d97706"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ects.dump());
        Json ues = Json::array();
        for (const Json& e : c.ects)
            ues.push_back(ueJson("UE", e));
        auto p = ouvrir(programmeProgrammeLmd("licence", {niveauProgrammeLmd("P", "l1", {semestreProgrammeLmd("P", 1, ues)})}));
        QWidget* carte = p->ongletMaquette()->cartesSemestres().at(0);
        EXPECT_EQ(texte(carte, "creditsSemestre"), c.carte);
        EXPECT_EQ(couleur(carte, "creditsSemestre"), c.couleur);
        if (ues.empty()) {
            EXPECT_EQ(texte(carte, "maquetteNonSaisie"), "Maquette non saisie.");
            EXPECT_EQ(carte->findChild<QPushButton*>("boutonMaquette")->text(), "Saisir la maquette");
        }
        carte->findChild<QPushButton*>("boutonMaquette")->click();
        auto* editeur = p->window()->findChild<MaquetteSemestrePage*>();
        ASSERT_NE(editeur, nullptr);
        EXPECT_EQ(editeur->total()->text(), c.editeur);
        EXPECT_EQ(editeur->total()->palette().color(QPalette::WindowText).name(), c.couleur);
        editeur->boutonFermer()->click();
        // Objects handed to deleteLater go when this event is delivered, and processEvents() can
        // leave it pending; sending it here clears a closed editor before its page goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PageProgramme, CreatingADoctoratStructureSendsNineRequestsThenReloads) {
    server.on("POST", "/lmd/niveaux", Reply::json(201, {{"ok", true}}));
    server.on("POST", "/lmd/semestres", Reply::json(201, {{"ok", true}}));
    auto p = ouvrir(programmeProgrammeLmd("doctorat"));
    // Without levels the minutes are refused twice over: the button is off and the direct call
    // returns null.
    EXPECT_FALSE(p->boutonProcesVerbal()->isEnabled());
    EXPECT_TRUE(p->boutonModifier()->isEnabled());
    EXPECT_EQ(p->ouvrirProcesVerbal(), nullptr);
    const int avant = chargements();
    const int listesAvant = listes();

    OngletMaquette* onglet = p->ongletMaquette();
    onglet->boutonCreerStructure()->click();
    // Read straight after the click, before the replies are handled: the tab is already busy and
    // its button off, so a second click cannot send the structure again.
    EXPECT_TRUE(onglet->occupe());
    EXPECT_FALSE(onglet->boutonCreerStructure()->isEnabled());
    // Both counts must rise by exactly one, so nine requests end in a single reload of the page
    // and of the list.
    ASSERT_TRUE(spinUntil([&] { return chargements() == avant + 1 && listes() == listesAvant + 1; }));
    QStringList envoyes;
    for (const RecordedRequest& r : server.requests())
        if (r.method == "POST") {
            const Json corps = r.json();
            envoyes << QString::fromStdString(corps.contains("niveau") ? corps["niveau"].get<std::string>()
                                                                       : "s" + std::to_string(corps["numero"].get<int>()));
        }
    // Three levels with two semesters apiece make 3 × (1 + 2) = 9 requests. A level goes out
    // before its semesters, and the numbers run on across levels: d2 starts at 3.
    EXPECT_EQ(envoyes, QStringList({"d1", "s1", "s2", "d2", "s3", "s4", "d3", "s5", "s6"}));
}

TEST_F(PageProgramme, AStructureErrorShowsInRedAndReloadsNothing) {
    server.on("POST", "/lmd/niveaux", Reply::json(201, {{"ok", true}}));
    // The one-time reply serves the first semester and the standing one refuses the second, so the
    // failure comes partway through the structure.
    server.once("POST", "/lmd/semestres", Reply::json(201, {{"ok", true}}));
    server.on("POST", "/lmd/semestres", Reply::json(400, {{"message", "Semestre déjà créé."}}));
    auto p = ouvrir(programmeProgrammeLmd("licence"));
    const int avant = chargements();
    const int listesAvant = listes();
    OngletMaquette* onglet = p->ongletMaquette();
    onglet->boutonCreerStructure()->click();
    ASSERT_TRUE(spinUntil([&] { return !onglet->occupe(); }));
    ui::SnackBar* barre = ui::currentSnackBar(p.get());
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->text(), "Semestre déjà créé.");
    EXPECT_EQ(barre->kind(), ui::SnackBarKind::Error);
    EXPECT_TRUE(onglet->boutonCreerStructure()->isEnabled());
    // Two attempts and no more: the chain stops at the first refusal rather than going on with the
    // next semester.
    EXPECT_EQ(server.count("POST", "/lmd/semestres"), 2);
    // Pending work is run before counting, since a reload still in the queue would otherwise go
    // unseen.
    drainEvents();
    EXPECT_EQ(chargements(), avant);
    EXPECT_EQ(listes(), listesAvant);
}

TEST_F(PageProgramme, ALoadErrorShowsItsMessageWithBothActionsOff) {
    // ouvrir is not used here because it would register a successful body for this route.
    server.on("GET", "/lmd/programmes/P", Reply::json(404, {{"message", "Programme introuvable."}}));
    auto p = std::make_unique<ProgrammeLmdPage>(*scope, "P", "L-INFO");
    p->show();
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "info"; }));
    EXPECT_EQ(p->texteInfo(), "Programme introuvable.");
    EXPECT_FALSE(p->boutonProcesVerbal()->isEnabled());
    EXPECT_FALSE(p->boutonModifier()->isEnabled());
}

TEST_F(PageProgramme, TheTemplateEditorReloadsOnlyAfterASave) {
    server.on("PUT", "/lmd/semestres/P_s3/maquette", Reply::json({{"ok", true}}));
    auto p = ouvrir(licenceDeuxNiveaux());
    const int avant = chargements();
    const int listesAvant = listes();
    QWidget* s3 = p->ongletMaquette()->cartesSemestres().at(2);
    EXPECT_EQ(s3->findChild<QPushButton*>("boutonMaquette")->text(), "Saisir la maquette");

    MaquetteSemestrePage* editeur = p->ongletMaquette()->ouvrirMaquette({.id = "P_s3", .numero = 3});
    editeur->boutonFermer()->click();
    drainEvents();
    EXPECT_EQ(chargements(), avant);
    EXPECT_EQ(listes(), listesAvant);

    // The page shows the programme it had until the new one arrives.
    editeur = p->ongletMaquette()->ouvrirMaquette({.id = "P_s3", .numero = 3});
    editeur->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return chargements() == avant + 1 && listes() == listesAvant + 1; }));
    EXPECT_EQ(p->etatCorps(), "onglets");
}

TEST_F(PageProgramme, TheEditDialogSendsAllSevenKeysTrimmed) {
    server.on("PUT", "/lmd/programmes/P", Reply::json({{"ok", true}}));
    auto p = ouvrir(licenceDeuxNiveaux());
    ProgrammeEditDialog* d = p->ouvrirModification();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Programme L-INFO");
    EXPECT_EQ(d->modele()->objectName(), "programme_modele_releve");
    EXPECT_EQ(d->arrondi()->objectName(), "programme_arrondi");
    EXPECT_EQ(d->entete()->objectName(), "programme_entete");
    EXPECT_EQ(d->modele()->valeur(), "bulletin");
    // isHidden() reads the widget's own flag, so the answer does not depend on whether the dialog
    // around it is shown.
    EXPECT_FALSE(d->blocBulletin()->isHidden());
    EXPECT_EQ(d->explication()->text(), "Bulletin : crédits par UE (22,5…), volume horaire par EC, moyennes simples, "
                                        "observation « Passe en S… ».");

    d->modele()->segment("releve")->click();
    EXPECT_TRUE(d->blocBulletin()->isHidden());
    EXPECT_EQ(d->explication()->text(), "Relevé : crédits par EC, moyennes pondérées par les crédits.");
    // Blanks alone are trimmed to an empty text that is still sent, rather than dropping the key.
    d->intitule()->setText("   ");
    d->option()->setText(" SIG ");
    d->signataire()->setText(" Le directeur ");
    const int avant = chargements();
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return chargements() == avant + 1; }));
    const auto envoyes = server.requestsTo("PUT", "/lmd/programmes/P");
    ASSERT_EQ(envoyes.size(), 1u);
    // Comparing whole dumps makes a missing or extra key fail too. The heading and the rounding
    // are sent as loaded, even though the bulletin block is hidden by then.
    EXPECT_EQ(envoyes[0].json().dump(), Json({{"libelle", ""},
                                              {"specialite", "SIG"},
                                              {"departement", "Département des sciences"},
                                              {"signataire", "Le directeur"},
                                              {"modeleReleve", "releve"},
                                              {"entete", "MINISTÈRE"},
                                              {"arrondi", "arrondi"}})
                                            .dump());
}

TEST_F(PageProgramme, AnEditRefusalStaysInTheDialog) {
    server.on("PUT", "/lmd/programmes/P",
              Reply::json(422, {{"details", {{"libelle", {"Intitulé trop long."}}}}, {"message", "Invalide"}}));
    auto p = ouvrir(licenceDeuxNiveaux());
    QPointer<ProgrammeEditDialog> d = p->ouvrirModification();
    d->intitule()->setText("Licence très longue");
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->erreur()->isHidden(); }));
    // The field's message from details is shown in place of the general "Invalide".
    EXPECT_EQ(d->erreur()->text(), "Intitulé trop long.");
    EXPECT_EQ(d->erreur()->palette().color(QPalette::WindowText).name(), "#dc2626");
    // A refusal has to leave the typing in place and the save button usable, so the user can
    // correct and try again.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->intitule()->text(), "Licence très longue");
    EXPECT_TRUE(d->boutonEnregistrer()->isEnabled());
}

TEST_F(PageProgramme, TheMinutesOpenForTheLoadedProgramme) {
    auto p = ouvrir(licenceDeuxNiveaux());
    p->boutonProcesVerbal()->click();
    auto* d = p->findChild<ProcesVerbalDialog*>();
    ASSERT_NE(d, nullptr);
    // One entry for L1 and one for L2, taken from the programme the page has loaded.
    EXPECT_EQ(d->niveaux()->count(), 2);
}
